/*
 * A step-sequenced LFO. A phase in [0, 1) advances by freq / sampleRate each sample, and the
 * balance point splits it into two halves that each hold half of the steps. Each step holds a
 * fixed, random or snapped value, then glides toward the next step's value over the last glide
 * fraction of the step. produce pulls the four inputs, lays the steps out again when the balance
 * or step count changes, renders through either a fast loop for runs with constant inputs or a
 * general per-sample loop, then applies a constant fill or a restart fade, and finally the output
 * gain. Random values come from a 24-bit shift-register generator, and halfIndicatorChanged fires
 * when a guarded entry into the second half begins or ends.
 */
#include "modulation/XLFO.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
// Used by displayValue to decide whether the step values reach both sides of zero.
constexpr float kEpsilon = 1.1920929e-7f;
// The half indicator turns on only when more than 1/16 s passed since the
// previous crossing of the balance point.
constexpr double kHalfGuardSeconds = 0.0625;
// A glide never shorter than (0.0002 x Freq)^2 of the step.
constexpr double kGlideFloorFactor = 0.0002;
// The block is "fast" (too quick to show sample by sample) above this many
// half steps per second.
constexpr float kFastLimit = 15.0f;
constexpr std::int32_t kGlideSinePoints = 2048;
constexpr std::uint32_t kRandomTap = 0x11d872b;
// Scales the 24-bit generator state into a unit range.
constexpr double kRandomScale = 1.0 / 16777216.0; // 2^-24
// The smallest distance a random draw keeps from the previous value: with previous 0.6, a draw of
// 0.65 becomes 0.4.
constexpr float kRandomGap = 0.2f;

class GlideSineFunction : public FunctionTableFunction {
public:
    // An S-curve from 0 to 1 on [0, 1]: x = 0 gives 0, x = 0.5 gives 0.5 and x = 1 gives 1.
    double value(double x) const override { return 0.5 * (std::sin((x - 0.5) * std::numbers::pi) + 1.0); }
};

// The function-local static builds the table on its first call; the constructor makes that call,
// so later calls from produce only return the built table.
const FunctionTable& glideSineTable() {
    static const FunctionTable table = [] {
        FunctionTable t;
        t.build(kGlideSinePoints, GlideSineFunction(), 0.0, 1.0);
        return t;
    }();
    return table;
}

// For a tiny negative x, x - floor(x) can round to exactly 1.0 (x = -1e-20 gives 1.0), so that
// case is mapped to 0 to keep the result in [0, 1).
double fraction(double x) {
    double f = x - std::floor(x);
    return f >= 1.0 ? 0.0 : f;
}

// Quantizes to 25 levels, 1/12 apart, from -1 to 1: v = 0.3 gives floor(15.6 + 0.5) = 16, so (16 -
// 12) / 12 = 0.333.
float snapValue(float v) {
    float k = std::floor((v + 1.0f) * 12.0f + 0.5f);
    k = std::clamp(k, 0.0f, 24.0f);
    return (k - 12.0f) / 12.0f;
}

// The curve f(t) of the glide over its part of the step (sine: the
// glideSineTable, needed for that curve only).
inline float glideShape(XLFO::GlideCurve curve, float t, const FunctionTable* sine) {
    switch (curve) {
    case XLFO::GlideCurve::kSqr:
        return t * t;
    case XLFO::GlideCurve::kSqrt:
        return std::copysign(std::sqrt(std::fabs(t)), t);
    case XLFO::GlideCurve::kSine:
        return sine->lookup(t);
    default:
        return t;
    }
}
} // namespace

// position runs over the step from 0 to 1 and the glide takes its last glide fraction: with glide
// 0.25 and position 0.875, t = 0.5, so a linear curve gives base + 0.5 * amount.
float glideCurveValue(float base, float amount, float glide, XLFO::GlideCurve curve, float position) {
    if (position <= 1.0f - glide) return base;
    float t = (position - (1.0f - glide)) / glide;
    return base +
           amount * glideShape(curve, t, curve == XLFO::GlideCurve::kSine ? &glideSineTable() : nullptr);
}

