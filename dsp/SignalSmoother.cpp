#include "dsp/SignalSmoother.h"

#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// The smoothed value counts as having reached a constant input this close.
constexpr double kReached = 0.0001;
// How near another smoother's state counts as its own (isNear): relative to
// its level, and absolute below it (-180 dB).
constexpr double kNear = 1e-5;
constexpr double kNearFloor = 1e-9;
} // namespace

SignalSmoother::SignalSmoother(wave::Environment& environment) : wave::Filter(environment) {
    registerComponent();
    updateCoefficient();
}

void SignalSmoother::updateCoefficient() {
    g_ = smoothingCoefficient(frequency.getValue(), getEnvironment().getSampleRate());
    const double g = g_;
    a_ = 1.0 - 2.0 * g - g * g;
}

void SignalSmoother::reset() {
    updateCoefficient();
    restart_ = true;
}

bool SignalSmoother::isNear(const SignalSmoother& other) const noexcept {
    if (restart_ || other.restart_) return restart_ == other.restart_;
    const wave::BasicBlock<float>& a = getCurrentBlock();
    const wave::BasicBlock<float>& b = other.getCurrentBlock();
    if (a.isConstant() && b.isConstant() && a.data()[0] == b.data()[0]) return true;
    const double reach = kNear * std::fabs(other.low_) + kNearFloor;
    return std::fabs(low_ - other.low_) <= reach && std::fabs(band_ - other.band_) <= reach;
}

void SignalSmoother::propertyChanged(AbstractProperty& property) {
    if (&property == &frequency) updateCoefficient();
}

void SignalSmoother::process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                             wave::ProduceMode) noexcept {
    Run run{};
    if (!begin(in, out, count, run)) return;
    runTogether<1>(&run, count);
    finish(run, out);
}

inline bool SignalSmoother::begin(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                                  Run& run) noexcept {
    const float* x = in.data();
    bool rectify = smoothMethod.getValue() == kRectify;
    double first = rectify ? std::fabs(x[0]) : x[0];
    if (restart_) {
        band_ = 0.0;
        low_ = startFromInput.getValue() ? first : 0.0;
        restart_ = false;
    }
    float* y = out->data();
    if (in.isConstant() && std::fabs(low_ - first) <= kReached) {
        // Reached: pass the input on and leave the state alone.
        if (!rectify) {
            setCurrentBlock(in);
            return false;
        }
        float v = static_cast<float>(first);
        for (int i = 0; i < count; ++i)
            y[i] = v;
        out->setConstant(true);
        return false;
    }
    // band += (x - 2 band - low) g with the new low, evaluated as
    // band (1 - 2g - g^2) + g (x - old low): the same recursion with half the
    // dependency chain (a_ = 1 - 2g - g^2, kept with g_).
    run = Run{x, y, rectify, g_, a_, low_, band_};
    return true;
}

template <int N> void SignalSmoother::runTogether(Run runs[], int count) noexcept {
    double g[N], a[N], low[N], band[N];
    const float* x[N];
    float* y[N];
    bool rectify[N];
    for (int k = 0; k < N; ++k) {
        g[k] = runs[k].g;
        a[k] = runs[k].a;
        low[k] = runs[k].low;
        band[k] = runs[k].band;
        x[k] = runs[k].x;
        y[k] = runs[k].y;
        rectify[k] = runs[k].rectify;
    }
    // Unrolled over the smoothers, so that each one's state stays in
    // registers (its recursion is the loop's critical path).
    for (int i = 0; i < count; ++i) {
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) {
            const double v = static_cast<double>(x[k][i]);
            double next = low[k] + g[k] * band[k];
            band[k] = band[k] * a[k] + ((rectify[k] ? std::fabs(v) : v) - low[k]) * g[k];
            low[k] = next;
            y[k][i] = static_cast<float>(low[k]);
        }
    }
    for (int k = 0; k < N; ++k) {
        runs[k].low = low[k];
        runs[k].band = band[k];
    }
}

