/*
 * Generates an envelope signal block by block: an optional delay, an attack curve up to a peak, a
 * decay toward the sustain level, and a release to the rest value once the gate closes, with a
 * hold time that keeps a gate-off from taking effect too early. Stage shapes are fifth-degree
 * polynomials interpolated from a key table, and phases move through them by per-sample steps.
 * produce pulls every control input for the block, rereads them every update interval through
 * readControls, which compares each value with the last one used, and splits the block at trigger
 * events. current_ keeps the value before gain, the output gain is applied last, and gate changes
 * are reported at most every 0.1 s.
 */
#include "modulation/EnvelopeGenerator.h"

#include "dsp/BlockKernels.h"
#include "modulation/Trigger.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {
// Equals the float machine epsilon; used as the change threshold for controls and as the margin in
// comparisons with base_.
constexpr float kEpsilon = 1.1920929e-7f;
// Upper end of the range in which a running phase is mapped onto a replaced curve, and the top of
// a fresh decay span.
constexpr float kAlmostOne = 0.9999999f;
// The scaled update interval is 64 samples at 44100 Hz: 64 / 44100 s.
constexpr float kScaledIntervalSeconds = 0.0014512471f;
// Update interval in samples when the mode is not scaled, whatever the sample rate.
constexpr std::int32_t kFixedInterval = 64;
// Below 4 samples the chunk loop could not advance.
constexpr std::int32_t kShortestInterval = 4;
// The longest stage in samples (keeps every count an int32 multiple of 4).
constexpr double kLongestStage = 1.0e9;
// Gate events fire at most every 0.1 s.
constexpr float kGateEventSpacing = 0.1f;

// One key of the curve table and its coefficients, highest power first.
struct CurveRow {
    float key;
    std::array<float, 5> k;
};
// k5..k1 of P(p) = k5 p^5 + k4 p^4 + k3 p^3 + k2 p^2 + k1 p; every row sums to 1.
constexpr CurveRow kCurveTable[] = {
    {-1.0f, {0.3f, 0.4f, 0.3f, 0.0f, 0.0f}},        {0.0f, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
    {0.2f, {-3.0f, 10.0f, -12.625f, 6.625f, 0.0f}}, {0.5f, {0.0f, 0.0f, 0.0f, -1.0f, 2.0f}},
    {0.6f, {-0.525f, 1.45f, -0.825f, -1.6f, 2.5f}}, {1.0f, {0.3f, -1.9f, 4.9f, -6.3f, 4.0f}},
};

// A sample count of a time: truncated, then up to a multiple of 4.
std::int32_t ceil4(double samples) {
    // NaN and non-positive counts give 0. Example: 10.7 samples truncate to 10 and round up to 12.
    if (!(samples > 0.0)) return 0;
    // 1e9 is itself a multiple of 4, so the rounded result stays within int32.
    samples = std::min(samples, kLongestStage);
    auto t = static_cast<std::int32_t>(samples);
    return (t + 3) & ~3;
}

// Meant for non-negative counts: 37 becomes 40, 40 stays 40.
std::int32_t roundUp4(std::int32_t n) {
    return (n + 3) & ~3;
}

bool changed(float last, float now) {
    // A NaN last value always counts as a change, so the first read after returnToStart applies
    // every control.
    return std::isnan(last) || std::fabs(now - last) > kEpsilon;
}

// A finite, non-negative time (NaN and negatives count as 0).
float timeOf(float x) {
    // Capped at 1e6 s so later products with the sample rate stay finite.
    return x > 0.0f ? std::min(x, 1.0e6f) : 0.0f;
}

// The key of the decay's upward curve for a decay key.
float decayUpKey(float key) {
    // Negative keys pass through, 0 to 0.6 is divided by 3 (0.3 gives 0.1), and above 0.6 the key
    // rises twice as fast from 0.2, so 0.6 gives 0.2 from both sides and 1 gives about 1.
    if (key < 0.0f) return key;
    if (key <= 0.6f) return key / 3.0f;
    return (key - 0.6f) * 2.0000002f + 0.2f;
}
} // namespace