void XLFO::Step::propertyChanged(AbstractProperty& property) {
    // Only these three properties affect stepValue's result, so only they drop the cached value.
    if (&property == &value || &property == &random || &property == &snap) cached = false;
}

XLFO::XLFO(wave::Environment& environment)
    : wave::Source(environment), freq(environment, 1.0f), balance(environment, 0.5f),
      glide(environment, 0.0f), phaseOffset(environment, 0.0f), outputGain(environment, 1.0f) {
    // Builds the shared sine table here, so it is never first built during produce.
    glideSineTable();
    freq.getParameter().setLimits(0.0f, 5000.0f);
    freq.getParameter().smallChangeTime.setValue(0.1f);
    freq.getParameter().largeChangeTime.setValue(0.1f);
    balance.getParameter().setLimits(0.0001f, 0.9999f);
    balance.getParameter().smallChangeTime.setValue(0.5f);
    balance.getParameter().largeChangeTime.setValue(0.5f);
    glide.getParameter().setLimits(-1.0f, 1.0f);
    phaseOffset.getParameter().setLimits(-2.0f, 2.0f);
    for (std::int32_t i = 0; i < kMaxSteps; ++i)
        steps_.push_back(std::make_unique<Step>(*this, i));
    // The seed lies in [2^23, 2^24), so bit 23 is set, the 24-bit state starts nonzero, and it
    // fits the 24-bit mask.
    randomState_ = static_cast<std::uint32_t>(std::rand() % (1 << 23)) + (1u << 23);
    for (auto& step : steps_)
        step->lastRandom = nextRandom(0.5f);
    // Called after the steps exist, because layoutSteps writes into them.
    layoutSteps(0.5f);
    registerComponent();
}

XLFO::~XLFO() = default;

void XLFO::propertyChanged(AbstractProperty& property) {
    if (&property == &numSteps) {
        // The count is clamped to 1..kMaxSteps, and currentStep_ is pulled back inside the new
        // count so later steps_ indexing stays in range.
        numSteps_ = std::clamp(numSteps.getValue(), 1, kMaxSteps);
        layoutSteps(balanceInUse_);
        currentStep_ = std::min(currentStep_, numSteps_ - 1);
    } else if (&property == &glideCurve) {
        for (auto& step : steps_)
            step->glideCurve.setValue(glideCurve.getValue());
    }
}

void XLFO::layoutSteps(float s) {
    // A balance outside (0, 1), NaN included, falls back to 0.5 because the layout divides by s
    // and by 1 - s.
    if (!(s > 0.0f && s < 1.0f)) s = 0.5f;
    if (s != balanceInUse_) {
        // Keep the position within the current half.
        double old = balanceInUse_;
        double p = phase_;
        // Maps the phase proportionally into the same half of the new split: with old 0.5, s 0.25
        // and p 0.75, it moves to 0.25 + 0.5 * 0.75 = 0.625; the offset-free phase shifts by the
        // same amount.
        double moved = p < old ? p * s / old : s + (p - old) / (1.0 - old) * (1.0 - s);
        setPhase(fraction(moved), fraction(phaseNoOffset_ + (moved - p)));
        secondHalf_ = phase_ >= s;
    }
    balanceInUse_ = s;
    const std::int32_t n = numSteps_;
    // The layout follows from the balance and the step count alone: while
    // both repeat, the steps already hold it.
    if (n == laidOutSteps_ && s == laidOutBalance_) return;
    laidOutSteps_ = n;
    laidOutBalance_ = s;
    for (std::int32_t i = 0; i < n; ++i) {
        Step& step = *steps_[static_cast<std::size_t>(i)];
        // First-half steps are 2s/n wide from 0, second-half steps 2(1-s)/n wide from s. For n = 4
        // and s = 0.25 the starts are 0, 0.125, 0.25 and 0.625. For an odd n = 3 and s = 0.5 they
        // are 0, 0.333 and 0.667, so the middle step straddles the balance.
        step.start = 2 * i < n ? (2.0 * s / n) * i : s + (2.0 * (1.0 - s) / n) * (i - n / 2.0);
        step.straddlesBalance = 2 * i + 1 == n;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        Step& step = *steps_[static_cast<std::size_t>(i)];
        // Each end is the next step's start, and the last step ends at 1.0, so the steps tile [0,
        // 1) without gaps.
        step.end = i + 1 < n ? steps_[static_cast<std::size_t>(i + 1)]->start : 1.0;
        double width = step.end - step.start;
        step.invWidth = width > 0.0 ? 1.0 / width : 0.0;
    }
}