template <int P> [[gnu::always_inline]] inline void SignalSmoother::runPairs(Run runs[], int count) noexcept {
    // Two smoothers to a vector of two doubles: each lane computes exactly
    // the scalar recursion above (the same operations in the same order);
    // rectifying clears the sign bit, a lane that does not keeps all bits.
    // Two samples a step: both smoothers' four inputs widen in one
    // conversion, and their four outputs narrow in one and go out in one
    // store per smoother (the conversions are exact, or round as the
    // scalar ones do).
    using Double2 = double __attribute__((vector_size(16)));
    using Double4 = double __attribute__((vector_size(32)));
    using Bits2 = std::uint64_t __attribute__((vector_size(16)));
    using Float2 = float __attribute__((vector_size(8)));
    using Float4 = float __attribute__((vector_size(16)));
    constexpr std::uint64_t kAll = ~std::uint64_t(0);
    constexpr std::uint64_t kMagnitude = kAll >> 1;
    Double2 g[P], a[P], low[P], band[P];
    Bits2 keep[P];
    const float* x[2 * P];
    float* y[2 * P];
    for (int p = 0; p < P; ++p) {
        const Run& r0 = runs[2 * p];
        const Run& r1 = runs[2 * p + 1];
        g[p] = Double2{r0.g, r1.g};
        a[p] = Double2{r0.a, r1.a};
        low[p] = Double2{r0.low, r1.low};
        band[p] = Double2{r0.band, r1.band};
        keep[p] = Bits2{r0.rectify ? kMagnitude : kAll, r1.rectify ? kMagnitude : kAll};
        x[2 * p] = r0.x;
        x[2 * p + 1] = r1.x;
        y[2 * p] = r0.y;
        y[2 * p + 1] = r1.y;
    }
    // One sample of pair p from its lanes' inputs v, giving its lanes' outputs.
    auto step = [&](int p, Double2 v) {
        v = reinterpret_cast<Double2>(reinterpret_cast<Bits2>(v) & keep[p]);
        const Double2 next = low[p] + g[p] * band[p];
        band[p] = band[p] * a[p] + (v - low[p]) * g[p];
        low[p] = next;
        return next;
    };
    int i = 0;
    for (; i + 2 <= count; i += 2) {
#pragma GCC unroll 2
        for (int p = 0; p < P; ++p) {
            Float2 x0;
            Float2 x1;
            __builtin_memcpy(&x0, x[2 * p] + i, sizeof(x0));
            __builtin_memcpy(&x1, x[2 * p + 1] + i, sizeof(x1));
            const Double4 both =
                __builtin_convertvector(__builtin_shufflevector(x0, x1, 0, 2, 1, 3), Double4);
            const Double2 out0 = step(p, __builtin_shufflevector(both, both, 0, 1));
            const Double2 out1 = step(p, __builtin_shufflevector(both, both, 2, 3));
            const Float4 narrow =
                __builtin_convertvector(__builtin_shufflevector(out0, out1, 0, 1, 2, 3), Float4);
            const Float4 outs = __builtin_shufflevector(narrow, narrow, 0, 2, 1, 3);
            __builtin_memcpy(y[2 * p] + i, &outs, sizeof(Float2));
            __builtin_memcpy(y[2 * p + 1] + i, reinterpret_cast<const char*>(&outs) + sizeof(Float2),
                             sizeof(Float2));
        }
    }
    for (; i < count; ++i) {
#pragma GCC unroll 2
        for (int p = 0; p < P; ++p) {
            const Double2 out =
                step(p, Double2{static_cast<double>(x[2 * p][i]), static_cast<double>(x[2 * p + 1][i])});
            y[2 * p][i] = static_cast<float>(out[0]);
            y[2 * p + 1][i] = static_cast<float>(out[1]);
        }
    }
    for (int p = 0; p < P; ++p) {
        runs[2 * p].low = low[p][0];
        runs[2 * p].band = band[p][0];
        runs[2 * p + 1].low = low[p][1];
        runs[2 * p + 1].band = band[p][1];
    }
}

void SignalSmoother::finish(const Run& run, wave::BasicBlock<float>* out) noexcept {
    double low = run.low;
    double band = run.band;
    if (!std::isfinite(low) || !std::isfinite(band)) {
        // A non-finite input would stick in the state until a reset.
        low = 0.0;
        band = 0.0;
    }
    low_ = low;
    band_ = band;
    out->setConstant(false);
}

inline bool SignalSmoother::start(int count, Run& run) noexcept {
    if (isComputedThisBlock()) return false;
    const wave::BasicBlock<float>& in = pullInput(count);
    wave::BasicBlock<float>* out = getOwnBlock();
    setCurrentBlock(*out);
    const bool running = begin(in, out, count, run);
    markComputed();
    return running;
}

void SignalSmoother::processTogether(SignalSmoother* const smoothers[], int n, int count) noexcept {
    if (n == 2) {
        processTogether(*smoothers[0], *smoothers[1], count);
        return;
    }
    Run runs[kMaxTogether];
    SignalSmoother* running[kMaxTogether];
    int pending = 0;
    for (int k = 0; k < n && k < kMaxTogether; ++k) {
        SignalSmoother& s = *smoothers[k];
        if (s.start(count, runs[pending])) running[pending++] = &s;
    }
    switch (pending) {
    case 1:
        runTogether<1>(runs, count);
        break;
    case 2:
        runPairs<1>(runs, count);
        break;
    case 3:
        runTogether<3>(runs, count);
        break;
    case 4:
        runPairs<2>(runs, count);
        break;
    default:
        break;
    }
    for (int k = 0; k < pending; ++k)
        running[k]->finish(runs[k], running[k]->getOwnBlock());
}

void SignalSmoother::processTogether(SignalSmoother& first, SignalSmoother& second, int count) noexcept {
    Run runs[2];
    const bool firstRuns = first.start(count, runs[0]);
    const bool secondRuns = second.start(count, runs[1]);
    if (firstRuns && secondRuns) {
        runPairs<1>(runs, count);
        first.finish(runs[0], first.getOwnBlock());
        second.finish(runs[1], second.getOwnBlock());
    } else if (firstRuns) {
        first.runAlone(runs[0], count);
    } else if (secondRuns) {
        second.runAlone(runs[1], count);
    }
}

void SignalSmoother::runAlone(Run run, int count) noexcept {
    runTogether<1>(&run, count);
    finish(run, getOwnBlock());
}
