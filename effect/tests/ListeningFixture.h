#pragma once

// Listening to a change as a musician hears it: a steady sine into both
// inputs of the processor, "Default Setting", host blocks cut at every value
// event as the host adapter cuts them, and the measures of what comes out
// (the largest |second difference| after a change over the same before it,
// the frequency of a stretch of output, the largest sample step).

#include "effect/VarnelProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test {

constexpr float kListeningRate = 48000.0f;
constexpr std::size_t kListeningBlock = 256;
constexpr double kListeningFrequency = 441.3;
constexpr float kListeningPeak = 0.5f;
// A knob drag: 24 value events over 0.1 s.
constexpr int kDragEvents = 24;
constexpr double kDragSeconds = 0.1;

// The sine's fade-in: its start (and every echo of it) is no kink that a
// window before a change would count.
constexpr double kFadeInSeconds = 0.05;

// peak x sin(2 pi frequency t / rate) for t = 0 .. frames - 1, faded in
// over fadeIn seconds (raised cosine; 0 starts it at once).
inline std::vector<float> listeningSine(std::size_t frames, double frequency = kListeningFrequency,
                                        float peak = kListeningPeak, float rate = kListeningRate,
                                        double fadeIn = kFadeInSeconds) {
    constexpr double kPi = 3.141592653589793;
    const double fade = fadeIn * static_cast<double>(rate);
    std::vector<float> x(frames);
    for (std::size_t t = 0; t < frames; ++t) {
        const double at = static_cast<double>(t);
        const double gain = at < fade ? 0.5 - 0.5 * std::cos(kPi * at / fade) : 1.0;
        x[t] = peak *
               static_cast<float>(gain * std::sin(2.0 * kPi * frequency * at / static_cast<double>(rate)));
    }
    return x;
}

inline std::size_t framesOf(double seconds, float rate = kListeningRate) {
    return static_cast<std::size_t>(seconds * static_cast<double>(rate) + 0.5);
}

// A value event of the host: parameter index and normalised value at a
// frame. Index kLightResetIndex asks for a light reset, as the model's
// resync does after a whole state (a preset, a host's state, A/B, undo).
struct ValueEvent {
    std::size_t frame;
    std::int32_t index;
    float value;
};
constexpr std::int32_t kLightResetIndex = GenericPluginProcessor::kLightResetIndex;

// A tempo from a frame on (applied at the first host block that starts
// there or later, as a host's transport comes once per block).
struct TempoChange {
    std::size_t frame;
    float tempo;
};

// The processor, activated and reset, as a host drives it.
class ListeningProcessor {
public:
    explicit ListeningProcessor(float rate = kListeningRate)
        : rate_(rate), p_(std::make_unique<VarnelProcessor>()) {
        p_->activate(rate);
        p_->reset();
    }

    VarnelProcessor& processor() { return *p_; }
    float rate() const { return rate_; }

    AbstractPluginParameter& parameter(const std::string& name) {
        for (std::int32_t i = 0; i < p_->getNumParameters(); ++i)
            if (p_->getParameter(i)->getName() == name) return *p_->getParameter(i);
        ADD_FAILURE() << "no parameter " << name;
        return *p_->getParameter(0);
    }
    // The normalised value the parameter reads from text ("260 ms", "Stretch").
    float valueOf(const std::string& name, const std::string& text) {
        float value = 0.0f;
        EXPECT_TRUE(parameter(name).textToValue(text, value)) << name << " = " << text;
        return value;
    }
    // Sets a value at once (before rendering, or between renders).
    void set(const std::string& name, const std::string& text) {
        parameter(name).setValue(valueOf(name, text), 0);
    }
    // The same, for a value in display units (0.35, 3000 Hz as 3000).
    void setPlain(const std::string& name, float plain) {
        AbstractPluginParameter& q = parameter(name);
        q.setValue(q.plainToNormalized(plain), 0);
    }
    // "Default Setting": delay 1 375 ms to the left, delay 2 500 ms to the
    // right, feedback 0.35 on both; everything else at its default.
    void defaultSetting() {
        const std::pair<const char*, const char*> values[] = {
            {"Delay 1 Time", "375 ms"}, {"Delay 1 Feedback", "0.35"}, {"Delay 1 Pan", "-1"},
            {"Delay 2 Time", "500 ms"}, {"Delay 2 Feedback", "0.35"}, {"Delay 2 Pan", "1"}};
        for (const auto& [name, text] : values)
            set(name, text);
    }