void XLFO::setPhase(double phase, double phaseNoOffset) {
    phase_ = phase;
    phaseNoOffset_ = phaseNoOffset;
}

std::int32_t XLFO::findStep(double phase) const {
    std::int32_t n = numSteps_;
    // The search starts at the current step and wraps around, so a phase that moved forward by one
    // step is found on the first or second try.
    std::int32_t i = std::clamp(currentStep_, 0, n - 1);
    for (std::int32_t tries = 0; tries < n; ++tries) {
        const Step& step = *steps_[static_cast<std::size_t>(i)];
        if (phase >= step.start && phase < step.end) return i;
        i = (i + 1) % n;
    }
    // Reached only for a phase inside no step (for example NaN or a value at or above 1); NaN
    // fails the comparison and gives step 0.
    return phase >= steps_[static_cast<std::size_t>(n - 1)]->start ? n - 1 : 0;
}

float XLFO::positionInStep(const Step& step, double phase) const {
    if (step.straddlesBalance) {
        double s = balanceInUse_;
        // A straddling step maps its part before the balance to [0, 0.5) and its part after to
        // [0.5, 1), so each half keeps its own speed and any glide starts in the second part.
        if (phase < s) return float((phase - step.start) * (0.5 / (s - step.start)));
        return float(0.5 + (phase - s) * (0.5 / (step.end - s)));
    }
    return float((phase - step.start) * step.invWidth);
}

float XLFO::nextRandom(float previous) {
    randomState_ <<= 1;
    if (randomState_ & (1u << 24)) randomState_ ^= kRandomTap;
    // Shifts the register left; when a bit passes bit 24 the tap is XORed in, and the mask keeps
    // the state to 24 bits.
    randomState_ &= 0xFFFFFFu;
    // Signed, so that the draw spans 0..1 around the middle state.
    double r = double(static_cast<std::int32_t>(randomState_) - 0x800000) * kRandomScale + 0.5;
    // The bipolar range maps r to [-1, 1).
    float value = randomRange.getValue() == RandomRange::kBipolar ? float(2.0 * r - 1.0) : float(r);
    if (std::fabs(value - previous) < kRandomGap)
        value = previous >= 0.5f ? previous - kRandomGap : previous + kRandomGap;
    return value;
}

// The value is cached until leaveStep clears it for a random step or a property change clears it,
// so a step keeps one value for the whole of each visit.
float XLFO::stepValue(std::int32_t i) {
    Step& step = *steps_[static_cast<std::size_t>(i)];
    if (step.cached) return step.cachedValue;
    float v;
    if (step.random.getValue()) {
        if (numSteps_ > 1) {
            const Step& prev = *steps_[static_cast<std::size_t>((i + numSteps_ - 1) % numSteps_)];
            // The gap is measured from the previous step's value as it sounds: its cached value,
            // else its last random draw, else its fixed value.
            float previous = prev.cached ? prev.cachedValue
                                         : (prev.random.getValue() ? prev.lastRandom : prev.value.getValue());
            v = nextRandom(previous);
        } else {
            // A single random step returns the value drawn earlier and draws the next one at once,
            // so that value then serves as the step's lastRandom.
            v = step.lastRandom;
            step.lastRandom = nextRandom(v);
        }
    } else {
        v = step.value.getValue();
    }
    if (step.snap.getValue()) v = snapValue(v);
    step.cachedValue = v;
    step.cached = true;
    return v;
}

