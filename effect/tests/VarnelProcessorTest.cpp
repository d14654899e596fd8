#include "effect/VarnelProcessor.h"

#include "dsp/SimdPath.h"
#include "effect/tests/FactoryPresetsFixture.h"
#include "effect/tests/ListeningFixture.h"
#include "foundation/tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A processor without a host: parameters set by name through the queue (as
// the adapter does), audio rendered in host blocks of 512.
struct Varnel {
    explicit Varnel(float rate) : p(std::make_unique<VarnelProcessor>()) {
        p->activate(rate);
        p->reset();
    }

    AbstractPluginParameter& parameter(const std::string& name) {
        for (std::int32_t i = 0; i < p->getNumParameters(); ++i)
            if (p->getParameter(i)->getName() == name) return *p->getParameter(i);
        ADD_FAILURE() << "no parameter " << name;
        return *p->getParameter(0);
    }
    // A value in display units ("375" ms, "0.35", "-1").
    void setPlain(const std::string& name, float plain) {
        AbstractPluginParameter& q = parameter(name);
        q.setValue(q.plainToNormalized(plain), 0);
    }
    void setIndex(const std::string& name, int index) {
        parameter(name).setValue(static_cast<float>(index), 0);
    }

    // The Default Setting: delay 1 375 ms to the left, delay 2 500 ms to
    // the right, feedback 0.35 on both, filters off.
    void defaultSetting() {
        setPlain("Delay 1 Time", 375.0f);
        setPlain("Delay 1 Pan", -1.0f);
        setPlain("Delay 2 Time", 500.0f);
        setPlain("Delay 2 Pan", 1.0f);
        setPlain("Delay 1 Feedback", 0.35f);
        setPlain("Delay 2 Feedback", 0.35f);
    }

    // Renders the input (left, right) and returns the output.
    std::vector<float> left, right;
    void render(const std::vector<float>& inLeft, const std::vector<float>& inRight) {
        const std::size_t n = inLeft.size();
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
        for (std::size_t at = 0; at < n; at += hostBlock) {
            auto frames = static_cast<std::int32_t>(std::min(hostBlock, n - at));
            const float* in[2] = {inLeft.data() + at, inRight.data() + at};
            float* out[2] = {left.data() + at, right.data() + at};
            p->process(in, 2, out, 2, frames, nullptr);
        }
    }
    void renderImpulse(std::size_t samples, float l = 1.0f, float r = 0.0f) {
        std::vector<float> a(samples, 0.0f), b(samples, 0.0f);
        a[0] = l;
        b[0] = r;
        render(a, b);
    }

    std::unique_ptr<VarnelProcessor> p;
    std::size_t hostBlock = 512;
};

std::size_t samplesOf(float ms, float rate) {
    return static_cast<std::size_t>(ms * rate * 0.001f);
}

// Every sample of out is 0 except the listed (position, level) pairs.
void expectOnly(const std::vector<float>& out, const std::vector<std::pair<std::size_t, float>>& peaks,
                const char* side) {
    std::vector<float> expected(out.size(), 0.0f);
    for (auto [at, level] : peaks)
        if (at < out.size()) expected[at] = level;
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6f * std::max(1.0f, std::fabs(expected[i])))
            << side << " at " << i;
}

} // namespace

TEST(VarnelProcessor, DefaultSettingEchoesTheLeftImpulseEvery375Ms) {
    for (auto [rate, block] : {std::pair{44100.0f, std::size_t{512}}, std::pair{48000.0f, std::size_t{512}},
                               std::pair{48000.0f, std::size_t{37}}}) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz, host blocks of " << block);
        Varnel v(rate);
        v.hostBlock = block;
        v.defaultSetting();
        std::size_t d = samplesOf(375.0f, rate);
        v.renderImpulse(4 * d + 100);
        std::vector<std::pair<std::size_t, float>> peaks = {{0, 1.0f}};
        float level = 1.0f;
        for (int k = 1; k <= 4; ++k, level *= 0.35f)
            peaks.push_back({k * d, level});
        expectOnly(v.left, peaks, "left");
        expectOnly(v.right, {}, "right");
    }
}

// Feedback g repeats the echo at g^(k-1); inverted, at (-g)^(k-1).
TEST(VarnelProcessor, FeedbackAndInvertShapeTheRepeats) {
    struct Case {
        float feedback;
        int invert;
    };
    for (Case c : {Case{0.5f, 0}, Case{0.5f, 1}, Case{0.9f, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.feedback << " invert " << c.invert);
        Varnel v(48000.0f);
        v.defaultSetting();
        v.setPlain("Delay 1 Feedback", c.feedback);
        v.setIndex("Delay 1 Feedback Invert", c.invert);
        std::size_t d = samplesOf(375.0f, 48000.0f);
        v.renderImpulse(4 * d + 100);
        std::vector<std::pair<std::size_t, float>> peaks = {{0, 1.0f}};
        float g = c.invert != 0 ? -c.feedback : c.feedback;
        float level = 1.0f;
        for (int k = 1; k <= 4; ++k, level *= g)
            peaks.push_back({k * d, level});
        expectOnly(v.left, peaks, "left");
        expectOnly(v.right, {}, "right");
    }
}

// Cross feedback c: line 2 records c times line 1's feedback signal, heard
// on the right at D1 + D2.
TEST(VarnelProcessor, CrossFeedbackCarriesTheEchoToTheOtherSide) {
    for (float c : {0.5f, 1.5f}) {
        SCOPED_TRACE(c);
        Varnel v(44100.0f);
        v.defaultSetting();
        v.setPlain("Delay 1 Feedback", 0.0f);
        v.setPlain("Delay 2 Feedback", 0.0f);
        v.setPlain("Delay 2 Cross Feedback", c);
        std::size_t d1 = samplesOf(375.0f, 44100.0f);
        std::size_t d2 = samplesOf(500.0f, 44100.0f);
        v.renderImpulse(d1 + 2 * d2 + 100);
        expectOnly(v.left, {{0, 1.0f}, {d1, 1.0f}}, "left");
        expectOnly(v.right, {{d1 + d2, c}}, "right");
    }
}

// "Delay Link" runs line 2 on line 1's time; unlinked, line 2 has its own
// time again. "Feedback Link" gives line 2 line 1's feedback.
TEST(VarnelProcessor, LinkingAndUnlinking) {
    const float rate = 48000.0f;
    const std::size_t d1 = samplesOf(375.0f, rate);
    const std::size_t d2 = samplesOf(500.0f, rate);
    Varnel v(rate);
    v.defaultSetting();
    v.setPlain("Delay 1 Feedback", 0.5f);
    v.setPlain("Delay 2 Feedback", 0.0f);
    v.setIndex("Delay Link", 1);
    v.setIndex("Feedback Link", 1);
    v.renderImpulse(2 * d1 + 100, 0.0f, 1.0f);
    expectOnly(v.right, {{0, 1.0f}, {d1, 1.0f}, {2 * d1, 0.5f}}, "linked");
    v.setIndex("Delay Link", 0);
    v.setIndex("Feedback Link", 0);
    v.renderImpulse(2 * static_cast<std::size_t>(rate)); // the time glides back to 500 ms
    v.renderImpulse(2 * d2 + 100, 0.0f, 1.0f);
    expectOnly(v.right, {{0, 1.0f}, {d2, 1.0f}}, "unlinked");
}

// Freeze: what is in the line repeats at unity, new input is not recorded,
// and a time change is still heard.
TEST(VarnelProcessor, FreezeRepeatsTheBufferAtUnity) {
    const float rate = 48000.0f;
    const std::size_t d = samplesOf(375.0f, rate);
    auto frozen = [&](bool changeTime) {
        Varnel v(rate);
        v.defaultSetting();
        v.renderImpulse(d / 2);
        std::vector<float> all = v.left;
        v.setIndex("Delay Freeze", 1);
        // After the switch has faded: an impulse heard dry, never recorded.
        v.renderImpulse(d / 4, 0.0f);
        all.insert(all.end(), v.left.begin(), v.left.end());
        v.renderImpulse(d / 4);
        all.insert(all.end(), v.left.begin(), v.left.end());
        if (changeTime) v.setPlain("Delay 1 Time", 250.0f);
        std::vector<float> silence(3 * d, 0.0f);
        v.render(silence, silence);
        all.insert(all.end(), v.left.begin(), v.left.end());
        return all;
    };
    std::vector<float> out = frozen(false);
    std::vector<std::pair<std::size_t, float>> peaks = {{0, 1.0f}, {d / 2 + d / 4, 1.0f}};
    for (int k = 1; k <= 3; ++k)
        peaks.push_back({k * d, 1.0f});
    expectOnly(out, peaks, "frozen");
    std::vector<float> moved = frozen(true);
    EXPECT_NE(moved, out);
}

// Mid/Side: identical inputs give identical outputs; with both lines alike
// and hard pans (no channel mixes into the other) the result is the
// left/right one.
TEST(VarnelProcessor, MidSideCodesAndDecodes) {
    const float rate = 44100.0f;
    std::vector<float> a(20000), b(20000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = std::sin(0.01f * static_cast<float>(i)) * (i < 3000 ? 1.0f : 0.0f);
        b[i] = std::cos(0.023f * static_cast<float>(i)) * (i < 3000 ? 0.5f : 0.0f);
    }
    auto run = [&](int mode, const std::vector<float>& l, const std::vector<float>& r) {
        Varnel v(rate);
        v.defaultSetting();
        v.setPlain("Delay 2 Time", 375.0f);
        v.setIndex("Channel Mode", mode);
        v.render(l, r);
        return std::make_pair(v.left, v.right);
    };
    auto same = run(1, a, a);
    EXPECT_EQ(same.first, same.second);
    auto ms = run(1, a, b);
    auto lr = run(0, a, b);
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(ms.first[i], lr.first[i], 1e-5f) << i;
        ASSERT_NEAR(ms.second[i], lr.second[i], 1e-5f) << i;
    }
}

// Audition "Input" and "Side Chain" hand on the host's buffers bit for bit.
TEST(VarnelProcessor, AuditionIsBitExact) {
    std::vector<std::vector<float>> in(4, std::vector<float>(3000));
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t i = 0; i < 3000; ++i)
            in[c][i] = std::sin(0.37f * static_cast<float>(i * (c + 1)) + 0.1f);
    for (int audition : {1, 2}) {
        Varnel v(48000.0f);
        v.defaultSetting();
        v.p->setSideChainConnected(true);
        v.setIndex("Audition Signal", audition);
        std::vector<float> l(3000), r(3000);
        for (std::size_t at = 0; at < 3000; at += 500) {
            const float* inputs[4] = {in[0].data() + at, in[1].data() + at, in[2].data() + at,
                                      in[3].data() + at};
            float* outputs[2] = {l.data() + at, r.data() + at};
            v.p->process(inputs, 4, outputs, 2, 500, nullptr);
        }
        std::size_t from = audition == 1 ? 0 : 2;
        EXPECT_EQ(l, in[from]) << audition;
        EXPECT_EQ(r, in[from + 1]) << audition;
    }
}

// Dry Level 0.5 on the level curve is 0.125893; "Dry Enabled" off removes
// the dry path; +36 dB Input Level reaches the echoes only.
TEST(VarnelProcessor, DryLevelDryEnabledAndInputLevel) {
    const std::size_t d = samplesOf(375.0f, 48000.0f);
    struct Case {
        const char* name;
        float dry;
        float echo;
    };
    for (Case c : {Case{"Dry Level", 0.125893f, 1.0f}, Case{"Dry Enabled", 0.0f, 1.0f},
                   Case{"Input Level", 1.0f, 63.095734f}}) {
        SCOPED_TRACE(c.name);
        Varnel v(48000.0f);
        v.defaultSetting();
        v.setPlain("Delay 1 Feedback", 0.0f);
        if (c.name == std::string("Dry Level")) v.parameter("Dry Level").setValue(0.5f, 0);
        if (c.name == std::string("Dry Enabled")) v.setIndex("Dry Enabled", 0);
        if (c.name == std::string("Input Level")) v.setPlain("Input Level", 36.0f);
        v.renderImpulse(d + 100);
        expectOnly(v.left, {{0, c.dry}, {d, c.echo}}, "left");
    }
}

// Synced to the tempo: "Note" at 120 beats per minute is 500 ms, at 10
// beats per minute 6000 ms clamped to 5000 ms.
TEST(VarnelProcessor, SyncedDelayFollowsTheTempo) {
    const float rate = 44100.0f;
    for (auto [tempo, ms] : {std::pair{120.0f, 500.0f}, std::pair{10.0f, 5000.0f}}) {
        SCOPED_TRACE(tempo);
        Varnel v(rate);
        v.defaultSetting();
        v.setPlain("Delay 1 Feedback", 0.0f);
        v.setIndex("Delay 1 Sync", 2);
        v.p->setTransport(tempo, 0.0f, 0, true);
        std::size_t d = samplesOf(ms, rate);
        v.renderImpulse(d + 100);
        expectOnly(v.left, {{0, 1.0f}, {d, 1.0f}}, "left");
    }
}

// One instance through tempo changes and sync changes in either order: the
// synced time follows whichever came last, also where the tempo comes back
// to one it had before and where the sync value changes at an unchanged
// tempo. Each step starts from a reset, so only its own impulse echoes.
TEST(VarnelProcessor, SyncedDelayFollowsEveryTempoAndSyncChange) {
    const float rate = 48000.0f;
    struct Step {
        float tempo;
        int sync; // -1: unchanged
        float ms;
    };
    const Step steps[] = {
        {100.0f, 2, 600.0f},                       // Note
        {120.0f, -1, 500.0f}, {120.0f, 3, 250.0f}, // Half Note
        {80.0f, -1, 375.0f},  {80.0f, 0, 200.0f},  // Free: the line's own time
        {80.0f, 2, 750.0f},   {100.0f, -1, 600.0f}, {100.0f, -1, 600.0f},
    };
    Varnel v(rate);
    v.defaultSetting();
    v.setPlain("Delay 1 Time", 200.0f);
    v.setPlain("Delay 1 Feedback", 0.0f);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i);
        if (step.sync >= 0) v.setIndex("Delay 1 Sync", step.sync);
        v.p->setTransport(step.tempo, 0.0f, 0, false);
        v.p->reset();
        const std::size_t d = samplesOf(step.ms, rate);
        v.renderImpulse(d + 100);
        expectOnly(v.left, {{0, 1.0f}, {d, 1.0f}}, "left");
    }
}

// Delay Pan 0.5: the line reaches channel 0 at 0.5 and channel 1 at 1.0.
TEST(VarnelProcessor, DelayPanGivesTheChannelGains) {
    const std::size_t d = samplesOf(375.0f, 48000.0f);
    Varnel v(48000.0f);
    v.defaultSetting();
    v.setPlain("Delay 1 Feedback", 0.0f);
    v.setPlain("Delay 1 Pan", 0.5f);
    v.renderImpulse(d + 100);
    expectOnly(v.left, {{0, 1.0f}, {d, 0.5f}}, "left");
    expectOnly(v.right, {{d, 1.0f}}, "right");
}

// Below 25.6 kHz the pieces shrink so that a 5 ms delay is exact.
TEST(VarnelProcessor, ShortDelaysAreExactAtLowRates) {
    const float rate = 16000.0f;
    Varnel v(rate);
    EXPECT_EQ(v.p->maxChunkSize(), 80);
    v.defaultSetting();
    v.setPlain("Delay 1 Time", 5.0f);
    v.renderImpulse(300);
    expectOnly(v.left, {{0, 1.0f}, {80, 1.0f}, {160, 0.35f}, {240, 0.35f * 0.35f}}, "left");
}

namespace {
bool finiteAndBounded(const std::vector<float>& out, float bound) {
    for (float x : out)
        if (!std::isfinite(x) || std::fabs(x) > bound) return false;
    return true;
}

std::vector<float> noise(std::size_t n, unsigned seed, float level) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = level * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}
} // namespace

