#include "dsp/SvfGain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace svf_gain {
namespace {

// c0 + c1 u + c2 u^2.
struct Quadratic {
    double c0, c1, c2;
    double operator()(double u) const noexcept { return c0 + (c1 + c2 * u) * u; }
    double slope(double u) const noexcept { return c1 + 2.0 * c2 * u; }
};

// |p0 + p1 z^-1 + p2 z^-2|^2 on the unit circle in u = 1 - cos w, with
// atOne = p0 + p1 + p2 formed apart (see the header).
Quadratic squaredMagnitude(double p0, double p1, double p2, double atOne) noexcept {
    return {atOne * atOne, -(2.0 * p1 * (p0 + p2) + 8.0 * p0 * p2), 4.0 * p0 * p2};
}

// A stage's squared magnitude as numerator over denominator.
struct Ratio {
    Quadratic n, d;
    bool stable;
    double operator()(double u) const noexcept {
        const double den = d(u);
        return den > 0.0 ? std::max(n(u), 0.0) / den : std::numeric_limits<double>::infinity();
    }
};

Ratio ratioOf(const Stage& s) noexcept {
    // One sample of the stage's update (the kernels' order, without the
    // clamps): state band b, low l, input x; new band, new low, output.
    struct Out {
        double band, low, y;
    };
    auto step = [&s](double b, double l, double x) {
        const double l1 = l + s.f * b;
        const double b1 = (x - s.q * b - l1) * s.f + b;
        const double l2 = l1 + s.f * b1;
        const double b2 = (x - s.q * b1 - l2) * s.f + b1;
        const double l3 = l2 + s.f * b2;
        const double h = x - s.q * b2 - l3;
        const double band = b2 + h * s.f;
        return Out{band, l3, s.band * band + s.high * h + s.low * l3};
    };
    // The state-space form: next state = A state + B x, y = C state + D x.
    const Out fromBand = step(1.0, 0.0, 0.0), fromLow = step(0.0, 1.0, 0.0), fromInput = step(0.0, 0.0, 1.0);
    const double a00 = fromBand.band, a01 = fromLow.band, a10 = fromBand.low, a11 = fromLow.low;
    const double b0 = fromInput.band, b1 = fromInput.low;
    const double c0 = fromBand.y, c1 = fromLow.y, d = fromInput.y;
    const double trace = a00 + a11, det = a00 * a11 - a01 * a10;
    // H(z) = (d z^2 + (CB - d trace) z + (K + d det)) / (z^2 - trace z + det).
    const double cb = c0 * b0 + c1 * b1;
    const double k = -c0 * a11 * b0 + c0 * a01 * b1 + c1 * a10 * b0 - c1 * a00 * b1;
    // At z = 1 the sums of the coefficients, from I - A directly.
    const double denominatorAtOne = (1.0 - a00) * (1.0 - a11) - a01 * a10;
    const double numeratorAtOne =
        d * denominatorAtOne + c0 * ((1.0 - a11) * b0 + a01 * b1) + c1 * (a10 * b0 + (1.0 - a00) * b1);
    Ratio r{};
    r.n = squaredMagnitude(d, cb - d * trace, k + d * det, numeratorAtOne);
    r.d = squaredMagnitude(1.0, -trace, det, denominatorAtOne);
    r.stable = det < 1.0 && std::fabs(trace) < 1.0 + det;
    return r;
}

double cascade(const Ratio* r, int count, double u) noexcept {
    double v = 1.0;
    for (int i = 0; i < count; ++i)
        v *= r[i](u);
    return v;
}

// Where a ratio's derivative vanishes inside (0, 2): up to two places.
int turningPoints(const Ratio& r, double out[2]) noexcept {
    const Quadratic& a = r.n;
    const Quadratic& b = r.d;
    const double qa = a.c2 * b.c1 - a.c1 * b.c2;
    const double qb = 2.0 * (a.c2 * b.c0 - a.c0 * b.c2);
    const double qc = a.c1 * b.c0 - a.c0 * b.c1;
    int found = 0;
    auto keep = [&](double u) {
        if (u > 0.0 && u < 2.0) out[found++] = u;
    };
    if (qa == 0.0) {
        if (qb != 0.0) keep(-qc / qb);
        return found;
    }
    const double discriminant = qb * qb - 4.0 * qa * qc;
    if (discriminant < 0.0) return found;
    const double root = std::sqrt(discriminant);
    keep((-qb - root) / (2.0 * qa));
    keep((-qb + root) / (2.0 * qa));
    return found;
}

// A few Newton steps towards the cascade's maximum near u (done when a
// step moves u by less than 1e-9); the largest value seen.
double refine(const Ratio* r, int count, double u, double best) noexcept {
    for (int step = 0; step < 4; ++step) {
        double first = 0.0, second = 0.0;
        for (int i = 0; i < count; ++i) {
            const double n = r[i].n(u), d = r[i].d(u);
            if (!(n > 0.0 && d > 0.0)) return best;
            const double nr = r[i].n.slope(u) / n, dr = r[i].d.slope(u) / d;
            first += nr - dr;
            second += 2.0 * r[i].n.c2 / n - nr * nr - (2.0 * r[i].d.c2 / d - dr * dr);
        }
        if (!(second < 0.0)) return best;
        const double next = std::clamp(u - first / second, 0.0, 2.0);
        if (std::fabs(next - u) < 1e-9) return best;
        u = next;
        best = std::max(best, cascade(r, count, u));
    }
    return best;
}

} // namespace

double largest(const Stage* stages, int count, double scale, double enough) noexcept {
    constexpr int kMaxStages = 4;
    count = std::clamp(count, 0, kMaxStages);
    Ratio r[kMaxStages]{};
    double places[kMaxStages][2];
    int placeCount[kMaxStages] = {};
    double bound = 1.0; // the product of the stages' own largest values
    for (int i = 0; i < count; ++i) {
        r[i] = ratioOf(stages[i]);
        if (!r[i].stable) return std::numeric_limits<double>::infinity();
        placeCount[i] = turningPoints(r[i], places[i]);
        double own = std::max(r[i](0.0), r[i](2.0));
        for (int p = 0; p < placeCount[i]; ++p)
            own = std::max(own, r[i](places[i][p]));
        bound *= own;
    }
    const double magnitude = std::fabs(scale);
    if (count <= 1 || std::sqrt(bound) * magnitude <= enough) return std::sqrt(bound) * magnitude;
    // The ends, and every stage's turning points; the best of these refined.
    double best = std::max(cascade(r, count, 0.0), cascade(r, count, 2.0));
    double start = -1.0, startValue = -1.0;
    for (int i = 0; i < count; ++i) {
        for (int p = 0; p < placeCount[i]; ++p) {
            const double v = cascade(r, count, places[i][p]);
            if (v > startValue) {
                start = places[i][p];
                startValue = v;
            }
        }
    }
    best = std::max(best, startValue);
    if (start >= 0.0) best = refine(r, count, start, best);
    return std::sqrt(best) * magnitude;
}

double at(const Stage* stages, int count, double w) noexcept {
    double v = 1.0;
    for (int i = 0; i < std::clamp(count, 0, 4); ++i)
        v *= ratioOf(stages[i])(1.0 - std::cos(w));
    return std::sqrt(v);
}

} // namespace svf_gain