std::array<float, 5> EnvelopeGenerator::curveCoefficients(float key) {
    constexpr std::size_t rows = std::size(kCurveTable);
    if (!(key > kCurveTable[0].key)) return kCurveTable[0].k;
    if (key >= kCurveTable[rows - 1].key) return kCurveTable[rows - 1].k;
    std::size_t i = 1;
    // Stops at the first row whose key is not below key; the checks above keep i inside the table.
    while (kCurveTable[i].key < key)
        ++i;
    const CurveRow& lo = kCurveTable[i - 1];
    const CurveRow& hi = kCurveTable[i];
    float t = (key - lo.key) / (hi.key - lo.key);
    std::array<float, 5> k{};
    for (std::size_t j = 0; j < 5; ++j)
        k[j] = lo.k[j] + (hi.k[j] - lo.k[j]) * t;
    return k;
}

float EnvelopeGenerator::evaluate(const Coefficients& c, float p) {
    // Horner form of the terms from p^5 down to p^2, with the linear term added separately, so
    // c[0] is k5 and c[4] is k1; there is no constant term.
    return (((c[0] * p + c[1]) * p + c[2]) * p + c[3]) * p * p + c[4] * p;
}

// Swaps in new coefficients and, when the phase is strictly inside the curve, moves the phase to
// where the new curve gives the old value, so a curve change in mid-stage makes no jump; phases at
// either end, or NaN, are kept as they are.
void EnvelopeGenerator::replaceCurve(Coefficients& c, const Coefficients& next, float& phase) {
    if (!(phase >= kEpsilon && phase <= kAlmostOne)) {
        c = next;
        return;
    }
    // The old value, clamped to 0..1, is searched for on the new curve by bisection over 0..1,
    // treating the curve as rising; a match within 0.001 is taken, else the midpoint after 64
    // halvings.
    float value = std::clamp(evaluate(c, phase), 0.0f, 1.0f);
    c = next;
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 64; ++i) {
        float mid = 0.5f * (lo + hi);
        float v = evaluate(c, mid);
        if (std::fabs(v - value) <= 0.001f) {
            phase = mid;
            return;
        }
        if (v < value)
            lo = mid;
        else
            hi = mid;
    }
    phase = 0.5f * (lo + hi);
}

// Defaults: no time for any stage, attack curve 0.2, decay and release curves 0.6, full sustain
// and unit gain.
EnvelopeGenerator::EnvelopeGenerator(wave::Environment& environment)
    : wave::Source(environment), attackTime(environment, 0.0f), attackCurve(environment, 0.2f),
      decayTime(environment, 0.0f), decayCurve(environment, 0.6f), delayTime(environment, 0.0f),
      holdTime(environment, 0.0f), outputGain(environment, 1.0f), sustainLevel(environment, 1.0f),
      releaseTime(environment, 0.0f), releaseCurve(environment, 0.6f) {
    delayTime.getParameter().setLimits(0.0f, 100.0f);
    // Fills the whole running state, including the steps derived from the controls, before the
    // component is registered.
    returnToStart();
    registerComponent();
}

void EnvelopeGenerator::returnToStart() noexcept {
    state_ = State::kIdle;
    gate_ = false;
    pendingTrigger_ = false;
    current_ = 0.0f;
    attackStart_ = 0.0f;
    releaseStart_ = 0.0f;
    samplesSinceTrigger_ = 0;
    remainingDelay_ = 0;
    remainingAttack_ = 0;
    attackPhase_ = 0.0f;
    decayPhase_ = 0.0f;
    releasePhase_ = 1.0f;
    decaySpan_ = 0.0f;
    decayStarted_ = false;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN marks every control as never read, so readControls recomputes each derived value.
    lastAttack_ = lastAttackCurve_ = lastDecay_ = lastDecayCurve_ = lastDelay_ = lastHold_ = lastSustain_ =
        lastRelease_ = lastReleaseCurve_ = lastRate_ = nan;
    updateInterval();
    // The initial controls, as if read from constant inputs.
    float values[9] = {0.0f, 0.2f, 0.0f, 0.6f, 0.0f, 0.0f, 1.0f, 0.0f, 0.6f};
    controls_ = {&values[0], &values[1], &values[2], &values[3], &values[4],
                 &values[5], &values[6], &values[7], &values[8]};
    readControls(0);
    // The pointers refer to the local array, which ends with this call, so they are cleared at
    // once.
    controls_ = {};
    // The first rendered sample reads the real controls.
    countdown_ = 0;
    samplesSinceNotify_ = std::numeric_limits<std::int32_t>::max();
    notifyPending_ = false;
    gateChangedInBlock_ = false;
}

EnvelopeGenerator::~EnvelopeGenerator() = default;

