#pragma once

// SvfGain: the largest small-signal gain over all frequencies of a cascade
// of the state-variable filter's stages (StateVariableFilter), from the
// coefficients the stages run with.
//
// Below its clamps, with the cubic term and the clip curve at their slopes
// at 0, a stage is a linear recursion of second order (band and low as
// state; three iterations of the update per sample), so its response is a
// ratio of quadratics in z^-1 and its squared magnitude a ratio of
// quadratics in c = cos w. It is kept in u = 1 - c, in [0, 2], whose value
// at u = 0 (the response at 0 Hz) is formed as the square of the response
// there rather than as the sum of the expanded terms: at a low cut-off that
// sum cancels to a tiny number.
//
// A stage's largest gain is exact: the extremes of the ratio lie at u = 0,
// u = 2 or where its derivative vanishes (a quadratic). A cascade's need
// not lie near any stage's own (a resonant first stage peaks above where
// the others' skirts let the whole peak): the slope of the log of its
// squared magnitude is read at the ends, at the stages' turning points and
// at places evenly spaced in frequency between those, and each place where
// it turns from rising to falling is refined by Newton steps kept within
// that bracket. The product of the stages' own largest gains bounds the
// cascade's from above. A stage whose poles do not lie inside the unit
// circle (a negative damping: self-oscillation) has no largest gain:
// largest() then gives infinity.
//
// Cost: some tens of operations a stage, a few hundred for a cascade;
// nothing allocates.

namespace svf_gain {

// One stage's coefficients: frequency coefficient f, damping q and the
// output weights of low, band and high.
struct Stage {
    double f, q, low, band, high;
};

// The largest |H| over all frequencies of the stages in series (count 1 to
// 4), times scale (the small-signal gain of what surrounds them). Where the
// product of the stages' own largest gains (an upper bound, found first)
// is at most enough, that bound instead: a caller that only asks whether
// the gain stays below a limit is spared the search.
double largest(const Stage* stages, int count, double scale = 1.0, double enough = 0.0) noexcept;

// |H| of the stages in series at w (radians per sample), for tests.
double at(const Stage* stages, int count, double w) noexcept;

} // namespace svf_gain