    // One value event at frame (a step).
    std::vector<ValueEvent> step(std::size_t frame, const std::string& name, const std::string& text) {
        return {{frame, parameter(name).getIndex(), valueOf(name, text)}};
    }
    // A whole state reaching the processor at frame as the adapter hands a
    // model's resync over (a preset load, a host's state, A/B, undo): every
    // value, changed or not, then a light reset.
    std::vector<ValueEvent> wholeState(std::size_t frame, const std::vector<float>& values) {
        std::vector<ValueEvent> events;
        for (std::size_t i = 0; i < values.size(); ++i)
            events.push_back({frame, static_cast<std::int32_t>(i), values[i]});
        events.push_back({frame, kLightResetIndex, 0.0f});
        return events;
    }
    // Sets every value at once (before rendering).
    void setAll(const std::vector<float>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            p_->getParameter(static_cast<std::int32_t>(i))->setValue(values[i], 0);
    }

    // A knob drag from one text to another: kDragEvents events evenly over
    // kDragSeconds from frame on, the normalised value moving in equal
    // steps, the last event on the end value.
    std::vector<ValueEvent> drag(std::size_t frame, const std::string& name, const std::string& from,
                                 const std::string& to) {
        const float a = valueOf(name, from);
        const float b = valueOf(name, to);
        const double spacing = kDragSeconds * static_cast<double>(rate_) / kDragEvents;
        std::vector<ValueEvent> events;
        for (int k = 1; k <= kDragEvents; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(kDragEvents);
            events.push_back({frame + static_cast<std::size_t>(spacing * (k - 1)), parameter(name).getIndex(),
                              k == kDragEvents ? b : a + (b - a) * f});
        }
        return events;
    }

    // Renders both inputs in host blocks, each cut at its value events (the
    // piece up to an event, then the event, then the rest), the transport
    // stopped at tempos (120 until the first change). The outputs are in
    // left and right.
    void render(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                std::vector<ValueEvent> events = {}, const std::vector<TempoChange>& tempos = {},
                std::size_t hostBlock = kListeningBlock) {
        std::stable_sort(events.begin(), events.end(),
                         [](const ValueEvent& a, const ValueEvent& b) { return a.frame < b.frame; });
        const std::size_t n = std::min(inLeft.size(), inRight.size());
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
        float tempo = 120.0f;
        std::size_t nextEvent = 0;
        std::size_t nextTempo = 0;
        for (std::size_t block = 0; block < n; block += hostBlock) {
            const std::size_t end = std::min(block + hostBlock, n);
            for (; nextTempo < tempos.size() && tempos[nextTempo].frame <= block; ++nextTempo)
                tempo = tempos[nextTempo].tempo;
            p_->setTransport(tempo, 0.0f, 0, false);
            std::size_t at = block;
            while (at < end) {
                for (; nextEvent < events.size() && events[nextEvent].frame <= at; ++nextEvent) {
                    const ValueEvent& e = events[nextEvent];
                    if (e.index == kLightResetIndex)
                        p_->requestLightReset();
                    else
                        p_->getParameter(e.index)->setValue(e.value, 0);
                }
                std::size_t until = end;
                if (nextEvent < events.size() && events[nextEvent].frame < end)
                    until = events[nextEvent].frame;
                const float* in[2] = {inLeft.data() + at, inRight.data() + at};
                float* out[2] = {left.data() + at, right.data() + at};
                p_->process(in, 2, out, 2, static_cast<std::int32_t>(until - at), nullptr);
                at = until;
            }
        }
    }

    std::vector<float> left, right;

private:
    float rate_;
    std::unique_ptr<VarnelProcessor> p_;
};

// The largest |x[t] - 2 x[t - 1] + x[t - 2]| for t in [from, to).
inline double maxSecondDifference(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double m = 0.0;
    for (std::size_t t = std::max<std::size_t>(from, 2); t < to && t < x.size(); ++t)
        m = std::max(m, std::fabs(static_cast<double>(x[t]) - 2.0 * x[t - 1] + x[t - 2]));
    return m;
}

// The click measure of a change at frame `at`: the largest |second
// difference| in the window after it over the largest in the window before
// it (a clean sine gives 1, a click far more).
inline double clickRatio(const std::vector<float>& x, std::size_t at, std::size_t window) {
    const double before = maxSecondDifference(x, at - window, at);
    return before > 0.0 ? maxSecondDifference(x, at, at + window) / before : 0.0;
}

// The largest |second difference| of x in [from, to), each over what a
// steady sine of the local level gives (k^2 times the largest |x| within a
// period either side, k = 2 sin(pi f / rate)): 1 for a sine of any level
// (or one whose level glides), far more at a click. A change that moves the
// level by design (a comb's gain at the sine's frequency moves with the
// delay, the feedback, the wet level) leaves it at 1 where the plain ratio
// above grows with the level.
inline double maxLevelledSecondDifference(const std::vector<float>& x, std::size_t from, std::size_t to,
                                          double frequency = kListeningFrequency,
                                          float rate = kListeningRate) {
    constexpr double kPi = 3.141592653589793;
    const double k = 2.0 * std::sin(kPi * frequency / static_cast<double>(rate));
    const auto period = static_cast<std::size_t>(static_cast<double>(rate) / frequency) + 1;
    double m = 0.0;
    for (std::size_t t = std::max<std::size_t>(from, std::max<std::size_t>(period, 2));
         t < to && t + period < x.size(); ++t) {
        double level = 0.0;
        for (std::size_t u = t - period; u <= t + period; ++u)
            level = std::max(level, static_cast<double>(std::fabs(x[u])));
        if (level > 0.0)
            m = std::max(m,
                         std::fabs(static_cast<double>(x[t]) - 2.0 * x[t - 1] + x[t - 2]) / (k * k * level));
    }
    return m;
}