// A range change moves the base at once; at rest current_ becomes the rest value base_ - sustain_,
// which is -sustain relative to sustain and 0 otherwise (sustain 0.7 gives -0.7 or 0).
void EnvelopeGenerator::propertyChanged(AbstractProperty& property) {
    if (&property == &updateMode) {
        updateInterval();
    } else if (&property == &range) {
        base_ = range.getValue() == Range::kRelativeToSustain ? 0.0f : sustain_;
        if (state_ == State::kIdle) current_ = base_ - sustain_;
    }
}

void EnvelopeGenerator::updateInterval() noexcept {
    if (updateMode.getValue() == UpdateMode::kScaled) {
        // Scaled mode keeps the interval at the time of 64 samples at 44.1 kHz, rounded down to a
        // multiple of 4 and at least 4: 96 kHz gives 139 samples, then 136; 1 kHz gives 1, then 4.
        float samples = std::floor(getEnvironment().getSampleRate() * kScaledIntervalSeconds);
        auto n = samples > 0.0f ? static_cast<std::int32_t>(std::min(samples, 1.0e6f)) : 0;
        updateInterval_ = std::max(n & ~3, kShortestInterval);
    } else {
        updateInterval_ = kFixedInterval;
    }
}

float EnvelopeGenerator::currentValue() const {
    // current_ is the value before gain, so the gain source's current value is applied here.
    return outputGain.getSource()->currentValue() * current_;
}

void EnvelopeGenerator::reset() {
    returnToStart();
    // The trigger's own detection state is cleared too.
    if (trigger_ != nullptr) trigger_->reset();
}

void EnvelopeGenerator::noteOff() noexcept {
    releaseGate();
}

void EnvelopeGenerator::releaseGate() noexcept {
    // Counts as a gate change only when the gate was open; countdown_ = 0 makes the next chunk
    // reread the controls.
    if (gate_) gateChangedInBlock_ = true;
    gate_ = false;
    pendingTrigger_ = false;
    countdown_ = 0;
}

// Keeps a pointer to each input's block for this call; readControls(i) reads sample i of them.
void EnvelopeGenerator::pullControls(int count) noexcept {
    controls_.attack = attackTime.pull(count).data();
    controls_.attackCurve = attackCurve.pull(count).data();
    controls_.decay = decayTime.pull(count).data();
    controls_.decayCurve = decayCurve.pull(count).data();
    controls_.delay = delayTime.pull(count).data();
    controls_.hold = holdTime.pull(count).data();
    controls_.sustain = sustainLevel.pull(count).data();
    controls_.release = releaseTime.pull(count).data();
    controls_.releaseCurve = releaseCurve.pull(count).data();
}

