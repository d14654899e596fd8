/*
 * Implements the linear glide of a control value. setValue picks the glide's start, its length
 * from the given or automatic time, and its per-sample step. catchUp moves a running glide over
 * samples that passed unrendered. fillBlock writes the block, and advanceRamp runs catchUp and
 * then fillBlock while recording where rendering ended. The source, forwarder and bus classes hand
 * that block to the graph.
 */
#include "dsp/FloatParameter.h"

#include "dsp/BlockKernels.h"

#include <algorithm>
#include <cmath>

namespace {
// The well-known float machine epsilon, used as the tolerance for an unchanged target and for a
// gain of 1.
constexpr float kEpsilon = 1.1920929e-7f;
// Longest glide in samples (about 6 hours at 48 kHz); keeps the length an int.
constexpr float kLongestRamp = 1.0e9f;

// Keeps the sign of x, so -1.25 gives -0.25; the wrap code takes it twice to reach the range (-1,
// 1).
float fraction(float x) {
    return x - std::trunc(x);
}
} // namespace

FloatParameter::FloatParameter(wave::Environment& environment, float initialValue)
    : wave::Component(environment), block_(environment, *this) {
    // The limits start out wide enough to hold both 0..1 and the initial value, so an initial 5
    // gives [0, 5].
    if (std::isnan(initialValue)) initialValue = 0.0f;
    maximum_ = std::max(initialValue, 1.0f);
    minimum_ = std::min(initialValue, 0.0f);
    span_ = maximum_ - minimum_;
    target_ = initialValue;
    rampStart_ = initialValue;
}

FloatParameter::~FloatParameter() {
    releaseHolder();
}

float FloatParameter::clampToLimits(float value) const {
    if (value >= minimum_) return value > maximum_ ? maximum_ : value;
    return minimum_; // below the minimum, or NaN
}

void FloatParameter::setValue(float value, float timeMs) noexcept {
    value = clampToLimits(value);
    // A target equal within epsilon leaves any running glide untouched.
    if (std::fabs(value - target_) <= kEpsilon) return;
    releaseHolder();

    wave::Environment& e = getEnvironment();
    std::uint64_t now = e.getSamplePosition();
    // Glide only when rendered in the block that just ended, after the last
    // reset; a parameter that keeps time whenever a sample passed since it.
    const std::uint64_t resetMark = countedResetMark();
    bool jump = keepsTime.getValue() ? now <= resetMark
                                     : !(lastRenderPosition_ > resetMark && lastRenderPosition_ == now);
    // Catching up first makes the start below the glide's value at this sample position.
    catchUp(now);
    lastRenderPosition_ = now;

    // When jumping, the glide restarts from the old target rather than from the glide's current
    // value.
    float start =
        (isRamping() && !jump) ? rampStart_ + static_cast<float>(rampPosition_) * rampStep_ : target_;
    rampPosition_ = 0;
    fillCount_ = 0;

    float period = wrapPeriod.getValue();
    if (period > 0.0f) {
        // The short way round: with period 360, a start of 350 and a value of 10, d becomes
        // 0.0556, so the start is 10 - 20 = -10 before being clamped into the limits.
        float d = fraction(fraction(value / period) - fraction(start / period));
        if (d > 0.5f)
            d -= 1.0f;
        else if (d < -0.5f)
            d += 1.0f;
        start = std::clamp(value - d * period, minimum_, maximum_);
    }
    float delta = value - start;

    float time;
    if (timeMs >= 0.0f) {
        time = timeMs;
    } else if (jump) {
        time = 0.0f;
    } else {
        // f = max(0.3 - |delta| / span, 0), and the time is large + (small - large) * f² / 0.09. A
        // change of 15 % of the span gives 20 + 130 * 0.25 = 52.5 ms; one of 30 % or more gives
        // the large time, and so does a span not above 0.
        float f = span_ > 0.0f ? std::max(0.3f - std::fabs(delta) / span_, 0.0f) : 0.0f;
        float small = smallChangeTime.getValue();
        float large = largeChangeTime.getValue();
        time = (small - large) * f * (f * 11.111111f) + large;
    }

    float samples = time * e.getSampleRate() * 0.001f;
    // NaN becomes 0 samples, while infinity or anything from 1e9 up becomes 1e9; 20 ms at 48 kHz
    // gives 960.
    if (!(samples < kLongestRamp)) samples = std::isnan(samples) ? 0.0f : kLongestRamp;
    int length = static_cast<int>(samples);
    rampStart_ = start;
    // A length of 0 means no glide: the step is 0, isRamping is false, and the next block holds
    // the target.
    rampLength_ = std::max(length, 0);
    rampStep_ = rampLength_ > 0 ? delta / static_cast<float>(rampLength_) : 0.0f;
    target_ = value;
}