// Every parameter at its minimum and at its maximum, and the runaway
// loops (feedback 1 plus cross feedback 2 on both lines, loud input,
// non-finite host input) stay finite: a line records at most +-256.
TEST(VarnelProcessor, OutputStaysFiniteAtTheExtremes) {
    const std::size_t n = 24000;
    std::vector<float> a = noise(n, 1, 1.0f), b = noise(n, 2, 1.0f);
    a[100] = std::numeric_limits<float>::quiet_NaN();
    b[200] = std::numeric_limits<float>::infinity();
    for (int extreme = 0; extreme < 2; ++extreme) {
        Varnel v(48000.0f);
        v.defaultSetting();
        for (std::int32_t i = 0; i < v.p->getNumParameters(); ++i) {
            AbstractPluginParameter* q = v.p->getParameter(i);
            if (q->getName() != "Audition Signal") q->setValue(extreme == 0 ? q->getMin() : q->getMax(), 0);
        }
        v.render(a, b);
        EXPECT_TRUE(finiteAndBounded(v.left, 1e7f)) << extreme;
        EXPECT_TRUE(finiteAndBounded(v.right, 1e7f)) << extreme;
    }
    struct Runaway {
        int characteristic; // -1: filters off
        int response;
    };
    for (Runaway r : {Runaway{-1, 0}, Runaway{10, 1}, Runaway{10, 0}}) {
        Varnel v(48000.0f);
        v.defaultSetting();
        for (const char* line : {"Delay 1", "Delay 2"}) {
            v.setPlain(std::string(line) + " Time", 5.0f);
            v.setPlain(std::string(line) + " Feedback", 1.0f);
            v.setPlain(std::string(line) + " Cross Feedback", 2.0f);
        }
        v.setPlain("Input Level", 36.0f);
        for (const char* filter : {"Filter 1", "Filter 2"}) {
            v.setIndex(std::string(filter) + " Enabled", r.characteristic >= 0 ? 1 : 0);
            v.setIndex(std::string(filter) + " Characteristic", std::max(r.characteristic, 0));
            v.setIndex(std::string(filter) + " Response", r.response);
        }
        v.render(a, b);
        EXPECT_TRUE(finiteAndBounded(v.left, 1e7f)) << r.characteristic;
        EXPECT_TRUE(finiteAndBounded(v.right, 1e7f)) << r.characteristic;
    }
}

// Every characteristic, each response and slope, at peak 1 with feedback.
TEST(VarnelProcessor, EveryCharacteristicAtPeakOneStaysFinite) {
    const std::size_t n = 9600;
    std::vector<float> a = noise(n, 3, 1.0f), b = noise(n, 4, 1.0f);
    for (int characteristic = 0; characteristic <= 10; ++characteristic) {
        Varnel v(48000.0f);
        v.defaultSetting();
        v.setPlain("Delay 1 Time", 20.0f);
        v.setPlain("Delay 2 Time", 30.0f);
        v.setPlain("Delay 1 Feedback", 1.0f);
        v.setPlain("Input Level", 36.0f);
        for (int k = 1; k <= 2; ++k) {
            std::string f = "Filter " + std::to_string(k);
            v.setIndex(f + " Enabled", 1);
            v.setIndex(f + " Characteristic", characteristic);
            v.setIndex(f + " Response", characteristic % 3);
            v.setIndex(f + " Slope", characteristic % 3);
            v.parameter(f + " Peak").setValue(v.parameter(f + " Peak").getMax(), 0);
        }
        v.render(a, b);
        EXPECT_TRUE(finiteAndBounded(v.left, 1e7f)) << characteristic;
        EXPECT_TRUE(finiteAndBounded(v.right, 1e7f)) << characteristic;
    }
}

// "All Notes Off" (a note-off on key 0) releases every held note at once:
// the MIDI-triggered envelopes do not stay stuck with two notes held.
TEST(VarnelProcessor, NoteOffOnKeyZeroReleasesEveryNote) {
    Varnel v(48000.0f);
    v.setIndex("EG 1 Triggering", 2);
    // EG 1 (source 14) modulates "Delay 1 Pan" (target 4), so it runs.
    v.setIndex("Slot 1 Source", 14 + 1);
    v.setIndex("Slot 1 Target", 4 + 1);
    std::vector<float> silence(512, 0.0f);
    v.render(silence, silence);
    v.p->getMidiQueue().push(MidiEvent::make(0x90, 60, 100, 0));
    v.p->getMidiQueue().push(MidiEvent::make(0x90, 64, 100, 10));
    v.render(silence, silence);
    EXPECT_EQ(v.p->getHeldNotes(), 2);
    EXPECT_NE(v.p->getEG(0).getState(), EnvelopeGenerator::State::kIdle);
    // "All Notes Off" (controller 123) through the MIDI queue.
    v.p->getMidiQueue().push(MidiEvent::make(0xB0, 123, 0, 0));
    v.render(silence, silence);
    EXPECT_EQ(v.p->getHeldNotes(), 0);
    EXPECT_FALSE(v.p->getEG(0).isGateOn());
    // A note-on on key 0 resets too; an ordinary note-off counts down.
    v.p->midiNoteOn(60, 1.0f);
    v.p->midiNoteOn(61, 1.0f);
    v.p->midiNoteOff(61, 1.0f);
    EXPECT_EQ(v.p->getHeldNotes(), 1);
    v.p->midiNoteOn(0, 1.0f);
    EXPECT_EQ(v.p->getHeldNotes(), 0);
}

