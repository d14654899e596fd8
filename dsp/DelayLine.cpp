#include "dsp/DelayLine.h"

#include "dsp/Simd.h"
#include "dsp/Smoothing.h"
#include "dsp/ValueMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
using V = simd::Native;

// Samples of the ring at five seconds of the construction rate.
constexpr double kInitialSeconds = 5.0;
// The longest ring a line asks for (about 23 minutes at 48 kHz).
constexpr double kLongestRing = 67108864.0;
// Stretch fades last 85 ms, change crossfades 0.2 s.
constexpr double kStretchSeconds = 0.085;
constexpr double kChangeFadeSeconds = 0.2;
// A change of the read style crossfades over 20 ms: long enough that mixing
// two reads of one tone never clicks, short enough to sound like a switch.
constexpr double kStyleFadeSeconds = 0.02;
// The smoother counts as settled this close to the target.
constexpr double kSettled = 0.001;
// Input at or below this magnitude (-140 dB) counts as silence for isIdle.
constexpr float kSilence = 1.0e-7f;

// A ring length in whole samples: 0 for nothing (or NaN), at most the longest.
int ringSamples(double samples) {
    if (!(samples > 0.0)) return 0;
    return static_cast<int>(std::min(samples, kLongestRing));
}

bool hasSound(const wave::BasicBlock<float>& block, int count) {
    const float* x = block.data();
    if (block.isConstant()) return std::fabs(x[0]) > kSilence;
    for (int i = 0; i < count; ++i)
        if (std::fabs(x[i]) > kSilence) return true;
    return false;
}
} // namespace

// ----------------------------------------------------------- DelayLineBase --

DelayLineBase::DelayLineBase(wave::Environment& environment)
    : wave::DelayFilterBase(environment, ringSamples(environment.getSampleRate() * kInitialSeconds),
                            kWriteDeferred),
      scratch_(environment) {
    maximumDelaySamples_ = getDelay().getMaxDelay();
    environment.sampleRateChanged.addHandler(NotifyEvent::bind(this, &DelayLineBase::onSampleRateChanged));
}

DelayLineBase::~DelayLineBase() {
    wave::Environment& e = getEnvironment();
    if (!e.isTearingDown()) e.sampleRateChanged.removeHandler(this, &DelayLineBase::onSampleRateChanged);
}

void DelayLineBase::onSampleRateChanged() {
    prepare();
}

void DelayLineBase::prepare() {
    int samples = ringSamples(static_cast<double>(maximumDelay_) * 0.001 * getEnvironment().getSampleRate());
    // The ring always reaches the shortest readable delay.
    int maxDelay = std::max(samples, static_cast<int>(readableRange(true).shortest));
    wave::Delay& delay = getDelay();
    delay.setMaxDelay(maxDelay);
    delay.clear();
    maximumDelaySamples_ = delay.getMaxDelay();
    prepared_ = true;
    scratch_.data()[0] = 0.0f;
    holdsSound_ = false;
}

void DelayLineBase::setMaximumDelay(float milliseconds) {
    maximumDelay_ = milliseconds > 0.0f ? milliseconds : 0.0f; // NaN too
    prepare();
}

DelayLineBase::DelayRange DelayLineBase::readableRange(bool allpass) const {
    double shortest = getEnvironment().getMaxChunkSize() + (allpass ? 1 : 0);
    return {shortest, std::max<double>(maximumDelaySamples_, shortest)};
}

inline void DelayLineBase::noteWritten(const wave::BasicBlock<float>& in, int count) noexcept {
    if (hasSound(in, count)) {
        holdsSound_ = true;
        soundEnd_ = getEnvironment().getSamplePosition() + static_cast<std::uint64_t>(count);
    }
}

void DelayLineBase::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept {
    wave::DelayFilterBase::produce(block, count, mode);
    if (mode != wave::Environment::kScheduledFirst || getInput() == nullptr) return;
    // The order-0 call has just written the input's block into the ring.
    noteWritten(getInput()->getCurrentBlock(), count);
}