void FloatParameter::setLimits(float minimum, float maximum) {
    setLimits(minimum, maximum, maximum - minimum);
}

void FloatParameter::setLimits(float minimum, float maximum, float span) {
    minimum_ = minimum;
    maximum_ = maximum;
    span_ = span;
    float clamped = clampToLimits(target_);
    // Only a target that the new limits move cancels the glide; otherwise a running glide
    // continues.
    if (clamped != target_) {
        releaseHolder();
        target_ = clamped;
        rampStart_ = clamped;
        rampPosition_ = 0;
        rampLength_ = 0;
        rampStep_ = 0.0f;
        fillCount_ = 0;
    }
}

const wave::BasicBlock<float>& FloatParameter::fillBlock(int count) noexcept {
    float* out = block_.data();
    if (!isRamping()) {
        block_.setConstant(true);
        // A settled block only writes from fillCount_ on, since the earlier samples already hold
        // the target.
        for (int i = fillCount_; i < count; ++i)
            out[i] = target_;
        fillCount_ = count;
        return block_;
    }
    block_.setConstant(false);
    // k is the number of glide samples left in this block; the rest of the block holds the target.
    int k = std::min(rampLength_ - static_cast<int>(rampPosition_), count);
    float first = rampStart_ + static_cast<float>(rampPosition_) * rampStep_;
    out[0] = first;
    // The glide accumulates in double from the exact start to keep float rounding from drifting
    // over long glides.
    double value = first;
    for (int i = 1; i < k; ++i) {
        value += static_cast<double>(rampStep_);
        out[i] = static_cast<float>(value);
    }
    rampPosition_ += static_cast<std::uint32_t>(k);
    for (int i = k; i < count; ++i)
        out[i] = target_;
    return block_;
}

void FloatParameter::catchUp(std::uint64_t now) noexcept {
    const std::uint64_t resetMark = countedResetMark();
    // Nothing to do without a glide, or when rendering already reached now since the counted
    // reset.
    if ((now == lastRenderPosition_ && lastRenderPosition_ > resetMark) || !isRamping()) return;
    std::uint32_t left = static_cast<std::uint32_t>(rampLength_) - rampPosition_;
    if (lastRenderPosition_ > resetMark) {
        // Skip the samples that passed unrendered.
        std::uint64_t skipped = now > lastRenderPosition_ ? now - lastRenderPosition_ : 0;
        // Limiting to the samples left keeps the position from passing the length.
        rampPosition_ += static_cast<std::uint32_t>(std::min<std::uint64_t>(skipped, left));
    } else {
        rampPosition_ += left; // a reset came since: the glide is over
    }
}

const wave::BasicBlock<float>& FloatParameter::advanceRamp(int count) noexcept {
    std::uint64_t now = getEnvironment().getSamplePosition();
    catchUp(now);
    // Recording the block's end lets a setValue during the next block see the render as matching
    // now.
    lastRenderPosition_ = now + static_cast<std::uint64_t>(count);
    return fillBlock(count);
}

// ------------------------------------------------------------------------

FloatParameterSource::FloatParameterSource(wave::Environment& environment, float initialValue)
    : wave::Source(environment, kNoOwnBlock), parameter_(environment, initialValue) {}

void FloatParameterSource::produce(wave::BasicBlock<float>*, int count, wave::ProduceMode) noexcept {
    // The source holds on itself, so its pulls may only note the render while the value is
    // settled.
    setCurrentBlock(parameter_.advanceHeld(*this, count));
}

FloatParameterForwarder::FloatParameterForwarder(wave::Environment& environment, FloatParameter& parameter)
    : wave::Source(environment, kNoOwnBlock), parameter_(&parameter) {}

void FloatParameterForwarder::produce(wave::BasicBlock<float>*, int count, wave::ProduceMode) noexcept {
    // The forwarder advances without holding, so another producer may hold the same parameter.
    setCurrentBlock(parameter_->advanceBlock(count));
}

FloatParameterBus::FloatParameterBus(wave::Environment& environment, float initialValue)
    : ownSource_(environment, initialValue), source_(&ownSource_) {}

bool FloatParameterBus::applyGain(const float* in, float* out, int count) noexcept {
    const wave::BasicBlock<float>& gain = pull(count);
    if (gain.isConstant()) {
        // A constant block is read from its first sample only.
        float g = gain.data()[0];
        if (std::fabs(g - 1.0f) <= kEpsilon) return false;
        Kernels::scale(in, g, out, count);
    } else {
        Kernels::multiply(in, gain.data(), out, count);
    }
    return true;
}