// Recomputes only what changed since the last read, with a sample-rate change forcing every
// time-based value, then restarts the countdown to the next read.
void EnvelopeGenerator::readControls(int i) noexcept {
    const float rate = getEnvironment().getSampleRate();
    const bool rateChanged = changed(lastRate_, rate);
    lastRate_ = rate;

    float delay = timeOf(controls_.delay[i]);
    if (rateChanged || changed(lastDelay_, delay)) {
        // A delay that is counting down moves by the change of its length;
        // once it is over it stays over.
        std::int32_t old = std::isnan(lastDelay_) ? 0 : ceil4(double(lastDelay_) * rate);
        std::int32_t now = ceil4(double(delay) * rate);
        if (remainingDelay_ > 0) remainingDelay_ = std::max(remainingDelay_ + now - old, 0);
        lastDelay_ = delay;
    }
    float curve = controls_.attackCurve[i];
    if (changed(lastAttackCurve_, curve)) {
        replaceCurve(attackCoefficients_, curveCoefficients(curve), attackPhase_);
        lastAttackCurve_ = curve;
    }
    float attack = timeOf(controls_.attack[i]);
    if (rateChanged || changed(lastAttack_, attack)) {
        std::int32_t n = ceil4(double(attack) * rate);
        // A zero-length attack uses step 1, finishing the curve in one sample.
        attackStep_ = n > 0 ? 1.0f / float(n) : 1.0f;
        // A running attack keeps its phase and gets a new sample count: 3 + trunc((1 - phase) *
        // n), cut to a multiple of 4, which rounds the rest up; phase 0.5 with n = 1000 leaves 500
        // samples.
        if (remainingAttack_ > 0) {
            double left = 3.0 - std::trunc(double(attackPhase_ - 1.0f) * n);
            remainingAttack_ = static_cast<std::int32_t>(std::min(left, kLongestStage)) & ~3;
        }
        lastAttack_ = attack;
    }
    curve = controls_.decayCurve[i];
    // The decay has two curves, one for falling to the base and one, keyed through decayUpKey, for
    // rising to it; only the one matching the side current_ stands on keeps its phase, the other
    // is simply replaced.
    if (changed(lastDecayCurve_, curve)) {
        Coefficients down = curveCoefficients(curve);
        Coefficients up = curveCoefficients(decayUpKey(curve));
        if (current_ < base_ - kEpsilon) {
            replaceCurve(decayUpCoefficients_, up, decayPhase_);
            decayDownCoefficients_ = down;
        } else {
            replaceCurve(decayDownCoefficients_, down, decayPhase_);
            decayUpCoefficients_ = up;
        }
        lastDecayCurve_ = curve;
    }
    float decay = timeOf(controls_.decay[i]);
    if (rateChanged || changed(lastDecay_, decay)) {
        float samples = decay * rate;
        // Unlike the attack, the decay step is not rounded to a multiple of 4 samples; zero or
        // tiny times use step 1.
        decayStep_ = decay < kEpsilon || !(samples > 0.0f) ? 1.0f : 1.0f / samples;
        lastDecay_ = decay;
    }
    float sustain = controls_.sustain[i];
    if (changed(lastSustain_, sustain)) {
        float oldBase = base_;
        sustain_ = sustain;
        base_ = range.getValue() == Range::kRelativeToSustain ? 0.0f : sustain;
        if (state_ == State::kIdle) current_ = base_ - sustain_;
        // Once delay and attack are over, a new sustain level redirects the running decay from
        // where the output is: the phase moves on by how much closer the base came (not below 0,
        // at most max(phase, 0.95)), and the span is set so that base + span * v equals current_,
        // with v the curve's offset at that phase.
        if (remainingAttack_ == 0 && remainingDelay_ == 0) {
            // The decay continues from the current value toward the new base.
            float c = current_;
            float phase = (std::fabs(oldBase - c) - std::fabs(base_ - c)) + decayPhase_;
            phase = phase < 0.0f ? 0.0f : std::min(phase, std::max(decayPhase_, 0.95f));
            float v = c <= base_ ? evaluate(decayUpCoefficients_, phase) - 1.0f
                                 : 1.0f - evaluate(decayDownCoefficients_, phase);
            // An offset of 0, or NaN, means the decay is already at its end, so it is finished
            // with no span.
            if (std::fabs(v) <= kEpsilon || std::isnan(v)) {
                decayPhase_ = 1.0f;
                decaySpan_ = 0.0f;
            } else {
                decayPhase_ = phase;
                decaySpan_ = (c - base_) / v;
            }
        } else {
            // Still in delay or attack: base_ + decaySpan_ lands just under 1 in absolute range
            // and just under 1 - sustain in relative range, matching the attack's peak.
            decaySpan_ = std::max(kAlmostOne - sustain_, 0.0f);
        }
        lastSustain_ = sustain;
    }
    curve = controls_.releaseCurve[i];
    if (changed(lastReleaseCurve_, curve)) {
        replaceCurve(releaseCoefficients_, curveCoefficients(curve), releasePhase_);
        lastReleaseCurve_ = curve;
    }
    float release = timeOf(controls_.release[i]);
    if (rateChanged || changed(lastRelease_, release)) {
        float samples = release * rate;
        releaseStep_ = release < kEpsilon || !(samples > 0.0f) ? 1.0f : 1.0f / samples;
        lastRelease_ = release;
    }
    float hold = timeOf(controls_.hold[i]);
    if (rateChanged || changed(lastHold_, hold)) {
        // Kept in 64 bits and compared with samplesSinceTrigger_ in renderChunk.
        holdSamples_ = static_cast<std::int64_t>(std::min(double(hold) * rate, kLongestStage));
        lastHold_ = hold;
    }
    countdown_ = updateInterval_;
}