// After activation nothing allocates: parameters of every kind changed
// through the queue, all 24 slots pointed at one target from every kind of
// source, notes and tempo changes.
TEST(VarnelProcessor, ProcessingAllocatesNothing) {
    Varnel v(48000.0f);
    v.defaultSetting();
    std::vector<float> a = noise(512, 5, 0.5f), b = noise(512, 6, 0.5f);
    v.render(a, b);
    std::vector<float> l(512), r(512);
    const float* in[2] = {a.data(), b.data()};
    float* out[2] = {l.data(), r.data()};
    const float fractions[] = {0.0f, 0.37f, 1.0f, 0.61f};
    std::vector<AbstractPluginParameter*> sources, targets;
    for (int slot = 1; slot <= 24; ++slot) {
        sources.push_back(&v.parameter("Slot " + std::to_string(slot) + " Source"));
        targets.push_back(&v.parameter("Slot " + std::to_string(slot) + " Target"));
    }
    AbstractPluginParameter* audition = &v.parameter("Audition Signal");
    test::AllocationCounter counter;
    for (int round = 0; round < 12; ++round) {
        float f = fractions[round % 4];
        for (std::int32_t i = 0; i < v.p->getNumParameters(); ++i) {
            AbstractPluginParameter* q = v.p->getParameter(i);
            if (q != audition) q->setValue(q->getMin() + (q->getMax() - q->getMin()) * f, 0);
        }
        // Every kind of source in turn, all into "Filter 1 Freq".
        for (std::size_t slot = 0; slot < 24; ++slot) {
            sources[slot]->setValue(static_cast<float>(1 + (slot * 7 + static_cast<std::size_t>(round)) % 34),
                                    0);
            targets[slot]->setValue(1.0f + 10.0f, 0);
        }
        v.p->setTransport(90.0f + 10.0f * static_cast<float>(round), static_cast<float>(round), 0, true);
        v.p->getMidiQueue().push(MidiEvent::make(0x90, static_cast<std::uint8_t>(40 + round), 100, 64));
        v.p->getMidiQueue().push(MidiEvent::make(0x80, static_cast<std::uint8_t>(40 + round), 0, 300));
        v.p->getMidiQueue().push(MidiEvent::make(0xB0, 1, static_cast<std::uint8_t>(round * 9), 200));
        v.p->process(in, 2, out, 2, 512, nullptr);
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_TRUE(finiteAndBounded(l, 1e7f));
}

// The sources follow their sets: an XY axis reads 0..1 for the editor, an
// XLFO's "Snap" changes its source type, an EG's "Triggering" picks its
// input and its trigger.
TEST(VarnelProcessor, SourcesFollowTheirSets) {
    Varnel v(48000.0f);
    v.setPlain("XY Controller 1 Hor", -1.0f);
    v.setPlain("XY Controller 1 Ver", 1.0f);
    v.setIndex("XLFO 2 Snap", 1);
    v.setIndex("EG 3 Triggering", 1);
    std::vector<float> silence(256, 0.0f);
    v.render(silence, silence);
    EXPECT_EQ(v.p->getSourceValue(0), 0.0f);
    EXPECT_EQ(v.p->getSourceValue(1), 1.0f);
    EXPECT_EQ(v.p->getLayout().sources[9].type, 5);
    EXPECT_EQ(v.p->getLayout().sources[8].type, 1);
    EXPECT_EQ(v.p->getEGInputRouter(2).selectedInput.getValue(), 1);
    EXPECT_TRUE(v.p->getEGTrigger(2).enabled.getValue());
    v.setIndex("EG 3 Triggering", 2);
    v.render(silence, silence);
    EXPECT_EQ(v.p->getEGInputRouter(2).selectedInput.getValue(), 0);
    EXPECT_FALSE(v.p->getEGTrigger(2).enabled.getValue());
}

namespace {
// FNV-1a over the bits of both output channels.
std::uint64_t outputChecksum(const std::vector<float>& left, const std::vector<float>& right) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::vector<float>* side : {&left, &right}) {
        for (float x : *side) {
            std::uint32_t u = 0;
            std::memcpy(&u, &x, sizeof u);
            for (int i = 0; i < 4; ++i) {
                h ^= (u >> (8 * i)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

// Settings as "name = text" pairs, each value read by its parameter from text.
using Settings = std::vector<std::pair<std::string, std::string>>;

void apply(Varnel& v, const Settings& settings) {
    for (const auto& [name, text] : settings) {
        AbstractPluginParameter& q = v.parameter(name);
        float value = 0.0f;
        ASSERT_TRUE(q.textToValue(text, value)) << name << " = " << text;
        q.setValue(value, 0);
    }
}

// Both filters: characteristic, slope and response of each.
Settings filterPair(const std::string& c1, const std::string& s1, const std::string& c2,
                    const std::string& s2, const std::string& routing = "Serial") {
    return {{"Filter 1 Enabled", "Enabled"}, {"Filter 1 Characteristic", c1}, {"Filter 1 Slope", s1},
            {"Filter 1 Response", "LP"},     {"Filter 1 Freq", "2000 Hz"},    {"Filter 1 Peak", "0.3"},
            {"Filter 2 Enabled", "Enabled"}, {"Filter 2 Characteristic", c2}, {"Filter 2 Slope", s2},
            {"Filter 2 Response", "HP"},     {"Filter 2 Freq", "300 Hz"},     {"Filter 2 Peak", "0.6"},
            {"Filter Routing", routing}};
}

// XLFOs sweeping both filter frequencies and filter 1's pan, an envelope
// follower on filter 2's peak, and the self-oscillation muting.
Settings modulated() {
    Settings s = {{"Num Active XLFOs", "3"},
                  {"Num Active EFs", "1"},
                  {"Num Active Slots", "4"},
                  {"Auto Mute Self-Osc", "On"}};
    for (int k = 1; k <= 3; ++k) {
        const std::string xlfo = "XLFO " + std::to_string(k);
        s.push_back({xlfo + " Frequency", std::to_string(2 * k + 1) + " Hz"});
        s.push_back({"Num Active " + xlfo + " Steps", "4"});
        for (int step = 1; step <= 4; ++step) {
            const std::string name = xlfo + " Step " + std::to_string(step);
            s.push_back({name + " Value", step % 2 == 0 ? "-0.8" : "0.9"});
            s.push_back({name + " Glide", "0.6"});
        }
    }
    const char* sources[4] = {"XLFO 1", "XLFO 2", "XLFO 3", "EF 1"};
    const char* targets[4] = {"Filter 1 Freq", "Filter 2 Freq", "Filter 1 Pan", "Filter 2 Peak"};
    for (int slot = 0; slot < 4; ++slot) {
        const std::string name = "Slot " + std::to_string(slot + 1);
        s.push_back({name + " Source", sources[slot]});
        s.push_back({name + " Target", targets[slot]});
        s.push_back({name + " Level", "0.7"});
    }
    return s;
}

Settings operator+(Settings a, const Settings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct OutputCase {
    const char* name;
    Settings settings;
    Settings later; // applied halfway through
    std::size_t hostBlock;
    // Per platform: the two C libraries round some coefficient functions
    // differently, so each build has its own (fixed) output.
    std::uint64_t expected[2];
};

// 0 for the native (POSIX) build, 1 for the Windows build.
int platformColumn() {
    return std::string(VARNEL_TEST_PLATFORM) == "windows" ? 1 : 0;
}
} // namespace

// The filter paths give exactly the output they always gave: short lines
// with feedback through both filters, every routing, slope and kind of
// unit, modulated controls, a filter switched on midway, routing switched
// midway, odd host blocks; noise with a silent stretch (the self-oscillation
// muting reacts to it); on the SSE2 kernels and, where the processor has
// them, the AVX2 ones.
TEST(VarnelProcessor, FilterPathsKeepTheirOutputBitForBit) {
    const Settings lines = {{"Delay 1 Time", "20 ms"},         {"Delay 2 Time", "31 ms"},
                            {"Delay 1 Feedback", "0.6"},       {"Delay 2 Feedback", "0.5"},
                            {"Delay 1 Cross Feedback", "0.2"}, {"Input Level", "6 dB"}};
    const std::vector<OutputCase> cases = {
        {"Prime 24 serial",
         lines + filterPair("Zentor Prime", "24", "Zentor Prime", "24"),
         {},
         512,
         {0xc9ac1b0bb36552b5ull, 0xc3b41c025c4fb3feull}},
        {"Prime 12 serial",
         lines + filterPair("Zentor Prime", "12", "Zentor Prime", "12"),
         {},
         512,
         {0x4cfe3961f6afd9full, 0x2e10f0159db75016ull}},
        {"Prime 48 serial",
         lines + filterPair("Zentor Prime", "48", "Zentor Prime", "48"),
         {},
         512,
         {0xda57f7d162adfa8dull, 0xd1ae97f761320676ull}},
        {"Clean 12 serial",
         lines + filterPair("Clean", "12", "Clean", "12"),
         {},
         512,
         {0x765593c424400b85ull, 0x3161ce67fbf7e05ull}},
        {"Clean 24 serial",
         lines + filterPair("Clean", "24", "Clean", "24"),
         {},
         512,
         {0x6a86d53b83672d7aull, 0x5557aba14b68bd4ull}},
        {"Clean 48 serial",
         lines + filterPair("Clean", "48", "Clean", "48"),
         {},
         512,
         {0x5d6f17b0f38be4fbull, 0x3d3e02ed91302dffull}},
        {"Tube 48 into Gentle 12",
         lines + filterPair("Tube", "48", "Gentle", "12"),
         {},
         512,
         {0x437765294e32bd86ull, 0x1f1ae47401f87ea9ull}},
        {"Raw 12 into Hard 48",
         lines + filterPair("Raw", "12", "Hard", "48"),
         {},
         100,
         {0x7fb65cbe38092af4ull, 0xffb8ead5ed0373bdull}},
        {"Prime into Clean",
         lines + filterPair("Zentor Prime", "24", "Clean", "24"),
         {},
         512,
         {0x4deaefbfbe587f34ull, 0x349a250c991bbfccull}},
        {"Clean into Extreme",
         lines + filterPair("Clean", "48", "Extreme", "24"),
         {},
         512,
         {0x283dc0eaeea1989aull, 0x7d3124157e847472ull}},
        {"Prime 24 parallel",
         lines + filterPair("Zentor Prime", "24", "Zentor Prime", "24", "Parallel"),
         {},
         512,
         {0x39fe2f37033cc4adull, 0x1623938b49a87cdull}},
        {"Clean 24 parallel",
         lines + filterPair("Clean", "24", "Clean", "24", "Parallel"),
         {},
         512,
         {0x353a65c96b33255eull, 0x36ee95ac7d8ef4daull}},
        {"Metal 48 and Smooth 24 parallel",
         lines + filterPair("Metal", "48", "Smooth", "24", "Parallel"),
         {},
         333,
         {0x48d31768f0a59533ull, 0x461bd36eaa6a9016ull}},
        {"Prime per channel, then serial",
         lines + filterPair("Zentor Prime", "24", "Zentor Prime", "48", "Per Channel"),
         {{"Filter Routing", "Serial"}},
         512,
         {0x7f940625e361bd8bull, 0xa63be413a576ac71ull}},
        {"Clean per channel, then serial",
         lines + filterPair("Clean", "24", "Clean", "48", "Per Channel"),
         {{"Filter Routing", "Serial"}},
         512,
         {0xef0cd6195b68196ull, 0xd909a71c06c84a98ull}},
        {"Prime, filter 2 switched on midway",
         lines + filterPair("Zentor Prime", "24", "Zentor Prime", "24") +
             Settings{{"Filter 2 Enabled", "Disabled"}},
         {{"Filter 2 Enabled", "Enabled"}},
         512,
         {0x3199ae0bd7c3ccaeull, 0x2dd4a18c48947eadull}},
        {"Clean, filter 1 switched off midway",
         lines + filterPair("Clean", "24", "Clean", "24"),
         {{"Filter 1 Enabled", "Disabled"}},
         512,
         {0xbcee1c63e607f42ull, 0xdd0cefb84d4da64cull}},
        {"Prime 48 modulated",
         lines + filterPair("Zentor Prime", "48", "Zentor Prime", "48") + modulated(),
         {},
         512,
         {0xf7a484e6e5be9138ull, 0x24319436fc6e6c67ull}},
        {"Clean 24 modulated",
         lines + filterPair("Clean", "24", "Clean", "24") + modulated(),
         {},
         256,
         {0xdd4a20a81d64fffeull, 0x87cf85b8c65fed38ull}},
        {"Tube 24 and Clean 12 modulated, parallel",
         lines + filterPair("Tube", "24", "Clean", "12", "Parallel") + modulated(),
         {},
         512,
         {0x415f7d9ee05ab955ull, 0x9635dc97f44333d0ull}},
        {"Prime 24 mid/side",
         lines + filterPair("Zentor Prime", "24", "Zentor Prime", "24") +
             Settings{{"Channel Mode", "Mid/Side"}},
         {},
         512,
         {0x9793ca5971ebb850ull, 0xc3ae29d7b9e86dfdull}},
    };
    const std::size_t n = 19200;
    std::vector<float> a = noise(n, 7, 0.8f), b = noise(n, 8, 0.8f);
    for (std::size_t i = n / 3; i < n / 2; ++i)
        a[i] = b[i] = 0.0f;
    const std::vector<float> firstA(a.begin(), a.begin() + n / 2), firstB(b.begin(), b.begin() + n / 2);
    const std::vector<float> secondA(a.begin() + n / 2, a.end()), secondB(b.begin() + n / 2, b.end());
    const simd::Path chosen = simd::activePath();
    std::vector<simd::Path> paths{simd::Path::kSse2};
    if (simd::isSupported(simd::Path::kAvx2)) paths.push_back(simd::Path::kAvx2);
    for (simd::Path path : paths) {
        simd::forcePath(path);
        for (const OutputCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " on " << simd::pathName(path));
            Varnel v(48000.0f);
            v.hostBlock = c.hostBlock;
            apply(v, c.settings);
            v.render(firstA, firstB);
            std::vector<float> left = v.left, right = v.right;
            apply(v, c.later);
            v.render(secondA, secondB);
            left.insert(left.end(), v.left.begin(), v.left.end());
            right.insert(right.end(), v.right.begin(), v.right.end());
            ASSERT_TRUE(finiteAndBounded(left, 1e7f));
            EXPECT_EQ(outputChecksum(left, right), c.expected[platformColumn()])
                << std::hex << "0x" << outputChecksum(left, right) << "ull";
        }
    }
    simd::forcePath(chosen);
}

namespace {
// Settings that take effect at a frame of the render (at the first host
// block that starts there or later).
struct Step {
    std::size_t frame;
    Settings settings;
};

struct BlockCase {
    const char* name;
    float rate;
    std::vector<Step> steps;
    // Stretches of silence in the input, as [from, to) frames.
    std::vector<std::pair<std::size_t, std::size_t>> silences;
    std::size_t frames;
    // Whether the silence lets the graph fall idle (and be skipped).
    bool sleeps;
    // Per host block of kBlocks; the same on both builds (no filter runs).
    std::uint64_t expected[4];
};

constexpr std::size_t kBlocks[4] = {16, 32, 64, 512};

const Settings kDefaultSetting = {{"Delay 1 Time", "375 ms"},   {"Delay 1 Feedback", "0.35"},
                                  {"Delay 1 Pan", "-1"},        {"Delay 2 Time", "500 ms"},
                                  {"Delay 2 Feedback", "0.35"}, {"Delay 2 Pan", "1"}};

// Every source list at its full count, all 24 slots in use.
Settings everySource() {
    Settings s = {{"Num Active XY Controllers", "4"},
                  {"Num Active XLFOs", "6"},
                  {"Num Active EGs", "6"},
                  {"Num Active EFs", "4"},
                  {"Num Active MIDI Sources", "10"},
                  {"Num Active Slots", "24"}};
    for (int k = 1; k <= 6; ++k) {
        const std::string xlfo = "XLFO " + std::to_string(k);
        s.push_back({xlfo + " Frequency", std::to_string(k + 2) + " Hz"});
        s.push_back({"Num Active " + xlfo + " Steps", "16"});
        for (int step = 1; step <= 16; ++step) {
            s.push_back({xlfo + " Step " + std::to_string(step) + " Value", step % 3 == 0 ? "-0.7" : "0.8"});
            s.push_back({xlfo + " Step " + std::to_string(step) + " Glide", "0.5"});
        }
        s.push_back({"EG " + std::to_string(k) + " Attack", "0.01 s"});
        s.push_back({"EG " + std::to_string(k) + " Release", "0.2 s"});
    }
    const char* sources[24] = {"XLFO 1", "XLFO 2", "EG 1",     "EF 1",     "XLFO 3", "XY 1 Hor",
                               "EG 2",   "MIDI 1", "XLFO 4",   "XLFO 5",   "XLFO 6", "EG 3",
                               "EG 4",   "EG 5",   "EG 6",     "EF 2",     "EF 3",   "EF 4",
                               "MIDI 2", "MIDI 3", "XY 1 Ver", "XY 2 Hor", "MIDI 4", "XY 4 Ver"};
    const char* targets[24] = {"Delay 1 Time",     "Delay 2 Time",     "Filter 1 Freq", "Filter 2 Freq",
                               "Delay 1 Offset",   "Delay 2 Offset",   "Filter 1 Peak", "Filter 2 Peak",
                               "Delay 1 Pan",      "Delay 2 Pan",      "Filter 1 Pan",  "Filter 2 Pan",
                               "Delay 1 Feedback", "Delay 2 Feedback", "Wet Level",     "Dry Level",
                               "Wet Pan",          "Dry Pan",          "Input Level",   "XLFO 1 Freq",
                               "EG 1 Attack",      "EF 1 Release",     "Slot 1 Level",  "Slot 2 Level"};
    for (int slot = 0; slot < 24; ++slot) {
        const std::string name = "Slot " + std::to_string(slot + 1);
        s.push_back({name + " Source", sources[slot]});
        s.push_back({name + " Target", targets[slot]});
        s.push_back({name + " Level", slot % 2 == 0 ? "0.3" : "-0.4"});
    }
    return s;
}
} // namespace

// The whole processor gives exactly the output it always gave at host
// blocks of 16, 32, 64 and 512 frames, the block pieces a host running live
// hands over: "Default Setting" with levels, times, pans and every switch of
// the signal path changed while it runs; every modulation source into every
// kind of target, with slots switched off, retargeted and back; and a long
// silence at 8 kHz in which the graph falls idle and is skipped, with values
// changed while it sleeps. A block whose input is all zero is handed over as
// quiet, as a host marks a constant buffer.
TEST(VarnelProcessor, EveryHostBlockKeepsItsOutputBitForBit) {
    const std::vector<BlockCase> cases = {
        {"Default Setting, automated",
         48000.0f,
         {{0, kDefaultSetting},
          {9600,
           {{"Delay 1 Time", "250 ms"},
            {"Dry Level", "-6 dB"},
            {"Wet Pan", "0.5"},
            {"Delay 2 Feedback", "0.6"},
            {"Delay 1 Cross Feedback", "0.3"},
            {"Input Level", "-3 dB"}}},
          {19200, {{"Channel Mode", "Mid/Side"}, {"Delay Freeze", "On"}, {"Delay 2 Pan", "0.2"}}},
          {28800, {{"Delay Freeze", "Off"}, {"Audition Signal", "Input"}, {"Feedback Link", "Linked"}}},
          {38400,
           {{"Audition Signal", "Output"},
            {"Channel Mode", "Left/Right"},
            {"Dry Enabled", "Disabled"},
            {"Delay Link", "Linked"},
            {"Wet Level", "-20 dB"}}},
          {43200, {{"Dry Enabled", "Enabled"}, {"Delay 1 Feedback Invert", "Inverted"}}}},
         {{12000, 13000}},
         48000,
         false,
         {0x793adcfd9fc59f01ull, 0xb3ada8f9cef4d6c8ull, 0x8823a6eb9bd39628ull, 0x3ff455f1b3be50cbull}},
        {"every modulation source",
         48000.0f,
         {{0, kDefaultSetting + everySource()},
          {12000, {{"Slot 1 Level", "0.8"}, {"Slot 2 Target", "Dry Pan"}, {"Slot 3 Bypassed", "Bypassed"}}},
          {24000, {{"Num Active Slots", "5"}, {"Num Active XLFOs", "2"}}},
          {33600, {{"Num Active Slots", "24"}, {"Num Active XLFOs", "6"}, {"Slot 3 Bypassed", "Normal"}}}},
         {},
         43200,
         false,
         {0x9deeea38bdb13814ull, 0x9deeea38bdb13814ull, 0xaa596449253a9246ull, 0x6caeb81523144ee3ull}},
        {"silence until idle at 8 kHz",
         8000.0f,
         {{0, kDefaultSetting},
          {152000, {{"Dry Level", "-12 dB"}, {"Delay 1 Time", "100 ms"}, {"Wet Pan", "-0.5"}}},
          {153000, {{"Wet Level", "-6 dB"}}}},
         {{4000, 160000}},
         168000,
         true,
         {0xd02bd2fcb19376fdull, 0x366e5fc34c559ca2ull, 0x98950668da92808eull, 0x9d1ececd2993daull}},
    };
    const simd::Path chosen = simd::activePath();
    std::vector<simd::Path> paths{simd::Path::kSse2};
    if (simd::isSupported(simd::Path::kAvx2)) paths.push_back(simd::Path::kAvx2);
    for (simd::Path path : paths) {
        simd::forcePath(path);
        for (const BlockCase& c : cases) {
            std::vector<float> a = noise(c.frames, 11, 0.7f), b = noise(c.frames, 12, 0.5f);
            for (auto [from, to] : c.silences)
                for (std::size_t i = from; i < to && i < c.frames; ++i)
                    a[i] = b[i] = 0.0f;
            for (std::size_t k = 0; k < std::size(kBlocks); ++k) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", blocks of " << kBlocks[k] << " on " << simd::pathName(path));
                Varnel v(c.rate);
                std::vector<float> left(c.frames), right(c.frames);
                std::size_t step = 0;
                bool slept = false;
                for (std::size_t at = 0; at < c.frames; at += kBlocks[k]) {
                    for (; step < c.steps.size() && c.steps[step].frame <= at; ++step)
                        apply(v, c.steps[step].settings);
                    const auto frames = static_cast<std::int32_t>(std::min(kBlocks[k], c.frames - at));
                    const float* in[2] = {a.data() + at, b.data() + at};
                    float* out[2] = {left.data() + at, right.data() + at};
                    const bool quiet =
                        std::all_of(a.begin() + std::ptrdiff_t(at), a.begin() + std::ptrdiff_t(at) + frames,
                                    [](float x) { return x == 0.0f; }) &&
                        std::all_of(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at) + frames,
                                    [](float x) { return x == 0.0f; });
                    std::int32_t status = quiet ? GenericPluginProcessor::kStatusInputQuiet : 0;
                    v.p->setTransport(120.0f, 0.0f, 0, false);
                    v.p->process(in, 2, out, 2, frames, &status);
                    slept = slept || v.p->getBypassProcessor()->getTailCounter() == 0;
                }
                EXPECT_EQ(slept, c.sleeps);
                ASSERT_TRUE(finiteAndBounded(left, 1e7f) && finiteAndBounded(right, 1e7f));
                EXPECT_EQ(outputChecksum(left, right), c.expected[k])
                    << std::hex << "0x" << outputChecksum(left, right) << "ull";
            }
        }
    }
    simd::forcePath(chosen);
}

namespace {
// Parameters of the signal path, changed more often than the others.
const char* const kSignalPath[] = {"Delay 1 Time",
                                   "Delay 2 Time",
                                   "Delay 1 Feedback",
                                   "Delay 2 Feedback",
                                   "Delay 1 Pan",
                                   "Delay 2 Pan",
                                   "Delay 1 Cross Feedback",
                                   "Delay 1 Sync",
                                   "Delay 2 Sync",
                                   "Delay 1 Offset",
                                   "Delay Freeze",
                                   "Delay Link",
                                   "Feedback Link",
                                   "Filter 1 Enabled",
                                   "Filter 2 Enabled",
                                   "Filter 1 Freq",
                                   "Filter 2 Freq",
                                   "Filter 1 Characteristic",
                                   "Filter Routing",
                                   "Channel Mode",
                                   "Audition Signal",
                                   "Dry Enabled",
                                   "Dry Level",
                                   "Wet Level",
                                   "Dry Pan",
                                   "Wet Pan",
                                   "Input Level",
                                   "Num Active Slots",
                                   "Slot 1 Source",
                                   "Slot 1 Target",
                                   "Slot 1 Level",
                                   "Slot 2 Source",
                                   "Slot 2 Target",
                                   "Slot 2 Level",
                                   "Num Active XLFOs",
                                   "XLFO 1 Frequency",
                                   "Delay Buffer Read Style",
                                   "Delay 2 Feedback Invert"};

// One run of the comparison below from start, its random choices drawn from
// seed: in changePercent of the host blocks a parameter changes. Returns the
// number of blocks the processor with the shortcuts computed on its settled
// path.
int shortcutsAgree(const Settings& start, unsigned seed, int changePercent) {
    // Random XLFO steps draw their first values when the processor is made.
    std::srand(5);
    Varnel direct(48000.0f);
    std::srand(5);
    Varnel shortcut(48000.0f);
    direct.p->getEnvironment().setShortcutsAllowed(false);
    for (Varnel* v : {&direct, &shortcut})
        (apply)(*v, start);
    std::mt19937 random(seed);
    std::vector<std::int32_t> favoured;
    for (const char* name : kSignalPath)
        favoured.push_back(direct.parameter(name).getIndex());
    const std::size_t frames = 240000;
    std::vector<float> a = noise(frames, 21, 0.6f), b = noise(frames, 22, 0.4f);
    for (std::size_t i = 100000; i < 130000; ++i)
        a[i] = b[i] = 0.0f;
    // A broken host buffer now and then (read as 0).
    for (std::size_t i = 150000; i < frames; i += 20011) {
        a[i] = std::numeric_limits<float>::quiet_NaN();
        b[i + 3] = -std::numeric_limits<float>::infinity();
    }
    std::vector<float> outA[2], outB[2];
    for (auto* out : {&outA[0], &outA[1], &outB[0], &outB[1]})
        out->assign(160, 0.0f);
    std::string last = "none";
    struct Restore {
        std::int32_t index = 0;
        float value = 0.0f;
        int blocks = 0;
    } restore;
    int settled = 0;
    std::ostringstream exchange;
    for (std::size_t at = 0; at < frames;) {
        const auto count = static_cast<std::int32_t>(
            std::min<std::size_t>(std::uniform_int_distribution<int>(1, 160)(random), frames - at));
        const int what = std::uniform_int_distribution<int>(0, 999)(random) / 10;
        auto change = [&](std::int32_t index, float value) {
            direct.p->getParameter(index)->setValue(value, 0);
            shortcut.p->getParameter(index)->setValue(value, 0);
            last = direct.p->getParameter(index)->getName() + " = " + std::to_string(value);
        };
        if (restore.blocks > 0 && --restore.blocks == 0) change(restore.index, restore.value);
        if (what < changePercent && restore.blocks == 0) {
            const std::int32_t index =
                random() % 8 < 5
                    ? favoured[random() % favoured.size()]
                    : static_cast<std::int32_t>(random() % std::uint32_t(direct.p->getNumParameters()));
            // With few changes, each goes back after a while, so the
            // processors keep coming back to a settled plain delay.
            if (changePercent < 10)
                restore = {index, direct.p->getParameter(index)->getValue(),
                           1 + static_cast<int>(random() % 100)};
            change(index, direct.p->getParameter(index)->fromLinearNormalized(
                              std::uniform_real_distribution<float>(0.0f, 1.0f)(random)));
        } else if (what == 90 && random() % 8 == 0) {
            direct.p->reset();
            shortcut.p->reset();
            last = "reset";
        } else if (what == 92) {
            // A note somewhere in the block (XLFO and envelope triggers).
            const MidiEvent note =
                MidiEvent::make(random() % 2 == 0 ? 0x90 : 0x80, 60, 100,
                                static_cast<std::int32_t>(random() % std::uint32_t(count)));
            direct.p->getMidiQueue().push(note);
            shortcut.p->getMidiQueue().push(note);
            last = "note";
        } else if (what == 93 && random() % 16 == 0) {
            // An editor's snapshot: the display runs for a second.
            direct.p->writeProcessorState(exchange);
            shortcut.p->writeProcessorState(exchange);
            exchange.str({});
        }
        const float tempo = what == 91 ? 90.0f : 120.0f;
        const float* in[2] = {a.data() + at, b.data() + at};
        float* outsA[2] = {outA[0].data(), outA[1].data()};
        float* outsB[2] = {outB[0].data(), outB[1].data()};
        direct.p->setTransport(tempo, 0.0f, 0, false);
        shortcut.p->setTransport(tempo, 0.0f, 0, false);
        direct.p->process(in, 2, outsA, 2, count, nullptr);
        shortcut.p->process(in, 2, outsB, 2, count, nullptr);
        for (int c = 0; c < 2; ++c) {
            if (std::memcmp(outA[c].data(), outB[c].data(), sizeof(float) * std::size_t(count)) == 0)
                continue;
            ADD_FAILURE() << "channel " << c << ", frames " << at << " to " << at + std::size_t(count)
                          << ", last change: " << last;
            return settled;
        }
        settled += shortcut.p->isSettledPathArmed() ? 1 : 0;
        EXPECT_FALSE(direct.p->isSettledPathArmed());
        at += std::size_t(count);
    }
    return settled;
}
} // namespace

// The graph's shortcuts (held blocks of settled values, pulls forwarded
// through settled switches, the settled delay path) give the very samples
// that computing every producer gives. Two processors, one with the
// shortcuts off, take the same input and the same random changes (any
// parameter, and often one of the signal path's), resets, tempo changes,
// notes and editor snapshots at random host block sizes; their outputs agree
// bit for bit in every block. With changes in a few blocks only, the
// settled path computes many of them, and changes reach it in every state;
// from the plain delay, and from both filters on in each routing.
TEST(VarnelProcessor, ShortcutsGiveTheSamplesEveryComputedBlockGives) {
    const Settings filters = {{"Filter 1 Enabled", "Enabled"}, {"Filter 1 Freq", "2500 Hz"},
                              {"Filter 1 Peak", "0.3"},        {"Filter 2 Enabled", "Enabled"},
                              {"Filter 2 Response", "HP"},     {"Filter 2 Freq", "300 Hz"}};
    // With filters on, arming takes a block more and must stand longer to
    // pay for itself: it is tried less often under the random changes.
    const struct {
        Settings start;
        int settled;
    } cases[] = {{{}, 1000},
                 {filters, 600},
                 {filters + Settings{{"Filter Routing", "Parallel"}}, 600},
                 {filters + Settings{{"Filter Routing", "Per Channel"}}, 600}};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(seed);
            shortcutsAgree(cases[k].start, seed, 40);
            EXPECT_GT(shortcutsAgree(cases[k].start, seed, 3), cases[k].settled);
        }
    }
}