void DelayLineBase::writeSettled(const wave::BasicBlock<float>& in, int count) noexcept {
    getDelay().write(in.data(), count);
    noteWritten(in, count);
}

bool DelayLineBase::isIdle() const {
    if (!holdsSound_) return true;
    // Sound stays readable for the maximum delay after it entered the ring.
    return getEnvironment().getSamplePosition() >
           soundEnd_ + static_cast<std::uint64_t>(maximumDelaySamples_);
}

void DelayLineBase::reset() {
    wave::DelayFilterBase::reset();
    holdsSound_ = false;
}

// --------------------------------------------------------------- DelayLine --

DelayLine::DelayLine(wave::Environment& environment)
    : DelayLineBase(environment), timeInput(environment, 0.0f), tap0_(environment), tap1_(environment),
      previous_(environment) {
    reader_.taps[0] = &tap0_;
    reader_.taps[1] = &tap1_;
    setOrder(0);
    prepare();
}

void DelayLine::prepare() {
    DelayLineBase::prepare();
    FloatParameter& time = timeInput.getParameter();
    float maximum =
        interpretation.getValue() == kSamples ? static_cast<float>(getMaximumDelaySamples()) : maximumDelay_;
    time.setLimits(time.getMinimum(), maximum);
    updateSmoothing();
    resetReader();
    reader_.buildGains();
    styleFade_.stop();
}

void DelayLine::reset() {
    DelayLineBase::reset();
    smoother_.restart = true;
    smoother_.velocity = 0.0;
    smoother_.position = 0.0;
    reader_.allpassState = 0.0f;
    resetReader();
    styleFade_.stop();
    prepared_ = true;
    oldDelay_ = 0;
    currentDelay_ = 0;
    fadePosition_ = 0;
    fadeLength_ = 0;
    scratch_.data()[0] = 0.0f;
}

void DelayLine::updateSmoothing() {
    smoother_.coefficient =
        smoothingCoefficient(smoothingFrequency.getValue(), getEnvironment().getSampleRate());
    smoother_.restart = true;
}

void DelayLine::propertyChanged(AbstractProperty& property) {
    if (&property == &interpretation)
        prepare();
    else if (&property == &readType)
        readTypeChanged();
    else if (&property == &smoothingFrequency)
        updateSmoothing();
    else if (&property == &timeSmoothing)
        smoother_.restart = true; // it did not follow the time while off
}

void DelayLine::readTypeChanged() noexcept {
    const int from = style_;
    style_ = effectiveReadType();
    StyleFade& f = styleFade_;
    if (f.running() && f.from == style_) {
        // Back to the style the fade comes from: the same mix, fading back.
        f.from = from;
        f.position = f.length - f.position;
        return;
    }
    if (readType.getValue() == kStretch) resetReader();
    if (from == style_) return;
    if (from == kChangeCrossfade || style_ == kChangeCrossfade) {
        f.stop();
        return;
    }
    f.from = from;
    f.position = 0;
    f.length = std::max(static_cast<int>(kStyleFadeSeconds * getEnvironment().getSampleRate()), 1);
}

void DelayLine::resetReader() {
    reader_.restart(getEnvironment().getSampleRate());
}

void DelayLine::CrossfadeReader::restart(float sampleRate) {
    length = std::max(static_cast<int>(kStretchSeconds * static_cast<double>(sampleRate)), 1);
    step = 1.0f / static_cast<float>(length);
    position = 0;
    current = -1;
    tapDelay[0] = -1;
    tapDelay[1] = -1;
}

void DelayLine::CrossfadeReader::buildGains() {
    gains.resize(static_cast<std::size_t>(length));
    for (int p = 0; p < length; ++p)
        gains[static_cast<std::size_t>(p)] = levelFromPosition(1.0f - static_cast<float>(p) * step);
}