void XLFO::leaveStep(std::int32_t i) {
    Step& step = *steps_[static_cast<std::size_t>(i)];
    // Only random steps drop their cache, so the next visit draws afresh; fixed steps keep theirs.
    if (step.random.getValue()) step.cached = false;
}

void XLFO::noteHalf(bool second) {
    if (second == secondHalf_) return;
    secondHalf_ = second;
    // At 48000 Hz the guard is 3000 samples.
    double guard = double(getEnvironment().getSampleRate()) * kHalfGuardSeconds;
    // The indicator turns on only when the phase enters the second half more than the guard after
    // the previous crossing; every crossing restarts the count, and leaving the second half turns
    // it off.
    bool indicator = second && double(samplesSinceHalf_) > guard;
    samplesSinceHalf_ = 0;
    if (indicator != halfIndicator_) {
        halfIndicator_ = indicator;
        // Listeners are told only when the indicator's state actually flips.
        halfIndicatorChanged.notify(this);
    }
}

void XLFO::resetPhase() {
    // Keeps only the offset part of the phase, so the cycle restarts at its offset.
    setPhase(fraction(phase_ - phaseNoOffset_), 0.0);
    // The -10000 marks the sync start as unset, so the next placeOnSongPosition takes its position
    // as the start.
    syncStart_ = -10000.0;
    secondHalf_ = phase_ >= balanceInUse_;
    for (auto& step : steps_) {
        step->cachedValue = step->value.getValue();
        step->cached = false;
        step->lastRandom = nextRandom(step->lastRandom);
    }
    fadeLength_ = 0;
    fadePosition_ = 0;
}

void XLFO::reset() {
    beatsPerSample_ = 0.0;
    halfIndicator_ = false;
    secondHalf_ = false;
    fadeLength_ = 0;
    fadePosition_ = 0;
    // Set before layoutSteps, so the phase is remapped from the default split to the balance
    // parameter's target.
    balanceInUse_ = 0.5f;
    lastOutput_ = -2.0f;
    lastSongPosition_ = -10000.0;
    layoutSteps(balance.getParameter().getTarget());
    resetPhase();
    // Overrides the unset mark left by resetPhase, so song sync after a reset counts from position
    // 0.
    syncStart_ = 0.0;
}

void XLFO::beginRestartFade(float held, std::int32_t length) {
    heldValue_ = held;
    fadePosition_ = 0;
    // A negative length gives no fade.
    fadeLength_ = std::max(length, 0);
}

void XLFO::placeOnSongPosition(double position, double barsPerCycle) {
    if (syncStart_ == -10000.0) syncStart_ = position;
    lastSongPosition_ = position;
    if (!(barsPerCycle > 0.0) || !std::isfinite(position)) return;
    double offset = phase_ - phaseNoOffset_;
    // The cycle phase comes from the distance to the sync start: a distance of 6 with barsPerCycle
    // 1 gives fraction(1.5) = 0.5, and the previous offset is then added back on top.
    double p = fraction((position - syncStart_) * 0.25 / barsPerCycle);
    setPhase(fraction(p + offset), p);
    // Guards against overflow or an extreme offset producing a non-finite phase.
    if (!std::isfinite(phase_)) setPhase(0.0, 0.0);
    secondHalf_ = phase_ >= balanceInUse_;
}

float XLFO::currentValue() const {
    return wave::Source::currentValue();
}