// XLFOs synced to a playing transport (rates from the tempo, cycles placed
// on the song position of each host block, the tempo changing on the way)
// modulate both delay times and the wet pan; the output is the one it always
// was at host blocks of 16 and of 100 frames.
TEST(VarnelProcessor, SyncedXLFOsOnAPlayingTransportKeepTheirOutputBitForBit) {
    const Settings synced = {
        {"Num Active XLFOs", "2"}, {"XLFO 1 Sync Mode", "1/4"}, {"XLFO 2 Sync Mode", "1/2"},
        {"Num Active Slots", "3"}, {"Slot 1 Source", "XLFO 1"}, {"Slot 1 Target", "Delay 1 Time"},
        {"Slot 1 Level", "0.3"},   {"Slot 2 Source", "XLFO 2"}, {"Slot 2 Target", "Delay 2 Time"},
        {"Slot 2 Level", "-0.2"},  {"Slot 3 Source", "XLFO 1"}, {"Slot 3 Target", "Wet Pan"},
        {"Slot 3 Level", "0.5"}};
    Settings steps;
    for (const char* xlfo : {"XLFO 1", "XLFO 2"}) {
        steps.push_back({"Num Active " + std::string(xlfo) + " Steps", "4"});
        for (int step = 1; step <= 4; ++step)
            steps.push_back({std::string(xlfo) + " Step " + std::to_string(step) + " Value",
                             step % 2 == 0 ? "-0.6" : "0.9"});
    }
    const std::size_t frames = 96000;
    const std::vector<float> a = noise(frames, 31, 0.5f), b = noise(frames, 32, 0.5f);
    const std::uint64_t expected[2] = {0xc2c1bc9679972a4full, 0x1aeaf70a757f4134ull};
    const std::size_t blocks[2] = {16, 100};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(blocks[k]);
        Varnel v(48000.0f);
        const Settings settings = kDefaultSetting + synced + steps;
        apply(v, settings);
        std::vector<float> left(frames), right(frames);
        for (std::size_t at = 0; at < frames; at += blocks[k]) {
            const auto count = static_cast<std::int32_t>(std::min(blocks[k], frames - at));
            const float tempo = at < 48000 ? 120.0f : 96.0f;
            const float beats = static_cast<float>(static_cast<double>(at) / 48000.0 * tempo / 60.0);
            v.p->setTransport(tempo, beats, 0, true);
            const float* in[2] = {a.data() + at, b.data() + at};
            float* out[2] = {left.data() + at, right.data() + at};
            v.p->process(in, 2, out, 2, count, nullptr);
        }
        EXPECT_EQ(outputChecksum(left, right), expected[k])
            << std::hex << "0x" << outputChecksum(left, right) << "ull";
    }
}

namespace {

// Two processors from the same settings over two seconds of noise (seed and
// seed + 1): settled with every shortcut, direct with none.
struct Twins {
    static constexpr std::size_t kFrames = 96000;

    Twins(const Settings& start, unsigned seed)
        : a(noise(kFrames, seed, 0.5f)), b(noise(kFrames, seed + 1, 0.5f)) {
        direct.p->getEnvironment().setShortcutsAllowed(false);
        change(start);
        for (auto& o : out)
            o.assign(kFrames, 0.0f);
    }
    void change(const Settings& settings) {
        apply(settled, settings);
        apply(direct, settings);
    }
    // One 32-frame chunk at `at` through both: settled's outputs into out[0]
    // and out[1], direct's into out[2] and out[3].
    void process(std::size_t at) {
        const float* in[2] = {a.data() + at, b.data() + at};
        float* toSettled[2] = {out[0].data() + at, out[1].data() + at};
        float* toDirect[2] = {out[2].data() + at, out[3].data() + at};
        settled.p->process(in, 2, toSettled, 2, 32, nullptr);
        direct.p->process(in, 2, toDirect, 2, 32, nullptr);
    }
    bool agree() const { return out[0] == out[2] && out[1] == out[3]; }

    // Both inputs silent from `from` up to `to`.
    void silence(std::size_t from, std::size_t to) {
        std::fill(a.begin() + std::ptrdiff_t(from), a.begin() + std::ptrdiff_t(to), 0.0f);
        std::fill(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(to), 0.0f);
    }

    Varnel settled{48000.0f}, direct{48000.0f};
    std::vector<float> a, b;
    std::vector<float> out[4];
};

} // namespace

// A change that reaches a settled delay glides exactly as it does after
// blocks the graph computed: each of these changes comes after a second of
// settled blocks (from three settings: one inverts a feedback and gates the
// dry signal off, one syncs both lines to the tempo), and the processor that
// computed them on its settled path and one with every shortcut off give the
// same samples. With the dry and wet pans off centre the pan gains are held
// too, and a change of a level or a pan releases them; in mid/side coding the
// path converts as the graph does.
TEST(VarnelProcessor, ChangesAfterSettledBlocksGlideAsAfterComputedOnes) {
    const Settings starts[] = {{},
                               {{"Delay 1 Feedback Invert", "Inverted"}, {"Dry Enabled", "Disabled"}},
                               {{"Delay 1 Sync", "Quarter Note"}, {"Delay 2 Sync", "Half Note"}},
                               {{"Dry Pan", "-0.3"}, {"Wet Pan", "0.4"}},
                               {{"Channel Mode", "Mid/Side"}, {"Delay 1 Pan", "-0.5"}}};
    const Settings changes[] = {{{"Filter 1 Enabled", "Enabled"}},
                                {{"Dry Enabled", "Disabled"}},
                                {{"Delay 1 Feedback Invert", "Inverted"}},
                                {{"Delay 2 Time", "250 ms"}},
                                {{"Wet Level", "-6 dB"}},
                                {{"Delay Freeze", "On"}},
                                {{"Wet Pan", "-0.2"}},
                                {{"Dry Pan", "0"}},
                                {{"Dry Level", "-12 dB"}},
                                {{"Channel Mode", "Left/Right"}}};
    for (std::size_t k = 0; k < std::size(starts) * std::size(changes); ++k) {
        const Settings& change = changes[k % std::size(changes)];
        SCOPED_TRACE(change.front().first);
        SCOPED_TRACE(k / std::size(changes));
        Twins t(starts[k / std::size(changes)], 41);
        for (std::size_t at = 0; at < Twins::kFrames; at += 32) {
            if (at == 48000) {
                ASSERT_TRUE(t.settled.p->isSettledPathArmed());
                t.change(change);
            }
            t.process(at);
        }
        EXPECT_TRUE(t.agree());
    }
}

// A stream of changes (a host's automation lane every second block, then
// a switch flipped every fifth) gives the same samples with the settled
// delay path as with every shortcut off, and once the changes stop the path
// stands again; with the filters on as well.
TEST(VarnelProcessor, AStreamOfChangesLeavesTheSamplesAndTheSettledPathComesBack) {
    const Settings starts[] = {{},
                               {{"Filter 1 Enabled", "Enabled"},
                                {"Filter 1 Freq", "2500 Hz"},
                                {"Filter 1 Peak", "0.3"},
                                {"Filter 2 Enabled", "Enabled"},
                                {"Filter 2 Response", "HP"}}};
    auto changeAt = [](std::size_t at, std::size_t block) {
        Settings change;
        if (at >= 9600 && at < 24000 && block % 2 == 0)
            change.push_back({"Wet Level", block % 4 == 0 ? "-6 dB" : "-5 dB"});
        if (at >= 24000 && at < 48000 && block % 5 == 0)
            change.push_back({"Delay 1 Feedback Invert", block % 10 == 0 ? "Inverted" : "Normal"});
        return change;
    };
    for (const Settings& start : starts) {
        SCOPED_TRACE(start.size());
        Twins t(start, 61);
        bool armedBefore = false;
        for (std::size_t at = 0, block = 0; at < Twins::kFrames; at += 32, ++block) {
            if (at == 9600) armedBefore = t.settled.p->isSettledPathArmed();
            t.change(changeAt(at, block));
            t.process(at);
        }
        EXPECT_TRUE(armedBefore);
        EXPECT_TRUE(t.settled.p->isSettledPathArmed());
        EXPECT_TRUE(t.agree());
    }
}

// A modulation source at rest does not keep the settled delay path off: a
// mod wheel that raises both feedbacks through two slots, untouched, lets it
// stand; a move of the wheel after a second of settled blocks glides the
// feedbacks exactly as with every shortcut off, and once the glide ends the
// path stands again.
TEST(VarnelProcessor, AModulationSourceAtRestLeavesTheSettledPathToAMoveOfIt) {
    const Settings wheel = {
        {"Receive Midi", "Enabled"}, {"Num Active MIDI Sources", "1"}, {"MIDI Source 1 Input", "Mod Wheel"},
        {"Num Active Slots", "2"},   {"Slot 1 Source", "MIDI 1"},      {"Slot 1 Target", "Delay 1 Feedback"},
        {"Slot 1 Level", "0.6"},     {"Slot 2 Source", "MIDI 1"},      {"Slot 2 Target", "Delay 2 Feedback"},
        {"Slot 2 Level", "0.6"}};
    Twins t(wheel, 71);
    for (std::size_t at = 0; at < Twins::kFrames; at += 32) {
        if (at == 48000) {
            ASSERT_TRUE(t.settled.p->isSettledPathArmed());
            for (Varnel* v : {&t.settled, &t.direct})
                v->p->getMidiQueue().push(MidiEvent::make(0xB0, 1, 100, 5));
        }
        t.process(at);
    }
    EXPECT_TRUE(t.settled.p->isSettledPathArmed());
    EXPECT_TRUE(t.agree());
    // The wheel reached the sound: the tail after the move differs from the
    // same input without it.
    Twins still(wheel, 71);
    for (std::size_t at = 0; at < Twins::kFrames; at += 32)
        still.process(at);
    EXPECT_FALSE(std::equal(still.out[0].begin() + 60000, still.out[0].end(), t.out[0].begin() + 60000));
}

// Output gains that move leave the samples as they are: an envelope
// follower on the input ducks the wet level, or the dry level (the echoes
// bloom in the input's gaps), and the settled delay path computes the
// blocks with the moving gains. Then the level glides down to 0 while the
// slot turns to a target nothing reads: the gain rests at 0, its signal no
// longer pulled, and the path stands without it. A while later the level
// and the follower come back. Both processors give the same samples in
// every phase.
TEST(VarnelProcessor, MovingOutputGainsLeaveTheSamplesThroughAGainOf0) {
    for (const char* level : {"Wet Level", "Dry Level"}) {
        SCOPED_TRACE(level);
        const Settings ducked = {
            {"Delay 1 Time", "375 ms"}, {"Delay 1 Feedback", "0.5"},     {"Delay 1 Pan", "-1"},
            {"Delay 2 Time", "500 ms"}, {"Delay 2 Feedback", "0.5"},     {"Delay 2 Pan", "1"},
            {"Num Active EFs", "1"},    {"EF 1Input", "Normal Input"},   {"EF 1 Attack", "10 ms"},
            {"EF 1 Release", "400 ms"}, {"Num Active Slots", "1"},       {"Slot 1 Source", "EF 1"},
            {"Slot 1 Target", level},   {"Slot 1 Inverted", "Inverted"}, {"Slot 1 Level", "0.8"}};
        Twins t(ducked, 91);
        t.silence(12000, 20000);
        t.silence(52000, 60000);
        const float full = t.settled.parameter(level).getValue();
        const float off = t.settled.parameter(level).fromLinearNormalized(0.0f);
        auto change = [&](float value, const char* target) {
            for (Varnel* v : {&t.settled, &t.direct})
                v->parameter(level).setValue(value, 0);
            t.change({{"Slot 1 Target", target}});
        };
        // Blocks computed on the path while the follower moves the gain.
        int ducking = 0;
        int duckingAgain = 0;
        bool restingAt0 = false;
        for (std::size_t at = 0; at < Twins::kFrames; at += 32) {
            if (at == 36000) change(off, "Filter 1 Freq");
            if (at == 64000) change(full, level);
            t.process(at);
            const bool armed = t.settled.p->isSettledPathArmed();
            if (armed && at < 36000) ++ducking;
            if (armed && at >= 64000) ++duckingAgain;
            if (at + 32 == 64000) restingAt0 = armed;
        }
        EXPECT_TRUE(t.agree());
        EXPECT_GT(ducking, 1000);
        EXPECT_TRUE(restingAt0);
        EXPECT_GT(duckingAgain, 900);
    }
}