int DelayLine::integerDelay(float time, const DelayRange& range) const noexcept {
    if (interpretation.getValue() == kSamples) // to the nearest, halves away from zero
        return range.whole(time < 0.0f ? static_cast<double>(time) - 0.5 : static_cast<double>(time) + 0.5);
    return range.whole(static_cast<double>(time) * getEnvironment().getSampleRate() * 0.001);
}

int DelayLine::effectiveReadType() const noexcept {
    int type = readType.getValue();
    return type < kTape || type > kAllpass ? kTape : type;
}

int DelayLine::wholeBlockDelay(const wave::BasicBlock<float>& timeBlock, int type) const noexcept {
    const int delay = styleBlockDelay(timeBlock, type);
    if (!styleFade_.running()) return delay;
    // A change of style is seamless where both styles read the same whole
    // block at its first block; once begun, its fade runs to the end.
    if (styleFade_.position > 0 || delay < 0) return -1;
    return styleBlockDelay(timeBlock, styleFade_.from) == delay ? delay : -1;
}

int DelayLine::styleBlockDelay(const wave::BasicBlock<float>& timeBlock, int type) const noexcept {
    // A moving time is read sample by sample (but for the change crossfade).
    if (type != kChangeCrossfade && !timeBlock.isConstant()) return -1;
    int delay = integerDelay(timeBlock.data()[0], readableRange(type == kAllpass));
    if (type == kChangeCrossfade) {
        // Settled: no fade running and none about to start.
        return !prepared_ && fadePosition_ >= fadeLength_ && delay == currentDelay_ ? delay : -1;
    }
    bool smoothing = timeSmoothing.getValue();
    bool steady = !smoothing || smoother_.restart || std::fabs(smoother_.position - delay) < kSettled;
    // Stretch keeps fading while its taps differ, and after a glide until
    // they have reached the block's delay: the smoother comes within 0.001 of
    // the delay while a glide from below still truncates to one sample less,
    // and a whole-block read at the delay would jump there without a fade.
    const int* taps = reader_.tapDelay;
    bool fading = type == kStretch && (taps[0] != taps[1] ||
                                       (smoothing && !smoother_.restart && taps[0] >= 0 && taps[0] != delay));
    return steady && !fading ? delay : -1;
}

void DelayLine::readSettled(int delay, int count) noexcept {
    positionDeferredRead(count);
    wave::BasicBlock<float>& out = *getOwnBlock();
    out.setConstant(false);
    // The change crossfade keeps its own delays (and uses the scratch block).
    if (effectiveReadType() == kChangeCrossfade)
        readFixed(delay, out.data(), count);
    else
        readWholeBlock(delay, out.data(), count);
    setCurrentBlock(out);
}

void DelayLine::readPulled(int count) noexcept {
    wave::BasicBlock<float>& out = *getOwnBlock();
    setCurrentBlock(out);
    // What a pull's produce does for the deferred write: position, then read.
    positionDeferredRead(count);
    process(out, count);
}

void DelayLine::readWholeBlock(int delay, float* out, int count) noexcept {
    readFixed(delay, out, count);
    scratch_.data()[0] = static_cast<float>(delay);
    // Both styles read this block alike: a change of style needs no fade.
    styleFade_.stop();
    // A restarting smoother starts where the line reads: the next change of
    // the time glides from here.
    if (smoother_.restart) {
        smoother_.position = static_cast<double>(delay);
        smoother_.velocity = 0.0;
        smoother_.restart = false;
    }
}

