/*
 * Computes the feedback gain block. On the filters' output it scales by the ratio of two smoothed
 * levels. On the delay line's own block it hands the input on, multiplies by the pulled gain, or
 * keeps following the levels until they agree. levels_[0] is the filtered level and levels_[1] the
 * delay level, matching the adjuster's denominator and numerator.
 */
#include "effect/FeedbackLimiter.h"

#include <algorithm>

namespace {
// A round keeps at most this much of any frequency (-1 dB), unless the loop
// keeps more itself: then its gain to this power.
constexpr float kRoundFall = 0.8912509f;
constexpr float kRoundFallPower = 0.55f;
constexpr float kLoopGainSteps = 1024.0f;
} // namespace

float FeedbackLimiter::filterCeiling(float loopGain) noexcept {
    // Zero, negative and NaN gains give 0.
    if (!(loopGain > 0.0f)) return 0.0f;
    // Example: 0.95 becomes 973/1024, about 0.9502, which keeps max(0.891, 0.9502^0.55 ≈ 0.972) =
    // 0.972, a ceiling of about 1.023. 0.5 keeps 0.891, a ceiling of about 1.78. 2 gives 1.46 / 2,
    // which is raised to 1.
    const float g = std::min(std::ceil(loopGain * kLoopGainSteps) / kLoopGainSteps, 1e6f);
    const float kept = std::max(kRoundFall, std::pow(g, kRoundFallPower));
    return std::max(kept / g, 1.0f);
}

void FeedbackLimiter::setLevels(SignalSmoother* delayLevel, SignalSmoother* filteredLevel) {
    setNumeratorLevel(delayLevel);
    setDenominatorLevel(filteredLevel);
    levels_[0] = filteredLevel;
    levels_[1] = delayLevel;
}

void FeedbackLimiter::process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                              wave::ProduceMode mode) noexcept {
    if (unfiltered_ == nullptr || &in != &unfiltered_->getCurrentBlock() ||
        !unfiltered_->isComputedThisBlock()) {
        // The joint path runs only while both levels are still the adjuster's own, as setLevels
        // leaves them, and it marks the levels apart for the delay-line path.
        if (levels_[0] != nullptr && levels_[1] != nullptr && levels_[0] == getDenominatorLevel() &&
            levels_[1] == getNumeratorLevel()) {
            // Both computed for this block now: no pull of theirs is needed.
            SignalSmoother::processTogether(*levels_[0], *levels_[1], count);
            scaleByLevels(in, out, count, levels_[1]->getCurrentBlock(), levels_[0]->getCurrentBlock());
            levelsApart_ = true;
            return;
        }
        GainAdjuster::process(in, out, count, mode);
        return;
    }
    if (levelsApart_) [[unlikely]] {
        followLevels(in, out, count);
        return;
    }
    const wave::BasicBlock<float>& g = gain.pull(count);
    const float* x = in.data();
    const float* gv = g.data();
    float* y = out->data();
    // A gain of 1 passes the input block itself, and nothing is written to out.
    if (passesInput(g)) {
        setCurrentBlock(in);
        return;
    }
    if (g.isConstant()) {
        const float value = gv[0];
        for (int i = 0; i < count; ++i)
            y[i] = x[i] * value;
    } else {
        for (int i = 0; i < count; ++i)
            y[i] = x[i] * gv[i];
    }
    out->setConstant(in.isConstant() && g.isConstant());
}

void FeedbackLimiter::followLevels(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out,
                                   int count) noexcept {
    SignalSmoother::processTogether(*levels_[0], *levels_[1], count);
    scaleByLevels(in, out, count, levels_[1]->getCurrentBlock(), levels_[0]->getCurrentBlock());
    if (!levels_[0]->isNear(*levels_[1])) return;
    levels_[0]->takeStateOf(*levels_[1]);
    levelsApart_ = false;
    // The plain rule takes over from the next block.
    getEnvironment().noteGraphChange();
}