// Delay times that move leave the samples as they are: XLFOs modulate both
// times (with a follower ducking the wet level besides, in one case) in
// each read style, and the settled delay path computes the blocks, the lines
// reading as pulls read them. Then the modulation stops: the times glide
// back and rest, and the path reads whole blocks again. Both processors give
// the same samples throughout.
TEST(VarnelProcessor, MovingDelayTimesLeaveTheSamplesAsTheyAre) {
    const Settings drift = {
        {"Delay 1 Time", "375 ms"},        {"Delay 1 Feedback", "0.5"}, {"Delay 2 Time", "500 ms"},
        {"Delay 2 Feedback", "0.4"},       {"Num Active XLFOs", "2"},   {"XLFO 1 Sync Mode", "1/4"},
        {"XLFO 2 Sync Mode", "1/2"},       {"Num Active Slots", "2"},   {"Slot 1 Source", "XLFO 1"},
        {"Slot 1 Target", "Delay 1 Time"}, {"Slot 1 Level", "0.05"},    {"Slot 2 Source", "XLFO 2"},
        {"Slot 2 Target", "Delay 2 Time"}, {"Slot 2 Level", "-0.04"}};
    const Settings ducking = {{"Num Active EFs", "1"},        {"EF 1Input", "Normal Input"},
                              {"Num Active Slots", "3"},      {"Slot 3 Source", "EF 1"},
                              {"Slot 3 Target", "Wet Level"}, {"Slot 3 Inverted", "Inverted"},
                              {"Slot 3 Level", "0.8"}};
    const struct {
        const char* style;
        bool ducked;
    } cases[] = {{"Tape", false}, {"Stretch", false}, {"Stretch", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style) + (c.ducked ? ", ducked" : ""));
        Settings start = drift;
        start.push_back({"Delay Buffer Read Style", c.style});
        if (c.ducked) start = start + ducking;
        Twins t(start, 101);
        t.silence(20000, 26000);
        int moving = 0;
        int resting = 0;
        for (std::size_t at = 0; at < Twins::kFrames; at += 32) {
            if (at == 48000) t.change({{"Num Active Slots", "0"}});
            t.process(at);
            const bool armed = t.settled.p->isSettledPathArmed();
            if (armed && at < 48000) ++moving;
            if (armed && at >= 72000) ++resting;
        }
        EXPECT_TRUE(t.agree());
        EXPECT_GT(moving, 1200);
        EXPECT_GT(resting, 600);
    }
}

// A control that glides keeps the settled delay path off while it moves and
// lets it compute again once it rests: each change, after a second of
// settled blocks, computes the next block through the graph, and the path
// stands again within the longest glide (0.15 s) after it.
TEST(VarnelProcessor, TheSettledPathComesBackWhenAGlideEnds) {
    const Settings changes[] = {{{"Wet Level", "-6 dB"}},
                                {{"Input Level", "-3 dB"}},
                                {{"Delay 1 Feedback", "0.5"}},
                                {{"Delay 2 Pan", "0.5"}},
                                {{"Dry Level", "-20 dB"}}};
    const std::vector<float> a = noise(96000, 51, 0.5f), b = noise(96000, 52, 0.5f);
    for (const Settings& change : changes) {
        SCOPED_TRACE(change.front().first);
        Varnel v(48000.0f);
        apply(v, kDefaultSetting);
        std::vector<float> left(64), right(64);
        int armedAgainAt = -1;
        for (std::size_t at = 0; at < 96000; at += 64) {
            if (at == 48000) {
                ASSERT_TRUE(v.p->isSettledPathArmed());
                apply(v, change);
            }
            const float* in[2] = {a.data() + at, b.data() + at};
            float* out[2] = {left.data(), right.data()};
            v.p->process(in, 2, out, 2, 64, nullptr);
            if (at == 48000) {
                EXPECT_FALSE(v.p->isSettledPathArmed()) << "a gliding block";
            }
            if (at > 48000 && armedAgainAt < 0 && v.p->isSettledPathArmed()) armedAgainAt = int(at - 48000);
        }
        EXPECT_GE(armedAgainAt, 0);
        EXPECT_LE(armedAgainAt, 7200 + 128);
    }
}

// Filters that are on leave the samples as they are: the settled delay path
// pulls them each block (in the feedback, on the way out, or both) in every
// routing, under a filter frequency swept by an XLFO, with moving delay times
// or a ducked wet level besides, and in mid/side coding. After a second each
// setting changes (a filter switched off or on, the routing, a resonance
// gliding to a new peak): both processors give the same samples throughout,
// and the path computes most blocks before the change and again once it
// has settled. (The self-oscillation muting reads the input's level: the
// filters' pulls then find the inputs computed.)
TEST(VarnelProcessor, FiltersThatAreOnLeaveTheSamplesAsTheyAre) {
    const Settings dark = {
        {"Delay 1 Time", "330 ms"},      {"Delay 1 Feedback", "0.55"},        {"Delay 1 Pan", "-0.6"},
        {"Delay 2 Time", "440 ms"},      {"Delay 2 Feedback", "0.55"},        {"Delay 2 Pan", "0.6"},
        {"Filter 1 Enabled", "Enabled"}, {"Filter 1 Characteristic", "Tube"}, {"Filter 1 Response", "LP"},
        {"Filter 1 Slope", "24"},        {"Filter 1 Freq", "2500 Hz"},        {"Filter 1 Peak", "0.15"}};
    const Settings band = {{"Filter 2 Enabled", "Enabled"},
                           {"Filter 2 Characteristic", "Clean"},
                           {"Filter 2 Response", "HP"},
                           {"Filter 2 Freq", "400 Hz"},
                           {"Filter 2 Peak", "0.4"}};
    const Settings sweep = {{"Num Active XLFOs", "1"},          {"XLFO 1 Frequency", "0.7 Hz"},
                            {"XLFO 1 Step 1 Value", "-1"},      {"XLFO 1 Step 1 Glide", "1"},
                            {"XLFO 1 Step 2 Value", "1"},       {"XLFO 1 Step 2 Glide", "1"},
                            {"Num Active Slots", "1"},          {"Slot 1 Source", "XLFO 1"},
                            {"Slot 1 Target", "Filter 1 Freq"}, {"Slot 1 Level", "0.6"}};
    const Settings wow = {{"Delay Buffer Read Style", "Tape"}, {"Num Active XLFOs", "1"},
                          {"XLFO 1 Frequency", "0.7 Hz"},      {"Num Active Slots", "2"},
                          {"Slot 1 Source", "XLFO 1"},         {"Slot 1 Target", "Delay 1 Time"},
                          {"Slot 1 Level", "0.004"},           {"Slot 2 Source", "XLFO 1"},
                          {"Slot 2 Target", "Delay 2 Time"},   {"Slot 2 Level", "0.004"}};
    const Settings ducked = {{"Num Active EFs", "1"},        {"EF 1Input", "Normal Input"},
                             {"Num Active Slots", "1"},      {"Slot 1 Source", "EF 1"},
                             {"Slot 1 Target", "Wet Level"}, {"Slot 1 Inverted", "Inverted"},
                             {"Slot 1 Level", "0.8"}};
    const struct {
        const char* name;
        Settings start;
        Settings change;
    } cases[] = {
        {"serial, switched off", dark, {{"Filter 1 Enabled", "Disabled"}}},
        {"serial, peak gliding", dark + band, {{"Filter 1 Peak", "0.6"}}},
        {"parallel, to serial",
         dark + band + Settings{{"Filter Routing", "Parallel"}},
         {{"Filter Routing", "Serial"}}},
        {"per channel, filter 2 off",
         dark + band + Settings{{"Filter Routing", "Per Channel"}},
         {{"Filter 2 Enabled", "Disabled"}}},
        {"feedback only, output on", dark + Settings{{"Wet Level", "-inf dB"}}, {{"Wet Level", "-6 dB"}}},
        {"output only, feedback on",
         dark + Settings{{"Delay 1 Feedback", "0"}, {"Delay 2 Feedback", "0"}},
         {{"Delay 2 Feedback", "0.4"}}},
        {"swept", dark + sweep, {{"Filter 1 Freq", "800 Hz"}}},
        {"moving times", dark + wow, {{"Filter 2 Enabled", "Enabled"}}},
        {"ducked", dark + ducked, {{"Filter 1 Enabled", "Disabled"}}},
        {"mid/side", dark + band + Settings{{"Channel Mode", "Mid/Side"}}, {{"Filter 2 Response", "LP"}}},
        {"self-oscillation muted",
         dark + Settings{{"Auto Mute Self-Osc", "On"}},
         {{"Filter 1 Peak", "0.95"}}},
        {"off, switched on", {}, {{"Filter 1 Enabled", "Enabled"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Twins t(c.start, 111);
        t.silence(20000, 26000);
        int before = 0;
        int after = 0;
        for (std::size_t at = 0; at < Twins::kFrames; at += 32) {
            if (at == 48000) t.change(c.change);
            t.process(at);
            const bool armed = t.settled.p->isSettledPathArmed();
            if (armed && at < 48000) ++before;
            if (armed && at >= 72000) ++after;
        }
        EXPECT_TRUE(t.agree());
        EXPECT_GT(before, 1400);
        EXPECT_GT(after, 700);
    }
}

namespace {
// One change heard through the processor: from "Default Setting" with
// setup, the parameter at from, then moved to to.
struct ListeningCase {
    Settings setup;
    std::string parameter;
    std::string from;
    std::string to;
    // A knob (a drag moves it too) or a switch.
    bool knob;
};

// The tone plays for 1.5 s before the change (by then its echoes stand
// within a third of their level at rest), and the second after it counts
// (a change of feedback or input level comes out one delay later).
constexpr double kSettleSeconds = 1.5;
constexpr double kHeardSeconds = 1.0;

// Both outputs around a change of the case at kSettleSeconds, by one event
// or by a drag.
std::vector<std::vector<float>> listen(const ListeningCase& c, bool drag) {
    test::ListeningProcessor v;
    v.defaultSetting();
    for (const auto& [name, text] : c.setup)
        v.set(name, text);
    if (c.knob) v.set(c.parameter, c.from);
    const std::size_t at = test::framesOf(kSettleSeconds);
    const std::vector<float> tone = test::listeningSine(at + test::framesOf(kHeardSeconds) + 1);
    v.render(tone, tone, drag ? v.drag(at, c.parameter, c.from, c.to) : v.step(at, c.parameter, c.to));
    return {v.left, v.right};
}
} // namespace

// Every control the editor shows that reaches the signal changes without a
// click while a steady tone plays, by one event and, for a knob, by a drag:
// in each output the largest |second difference| in the second after the
// change, each taken against the tone's level there, stays within twice
// the largest in the second before. (Taken plainly, a clean change of level
// would fail: at 441.3 Hz the 375 ms echo comes back almost in antiphase,
// so the left output plays at a quarter of the dry level, and a wet level
// 12 dB down triples it.)
TEST(VarnelProcessor, NoControlClicksWhileAToneIsPlaying) {
    // A time change in Tape bends the pitch by design, which this measure
    // would count (a tone an octave up has four times its second
    // difference); the glides of Tape have tests of their own. The offset
    // scales a synced time only.
    const Settings stretch = {{"Delay Buffer Read Style", "Stretch"}};
    // An XY axis held at -0.5 lowers the wet level (0 dB, its top) by half the slot's level.
    const Settings slot = {{"Num Active XY Controllers", "1"},
                           {"XY Controller 1 Hor", "-0.5"},
                           {"Num Active Slots", "1"},
                           {"Slot 1 Source", "XY 1 Hor"},
                           {"Slot 1 Target", "Wet Level"}};
    const Settings filter1 = {{"Filter 1 Enabled", "Enabled"}, {"Filter 1 Freq", "2000 Hz"}};
    const Settings filter2 = {{"Filter 2 Enabled", "Enabled"}, {"Filter 2 Freq", "2000 Hz"}};
    const Settings filters =
        filter1 + filter2 + Settings{{"Filter 2 Response", "HP"}, {"Filter 2 Freq", "300 Hz"}};
    const ListeningCase cases[] = {
        {{}, "Dry Level", "0 dB", "-12 dB", true},
        {{}, "Input Level", "0 dB", "-12 dB", true},
        {{}, "Wet Level", "0 dB", "-12 dB", true},
        {{}, "Dry Pan", "0", "0.8", true},
        {{}, "Wet Pan", "0", "0.8", true},
        {{}, "Delay 1 Cross Feedback", "0", "0.5", true},
        {{}, "Delay 2 Cross Feedback", "0", "0.5", true},
        {{}, "Delay 1 Feedback", "0.35", "0.6", true},
        {{}, "Delay 2 Feedback", "0.35", "0.6", true},
        {{}, "Delay 1 Pan", "-1", "0", true},
        {{}, "Delay 2 Pan", "1", "0", true},
        {stretch, "Delay 1 Time", "375 ms", "260 ms", true},
        {stretch, "Delay 2 Time", "500 ms", "700 ms", true},
        {stretch, "Delay 1 Sync", "", "Quarter Note", false},
        {stretch, "Delay 2 Sync", "", "Half Note", false},
        {stretch + Settings{{"Delay 1 Sync", "Quarter Note"}}, "Delay 1 Offset", "1", "1.5", true},
        {stretch + Settings{{"Delay 2 Sync", "Half Note"}}, "Delay 2 Offset", "1", "0.75", true},
        {filter1, "Filter 1 Peak", "0", "0.8", true},
        {filter1, "Filter 1 Freq", "2000 Hz", "500 Hz", true},
        {filter1, "Filter 1 Pan", "0", "2", true},
        {filter2, "Filter 2 Peak", "0", "0.8", true},
        {filter2, "Filter 2 Freq", "2000 Hz", "500 Hz", true},
        {filter2, "Filter 2 Pan", "0", "-2", true},
        {{}, "Delay Freeze", "", "On", false},
        {{}, "Channel Mode", "", "Mid/Side", false},
        {{}, "Audition Signal", "", "Input", false},
        {{}, "Delay 1 Feedback Invert", "", "Inverted", false},
        {{}, "Filter 1 Enabled", "", "Enabled", false},
        {filters, "Filter Routing", "", "Parallel", false},
        {filters, "Filter Routing", "", "Per Channel", false},
        {filters + Settings{{"Filter Routing", "Parallel"}}, "Filter Routing", "", "Serial", false},
        {{}, "Delay Buffer Read Style", "", "Stretch", false},
        {stretch, "Delay Buffer Read Style", "", "Tape", false},
        {{}, "Dry Enabled", "", "Disabled", false},
        {{}, "Feedback Link", "", "Linked", false},
        {stretch, "Delay Link", "", "Linked", false},
        {slot, "Slot 1 Level", "0", "0.8", true},
    };
    const std::size_t at = test::framesOf(kSettleSeconds);
    const std::size_t window = test::framesOf(kHeardSeconds);
    for (const ListeningCase& c : cases) {
        for (bool drag : {false, true}) {
            if (drag && !c.knob) continue;
            SCOPED_TRACE(c.parameter + " to " + c.to + (drag ? ", drag" : ", step"));
            const std::vector<std::vector<float>> out = listen(c, drag);
            for (std::size_t side = 0; side < 2; ++side) {
                EXPECT_LE(test::levelledClickRatio(out[side], at, window), 2.0) << "output " << side;
            }
        }
    }
}

// A new response, characteristic or slope of a filter, or the filter switched
// off, while a steady tone plays through a factory preset that filters it
// (one event at 1.5 s), as test::heardSwitch measures it: in each output the
// largest levelled |second difference| in the 1.5 s after the change stays
// within twice the larger of the steady state before it and the new
// setting's own (the preset with the new value from the start), and the
// second after it is at most 1 dB louder than the loudest either setting
// plays the tone on its own. The filters of a position share one design, so
// every change reaches all four of them, in the feedback paths as in the
// outputs.
//
// Driven Resonance's slope is the exception to the 1 dB: for a delay's time
// after the change the lines still hold what the steep resonant slope fed
// back (+12 dB into them), and through the gentle slope's phase at the tone
// that echo meets the dry tone in step where the steep slope's met it
// against it: 0.66 in the left output, where the old setting plays 0.23 and
// the new one at most 0.57 (1.3 dB). That is the sound of the change itself,
// not of the switch: the wet signal alone, or the same change without
// feedback, stays within 0.1 dB, and changing the slope at once, without a
// crossfade, gives the same level.
TEST(VarnelProcessor, AFilterDesignChangeWhileAToneIsPlayingMakesNoClick) {
    struct Row {
        const char* preset;
        const char* parameter;
        const char* from;
        const char* to;
        double overshootDb = 1.0;
    };
    std::vector<Row> rows = {
        {"Dark Tape Echo", "Filter 1 Response", "LP", "HP"},
        {"Dark Tape Echo", "Filter 1 Response", "LP", "BP"},
        {"Dark Tape Echo", "Filter 1 Slope", "24", "12"},
        {"Dark Tape Echo", "Filter 1 Enabled", "Enabled", "Disabled"},
        {"Driven Resonance", "Filter 1 Slope", "48", "12", 1.5},
    };
    for (const char* to : {"Zentor Prime", "Gentle", "Raw", "Metal", "Easy Going", "Smooth", "Hard", "Hollow",
                           "Extreme", "Clean"})
        rows.push_back({"Dark Tape Echo", "Filter 1 Characteristic", "Tube", to});
    const std::map<std::string, std::string> bundle = test::bundledPresets();
    const std::size_t at = test::framesOf(kSettleSeconds);
    const std::size_t window = test::framesOf(1.5);
    const std::vector<float> tone = test::listeningSine(at + window + test::framesOf(0.1));
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.preset << ": " << row.parameter << " " << row.from << " to " << row.to);
        const std::vector<float> values = test::presetValues(test::factoryPreset(bundle, row.preset));
        test::ListeningProcessor switched;
        switched.setAll(values);
        const std::int32_t index = switched.parameter(row.parameter).getIndex();
        ASSERT_LT(static_cast<std::size_t>(index), values.size());
        EXPECT_EQ(values[static_cast<std::size_t>(index)], switched.valueOf(row.parameter, row.from));
        switched.render(tone, tone, switched.step(at, row.parameter, row.to));
        const test::AloneRenders alone = test::renderAlone(tone.size(), [&](test::ListeningProcessor& p) {
            p.setAll(values);
            p.set(row.parameter, row.to);
        });
        const std::vector<float>* switchedOutputs[2] = {&switched.left, &switched.right};
        for (std::size_t side = 0; side < 2; ++side) {
            const test::HeardSwitch heard = test::heardSwitch(*switchedOutputs[side], alone.fadedIn[side],
                                                              alone.atOnce[side], at, window);
            EXPECT_LE(heard.ratio, 2.0) << "output " << side;
            EXPECT_LE(heard.overshootDb, row.overshootDb) << "output " << side;
        }
    }
}

namespace {
// A change of delay 1's time, heard in either read style.
enum class TimeChange { kStep, kDrag, kSync, kTempo };

struct TimeRow {
    const char* style;
    TimeChange change;
    const char* name;
};

// The upward zero crossings of x in [from, to).
std::vector<std::size_t> upwardCrossings(const std::vector<float>& x, std::size_t from, std::size_t to) {
    std::vector<std::size_t> crossings;
    for (std::size_t t = std::max<std::size_t>(from, 1); t < to && t < x.size(); ++t)
        if (x[t - 1] < 0.0f && x[t] >= 0.0f) crossings.push_back(t);
    return crossings;
}

// The largest sample step of a sine's echo in [from, to) over the steady
// echo's largest step times the echo's momentary pitch ratio (the steady
// period over the period it lies in, or a neighbouring one when that is
// shorter): at most 1 where the echo is the steady one read faster or slower.
double stepOverPitch(const std::vector<float>& echo, std::size_t from, std::size_t to, double steadyStep) {
    const std::vector<std::size_t> c = upwardCrossings(echo, from, to);
    const double steadyPeriod = static_cast<double>(test::kListeningRate) / test::kListeningFrequency;
    double worst = 0.0;
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
        double shortest = static_cast<double>(c[k + 1] - c[k]);
        if (k > 0) shortest = std::min(shortest, static_cast<double>(c[k] - c[k - 1]));
        if (k + 2 < c.size()) shortest = std::min(shortest, static_cast<double>(c[k + 2] - c[k + 1]));
        const double ratio = std::max(steadyPeriod / shortest, 1.0);
        worst = std::max(worst, test::maxStep(echo, c[k], c[k + 1]) / (steadyStep * ratio));
    }
    return worst;
}

// The largest distance of the frequency of any 20 ms window in [from, to)
// from the sine's, relative to it.
double widestPitchDeviation(const std::vector<float>& x, std::size_t from, std::size_t to) {
    const std::size_t window = test::framesOf(0.02);
    double widest = 0.0;
    for (std::size_t t = from; t + window <= to; t += window)
        widest = std::max(widest,
                          std::fabs(test::frequencyIn(x, t, t + window) / test::kListeningFrequency - 1.0));
    return widest;
}
} // namespace