void DelayLine::process(wave::BasicBlock<float>& out, int count) noexcept {
    const wave::BasicBlock<float>& timeBlock = timeInput.pull(count);
    const float* time = timeBlock.data();
    const int type = effectiveReadType();
    float* o = out.data();
    out.setConstant(false);

    if (type == kChangeCrossfade) {
        readChangeCrossfade(integerDelay(time[0], readableRange(false)), o, count);
        return;
    }

    // A moving time reads sample by sample in these styles.
    const int delay = timeBlock.isConstant() ? wholeBlockDelay(timeBlock, type) : -1;
    if (delay >= 0) {
        readWholeBlock(delay, o, count);
        return;
    }

    // While the style fades, both styles read the same delays.
    const bool fading = styleFade_.running();
    const int from = fading ? styleFade_.from : type;
    const DelayRange range = readableRange(type == kAllpass || from == kAllpass);
    const bool smoothing = timeSmoothing.getValue();
    float* s = scratch_.data();
    if (smoothing) {
        smoothTimes(time, count, timeBlock.isConstant(), range);
    } else {
        double k = interpretation.getValue() == kSamples ? 1.0 : getEnvironment().getSampleRate() * 0.001;
        for (int i = 0; i < count; ++i)
            s[i] = static_cast<float>(range.limit(static_cast<double>(time[i]) * k));
    }

    readStyle(type, o, count);
    if (fading) {
        float* previous = previous_.data();
        readStyle(from, previous, count);
        mixStyleFade(previous, o, count);
    }
}

void DelayLine::readStyle(int type, float* out, int count) noexcept {
    switch (type) {
    case kStretch:
        readStretch(out, count);
        break;
    case kAllpass:
        readAllpass(scratch_.data(), reader_.allpassState, out, count);
        break;
    default:
        readLinear(scratch_.data(), out, count);
        break;
    }
}

void DelayLine::mixStyleFade(const float* previous, float* out, int count) noexcept {
    StyleFade& f = styleFade_;
    const int m = std::min(count, f.length - f.position);
    const float step = 1.0f / static_cast<float>(f.length);
    for (int i = 0; i < m; ++i) {
        // Smoothstep: the gain starts and ends without a kink.
        const float x = static_cast<float>(f.position + i) * step;
        const float g = x * x * (3.0f - 2.0f * x);
        out[i] = previous[i] + g * (out[i] - previous[i]);
    }
    f.position += m;
}

void DelayLine::smoothTimes(const float* time, int count, bool constant, const DelayRange& range) noexcept {
    // Targets are whole samples: milliseconds truncate (T fs 0.001), samples
    // round (T + 0.5). The limits are copied so that the loop keeps them.
    const DelayRange limits = range;
    const double rate = getEnvironment().getSampleRate();
    if (interpretation.getValue() == kSamples)
        glideTimes(time, count, constant, [limits](float t) {
            return static_cast<double>(limits.whole(static_cast<double>(t) + 0.5));
        });
    else
        glideTimes(time, count, constant, [limits, rate](float t) {
            return static_cast<double>(limits.whole(static_cast<double>(t) * rate * 0.001));
        });
}

template <typename Target>
void DelayLine::glideTimes(const float* time, int count, bool constant, Target target) noexcept {
    TimeSmoother& sm = smoother_;
    if (sm.restart) {
        sm.position = target(time[0]);
        sm.velocity = 0.0;
        sm.restart = false;
    }
    double c = sm.coefficient;
    double position = sm.position;
    double velocity = sm.velocity;
    float* s = scratch_.data();
    // Per sample: position += c velocity; out = position;
    // velocity += (target - d velocity - position) c. The velocity update is
    // evaluated as velocity (1 - d c - c^2) + c (target - old position), the
    // same recursion with half the dependency chain.
    double a = 1.0 - TimeSmoother::kDamping * c - c * c;
    if (constant) {
        // A constant block has one target.
        double t = target(time[0]);
        for (int i = 0; i < count; ++i) {
            double next = position + c * velocity;
            velocity = velocity * a + (t - position) * c;
            position = next;
            s[i] = static_cast<float>(position);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            double t = target(time[i]);
            double next = position + c * velocity;
            velocity = velocity * a + (t - position) * c;
            position = next;
            s[i] = static_cast<float>(position);
        }
    }
    sm.position = position;
    sm.velocity = velocity;
}

