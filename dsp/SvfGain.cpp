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

// The first and second derivatives of the log of the cascade's squared
// magnitude at u; false where a stage's numerator vanishes there (the
// cascade is 0: a notch, or an end a high-pass or low-pass closes).
bool logSlopes(const Ratio* r, int count, double u, double& first, double& second) noexcept {
    first = second = 0.0;
    for (int i = 0; i < count; ++i) {
        const double n = r[i].n(u), d = r[i].d(u);
        if (!(n > 0.0 && d > 0.0)) return false;
        const double nr = r[i].n.slope(u) / n, dr = r[i].d.slope(u) / d;
        first += nr - dr;
        second += 2.0 * r[i].n.c2 / n - nr * nr - (2.0 * r[i].d.c2 / d - dr * dr);
    }
    return true;
}

// The cascade's maximum between a and b, where the log's slope is positive
// at a and negative at b: Newton steps kept within the shrinking bracket,
// halving it (on a log scale where a > 0) where a step would leave it.
double maximumWithin(const Ratio* r, int count, double a, double b) noexcept {
    double u = a > 0.0 ? std::sqrt(a * b) : 0.5 * b;
    for (int step = 0; step < 40; ++step) {
        double first, second;
        if (!logSlopes(r, count, u, first, second)) break;
        if (first > 0.0)
            a = u;
        else
            b = u;
        double next = second < 0.0 ? u - first / second : -1.0;
        if (!(next > a && next < b)) next = a > 0.0 ? std::sqrt(a * b) : 0.5 * (a + b);
        const bool done = std::fabs(next - u) <= 1e-10 * u || b - a <= 1e-10 * b;
        u = next;
        if (done) break;
    }
    return cascade(r, count, u);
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
    // The cascade's maxima lie where the log's slope turns from rising to
    // falling. Each stage is monotonic between its turning points, but their
    // sum need not be, and its maximum can lie well away from any stage's
    // own (a resonant first stage against the falling skirts of the
    // others, or a lift of the first just above a dip of the whole): so
    // the slope is read at the ends, at every stage's turning points and at
    // places evenly spaced in frequency between each two of those (more
    // from 0 to the first: that spans the pass band), and each turn found
    // is refined.
    constexpr int kBetween = 4, kFromZero = 7;
    double marks[2 + 2 * kMaxStages];
    int markCount = 0;
    auto mark = [&](double u) { // kept in order
        int at = markCount++;
        for (; at > 0 && marks[at - 1] > u; --at)
            marks[at] = marks[at - 1];
        marks[at] = u;
    };
    mark(0.0);
    mark(2.0);
    for (int i = 0; i < count; ++i)
        for (int p = 0; p < placeCount[i]; ++p)
            mark(places[i][p]);
    double best = std::max(cascade(r, count, 0.0), cascade(r, count, 2.0));
    // The last place read and whether the log rose there (a closed end at
    // 0 rises, one at 2 falls).
    double last = 0.0, first, second;
    bool rising = !logSlopes(r, count, 0.0, first, second) || first > 0.0;
    auto read = [&](double u) {
        best = std::max(best, cascade(r, count, u));
        bool rises;
        if (logSlopes(r, count, u, first, second))
            rises = first > 0.0;
        else if (u >= 2.0)
            rises = false;
        else
            return; // a notch: no turn to refine at it
        if (rising && !rises) best = std::max(best, maximumWithin(r, count, last, u));
        last = u;
        rising = rises;
    };
    for (int m = 1; m < markCount; ++m) {
        const double a = marks[m - 1], b = marks[m];
        if (!(b > a)) continue;
        // Evenly in frequency: u = 1 - cos w = 2 sin^2(w / 2).
        const double from = 2.0 * std::asin(std::sqrt(0.5 * a)), to = 2.0 * std::asin(std::sqrt(0.5 * b));
        const int between = a > 0.0 ? kBetween : kFromZero;
        for (int k = 1; k <= between; ++k) {
            const double half = std::sin(0.5 * (from + (to - from) * k / (between + 1)));
            read(2.0 * half * half);
        }
        read(b);
    }
    return std::sqrt(best) * magnitude;
}

double at(const Stage* stages, int count, double w) noexcept {
    double v = 1.0;
    for (int i = 0; i < std::clamp(count, 0, 4); ++i)
        v *= ratioOf(stages[i])(1.0 - std::cos(w));
    return std::sqrt(v);
}

} // namespace svf_gain