// A change of the delay time glides, as a musician hears it: a steady
// 441.3 Hz sine into both inputs of "Default Setting" at 48 kHz in host
// blocks of 256, delay 1's time changed at 3 s from 375 to 260 ms by one
// value event (a step) and by a knob drag of 24 events over 0.1 s, by its
// sync from "Free" to "Quarter Note" (125 ms at 120 beats per minute), and,
// synced, by the host's tempo (120 to 100: 125 to 150 ms), in both read
// styles.
//
// The outputs: no click. The comb of dry sound and echoes passes the sine
// at a level that moves with the delay (from 0.13 to over 0.5 on the left),
// so the largest |second difference| is taken against the level of the
// sound around it (1 for a sine of any level), after the change over before
// it: at most 2 for both outputs in Stretch and for the right one (which
// the change leaves alone) in Tape. A Tape glide raises the pitch of the left
// echo, and its second difference with it, by design; it is held by the step
// bound below instead.
//
// The echo itself (dry off, no feedback, so the left output is delay 1's
// read of the sine): in Tape no sample step exceeds the steady echo's
// largest times the momentary pitch ratio, the pitch moves away from the
// sine's by more than 10 % during the glide and is back within 1 Hz 0.5 s
// after the last event. In Stretch the 85 ms fades carry the read point at
// the sine's pitch: no step larger than the steady echo's, every 20 ms
// window within a semitone of the sine (the fades mix two taps of one
// frequency whose phases differ, so the phase of the mix moves during a
// fade by up to half a cycle), and within 1 Hz 0.5 s after the last event.
TEST(VarnelProcessor, DelayTimeChangesGlideInTapeAndFadeInStretch) {
    const TimeRow rows[] = {
        {"Tape", TimeChange::kStep, "a step"},    {"Tape", TimeChange::kDrag, "a drag"},
        {"Tape", TimeChange::kSync, "sync"},      {"Tape", TimeChange::kTempo, "a tempo change"},
        {"Stretch", TimeChange::kStep, "a step"}, {"Stretch", TimeChange::kDrag, "a drag"},
        {"Stretch", TimeChange::kSync, "sync"},   {"Stretch", TimeChange::kTempo, "a tempo change"},
    };
    // A semitone: 2^(1/12) - 1.
    constexpr double kSemitone = 0.0594630943592953;
    // The glide moves the pitch by more than this.
    constexpr double kBend = 0.1;
    constexpr double kSettledHz = 1.0;
    const std::size_t at = test::framesOf(3.0);
    const std::size_t second = test::framesOf(1.0);
    const std::size_t frames = test::framesOf(5.5);
    const std::vector<float> sine = test::listeningSine(frames);
    for (const TimeRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.style << ", " << row.name);
        const bool tape = std::string(row.style) == "Tape";
        // Renders the change from "Default Setting" with more settings; the
        // last event's frame.
        auto render = [&](test::ListeningProcessor& v, const Settings& more) {
            v.defaultSetting();
            v.set("Delay Buffer Read Style", row.style);
            for (const auto& [name, text] : more)
                v.set(name, text);
            std::vector<test::ValueEvent> events;
            std::vector<test::TempoChange> tempos;
            switch (row.change) {
            case TimeChange::kStep:
                events = v.step(at, "Delay 1 Time", "260 ms");
                break;
            case TimeChange::kDrag:
                events = v.drag(at, "Delay 1 Time", "375 ms", "260 ms");
                break;
            case TimeChange::kSync:
                events = v.step(at, "Delay 1 Sync", "Quarter Note");
                break;
            case TimeChange::kTempo:
                v.set("Delay 1 Sync", "Quarter Note");
                tempos = {{at, 100.0f}};
                break;
            }
            v.render(sine, sine, events, tempos);
            return events.empty() ? at : events.back().frame;
        };

        test::ListeningProcessor full;
        render(full, {});
        if (!tape) {
            EXPECT_LE(test::levelledClickRatio(full.left, at, second), 2.0);
        }
        EXPECT_LE(test::levelledClickRatio(full.right, at, second), 2.0);

        test::ListeningProcessor line;
        const std::size_t last = render(line, {{"Dry Enabled", "Disabled"}, {"Delay 1 Feedback", "0"}});
        const std::vector<float>& echo = line.left;
        const double steadyStep = test::maxStep(echo, at - second, at);
        EXPECT_LE(stepOverPitch(echo, at, at + second, steadyStep), 1.05);
        EXPECT_LE(test::maxStep(echo, at + 2 * second, frames), steadyStep * 1.01); // settled
        const double bend = widestPitchDeviation(echo, at, at + second / 2);
        if (tape) {
            EXPECT_GT(bend, kBend);
        } else {
            EXPECT_LT(widestPitchDeviation(echo, at, frames), kSemitone);
        }
        const std::size_t settled = last + second / 2;
        EXPECT_LT(widestPitchDeviation(echo, settled, frames), kSettledHz / test::kListeningFrequency);
    }
}

// A change of the read style while delay 1's time glides (375 to 260 ms by
// a step or a drag at 1.5 s, the style changed 0.1 to 0.3 s later, each way)
// makes no click in either output: Stretch's whole-sample taps lag the glide
// that Tape follows, and the change fades from one style's read to the
// other's. The largest levelled |second difference| in the 50 ms after the
// change stays within twice the largest in the 50 ms before it (windows of a
// second would take in the glide's own bend in Tape, which raises the
// second difference by design and would hide a click). From Tape to Stretch
// the read point moved by less than a sample, which clicks as much as its
// fraction and the tone's phase there make it; the rows hold moments where
// it did.
TEST(VarnelProcessor, AReadStyleChangeDuringAGlideMakesNoClick) {
    struct Row {
        const char* from;
        const char* to;
        bool drag;
        int afterMs; // from the time's change
    };
    const Row rows[] = {
        {"Stretch", "Tape", false, 100}, {"Stretch", "Tape", false, 200}, {"Stretch", "Tape", true, 300},
        {"Tape", "Stretch", false, 300}, {"Tape", "Stretch", true, 100},  {"Tape", "Stretch", true, 250},
    };
    const std::size_t change = test::framesOf(kSettleSeconds);
    // 50 ms either side: the change's fade and some 20 cycles of the tone.
    const std::size_t window = test::framesOf(0.05);
    const std::vector<float> tone = test::listeningSine(change + test::framesOf(kHeardSeconds));
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.from << " to " << row.to << (row.drag ? ", drag" : ", step")
                                          << ", " << row.afterMs << " ms later");
        test::ListeningProcessor v;
        v.defaultSetting();
        v.set("Delay Buffer Read Style", row.from);
        std::vector<test::ValueEvent> events = row.drag ? v.drag(change, "Delay 1 Time", "375 ms", "260 ms")
                                                        : v.step(change, "Delay 1 Time", "260 ms");
        const std::size_t at = change + test::framesOf(row.afterMs * 0.001);
        events.push_back(v.step(at, "Delay Buffer Read Style", row.to).front());
        v.render(tone, tone, events);
        EXPECT_LE(test::levelledClickRatio(v.left, at, window), 2.0);
        EXPECT_LE(test::levelledClickRatio(v.right, at, window), 2.0);
    }
}

namespace {
// A switch of the whole sound while a tone plays: from one factory preset
// to another, the second loaded at kSettleSeconds as the model's resync
// hands it over.
struct WholeSwitch {
    std::string from;
    std::string to;
};

// Both outputs of the tone through `from` switched to `to` at `at`.
std::array<std::vector<float>, 2> renderSwitch(const std::vector<float>& from, const std::vector<float>& to,
                                               std::size_t at, std::size_t frames) {
    const std::vector<float> tone = test::listeningSine(frames);
    test::ListeningProcessor v;
    v.setAll(from);
    v.render(tone, tone, v.wholeState(at, to));
    return {v.left, v.right};
}
} // namespace

// Trying presets while a loop plays: the old sound gives way to the new one
// without a click (a tick one delay later counted) and without a burst of
// what the old setting left in the lines replayed at the new one's gains.
TEST(VarnelProcessor, PresetSwitchesWhileAToneIsPlayingMakeNoClickAndNoBurst) {
    const std::map<std::string, std::string> bundle = test::bundledPresets();
    std::vector<WholeSwitch> switches = {
        {"Driven Resonance", "Default Setting"}, {"Driven Resonance", "Slapback"},
        {"Driven Resonance", "Tape Wow"},        {"Dark Tape Echo", "Telephone Echo"},
        {"Tape Wow", "Stretch Drift"},           {"Mid-Side Spread", "Inverted Ping-Pong"},
    };
    for (const auto& [path, bytes] : bundle) {
        const std::size_t slash = path.rfind('/');
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        if (path.rfind("Component Presets/", 0) == 0 || file.size() < 4 ||
            file.compare(file.size() - 4, 4, ".ztp") != 0 || file == "Default Setting.ztp")
            continue;
        switches.push_back({"Default Setting", file.substr(0, file.size() - 4)});
    }
    const std::size_t at = test::framesOf(kSettleSeconds);
    const std::size_t window = test::framesOf(1.5);
    for (const WholeSwitch& s : switches) {
        SCOPED_TRACE(s.from + " to " + s.to);
        const std::vector<float> to = test::presetValues(test::factoryPreset(bundle, s.to));
        const std::size_t frames = at + window + test::framesOf(0.1);
        const std::array<std::vector<float>, 2> switched =
            renderSwitch(test::presetValues(test::factoryPreset(bundle, s.from)), to, at, frames);
        const test::AloneRenders alone =
            test::renderAlone(frames, [&](test::ListeningProcessor& p) { p.setAll(to); });
        for (std::size_t side = 0; side < 2; ++side) {
            const test::HeardSwitch heard =
                test::heardSwitch(switched[side], alone.fadedIn[side], alone.atOnce[side], at, window);
            EXPECT_LE(heard.ratio, 2.0) << "output " << side;
            EXPECT_LE(heard.overshootDb, 1.0) << "output " << side;
        }
    }
}