// clickRatio with the levelled second difference.
inline double levelledClickRatio(const std::vector<float>& x, std::size_t at, std::size_t window) {
    const double before = maxLevelledSecondDifference(x, at - window, at);
    return before > 0.0 ? maxLevelledSecondDifference(x, at, at + window) / before : 0.0;
}

// What a switch (a control, a preset, a state) does to a steady tone in one
// output, against what the old and the new setting do to it on their own.
// ratio: the largest levelled second difference in the window after the
// switch at `at` over the larger of the old setting's before it (the window
// before) and the new setting's anywhere in its own render (newAlone: the
// tone, faded in, from the start). overshootDb: the peak in the second after
// the switch over the loudest either setting plays the tone on its own, in
// dB: the old one before the switch, the new one in its render of the tone
// starting at once (newAtOnce). A steady state is no fair measure there:
// before the new setting's first echo the dry tone plays alone, and until
// its later echoes come in the first ones add up alone, which is louder
// than a steady state in which an echo comes back against the tone (at
// 441.3 Hz the 375 ms echo almost cancels it); a tone that starts at once
// meets the new setting as a switch does, its echoes coming in at full
// level.
struct HeardSwitch {
    double ratio;
    double overshootDb;
};

inline double peakIn(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double m = 0.0;
    for (std::size_t t = from; t < to && t < x.size(); ++t)
        m = std::max(m, static_cast<double>(std::fabs(x[t])));
    return m;
}

inline HeardSwitch heardSwitch(const std::vector<float>& switched, const std::vector<float>& newAlone,
                               const std::vector<float>& newAtOnce, std::size_t at, std::size_t window) {
    const double steady = std::max(maxLevelledSecondDifference(switched, at - window, at),
                                   maxLevelledSecondDifference(newAlone, 0, newAlone.size()));
    const double after = maxLevelledSecondDifference(switched, at, at + window);
    const double peak = std::max(peakIn(switched, 0, at), peakIn(newAtOnce, 0, newAtOnce.size()));
    const double peakAfter = peakIn(switched, at, at + framesOf(1.0));
    return {steady > 0.0 ? after / steady : 0.0,
            peak > 0.0 && peakAfter > 0.0 ? 20.0 * std::log10(peakAfter / peak) : 0.0};
}

// A setting on its own, as heardSwitch hears a switch against it: both
// outputs of the tone faded in, and of the tone starting at once, frames
// long, through a processor that setup gave the setting.
struct AloneRenders {
    std::array<std::vector<float>, 2> fadedIn, atOnce;
};

inline AloneRenders renderAlone(std::size_t frames, const std::function<void(ListeningProcessor&)>& setup) {
    AloneRenders r;
    for (bool fadedIn : {true, false}) {
        ListeningProcessor v;
        setup(v);
        const std::vector<float> tone = listeningSine(frames, kListeningFrequency, kListeningPeak,
                                                      kListeningRate, fadedIn ? kFadeInSeconds : 0.0);
        v.render(tone, tone);
        (fadedIn ? r.fadedIn : r.atOnce) = {v.left, v.right};
    }
    return r;
}

// The largest |x[t] - x[t - 1]| for t in [from, to).
inline double maxStep(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double m = 0.0;
    for (std::size_t t = std::max<std::size_t>(from, 1); t < to && t < x.size(); ++t)
        m = std::max(m, std::fabs(static_cast<double>(x[t]) - x[t - 1]));
    return m;
}

// The frequency of x over [from, to) in hertz, from its upward zero
// crossings (each placed between its two samples by linear
// interpolation): whole periods between the first and the last over the
// time between them. 0 with fewer than two crossings.
inline double frequencyIn(const std::vector<float>& x, std::size_t from, std::size_t to,
                          float rate = kListeningRate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t t = std::max<std::size_t>(from, 1); t < to && t < x.size(); ++t) {
        const double a = x[t - 1], b = x[t];
        if (!(a < 0.0 && b >= 0.0)) continue;
        const double at = static_cast<double>(t - 1) + a / (a - b);
        if (crossings++ == 0) first = at;
        last = at;
    }
    if (crossings < 2) return 0.0;
    return static_cast<double>(crossings - 1) * static_cast<double>(rate) / (last - first);
}

} // namespace test
