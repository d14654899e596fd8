#pragma once

// FeedbackLimiter: the feedback gain of a delay channel. It multiplies the
// feedback filters' output by the feedback sign and by the ratio of the
// smoothed levels of the delay output and the filtered signal, limited to
// [0.1, 1] (see GainAdjuster), so resonant filters cannot raise the loop
// gain. The ratio follows the whole signal, so it cannot hold a resonance
// at one frequency while a louder tone plays at another, a short burst
// amid what surrounds it, nor one beyond what its floor takes back; and its
// levels lag the signal, so where the filters delay it by as much (low
// cut-offs) it is larger while the signal swells than while it fades. The
// filters hold the rest themselves: each lifts no frequency by more than
// filterCeiling allows for the loop's gain (GenericFilter::gainCeiling, set
// before each piece; "Clean" gains at no frequency in the feedback path,
// FilterCombo::Controls::inLoop), and no pass response resonates above 20
// to 22 kHz.
//
// While the feedback filters hand on the delay line's own block (both off,
// their mix settled at 0) the two levels read the same signal: once their
// states agree the ratio is exactly 1, and the level smoothers are then not
// run at all, which keeps the plain delay cheap. They resume from their last
// state when a filter comes in. After the filters went off the levels still
// differ (the filtered one follows what the filters gave): they keep running
// and scaling until the filtered level's state is near the delay level's
// (SignalSmoother::isNear), then it takes that state exactly, so the ratio
// glides to 1 as the smoothing does instead of stepping there when the
// filters go off, and a filter that comes back starts from a ratio of 1.
// When they run, both run in one loop (SignalSmoother::processTogether).
//
// Threading: process on the audio thread, no allocation.

#include "dsp/GainAdjuster.h"
#include "dsp/SignalSmoother.h"

#include <cmath>

class FeedbackLimiter : public GainAdjuster {
public:
    FeedbackLimiter(wave::Environment& environment, wave::Producer* unfiltered)
        : GainAdjuster(environment, 1.0f), unfiltered_(unfiltered) {}

    // The level of the delay output (numerator) and of the filtered signal
    // (denominator), as the gain adjuster's levels.
    void setLevels(SignalSmoother* delayLevel, SignalSmoother* filteredLevel);

    void process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                 wave::ProduceMode mode) noexcept override;
    // What a pull computes, for an owner that computed the input's block in
    // already and marks this gain computed (its levels mark themselves).
    void produceFrom(const wave::BasicBlock<float>& in, int count) noexcept {
        setCurrentBlock(*getOwnBlock());
        process(in, getOwnBlock(), count, wave::Environment::kPulled);
    }

    // The kernel's rule while it reads the delay line's own block: a
    // constant gain block within 1.1920929e-7 (FLT_EPSILON) of 1 hands that
    // block on unscaled.
    static bool passesInput(const wave::BasicBlock<float>& gain) {
        return gain.isConstant() && std::fabs(gain.data()[0] - 1.0f) <= kGainEpsilon;
    }
    // What the filters of an echo loop may lift any frequency by, for the
    // loop's gain g (the larger sum of a line's Feedback and Cross Feedback,
    // as magnitudes): a round through the loop then keeps at most
    // L(g) = max(0.8912509 (-1 dB), g^0.55) of every frequency, so the
    // echoes die away at every frequency whatever the filters do, by at
    // least 1 dB a round, or 55 % of what a plain loop loses a round (in
    // dB) where that is less. The ceiling is L(g) / g, never below 1 (from
    // g = 1 on, a loop that repeats forever or grows by design, the
    // filters only add nothing); 0 (none) without a loop. g is taken up to
    // the next 1/1024, so a held Feedback gives a held ceiling.
    static float filterCeiling(float loopGain) noexcept;

    // Whether the levels agree, so that reading the delay line's own block
    // is the kernel's rule above alone; false while they still run after
    // the filters went off (the environment's graph serial moves when they
    // come to agree).
    bool levelsAgree() const { return !levelsApart_; }

private:
    static constexpr float kGainEpsilon = 1.1920929e-7f;

    // Runs both levels and scales by them while they differ on the line's
    // own block; the filtered one takes the other's state once it is near.
    void followLevels(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count) noexcept;

    wave::Producer* unfiltered_;
    SignalSmoother* levels_[2] = {};
    // The levels ran on the filters' output since they last agreed.
    bool levelsApart_ = false;
};