namespace {
// A filter in the echo loop of "Default Setting": Filter 1 enabled with a
// characteristic, response, slope, peak and frequency (Hz), driven by the
// Input Level (dB).
struct LoopFilter {
    std::string characteristic, response, slope;
    float peak;
    float frequency;
    float inputDb = 0.0f;
};

std::string describe(const LoopFilter& f) {
    std::ostringstream s;
    s << f.characteristic << ", " << f.response << " " << f.slope << ", Peak " << f.peak << ", "
      << f.frequency << " Hz";
    if (f.inputDb != 0.0f) s << ", Input " << f.inputDb << " dB";
    return s.str();
}

// The gains of the loops: each line's Feedback and Cross Feedback, and Feedback Link.
struct LoopGains {
    float feedback[2];
    float cross[2] = {0.0f, 0.0f};
    bool linked = false;
    // The largest gain a round through the loops can have with no filter
    // (the lines' larger sum of Feedback and Cross Feedback, both lines
    // taking line 1's when linked).
    float bound() const {
        const float one = feedback[0] + cross[0];
        return linked ? one : std::max(one, feedback[1] + cross[1]);
    }
};

// The steady 441.3 Hz sine at 0.5 into both inputs for 10 s at rate,
// through "Default Setting" with the filter and the loop gains: both outputs.
std::array<std::vector<float>, 2> renderLoop(float rate, const LoopFilter& f, const LoopGains& g,
                                             const std::vector<float>& tone) {
    test::ListeningProcessor v(rate);
    v.defaultSetting();
    v.set("Filter 1 Enabled", "Enabled");
    v.set("Filter 1 Characteristic", f.characteristic);
    v.set("Filter 1 Response", f.response);
    v.set("Filter 1 Slope", f.slope);
    v.setPlain("Filter 1 Peak", f.peak);
    v.setPlain("Filter 1 Freq", f.frequency);
    v.setPlain("Input Level", f.inputDb);
    for (int line = 0; line < 2; ++line) {
        const std::string name = "Delay " + std::to_string(line + 1);
        v.setPlain(name + " Feedback", g.feedback[line]);
        v.setPlain(name + " Cross Feedback", g.cross[line]);
    }
    v.set("Feedback Link", g.linked ? "Linked" : "Separate");
    v.render(tone, tone);
    return {v.left, v.right};
}

// What the loop did to the tone in each output: the 10th second's peak over
// the 5th's (growth), and the loudest sample over the loudest of the same
// filter without any loop gain (gain), in dB. A loop of gain g adds at
// most 1 / (1 - g) to a steady tone.
struct LoopHeard {
    double growthDb, gainDb;
};

LoopHeard hearLoop(const std::vector<float>& looped, const std::vector<float>& open, float rate) {
    const double fifth = test::peakIn(looped, test::framesOf(4.0, rate), test::framesOf(5.0, rate));
    const double tenth = test::peakIn(looped, test::framesOf(9.0, rate), test::framesOf(10.0, rate));
    const double loud = test::peakIn(looped, 0, looped.size());
    const double reference = test::peakIn(open, 0, open.size());
    return {20.0 * std::log10(tenth / fifth), 20.0 * std::log10(loud / reference)};
}

double loopAllowanceDb(float loopGain) {
    return 20.0 * std::log10(1.0 / (1.0 - static_cast<double>(loopGain))) + 1.0;
}

// Every loop gain against the same filter without one.
void expectLoopsBounded(float rate, const LoopFilter& f, const std::vector<LoopGains>& loops,
                        const std::vector<float>& tone) {
    SCOPED_TRACE(describe(f));
    const std::array<std::vector<float>, 2> open = renderLoop(rate, f, LoopGains{{0.0f, 0.0f}}, tone);
    for (const LoopGains& g : loops) {
        SCOPED_TRACE(::testing::Message()
                     << "Feedback " << g.feedback[0] << "/" << g.feedback[1] << ", Cross " << g.cross[0]
                     << "/" << g.cross[1] << (g.linked ? ", linked" : ""));
        const std::array<std::vector<float>, 2> looped = renderLoop(rate, f, g, tone);
        for (std::size_t side = 0; side < 2; ++side) {
            const LoopHeard heard = hearLoop(looped[side], open[side], rate);
            EXPECT_LE(heard.growthDb, 1.0) << "output " << side;
            EXPECT_LE(heard.gainDb, loopAllowanceDb(g.bound())) << "output " << side;
        }
    }
}

// One part of the grid: a rate, a characteristic, and the responses and
// slopes it runs (null: all).
struct LoopGridPart {
    float rate;
    const char* characteristic;
    const char* response;
    const char* slope;
};

void PrintTo(const LoopGridPart& part, std::ostream* os) {
    *os << part.rate << " Hz, " << part.characteristic << ", "
        << (part.response ? part.response : "every response") << ", "
        << (part.slope ? part.slope : "every slope");
}

std::string loopGridName(const ::testing::TestParamInfo<LoopGridPart>& info) {
    std::string name = std::to_string(static_cast<int>(info.param.rate)) + "Hz_" + info.param.characteristic;
    if (info.param.response != nullptr) name += std::string("_") + info.param.response;
    if (info.param.slope != nullptr) name += std::string("_") + info.param.slope;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

#ifdef VARNEL_SANITIZED_TESTS
// The sanitizer builds (ASan's a Debug build, tens of times slower) check
// memory, undefined behaviour and threads on the same paths: every
// characteristic, response and slope, at one rate and with fewer peaks and
// frequencies, is enough for that.
constexpr bool kSanitized = true;
constexpr float kLoopRates[] = {48000.0f};
#else
constexpr bool kSanitized = false;
constexpr float kLoopRates[] = {44100.0f, 48000.0f, 96000.0f};
#endif
constexpr const char* kResponses[] = {"LP", "HP", "BP"};
constexpr const char* kSlopes[] = {"12", "24", "48"};
constexpr const char* kSaturatingCharacteristics[] = {"Zentor Prime", "Gentle", "Raw",  "Tube",   "Metal",
                                                      "Easy Going",   "Smooth", "Hard", "Hollow", "Extreme"};

std::vector<LoopGridPart> cleanGrid() {
    std::vector<LoopGridPart> parts;
    for (float rate : kLoopRates)
        for (const char* response : kResponses)
            for (const char* slope : kSlopes)
                parts.push_back({rate, "Clean", response, slope});
    return parts;
}

std::vector<LoopGridPart> topOfRangeGrid() {
    std::vector<LoopGridPart> parts;
    for (float rate : kLoopRates)
        for (const char* characteristic : kSaturatingCharacteristics)
            parts.push_back({rate, characteristic, nullptr, nullptr});
    return parts;
}

class FeedbackLoopBound : public ::testing::TestWithParam<LoopGridPart> {};
} // namespace

// No filter in the echo loop makes it grow while Feedback is below 1. A
// steady 441.3 Hz sine at 0.5 into both inputs of "Default Setting" with
// Filter 1 enabled, 10 s at 44.1, 48 and 96 kHz, Feedback 0.35 and 0.7 on
// both lines against Feedback 0: in each output the 10th second's peak is
// at most 1 dB over the 5th's, and no sample is louder than the same
// filter without feedback by more than a loop of that gain can add to a
// steady tone (20 log10(1 / (1 - Feedback)) + 1 dB).
//
// "Clean", which does not saturate, at every response, slope, Peak 0.25 to
// 1 and frequency from 100 Hz to the top of the range (75.6 kHz, above
// every rate's band); every saturating characteristic at the top of the
// range (22 and 75.6 kHz) at Peak 0.25 and 0.5, where a cut-off above the
// band a filter can reach once built an oscillation near Nyquist.
TEST_P(FeedbackLoopBound, NoFilterMakesTheEchoLoopGrow) {
    const LoopGridPart& part = GetParam();
    const bool clean = std::string(part.characteristic) == "Clean";
    std::vector<float> frequencies = {22000.0f, 75600.0f};
    std::vector<float> peaks = {0.25f, 0.5f};
    if (clean) {
        frequencies = {100.0f, 441.3f, 1000.0f, 3000.0f, 10000.0f, 22000.0f, 75600.0f};
        peaks = {0.25f, 0.5f, 0.75f, 1.0f};
    }
    if (kSanitized) {
        frequencies = clean ? std::vector<float>{441.3f, 3000.0f, 75600.0f} : std::vector<float>{75600.0f};
        peaks = {clean ? 1.0f : 0.5f};
    }
    std::vector<const char*> responses(std::begin(kResponses), std::end(kResponses));
    std::vector<const char*> slopes(std::begin(kSlopes), std::end(kSlopes));
    if (part.response != nullptr) responses = {part.response};
    if (part.slope != nullptr) slopes = {part.slope};
    const std::vector<float> tone = test::listeningSine(
        test::framesOf(10.0, part.rate), test::kListeningFrequency, test::kListeningPeak, part.rate);
    const std::vector<LoopGains> loops = {LoopGains{{0.35f, 0.35f}}, LoopGains{{0.7f, 0.7f}}};
    for (const char* response : responses)
        for (const char* slope : slopes)
            for (float peak : peaks)
                for (float frequency : frequencies)
                    expectLoopsBounded(part.rate, {part.characteristic, response, slope, peak, frequency},
                                       loops, tone);
}

INSTANTIATE_TEST_SUITE_P(Clean, FeedbackLoopBound, ::testing::ValuesIn(cleanGrid()), loopGridName);
INSTANTIATE_TEST_SUITE_P(TopOfRange, FeedbackLoopBound, ::testing::ValuesIn(topOfRangeGrid()), loopGridName);

// Cross Feedback and Feedback Link close the loops through both lines: the
// same bound holds with the loudest filters of the grid, for the lines'
// larger sum of Feedback and Cross Feedback (0.7): a ping-pong of Cross
// Feedback alone, Feedback and Cross Feedback together, and Feedback Link
// giving line 2 line 1's gains (line 2's own are 0), at 48 kHz.
TEST(VarnelProcessor, CrossFeedbackAndFeedbackLinkKeepTheLoopBound) {
    const std::vector<LoopFilter> filters = {
        {"Clean", "LP", "48", 1.0f, 3000.0f},
        {"Clean", "BP", "12", 1.0f, 441.3f},
        {"Metal", "LP", "24", 0.25f, 75600.0f},
        {"Extreme", "LP", "12", 0.5f, 22000.0f},
    };
    const std::vector<LoopGains> loops = {
        LoopGains{{0.0f, 0.0f}, {0.7f, 0.7f}},
        LoopGains{{0.35f, 0.35f}, {0.35f, 0.35f}},
        LoopGains{{0.35f, 0.0f}, {0.35f, 0.0f}, true},
    };
    const float rate = 48000.0f;
    const std::vector<float> tone = test::listeningSine(test::framesOf(10.0, rate));
    for (const LoopFilter& f : filters)
        expectLoopsBounded(rate, f, loops, tone);
}

namespace {
// What a musician stops playing into an echo loop: 3 s of the listening
// sine, 2 s of white-noise bursts (100 ms in every 250 ms, peak 0.5) with a
// click of 0.9 every 500 ms, then 15 s of silence. Cut at stop instead
// (seconds), it is silent from there; it lasts seconds in all.
constexpr double kInputStops = 5.0;
constexpr int kDecaySeconds = 20;
std::vector<float> stoppingSignal(float rate, double stop = kInputStops, double seconds = kDecaySeconds) {
    const std::size_t sine = test::framesOf(3.0, rate), bursts = test::framesOf(kInputStops, rate);
    std::vector<float> x = test::listeningSine(sine, test::kListeningFrequency, test::kListeningPeak, rate);
    x.resize(std::max(test::framesOf(seconds, rate), bursts), 0.0f);
    const std::vector<float> hiss = noise(bursts - sine, 70, 0.5f);
    const std::size_t burst = test::framesOf(0.1, rate), every = test::framesOf(0.25, rate);
    const std::size_t click = test::framesOf(0.5, rate);
    for (std::size_t i = 0; i < bursts - sine; ++i) {
        if (i % every < burst) x[sine + i] = hiss[i];
        if (i % click == 0) x[sine + i] = 0.9f;
    }
    std::fill(x.begin() + std::ptrdiff_t(std::min(test::framesOf(stop, rate), x.size())), x.end(), 0.0f);
    x.resize(test::framesOf(seconds, rate));
    return x;
}

// Per whole second from start (seconds), the peak of the louder output
// (dBFS), as far as the output goes.
std::vector<double> secondPeaks(const std::array<std::vector<float>, 2>& out, float rate,
                                double start = 0.0) {
    std::vector<double> db;
    for (int s = 0;; ++s) {
        const std::size_t from = test::framesOf(start + s, rate), to = test::framesOf(start + s + 1, rate);
        if (to > out[0].size()) break;
        const double peak = std::max(test::peakIn(out[0], from, to), test::peakIn(out[1], from, to));
        db.push_back(20.0 * std::log10(std::max(peak, 1e-20)));
    }
    return db;
}

std::string printed(const std::vector<double>& seconds) {
    std::ostringstream s;
    s.precision(1);
    for (double db : seconds)
        s << std::fixed << db << " ";
    return s.str();
}

// A filter that still sounds (above -80 dBFS) 1 s after the input stops
// without feedback rings on by itself (self-oscillation): nothing a loop's
// gain can end. Heard from the stopping signal's first 7 s (head).
bool ringsOnByItself(float rate, const LoopFilter& f, const std::vector<float>& head) {
    const std::array<std::vector<float>, 2> open = renderLoop(rate, f, LoopGains{{0.0f, 0.0f}}, head);
    const std::size_t from = test::framesOf(kInputStops + 1.0, rate),
                      to = test::framesOf(kInputStops + 2.0, rate);
    const double peak = std::max(test::peakIn(open[0], from, to), test::peakIn(open[1], from, to));
    return 20.0 * std::log10(std::max(peak, 1e-20)) > -80.0;
}

// Once the input stops, the echoes die away: no later second is more than
// 1 dB louder than the first after the stop (second first of the peaks),
// and the last is at least share as far down from it as a plain loop of
// gain g falls in between (two rounds of the 500 ms line a second: 28 in
// the stopping signal's 14 s).
void expectEchoesDieAway(const std::vector<double>& looped, float g,
                         std::size_t first = static_cast<std::size_t>(kInputStops), double share = 0.5) {
    SCOPED_TRACE("seconds: " + printed(looped));
    ASSERT_GT(looped.size(), first + 1);
    for (std::size_t s = first + 1; s < looped.size(); ++s)
        EXPECT_LE(looped[s] - looped[first], 1.0) << "second " << s;
    const double rounds = 2.0 * static_cast<double>(looped.size() - 1 - first);
    const double plainFall = rounds * 20.0 * std::log10(1.0 / static_cast<double>(g));
    EXPECT_GE(looped[first] - looped.back(), share * plainFall);
}

// One part of the decay grid: a rate, a characteristic, a response, and the
// slopes it runs (null: all); at the top of the range only, or over the
// whole range.
struct DecayGridPart {
    float rate;
    const char* characteristic;
    const char* response;
    const char* slope;
    bool topOnly;
};

void PrintTo(const DecayGridPart& part, std::ostream* os) {
    *os << part.rate << " Hz, " << part.characteristic << ", " << part.response << ", "
        << (part.slope ? part.slope : "every slope") << (part.topOnly ? ", top of the range" : "");
}

std::string decayGridName(const ::testing::TestParamInfo<DecayGridPart>& info) {
    std::string name = std::to_string(static_cast<int>(info.param.rate)) + "Hz_" + info.param.characteristic +
                       "_" + info.param.response;
    if (info.param.slope != nullptr) name += std::string("_") + info.param.slope;
    if (info.param.topOnly) name += "_top";
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

constexpr const char* kEveryCharacteristic[] = {"Clean", "Zentor Prime", "Gentle",     "Raw",
                                                "Tube",  "Metal",        "Easy Going", "Smooth",
                                                "Hard",  "Hollow",       "Extreme"};

// Under the sanitizers (which check memory, undefined behaviour and
// threads on these paths) every characteristic and response, the slopes
// taken in turn, at 40 Hz and 75.6 kHz, Peak 0.3 and Feedback 0.9.
std::vector<DecayGridPart> decayGrid() {
    std::vector<DecayGridPart> parts;
    std::size_t turn = 0;
    for (const char* characteristic : kEveryCharacteristic)
        for (const char* response : kResponses) {
            for (const char* slope : kSlopes)
                if (!kSanitized || slope == kSlopes[turn % std::size(kSlopes)])
                    parts.push_back({48000.0f, characteristic, response, slope, false});
            ++turn;
            if (!kSanitized)
                for (float rate : {44100.0f, 96000.0f})
                    parts.push_back({rate, characteristic, response, nullptr, true});
        }
    return parts;
}

class FeedbackLoopDecay : public ::testing::TestWithParam<DecayGridPart> {};
} // namespace

// Once the input stops, the echoes die away whatever the filters do: "Default
// Setting" with Filter 1 at each characteristic, response, slope and Peak 0
// to 0.75, fed the stopping signal, with Feedback 0.8, 0.9 and 0.95 on both
// lines at the cut-offs where loops grew (20 to 300 Hz, where the levels
// follow the filters late, and the top of the range, 22 and 75.6 kHz; at
// 44.1 and 96 kHz the top alone, at Feedback 0.9 and 0.95) and Feedback 0.9
// at 1 and 10 kHz, inside the band, where the cases are alike. A filter that rings on by itself (heard
// 1 s after the input stops without feedback) is left out: only its own
// muting ends it.
TEST_P(FeedbackLoopDecay, EchoesDieAwayOnceTheInputStops) {
    const DecayGridPart& part = GetParam();
    std::vector<float> low = {20.0f, 40.0f, 80.0f, 160.0f, 300.0f};
    std::vector<float> band = {1000.0f, 10000.0f};
    std::vector<float> peaks = {0.0f, 0.15f, 0.3f, 0.5f, 0.75f};
    std::vector<float> gains = {0.8f, 0.9f, 0.95f};
    if (platformColumn() == 1) {
        // Under Wine the same code runs on the other C library: every
        // characteristic, peak, response and slope at Feedback 0.9, with the
        // cut-offs at and below 300 Hz and the top of the range.
        band.clear();
        gains = {0.9f};
    }
    std::vector<float> top = {22000.0f, 75600.0f};
    if (kSanitized) {
        low = {40.0f};
        band.clear();
        top = {75600.0f};
        peaks = {0.3f};
        gains = {0.9f};
    }
    if (part.topOnly) {
        // At 44.1 and 96 kHz the top of the range, where loops grew from
        // Feedback 0.9 up.
        low.clear();
        band.clear();
        gains.erase(std::remove(gains.begin(), gains.end(), 0.8f), gains.end());
    }
    struct Cut {
        float frequency;
        std::vector<float> gains;
    };
    std::vector<Cut> cuts;
    for (float frequency : low)
        cuts.push_back({frequency, gains});
    for (float frequency : band)
        cuts.push_back({frequency, {0.9f}});
    for (float frequency : top)
        cuts.push_back({frequency, gains});
    std::vector<const char*> slopes(std::begin(kSlopes), std::end(kSlopes));
    if (part.slope != nullptr) slopes = {part.slope};
    const std::vector<float> x = stoppingSignal(part.rate);
    const std::vector<float> head(x.begin(),
                                  x.begin() + std::ptrdiff_t(test::framesOf(kInputStops + 2.0, part.rate)));
    for (const char* slope : slopes)
        for (float peak : peaks)
            for (const Cut& cut : cuts) {
                const LoopFilter f{part.characteristic, part.response, slope, peak, cut.frequency};
                SCOPED_TRACE(describe(f));
                if (ringsOnByItself(part.rate, f, head)) continue;
                for (float g : cut.gains) {
                    SCOPED_TRACE(::testing::Message() << "Feedback " << g);
                    expectEchoesDieAway(
                        secondPeaks(renderLoop(part.rate, f, LoopGains{{g, g}}, x), part.rate), g);
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Grid, FeedbackLoopDecay, ::testing::ValuesIn(decayGrid()), decayGridName);

namespace {
// Per whole second from start (seconds), the louder output's peak through
// "Default Setting" (or the values of a preset) with settings on top, fed
// the stopping signal.
std::vector<double> renderStopping(float rate, const Settings& settings, const std::vector<float>& x,
                                   double start = 0.0, const std::vector<float>* preset = nullptr) {
    test::ListeningProcessor v(rate);
    if (preset != nullptr)
        v.setAll(*preset);
    else
        v.defaultSetting();
    for (const auto& [name, text] : settings)
        v.set(name, text);
    v.render(x, x);
    return secondPeaks({v.left, v.right}, rate, start);
}
} // namespace

// The same holds for Filter 2, for the three routings with both filters
// resonant, in Mid/Side, and for loops through both lines (Cross Feedback,
// with and without Feedback, and Feedback Link), each against a plain loop
// of its larger sum of a line's Feedback and Cross Feedback.
TEST(VarnelProcessor, EchoesDieAwayThroughEveryRoutingAndBothLines) {
    const Settings lowPass = {{"Filter 1 Enabled", "Enabled"}, {"Filter 1 Characteristic", "Gentle"},
                              {"Filter 1 Response", "LP"},     {"Filter 1 Slope", "12"},
                              {"Filter 1 Freq", "80 Hz"},      {"Filter 1 Peak", "0.5"}};
    const Settings highPass = {{"Filter 2 Enabled", "Enabled"}, {"Filter 2 Characteristic", "Raw"},
                               {"Filter 2 Response", "HP"},     {"Filter 2 Slope", "24"},
                               {"Filter 2 Freq", "160 Hz"},     {"Filter 2 Peak", "0.75"}};
    const Settings bandPass = {{"Filter 2 Enabled", "Enabled"}, {"Filter 2 Characteristic", "Zentor Prime"},
                               {"Filter 2 Response", "BP"},     {"Filter 2 Slope", "12"},
                               {"Filter 2 Freq", "1000 Hz"},    {"Filter 2 Peak", "0.75"}};
    auto feedback = [](const char* line1, const char* line2) {
        return Settings{{"Delay 1 Feedback", line1}, {"Delay 2 Feedback", line2}};
    };
    auto cross = [](const char* both) {
        return Settings{{"Delay 1 Cross Feedback", both}, {"Delay 2 Cross Feedback", both}};
    };
    struct Row {
        const char* name;
        Settings settings;
        float g;
    };
    const std::vector<Row> rows = {
        {"Filter 2 alone", feedback("0.9", "0.9") + highPass, 0.9f},
        {"serial", feedback("0.9", "0.9") + lowPass + highPass, 0.9f},
        {"parallel", feedback("0.9", "0.9") + lowPass + bandPass + Settings{{"Filter Routing", "Parallel"}},
         0.9f},
        {"per channel",
         feedback("0.9", "0.9") + lowPass + bandPass + Settings{{"Filter Routing", "Per Channel"}}, 0.9f},
        {"Mid/Side", feedback("0.9", "0.9") + lowPass + highPass + Settings{{"Channel Mode", "Mid/Side"}},
         0.9f},
        {"Cross Feedback alone", feedback("0", "0") + cross("0.9") + lowPass, 0.9f},
        {"Feedback and Cross Feedback", feedback("0.45", "0.45") + cross("0.45") + lowPass + highPass, 0.9f},
        {"Feedback Link", feedback("0.95", "0") + Settings{{"Feedback Link", "Linked"}} + lowPass, 0.95f},
    };
    const float rate = 48000.0f;
    const std::vector<float> x = stoppingSignal(rate);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectEchoesDieAway(renderStopping(rate, row.settings, x), row.g);
    }
}

namespace {
class TopOfTheRange : public ::testing::TestWithParam<float> {};
} // namespace

// A filter left at the top of its range (22 kHz and up) adds no resonance
// near Nyquist in any path: without feedback, every characteristic (Clean
// among them), response and slope, at Peak 0 and 1, plays the stopping
// signal's first 5 s no more than 1 dB louder than the same setting with
// the filter off, at 44.1, 48 and 96 kHz (the sanitizer builds: at 48 kHz,
// Peak 1, the slopes in turn).
TEST_P(TopOfTheRange, AFilterThereAddsNoResonance) {
    const float rate = GetParam();
    std::vector<float> peaks = {0.0f, 1.0f};
    if (kSanitized) peaks = {1.0f};
    const std::vector<float> x = stoppingSignal(rate);
    const std::vector<float> playing(x.begin(),
                                     x.begin() + std::ptrdiff_t(test::framesOf(kInputStops, rate)));
    auto loudest = [&](const Settings& settings) {
        test::ListeningProcessor v(rate);
        v.defaultSetting();
        for (const auto& [name, text] : settings)
            v.set(name, text);
        v.set("Delay 1 Feedback", "0");
        v.set("Delay 2 Feedback", "0");
        v.render(playing, playing);
        return std::max(test::peakIn(v.left, 0, v.left.size()), test::peakIn(v.right, 0, v.right.size()));
    };
    const double off = loudest({});
    std::size_t turn = 0;
    for (const char* characteristic : kEveryCharacteristic)
        for (const char* response : kResponses) {
            // The sanitizers take the slopes in turn.
            const char* only = kSlopes[turn++ % std::size(kSlopes)];
            for (const char* slope : kSlopes) {
                if (kSanitized && slope != only) continue;
                for (float peak : peaks)
                    for (const char* frequency : {"22000 Hz", "75600 Hz"}) {
                        const Settings filter = {
                            {"Filter 1 Enabled", "Enabled"}, {"Filter 1 Characteristic", characteristic},
                            {"Filter 1 Response", response}, {"Filter 1 Slope", slope},
                            {"Filter 1 Freq", frequency},    {"Filter 1 Peak", std::to_string(peak)}};
                        EXPECT_LE(20.0 * std::log10(loudest(filter) / off), 1.0)
                            << rate << " Hz, " << characteristic << ", " << response << " " << slope
                            << ", Peak " << peak << ", " << frequency;
                    }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Rates, TopOfTheRange, ::testing::ValuesIn(kLoopRates),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

namespace {
// A filter driven hard by the Input Level: where its input stops (seconds),
// in the sine, right after each of the eight noise bursts, and where the
// stopping signal does; the levels, cut-offs and peaks of the grid.
constexpr double kDrivenStops[] = {2.0, 3.1, 3.35, 3.6, 3.85, 4.1, 4.35, 4.6, 4.85, kInputStops};
constexpr float kDrivenInputs[] = {0.0f, 12.0f, 24.0f, 36.0f};
constexpr float kDrivenFrequencies[] = {1000.0f,  5000.0f,  10000.0f, 12000.0f, 14000.0f,
                                        16000.0f, 18000.0f, 20000.0f, 22000.0f};
constexpr float kDrivenPeaks[] = {0.0f, 0.25f, 0.5f, 0.75f};
// How long the input is heard to stop: without feedback the second after
// the first one after the stop (the lines' echoes of the input end within
// it), with Feedback 0.9 the 15 s after it.
constexpr double kAloneSeconds = 2.0;
constexpr double kLoopSeconds = 15.0;

// VARNEL_FULL_GRIDS set: the whole grid, every case at every stop. Otherwise
// (continuous integration) the cases where a filter driven hard came to
// rest away from 0 before, or held the loop: every characteristic and
// response at 44.1 kHz (where the band reaches furthest down), the slopes
// in turn, Peak 0 (where the damping meets its stable limit near the top),
// 0.5 and 0.75, the cut-offs from 12 to 20 kHz; Input +24 dB without
// feedback at every stop, and Input 0 and +24 dB with Feedback 0.9 at
// three.
bool fullGrids() {
    return std::getenv("VARNEL_FULL_GRIDS") != nullptr;
}

// Parts of the decay grid over the whole range (topOnly false).
std::vector<DecayGridPart> drivenGrid() {
    std::vector<DecayGridPart> parts;
    const bool full = fullGrids();
    std::size_t turn = 0;
    for (float rate : {44100.0f, 48000.0f}) {
        if (!full && rate != 44100.0f) continue;
        for (const char* characteristic : kEveryCharacteristic)
            for (const char* response : kResponses)
                parts.push_back({rate, characteristic, response,
                                 full ? nullptr : kSlopes[turn++ % std::size(kSlopes)], false});
    }
    return parts;
}

// Without feedback, the filter's output from the second after the first one
// after stop on is below -80 dBFS.
void expectSilentAfter(float rate, const LoopFilter& f, double stop) {
    SCOPED_TRACE(::testing::Message() << "input stops at " << static_cast<float>(stop) << " s");
    const std::vector<double> seconds = secondPeaks(
        renderLoop(rate, f, LoopGains{{0.0f, 0.0f}}, stoppingSignal(rate, stop, stop + kAloneSeconds)), rate,
        stop);
    ASSERT_EQ(seconds.size(), 2u);
    EXPECT_LT(seconds[1], -80.0) << "seconds: " << printed(seconds);
}

// With Feedback 0.9 on both lines the echoes die away from the stop: the
// loop's saturation slows the first of the decay at these levels, so the
// last second is held to a quarter of a plain loop's fall.
void expectLoopDiesAway(float rate, const LoopFilter& f, double stop) {
    SCOPED_TRACE(::testing::Message() << "input stops at " << static_cast<float>(stop) << " s, Feedback 0.9");
    const float g = 0.9f;
    const std::vector<double> seconds = secondPeaks(
        renderLoop(rate, f, LoopGains{{g, g}}, stoppingSignal(rate, stop, stop + kLoopSeconds)), rate, stop);
    expectEchoesDieAway(seconds, g, 0, 0.25);
}

class DrivenHard : public ::testing::TestWithParam<DecayGridPart> {};
} // namespace

// A filter driven hard comes back to rest once its input stops, alone and in
// the echo loop: "Default Setting" with Filter 1 at each characteristic,
// response and slope, Peak 0 to 0.75, cut-offs from 1 to 22 kHz and Input
// Level 0 to +36 dB, at 44.1 and 48 kHz, fed the stopping signal cut at each
// stop. Without feedback it is below -80 dBFS from the second after the
// first one after the stop on; with Feedback 0.9 on both lines no second
// after the stop is more than 1 dB louder than the first after it, and the
// last is at least a quarter as far down as a plain loop falls. A filter
// that rings on by itself at 0 dB is left out: only its own muting ends it.
TEST_P(DrivenHard, AFilterComesBackToRestOnceTheInputStops) {
    const DecayGridPart& part = GetParam();
    const bool full = fullGrids();
    std::vector<float> frequencies(std::begin(kDrivenFrequencies), std::end(kDrivenFrequencies));
    std::vector<float> peaks(std::begin(kDrivenPeaks), std::end(kDrivenPeaks));
    std::vector<float> inputs(std::begin(kDrivenInputs), std::end(kDrivenInputs));
    std::vector<double> aloneStops(std::begin(kDrivenStops), std::end(kDrivenStops));
    std::vector<double> loopStops = aloneStops;
    // The least input also heard without feedback (every one in the whole
    // grid).
    float aloneFrom = 0.0f;
    if (!full) {
        frequencies = {12000.0f, 14000.0f, 16000.0f, 18000.0f, 20000.0f};
        peaks = {0.0f, 0.5f, 0.75f};
        inputs = {0.0f, 24.0f};
        aloneFrom = 24.0f;
        loopStops = {2.0, 3.1, kInputStops};
    }
    if (kSanitized) {
        // The sanitizers check memory, undefined behaviour and threads on
        // these paths: one cut-off and peak, a few stops.
        frequencies = {16000.0f};
        peaks = {0.75f};
        inputs = {24.0f};
        aloneStops = {2.0, 3.6, kInputStops};
        loopStops = {kInputStops};
    }
    std::vector<const char*> slopes(std::begin(kSlopes), std::end(kSlopes));
    if (part.slope != nullptr) slopes = {part.slope};
    const std::vector<float> head = stoppingSignal(part.rate, kInputStops, kInputStops + 2.0);
    for (const char* slope : slopes)
        for (float peak : peaks)
            for (float frequency : frequencies) {
                if (ringsOnByItself(part.rate, {part.characteristic, part.response, slope, peak, frequency},
                                    head))
                    continue;
                for (float input : inputs) {
                    const LoopFilter f{part.characteristic, part.response, slope, peak, frequency, input};
                    SCOPED_TRACE(describe(f));
                    if (input >= aloneFrom)
                        for (double stop : aloneStops)
                            expectSilentAfter(part.rate, f, stop);
                    for (double stop : loopStops)
                        expectLoopDiesAway(part.rate, f, stop);
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Grid, DrivenHard, ::testing::ValuesIn(drivenGrid()), decayGridName);

// The same holds for Filter 2, the three routings and Mid/Side, each driven
// at Input +24 dB through filters that came to rest away from 0 on their
// own, without feedback and with Feedback 0.9 on both lines, and for "Split
// Colour Echo" with its high-pass made an Extreme one at 16 kHz and Input
// +32.5 dB, with its own Feedback (0.45).
TEST(VarnelProcessor, AFilterDrivenHardComesBackToRestInEveryRouting) {
    auto highPass = [](const std::string& filter) {
        return Settings{{filter + " Enabled", "Enabled"}, {filter + " Characteristic", "Zentor Prime"},
                        {filter + " Response", "HP"},     {filter + " Slope", "12"},
                        {filter + " Freq", "20000 Hz"},   {filter + " Peak", "0.75"}};
    };
    auto lowPass = [](const std::string& filter) {
        return Settings{{filter + " Enabled", "Enabled"}, {filter + " Characteristic", "Extreme"},
                        {filter + " Response", "LP"},     {filter + " Slope", "12"},
                        {filter + " Freq", "16000 Hz"},   {filter + " Peak", "0.75"}};
    };
    auto feedback = [](const char* both) {
        return Settings{{"Delay 1 Feedback", both}, {"Delay 2 Feedback", both}};
    };
    const Settings hot = {{"Input Level", "24 dB"}};
    struct Row {
        const char* name;
        Settings settings;
    };
    const std::vector<Row> rows = {
        {"Filter 2 alone", hot + highPass("Filter 2")},
        {"serial", hot + highPass("Filter 1") + lowPass("Filter 2")},
        {"parallel",
         hot + highPass("Filter 1") + lowPass("Filter 2") + Settings{{"Filter Routing", "Parallel"}}},
        {"per channel",
         hot + lowPass("Filter 1") + highPass("Filter 2") + Settings{{"Filter Routing", "Per Channel"}}},
        {"Mid/Side",
         hot + highPass("Filter 1") + lowPass("Filter 2") + Settings{{"Channel Mode", "Mid/Side"}}},
    };
    const float rate = 48000.0f;
    std::vector<double> stops = {2.0, 3.6, 4.35, kInputStops};
    if (kSanitized) stops = {kInputStops};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (double stop : stops) {
            SCOPED_TRACE(::testing::Message() << "input stops at " << static_cast<float>(stop) << " s");
            const std::vector<double> alone = renderStopping(
                rate, row.settings + feedback("0"), stoppingSignal(rate, stop, stop + kAloneSeconds), stop);
            EXPECT_LT(alone.back(), -80.0) << "seconds: " << printed(alone);
            expectEchoesDieAway(renderStopping(rate, row.settings + feedback("0.9"),
                                               stoppingSignal(rate, stop, stop + kLoopSeconds), stop),
                                0.9f, 0, 0.25);
        }
    }
    const std::vector<float> split =
        test::presetValues(test::factoryPreset(test::bundledPresets(), "Split Colour Echo"));
    const Settings extreme = {{"Filter 2 Characteristic", "Extreme"},
                              {"Filter 2 Peak", "0.49"},
                              {"Filter 2 Freq", "16000 Hz"},
                              {"Input Level", "32.5 dB"}};
    for (double stop : stops) {
        SCOPED_TRACE(::testing::Message()
                     << "Split Colour Echo, input stops at " << static_cast<float>(stop) << " s");
        const std::vector<double> seconds =
            renderStopping(rate, extreme, stoppingSignal(rate, stop, stop + kLoopSeconds), stop, &split);
        expectEchoesDieAway(seconds, 0.45f, 0, 0.25);
    }
}