void DelayLine::readStretch(float* out, int count) noexcept {
    CrossfadeReader& r = reader_;
    int d0 = static_cast<int>(scratch_.data()[0]);
    if (r.current < 0) {
        r.position = 0;
        r.current = 0;
        r.tapDelay[0] = d0;
    }
    // Each tap's samples: in the ring itself where they lie there in one
    // piece (the fades read them before this block's write), else copied
    // into a tap block. Two taps at one delay share their samples.
    float* const own[2] = {r.taps[0]->data(), r.taps[1]->data()};
    wave::Delay& ring = getDelay();
    const bool inPlace = getEnvironment().areShortcutsAllowed();
    auto fetch = [&](int delay, float* spare) -> const float* {
        if (inPlace) return ring.viewFixed(delay, spare, count);
        ring.readFixed(delay, spare, count);
        return spare;
    };
    const float* tap[2] = {fetch(r.tapDelay[0], own[0]), own[1]};
    if (r.tapDelay[1] >= 0) tap[1] = r.tapDelay[1] == r.tapDelay[0] ? tap[0] : fetch(r.tapDelay[1], own[1]);
    bool tabled = static_cast<int>(r.gains.size()) == r.length;
    int i = 0;
    while (i < count) {
        int cur = r.current;
        int next = (cur + 1) & 1;
        if (r.position == 0) {
            // A new fade towards the delay of this block's start, read into
            // a tap block the outgoing tap does not use.
            r.tapDelay[next] = d0;
            if (d0 == r.tapDelay[cur])
                tap[next] = tap[cur];
            else
                tap[next] = fetch(d0, tap[cur] == own[next] ? own[cur] : own[next]);
        }
        int m = std::min(count - i, r.length - r.position);
        const float* incoming = tap[next];
        const float* outgoing = tap[cur];
        int j = 0;
        if (tabled) {
            // Four at a time, the same operations per sample.
            const float* gain = r.gains.data() + r.position;
            const V::F one = V::splat(1.0f);
            for (; j + 4 <= m; j += 4, i += 4) {
                const V::F g = V::load(gain + j);
                V::store(out + i, (one - g) * V::load(incoming + i) + g * V::load(outgoing + i));
            }
        }
        for (; j < m; ++j, ++i) {
            float g = tabled ? r.gains[static_cast<std::size_t>(r.position + j)]
                             : levelFromPosition(1.0f - static_cast<float>(r.position + j) * r.step);
            out[i] = (1.0f - g) * incoming[i] + g * outgoing[i];
        }
        r.position += m;
        if (r.position >= r.length) {
            r.current = next;
            r.position = 0;
        }
    }
}

void DelayLine::readChangeCrossfade(int delay, float* out, int count) noexcept {
    if (prepared_) {
        currentDelay_ = delay;
        fadePosition_ = fadeLength_;
        prepared_ = false;
    } else if (fadePosition_ >= fadeLength_ && delay != currentDelay_) {
        oldDelay_ = currentDelay_;
        currentDelay_ = delay;
        fadePosition_ = 0;
        fadeLength_ =
            static_cast<int>(static_cast<double>(getEnvironment().getSampleRate()) * kChangeFadeSeconds);
    }
    readFixed(currentDelay_, out, count);
    if (fadePosition_ >= fadeLength_) return;
    float* old = scratch_.data();
    readFixed(oldDelay_, old, count);
    int m = std::min(count, fadeLength_ - fadePosition_);
    float length = static_cast<float>(fadeLength_);
    for (int i = 0; i < m; ++i) {
        float g = static_cast<float>(fadePosition_ + i) / length;
        out[i] = old[i] * (1.0f - g) + out[i] * g;
    }
    fadePosition_ += m;
}