// Expects readControls to have run first, since it uses the last delay and attack times.
void EnvelopeGenerator::startTrigger() noexcept {
    const float rate = getEnvironment().getSampleRate();
    samplesSinceTrigger_ = 0;
    // kFromCurrent starts the attack where the output is now, so a retrigger does not jump;
    // otherwise it starts at the rest value base_ - sustain_.
    attackStart_ = retriggerMode.getValue() == RetriggerMode::kFromCurrent ? current_ : base_ - sustain_;
    // In absolute range with sustain 0.3 the attack goes to about 1 and the decay span is about
    // 0.7, falling to 0.3; in relative range the same shape is shifted by -0.3.
    decaySpan_ = std::max(kAlmostOne - sustain_, 0.0f);
    remainingDelay_ = ceil4(double(lastDelay_) * rate);
    remainingAttack_ = ceil4(double(lastAttack_) * rate);
    attackStep_ = remainingAttack_ > 0 ? 1.0f / float(remainingAttack_) : 1.0f;
    attackPhase_ = 0.0f;
    decayPhase_ = 0.0f;
    // A release phase of 0 marks the release as not begun, which renderChunk uses to apply the
    // hold.
    releasePhase_ = 0.0f;
    state_ = State::kRunning;
    if (!gate_) gateChangedInBlock_ = true;
    gate_ = true;
    decayStarted_ = false;
}

// Renders from..to in pieces no longer than the countdown, rereading the controls whenever it runs
// out. Example with interval 64 and 100 samples: 64 samples, a reread, then 36, leaving 28 on the
// countdown; masking keeps the countdown a multiple of 4.
void EnvelopeGenerator::renderChunks(float* block, int from, int to, int mode) noexcept {
    int i = from;
    while (i < to) {
        if (countdown_ <= 0) readControls(i);
        int n = std::min(to - i, countdown_);
        renderChunk(block + i, n, mode);
        countdown_ = (countdown_ - n) & ~3;
        i += n;
    }
}

// Splits n samples into delay, attack, decay/sustain and release in that order, each capped by
// what remains of it; with the gate open there is no release.
void EnvelopeGenerator::renderChunk(float* out, int n, int mode) noexcept {
    std::int32_t d = std::min(n, remainingDelay_);
    std::int32_t a = std::min(n - d, remainingAttack_);
    std::int32_t s = n - d - a;
    std::int32_t r = 0;
    // Gate closed: a begun release takes the whole chunk; otherwise the earlier stages go on only
    // until the hold, counted from the trigger and cut to a multiple of 4, runs out, and latch
    // keeps them for the whole chunk. Example: hold 100, 60 samples since the trigger and n = 64
    // give h = 40, so at most 40 samples of earlier stages, the rest release.
    if (!gate_) {
        if (releasePhase_ > 0.0f) {
            d = a = s = 0;
        } else {
            std::int64_t held =
                latch.getValue()
                    ? std::int64_t(n)
                    : std::max<std::int64_t>(holdSamples_ - samplesSinceTrigger_, 0) & ~std::int64_t(3);
            auto h = static_cast<std::int32_t>(std::min<std::int64_t>(held, n));
            d = std::min(d, h);
            a = std::min(a, h - d);
            s = std::min(s, h - d - a);
        }
        r = n - d - a - s;
    }
    // The hold counts from the trigger, over every chunk rendered since.
    samplesSinceTrigger_ += n;

    const float rest = base_ - sustain_;
    // When constant output is allowed and nothing is running, the chunk is the rest value and no
    // phase moves.
    if ((mode & kConstantAllowed) != 0 && state_ != State::kRunning) {
        std::fill(out, out + n, rest);
        current_ = rest;
        return;
    }
    if (d > 0) {
        // The delay holds the value the output had when it began.
        std::fill(out, out + d, current_);
        remainingDelay_ = roundUp4(remainingDelay_ - d);
    }
    if (a > 0) {
        // The attack tops out just under 1 in absolute range, and just under 1 - sustain in
        // relative range.
        float peak = 1.0f - (sustain_ - base_) - kEpsilon;
        renderPolynomialSegment(out + d, a, attackCoefficients_.data(), attackPhase_, attackStep_,
                                attackStart_, peak - attackStart_);
        remainingAttack_ = roundUp4(remainingAttack_ - a);
        current_ = out[d + a - 1];
        releaseStart_ = current_;
    }
    if (s > 0) {
        float* o = out + d + a;
        // The first decay chunk after a trigger always falls from the peak; later chunks fall or
        // rise by which side of the base current_ is on, and at the base the output is flat with
        // the phase reset.
        if (!decayStarted_ || current_ > base_ + kEpsilon) {
            decayStarted_ = true;
            renderPolynomialSegment(o, s, decayDownCoefficients_.data(), decayPhase_, decayStep_,
                                    base_ + decaySpan_, -decaySpan_);
        } else if (current_ < base_ - kEpsilon) {
            renderPolynomialSegment(o, s, decayUpCoefficients_.data(), decayPhase_, decayStep_,
                                    base_ - decaySpan_, decaySpan_);
        } else {
            decayPhase_ = 0.0f;
            std::fill(o, o + s, base_);
        }
        current_ = o[s - 1];
        releaseStart_ = current_;
    }
    if (r > 0) {
        float* o = out + d + a + s;
        // Release runs from the last attack or decay value to the rest value; when the kernel
        // reports the curve finished, a running envelope becomes finished.
        bool ended = renderPolynomialSegment(o, r, releaseCoefficients_.data(), releasePhase_, releaseStep_,
                                             releaseStart_, rest - releaseStart_);
        if (ended && state_ == State::kRunning) state_ = State::kFinished;
        current_ = o[r - 1];
    }
}