float XLFO::displayValue() {
    float lo = 1.0f, hi = -1.0f;
    for (std::int32_t i = 0; i < numSteps_; ++i) {
        float v = stepValue(i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Fast output uses the gain times the midpoint of the step range; otherwise the last block's
    // first sample is used.
    float x = fast_ ? outputGain.getSource()->currentValue() * (lo + hi) * 0.5f : lastOutput_;
    // When the step values reach both sides of zero, x is placed in [lo, hi] and scaled to the
    // larger magnitude: lo -0.5, hi 1 and x 0.25 give 0.75 / 1.5 * 1 = 0.5. Otherwise x's
    // magnitude is returned.
    if (lo < -kEpsilon && hi > kEpsilon) return (x - lo) / (hi - lo) * std::max(-lo, hi);
    return std::fabs(x);
}

// Renders from index from until to or until the step changes, with the value, glide and advance
// fixed. Phases are kept in locals and written back only when the half or the step changes, or at
// the end. Returns the index reached and sets left when the step was left.
int XLFO::renderQuietRun(float* out, int from, int to, float value, float amount, float glideAmount,
                         double advance, bool& left) noexcept {
    const Step& step = *steps_[static_cast<std::size_t>(currentStep_)];
    const float flatUntil = 1.0f - glideAmount;
    const double start = step.start;
    const double end = step.end;
    const double balance = balanceInUse_;
    // One loop per glide curve (shape: glideShape for it).
    auto run = [&](auto shape) {
        double phase = phase_;
        double phaseNoOffset = phaseNoOffset_;
        bool second = secondHalf_;
        int i = from;
        int counted = from;
        while (i < to) {
            // As glideCurveValue, with the curve's shape chosen once.
            const float position = positionInStep(step, phase);
            out[i] =
                position <= flatUntil ? value : value + amount * shape((position - flatUntil) / glideAmount);
            ++i;
            const double next = phase + advance;
            const double nextNoOffset = phaseNoOffset + advance;
            phase = next >= 1.0 ? next - 1.0 : next;
            phaseNoOffset = nextNoOffset >= 1.0 ? nextNoOffset - 1.0 : nextNoOffset;
            const bool inStep = phase >= start && phase < end;
            if ((phase >= balance) == second && inStep) continue;
            // The half or the step changes: the general bookkeeping.
            samplesSinceHalf_ += i - counted;
            counted = i;
            setPhase(phase, phaseNoOffset);
            noteHalf(phase >= balance);
            second = secondHalf_;
            if (!inStep) {
                leaveStep(currentStep_);
                currentStep_ = findStep(phase);
                left = true;
                return i;
            }
        }
        samplesSinceHalf_ += i - counted;
        setPhase(phase, phaseNoOffset);
        return i;
    };
    // The curve is switched on once per run, so the inner loop inlines a single shape.
    switch (step.glideCurve.getValue()) {
    case GlideCurve::kSqr:
        return run([](float t) { return glideShape(GlideCurve::kSqr, t, nullptr); });
    case GlideCurve::kSqrt:
        return run([](float t) { return glideShape(GlideCurve::kSqrt, t, nullptr); });
    case GlideCurve::kSine: {
        const FunctionTable* sine = &glideSineTable();
        return run([sine](float t) { return glideShape(GlideCurve::kSine, t, sine); });
    }
    default:
        return run([](float t) { return glideShape(GlideCurve::kLinear, t, nullptr); });
    }
}

double XLFO::constantIncrement(float hz, double rate) noexcept {
    // The increment is recomputed only when the frequency or rate differs from the last call,
    // which saves a division on blocks with a constant frequency.
    if (hz != incrementHz_ || rate != incrementRate_) {
        const double v = double(hz) / rate;
        // A non-finite or negative rate stands still rather than hang.
        increment_ = std::isfinite(v) && v > 0.0 ? fraction(v) : 0.0;
        incrementHz_ = hz;
        incrementRate_ = rate;
    }
    return increment_;
}

void XLFO::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept {
    float* out = block->data();
    const wave::BasicBlock<float>& f = freq.pull(count);
    const wave::BasicBlock<float>& b = balance.pull(count);
    const wave::BasicBlock<float>& g = glide.pull(count);
    const wave::BasicBlock<float>& o = phaseOffset.pull(count);
    // A balance the steps are laid out for already changes nothing.
    const float balanceValue = b.data()[0];
    // Relaying out also remaps the phase, so it is skipped when nothing it depends on changed.
    if (!(balanceValue == balanceInUse_ && balanceValue == laidOutBalance_ && numSteps_ == laidOutSteps_))
        layoutSteps(balanceValue);
    // A sample rate of zero or less is treated as 1, so the increment never divides by zero.
    const double rate = getEnvironment().getSampleRate() > 0.0f ? getEnvironment().getSampleRate() : 1.0;
    const std::int32_t n = numSteps_;

    auto increment = [&](int i) {
        double v = double(f.data()[f.isConstant() ? 0 : i]) / rate;
        // A non-finite or negative rate stands still rather than hang.
        return std::isfinite(v) && v > 0.0 ? fraction(v) : 0.0;
    };

    const bool freqConstant = f.isConstant();
    const double firstIncrement = constantIncrement(f.data()[0], rate);
    // Only when the caller allows it and the frequency, balance and offset are all constant: then
    // a single sample is rendered and the phase jumps by the whole block.
    const bool constantBlock =
        (mode & kConstantAllowed) != 0 && f.isConstant() && b.isConstant() && o.isConstant();
    int rendered = constantBlock ? std::min(count, 1) : count;
    float previousOffset = lastPhaseOffset_;
    // While the phase stays in one step, the step's value and the amount it
    // glides by repeat (a step's value changes only when it is left), and so
    // does the glide length while glide and rate are constant: they are taken
    // again only after a step change (-1: none taken).
    std::int32_t valuesFor = -1;
    const bool glideRepeats = g.isConstant() && f.isConstant();
    float value = 0.0f;
    float amount = 0.0f;
    float glideAmount = 0.0f;
    // With the offset, rate and glide constant, nothing but the phase moves
    // from the sample whose values are taken until the step is left: such
    // runs take the short loop, which gives the same samples (it is off with
    // the environment's shortcuts, so that tests compare the two).
    const bool quietRuns =
        o.isConstant() && glideRepeats && !constantBlock && getEnvironment().areShortcutsAllowed();
    // Skipping the general loop afterwards rests on rendered being set to 0 at the end of this
    // branch.
    if (quietRuns && rendered > 0) {
        // Such a block as the loop below runs it: the offset moves the phase
        // at the first sample only, and the values are taken again after
        // each step change, which ends a run. Nothing is left for the loop.
        const float offset = o.data()[0];
        // Only the change in offset since the previous block moves the phase; a non-finite offset
        // is ignored.
        if (std::isfinite(offset) && offset != previousOffset)
            phase_ = fraction(phase_ + double(offset - previousOffset));
        previousOffset = offset;
        const Step& current = *steps_[static_cast<std::size_t>(currentStep_)];
        if (!(phase_ >= current.start && phase_ < current.end)) {
            std::int32_t found = findStep(phase_);
            if (found != currentStep_) {
                leaveStep(currentStep_);
                currentStep_ = found;
            }
        }
        for (int i = 0; i < rendered;) {
            const Step& step = *steps_[static_cast<std::size_t>(currentStep_)];
            value = takeStepValue(currentStep_);
            amount = takeStepValue(currentStep_ + 1 < n ? currentStep_ + 1 : 0) - value;
            glideAmount = 0.0f;
            // A lone fixed step glides to itself, so it gets no glide.
            if (!(n == 1 && !step.random.getValue())) {
                glideAmount = std::min(step.glide.getValue() + g.data()[0], 1.0f);
                // The glide never falls below (0.0002 * freq)^2: at 100 Hz that is 0.02^2 = 0.0004
                // of the step.
                double floor = kGlideFloorFactor * double(f.data()[0]);
                floor *= floor;
                if (!(glideAmount >= floor)) glideAmount = float(floor);
            }
            bool left = false;
            // Each call renders one step's run; the next iteration takes the values of the step it
            // moved into.
            i = renderQuietRun(out, i, rendered, value, amount, glideAmount, firstIncrement, left);
        }
        rendered = 0;
    }
    for (int i = 0; i < rendered; ++i) {
        float offset = o.data()[o.isConstant() ? 0 : i];
        // The first sample always checks its step, because the balance or a relayout may have
        // moved the phase since the previous block.
        bool moved = i == 0;
        if (std::isfinite(offset) && offset != previousOffset) {
            phase_ = fraction(phase_ + double(offset - previousOffset));
            moved = true;
        }
        previousOffset = offset;
        // Unmoved since the check closing the previous sample, the phase
        // still lies in the current step.
        // Where it still lies in the current step, that step is the one found.
        const Step& current = *steps_[static_cast<std::size_t>(currentStep_)];
        if (moved && !(phase_ >= current.start && phase_ < current.end)) {
            std::int32_t found = findStep(phase_);
            if (found != currentStep_) {
                leaveStep(currentStep_);
                currentStep_ = found;
                valuesFor = -1;
            }
        }
        Step& step = *steps_[static_cast<std::size_t>(currentStep_)];
        // Values are taken again only after a step change; glide is also taken again each sample
        // when it or the frequency varies.
        const bool taken = valuesFor == currentStep_;
        if (!taken) {
            value = takeStepValue(currentStep_);
            amount = takeStepValue(currentStep_ + 1 < n ? currentStep_ + 1 : 0) - value;
            valuesFor = currentStep_;
        }
        if (!taken || !glideRepeats) {
            glideAmount = 0.0f;
            if (!(n == 1 && !step.random.getValue())) {
                glideAmount = std::min(step.glide.getValue() + g.data()[g.isConstant() ? 0 : i], 1.0f);
                double floor = kGlideFloorFactor * double(f.data()[f.isConstant() ? 0 : i]);
                floor *= floor;
                if (!(glideAmount >= floor)) glideAmount = float(floor);
            }
        }
        out[i] = glideCurveValue(value, amount, glideAmount, step.glideCurve.getValue(),
                                 positionInStep(step, phase_));
        // A constant block advances by the whole block at once: an increment of 0.001 over 64
        // samples gives 0.064.
        double advance = constantBlock  ? fraction(firstIncrement * double(count))
                         : freqConstant ? firstIncrement
                                        : increment(i);
        // Both phases and the advance lie in [0, 1): one wrap at most.
        double next = phase_ + advance;
        double nextNoOffset = phaseNoOffset_ + advance;
        setPhase(next >= 1.0 ? next - 1.0 : next, nextNoOffset >= 1.0 ? nextNoOffset - 1.0 : nextNoOffset);
        ++samplesSinceHalf_;
        noteHalf(phase_ >= balanceInUse_);
        if (!(phase_ >= step.start && phase_ < step.end)) {
            leaveStep(currentStep_);
            currentStep_ = findStep(phase_);
            valuesFor = -1;
        }
    }
    lastPhaseOffset_ = previousOffset;
    if (constantBlock && count > 0) {
        // The loop counted one sample; this adds the other count - 1.
        samplesSinceHalf_ += count - 1;
        // Fills up to the next multiple of 4, matching the block's padded length.
        std::fill(out, out + ((count + 3) & ~3), out[0]);
        block->setConstant(true);
        lastOutput_ = -2.0f;
    } else {
        block->setConstant(false);
        if (fadeLength_ > 0) {
            // The output blends from the held value toward the new output: for a fade of length 3
            // the first samples take 1/4, 2/4 and 3/4 of the difference.
            for (int i = 0; i < count && fadePosition_ < fadeLength_; ++i, ++fadePosition_)
                out[i] =
                    heldValue_ + (out[i] - heldValue_) * float(fadePosition_ + 1) / float(fadeLength_ + 1);
            if (fadePosition_ >= fadeLength_) fadeLength_ = 0;
        }
        if (count > 0) lastOutput_ = out[0];
    }
    // For example 8 steps at 4 Hz give 8 * 4 * 0.5 = 16, which is above 15, so the block counts as
    // fast.
    fast_ = float(n) * f.data()[0] * 0.5f > kFastLimit;
    // The gain is applied last, after the constant fill and the fade.
    outputGain.applyGain(out, out, count);
}