void EnvelopeGenerator::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept {
    float* out = block->data();
    block->setConstant(false);
    // A finished envelope becomes idle at the next block, so the rest-value shortcuts apply from
    // then on.
    if (state_ == State::kFinished) state_ = State::kIdle;
    const bool triggerActive = trigger_ != nullptr && trigger_->enabled.getValue();
    // At rest with no trigger to watch, only the sustain input is pulled and the block is filled
    // with the rest value and marked constant. The fill runs to count rounded up to 4, so the
    // block must hold that many samples.
    if (state_ == State::kIdle && !pendingTrigger_ && !triggerActive && (mode & kConstantAllowed) != 0) {
        float sustain = sustainLevel.pull(count).data()[0];
        sustain_ = sustain;
        base_ = range.getValue() == Range::kRelativeToSustain ? 0.0f : sustain;
        current_ = base_ - sustain_;
        std::fill(out, out + roundUp4(count), current_);
        block->setConstant(true);
        outputGain.applyGain(out, out, count);
        return;
    }
    pullControls(count);
    // At rest, a changed first sustain sample applies at once; lastSustain_ is updated so
    // readControls does not redo the decay adjustment.
    if (state_ == State::kIdle && !pendingTrigger_) {
        // At rest the output follows the sustain level at once.
        float sustain = controls_.sustain[0];
        if (sustain != sustain_) {
            sustain_ = sustain;
            lastSustain_ = sustain;
            base_ = range.getValue() == Range::kRelativeToSustain ? 0.0f : sustain;
            current_ = base_ - sustain_;
        }
    }
    if (pendingTrigger_) {
        readControls(0);
        startTrigger();
        pendingTrigger_ = false;
    }
    if (!triggerActive) {
        renderChunks(out, 0, count, mode);
    } else {
        // Events split the block at their offsets clamped to 0..count and rounded down to a
        // multiple of 4. Example with count 128, an on at 10 and an off at 70: render 0..8, start
        // at 8, render 8..68, release at 68, render 68..128.
        trigger_->detectEvents(count);
        int done = 0;
        for (const Trigger::Event& event : trigger_->getEvents()) {
            int at = std::clamp(event.offset, 0, count) & ~3;
            if (at > done) {
                renderChunks(out, done, at, mode);
                done = at;
            }
            if (event.type == Trigger::EventType::kOn) {
                // A trigger starts from the controls of its sample.
                readControls(std::max(std::min(at, count - 1), 0));
                startTrigger();
            } else {
                releaseGate();
            }
        }
        renderChunks(out, done, count, mode);
    }
    samplesSinceNotify_ += count;
    bool gateChangedInBlock = gateChangedInBlock_;
    gateChangedInBlock_ = false;
    // A gate change less than 0.1 s after the last notification is held back and reported at the
    // first block once the spacing has passed; at 48 kHz the spacing is 4800 samples.
    if (gateChangedInBlock || notifyPending_) {
        if (float(samplesSinceNotify_) < kGateEventSpacing * getEnvironment().getSampleRate()) {
            notifyPending_ = true;
        } else {
            notifyPending_ = false;
            samplesSinceNotify_ = 0;
            gateChanged.notify(this);
        }
    }
    // current_ keeps the last value before gain, as currentValue expects.
    if (count > 0) current_ = out[count - 1];
    outputGain.applyGain(out, out, count);
}
