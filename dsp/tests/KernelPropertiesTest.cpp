/*
 * Property tests for numeric block kernels: a trapezoidal state-variable section, oversampled
 * state-variable stages (linear or saturating, one or three outputs per input, one or four lanes),
 * a clamped table lookup, a phase kernel, a decibel-to-gain conversion and a polynomial segment.
 * Most kernels take a segments array of run lengths, and each run uses the next coefficient set.
 * Filter states are passed by reference and updated in place, so a second call carries on from
 * where the first stopped. Results are checked against double-precision references, standard
 * library functions, or the one-lane kernel run lane by lane, often bit for bit.
 */
#include "dsp/BlockKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Every TEST_F in this suite holds one simd::ScopedControlWord for the whole test, built before
// the body runs and destroyed after it.
class Kernel : public ::testing::Test {
protected:
    simd::ScopedControlWord csr_;
};

// |H| at a normalised angular frequency from an impulse response.
double magnitudeAt(const std::vector<float>& h, double w) {
    // This is the discrete-time Fourier transform sum over h[n]·e^(−jwn). It is exact only for the
    // truncated response, so h must have decayed by its end.
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return std::abs(sum);
}

// g = tan(π·fc/fs) is the prewarped cutoff, and r = 1/√2 is the damping of a two-pole Butterworth
// response. The section's second field is 2r + g, and only the low output is weighted, by 1. With
// 8192 taps the impulse response has died out, so the DTFT gives |H(0)| = 1 and |H(wc)| = 1/√2,
// which is −3 dB.
TEST_F(Kernel, TrapezoidalLowPassHasUnityAtDcAndMinusThreeDecibelsAtCutoff) {
    const double rate = 48000.0, cutoff = 1000.0;
    float g = static_cast<float>(std::tan(kPi * cutoff / rate));
    float r = static_cast<float>(1.0 / std::sqrt(2.0));
    TptSection lowPass{g, 2.0f * r + g, 1.0f, 0.0f, 0.0f};
    const int n = 8192;
    std::vector<float> impulse(n, 0.0f), h(n);
    impulse[0] = 1.0f;
    int segments[] = {n};
    // The two filter states start at rest. The kernel updates them in place.
    float s1 = 0.0f, s2 = 0.0f;
    Kernels::tptSvf(impulse.data(), h.data(), n, segments, &lowPass, s1, s2);
    EXPECT_NEAR(magnitudeAt(h, 0.0), 1.0, 1e-4);
    EXPECT_NEAR(magnitudeAt(h, 2.0 * kPi * cutoff / rate), 1.0 / std::sqrt(2.0), 1e-4);
}

// The oversampled stage in double precision, the same recurrences (an inner
// band beyond [-1, 1] bending by itself instead of its cube).
struct ReferenceStage {
    // band and low are the two integrator states. They are carried across calls, as in the float
    // kernels.
    double band, low;
    // bend gives b³ for |b| ≤ 1 and b itself beyond, so bend(0.5) = 0.125 and bend(2) = 2.
    static double bend(double b) { return std::min(b * b, 1.0) * b; }
    void step(double x, double f, double q, double gain, double drive, double wl, double wb, double wh,
              std::vector<double>& y, bool three) {
        // Each input sample runs two inner iterations and one final update. In three-output mode,
        // each inner iteration also emits a weighted output, giving three outputs per input.
        double u = x * gain;
        low += (band - 1e-24) * f;
        double b = band;
        for (int j = 0; j < 2; ++j) {
            double h = u - q * b - low;
            double next = h * f - drive * bend(b) + b;
            low += f * next;
            b = next;
            if (three) y.push_back(wb * b + wh * h + wl * low);
        }
        double h = u - q * b - low;
        band = b + h * f - drive * bend(b) + 1e-24;
        // The clamps bound band to [−1, 1] and low to [−10, 10]. They are applied only after the
        // final update of each sample.
        band = std::min(std::max(band, -1.0), 1.0);
        low = std::min(std::max(low, -10.0), 10.0);
        y.push_back(wb * band + wh * h + wl * low);
    }
};

TEST_F(Kernel, OversampledStagesFollowADoublePrecisionReference) {
    const int n = 512;
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = 0.6f * static_cast<float>(std::sin(0.05 * i) + 0.3 * std::sin(0.31 * i));
    // The segments {200, 312} mean samples 0 to 199 use coefficient set 0 and the rest use set 1,
    // matching s in the reference loop.
    int segments[] = {200, 312};
    float f[] = {0.3f, 0.45f}, q[] = {0.5f, 1.2f}, wl[] = {1.0f, 0.5f}, wb[] = {0.25f, -1.0f},
          wh[] = {0.1f, 0.75f};
    float gain[] = {1.5f, 0.8f}, drive[] = {0.1f, 0.05f}, none[] = {1.0f, 1.0f}, zero[] = {0.0f, 0.0f};
    struct Case {
        const char* name;
        bool saturating, three;
        void (*kernel)(const float*, float*, int, const int*, const OversampledSvfCoefficients&, float&,
                       float&);
    };
    const Case cases[] = {
        {"linear", false, false, Kernels::svfLinear},
        {"linear 3", false, true, Kernels::svfLinear3},
        {"saturating", true, false, Kernels::svfSaturating},
        {"saturating 3", true, true, Kernels::svfSaturating3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Linear cases get gain 1 and drive 0, which makes bend vanish, so the same reference
        // serves all four kernels.
        OversampledSvfCoefficients k{
            f, q, wl, wb, wh, c.saturating ? gain : none, c.saturating ? drive : zero};
        std::vector<float> out(static_cast<std::size_t>(n * (c.three ? 3 : 1)));
        float band = 0.0f, low = 0.0f;
        c.kernel(x.data(), out.data(), n, segments, k, band, low);
        ReferenceStage ref{0.0, 0.0};
        std::vector<double> expected;
        for (int i = 0; i < n; ++i) {
            int s = i < 200 ? 0 : 1;
            ref.step(x[i], f[s], q[s], k.gain[s], k.drive[s], wl[s], wb[s], wh[s], expected, c.three);
        }
        // Three-output kernels must write n × 3 samples. Each output and the final states must
        // match the double reference within about 1e-4.
        ASSERT_EQ(expected.size(), out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], 1e-4) << i;
        EXPECT_NEAR(band, ref.band, 1e-5);
        EXPECT_NEAR(low, ref.low, 1e-4);
    }
}

// The inputs cycle through huge, infinite, NaN and subnormal values into a strongly resonant
// design (q 0.01, gain 30). After every sample both states must stay inside their clamps. The
// ordered comparisons also fail on NaN, so the states must never become NaN.
TEST_F(Kernel, OversampledStatesStayBoundedForAnyInput) {
    const float inputs[] = {1.0e4f, -3.0e38f, kInf, kNan, -kInf, 1.0e-40f, 50.0f, -50.0f};
    float f[] = {0.95f}, q[] = {0.01f}, w[] = {1.0f}, gain[] = {30.0f}, drive[] = {0.3f};
    OversampledSvfCoefficients c{f, q, w, w, w, gain, drive};
    int one[] = {1};
    for (auto kernel : {Kernels::svfLinear, Kernels::svfSaturating}) {
        float band = 0.0f, low = 0.0f;
        for (int i = 0; i < 400; ++i) {
            float x = inputs[i % 8], y[1];
            kernel(&x, y, 1, one, c, band, low);
            ASSERT_GE(band, -1.0f) << i;
            ASSERT_LE(band, 1.0f) << i;
            ASSERT_GE(low, -10.0f) << i;
            ASSERT_LE(low, 10.0f) << i;
        }
    }
}

// A saturating stage driven hard comes back to rest once its input is
// silent: high-resonance designs near the top of the band (the frequency
// coefficients, dampings, drives and input gains of characteristics at 14 to
// 20 kHz, Peak 0.5 and 0.75), started at each corner of the states' bounds
// and after hot noise (up to 60 times full scale), on one lane and on four.
TEST_F(Kernel, ASaturatingStageDrivenHardComesBackToRest) {
    struct Design {
        float f, q, drive, gain;
    };
    const Design designs[] = {{0.845f, 0.148f, 0.0515f, 1.8f},
                              {0.915f, 0.365f, 0.0246f, 1.0f},
                              {0.653f, 0.147f, 0.0559f, 1.8f},
                              {0.845f, 0.364f, 0.0456f, 1.0f}};
    const std::size_t quiet = 48000;
    for (const Design& d : designs) {
        SCOPED_TRACE(::testing::Message() << "f " << d.f << ", q " << d.q << ", drive " << d.drive);
        float f[] = {d.f}, q[] = {d.q}, wl[] = {0.0f}, wb[] = {0.0f}, wh[] = {1.0f}, gain[] = {d.gain},
              drive[] = {d.drive};
        const OversampledSvfCoefficients c{f, q, wl, wb, wh, gain, drive};
        int segments[] = {static_cast<int>(quiet)};
        std::vector<float> silence(quiet, 0.0f), out(quiet);
        for (int start = 0; start < 8; ++start) {
            // Bits 0 and 1 of start pick the signs for the four corners (band ±1, low ±10). Starts
            // 4 to 7 instead run hot noise first, from rest.
            float band = start & 1 ? 1.0f : -1.0f, low = start & 2 ? 10.0f : -10.0f;
            if (start >= 4) {
                // Hot noise first, from rest.
                band = low = 0.0f;
                std::vector<float> hot(2000);
                unsigned seed = static_cast<unsigned>(start);
                for (float& x : hot) {
                    // This is a linear congruential generator. seed >> 8 lies in [0, 2^24), so
                    // dividing by 2^23 and subtracting 1 gives [−1, 1), and scaling by 60 gives
                    // about ±60 times full scale.
                    seed = seed * 1664525u + 1013904223u;
                    x = 60.0f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
                }
                int whole[] = {2000};
                std::vector<float> heard(hot.size());
                Kernels::svfSaturating(hot.data(), heard.data(), 2000, whole, c, band, low);
            }
            SCOPED_TRACE(::testing::Message() << "from band " << band << ", low " << low);
            // The lane start states are copied before the one-lane run below overwrites band and
            // low. The alternating signs give the lanes different corners.
            float lanesBand[4] = {band, -band, band, -band}, lanesLow[4] = {low, -low, -low, low};
            Kernels::svfSaturating(silence.data(), out.data(), static_cast<int>(quiet), segments, c, band,
                                   low);
            // Band, low and the last output must all fall below 1e-6 after one second of silence.
            EXPECT_LT(std::fabs(band), 1e-6f);
            EXPECT_LT(std::fabs(low), 1e-6f);
            EXPECT_LT(std::fabs(out.back()), 1e-6f);
            // Four lanes, each with the same design.
            float f4[] = {d.f, d.f, d.f, d.f}, q4[] = {d.q, d.q, d.q, d.q}, zero4[] = {0, 0, 0, 0},
                  one4[] = {1, 1, 1, 1}, gain4[] = {d.gain, d.gain, d.gain, d.gain},
                  drive4[] = {d.drive, d.drive, d.drive, d.drive};
            const OversampledSvfCoefficients c4{f4, q4, zero4, zero4, one4, gain4, drive4};
            const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
            std::vector<float> lanes[4];
            float* o[4];
            for (int lane = 0; lane < 4; ++lane) {
                lanes[lane].assign(quiet, 0.0f);
                o[lane] = lanes[lane].data();
            }
            Kernels::svfSaturating4(in, o, static_cast<int>(quiet), segments, c4, lanesBand, lanesLow);
            for (int lane = 0; lane < 4; ++lane) {
                EXPECT_LT(std::fabs(lanesBand[lane]), 1e-6f) << "lane " << lane;
                EXPECT_LT(std::fabs(lanesLow[lane]), 1e-6f) << "lane " << lane;
            }
        }
    }
}

// The three-output kernel's last output for each input (index 3i + 2) must equal the one-output
// result exactly, and both must end in the same states.
TEST_F(Kernel, ThreeOutputsEndWithTheOneOutputResult) {
    std::vector<float> x(97);
    // (i·13) mod 29 / 29 − 0.5 gives a repeating deterministic input in [−0.5, 0.47].
    for (int i = 0; i < 97; ++i)
        x[i] = static_cast<float>((i * 13) % 29) / 29.0f - 0.5f;
    float f[] = {0.4f}, q[] = {0.7f}, wl[] = {1.0f}, wb[] = {0.5f}, wh[] = {0.25f}, gain[] = {2.0f},
          drive[] = {0.2f};
    OversampledSvfCoefficients c{f, q, wl, wb, wh, gain, drive};
    int segments[] = {97};
    std::vector<float> single(97), triple(3 * 97);
    float b1 = 0.0f, l1 = 0.0f, b3 = 0.0f, l3 = 0.0f;
    Kernels::svfSaturating(x.data(), single.data(), 97, segments, c, b1, l1);
    Kernels::svfSaturating3(x.data(), triple.data(), 97, segments, c, b3, l3);
    for (int i = 0; i < 97; ++i)
        ASSERT_EQ(triple[3 * i + 2], single[i]) << i;
    EXPECT_EQ(b1, b3);
    EXPECT_EQ(l1, l3);
}

// Each lane of a four-channel kernel equals the one-channel kernel on that lane.
TEST_F(Kernel, FourChannelVariantsEqualFourOneChannelRuns) {
    // The segments 3 + 60 + 4 cover all 67 samples, so three coefficient sets are used, the middle
    // one for most of the run.
    const int n = 67;
    int segments[] = {3, 60, 4};
    std::vector<float> in[4];
    for (int lane = 0; lane < 4; ++lane)
        for (int i = 0; i < n; ++i)
            in[lane].push_back(static_cast<float>(((i + 7 * lane) * 31) % 53) / 26.5f - 1.0f);
    const float* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};

    // Coefficients [segment * 4 + lane].
    std::vector<float> f, q, wl, wb, wh, gain, drive;
    // v = s·4 + lane runs from 0 to 11, so every lane and segment pair gets distinct coefficients;
    // f, for example, runs from 0.1 to 0.76.
    for (int s = 0; s < 3; ++s)
        for (int lane = 0; lane < 4; ++lane) {
            float v = static_cast<float>(s * 4 + lane);
            f.push_back(0.1f + 0.06f * v);
            q.push_back(0.2f + 0.1f * v);
            wl.push_back(1.0f - 0.1f * v);
            wb.push_back(0.05f * v);
            wh.push_back(0.3f);
            gain.push_back(1.0f + 0.2f * v);
            drive.push_back(0.02f * v);
        }
    OversampledSvfCoefficients four{f.data(),  q.data(),    wl.data(),   wb.data(),
                                    wh.data(), gain.data(), drive.data()};

    using One =
        void (*)(const float*, float*, int, const int*, const OversampledSvfCoefficients&, float&, float&);
    using Four = void (*)(const float* const[4], float* const[4], int, const int*,
                          const OversampledSvfCoefficients&, float*, float*);
    struct Case {
        const char* name;
        int outputs;
        One one;
        Four four;
    };
    const Case cases[] = {
        {"linear", 1, Kernels::svfLinear, Kernels::svfLinear4},
        {"linear 3", 3, Kernels::svfLinear3, Kernels::svfLinear3x4},
        {"saturating", 1, Kernels::svfSaturating, Kernels::svfSaturating4},
        {"saturating 3", 3, Kernels::svfSaturating3, Kernels::svfSaturating3x4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> out4[4];
        float* outs[4];
        for (int lane = 0; lane < 4; ++lane) {
            out4[lane].assign(static_cast<std::size_t>(n * c.outputs), 0.0f);
            outs[lane] = out4[lane].data();
        }
        // The lanes start from different states. Copies are kept because the four-lane call
        // overwrites band and low with the end states.
        float band[4] = {0.1f, -0.2f, 0.0f, 0.5f}, low[4] = {1.0f, 0.0f, -2.0f, 0.25f};
        float bandStart[4], lowStart[4];
        std::memcpy(bandStart, band, sizeof band);
        std::memcpy(lowStart, low, sizeof low);
        c.four(ins, outs, n, segments, four, band, low);
        for (int lane = 0; lane < 4; ++lane) {
            // The lane's coefficients are gathered back into one-lane arrays, one value per
            // segment.
            std::vector<float> lf, lq, lwl, lwb, lwh, lg, ld;
            for (int s = 0; s < 3; ++s) {
                std::size_t i = static_cast<std::size_t>(s * 4 + lane);
                lf.push_back(f[i]);
                lq.push_back(q[i]);
                lwl.push_back(wl[i]);
                lwb.push_back(wb[i]);
                lwh.push_back(wh[i]);
                lg.push_back(gain[i]);
                ld.push_back(drive[i]);
            }
            OversampledSvfCoefficients one{lf.data(),  lq.data(), lwl.data(), lwb.data(),
                                           lwh.data(), lg.data(), ld.data()};
            std::vector<float> out(static_cast<std::size_t>(n * c.outputs));
            float b = bandStart[lane], l = lowStart[lane];
            c.one(in[lane].data(), out.data(), n, segments, one, b, l);
            // memcmp demands identical bits, not just closeness, for every output of the lane, and
            // the end states must also match exactly.
            ASSERT_EQ(std::memcmp(out.data(), out4[lane].data(), out.size() * sizeof(float)), 0)
                << "lane " << lane;
            EXPECT_EQ(b, band[lane]);
            EXPECT_EQ(l, low[lane]);
        }
    }

    // The trapezoidal section likewise.
    std::vector<TptSection4> sections(3);
    for (int s = 0; s < 3; ++s)
        for (int lane = 0; lane < 4; ++lane) {
            float v = static_cast<float>(s * 4 + lane);
            float g = 0.05f + 0.1f * v;
            sections[s].g[lane] = g;
            sections[s].k[lane] = 0.3f + 0.1f * v + g;
            sections[s].low[lane] = 1.0f;
            sections[s].band[lane] = 0.5f - 0.1f * v;
            sections[s].high[lane] = 0.2f;
        }
    std::vector<float> out4[4];
    float* outs[4];
    for (int lane = 0; lane < 4; ++lane) {
        out4[lane].assign(n, 0.0f);
        outs[lane] = out4[lane].data();
    }
    float s1[4] = {0.0f, 0.1f, 0.2f, 0.3f}, s2[4] = {0.0f, -0.1f, 0.0f, 0.4f};
    float s1Start[4], s2Start[4];
    std::memcpy(s1Start, s1, sizeof s1);
    std::memcpy(s2Start, s2, sizeof s2);
    Kernels::tptSvf4(ins, outs, n, segments, sections.data(), s1, s2);
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<TptSection> one;
        for (int s = 0; s < 3; ++s)
            one.push_back({sections[s].g[lane], sections[s].k[lane], sections[s].low[lane],
                           sections[s].band[lane], sections[s].high[lane]});
        std::vector<float> out(n);
        float a = s1Start[lane], b = s2Start[lane];
        Kernels::tptSvf(in[lane].data(), out.data(), n, segments, one.data(), a, b);
        ASSERT_EQ(std::memcmp(out.data(), out4[lane].data(), out.size() * sizeof(float)), 0)
            << "tpt lane " << lane;
        EXPECT_EQ(a, s1[lane]);
        EXPECT_EQ(b, s2[lane]);
    }
}

TEST_F(Kernel, TableLookupInterpolatesAndClampsBothEnds) {
    // Entry i holds i; entries 0..15 may start an interpolation, 16 is the guard.
    std::vector<float> t(17);
    for (int i = 0; i < 17; ++i)
        t[i] = static_cast<float>(i);
    float scales[] = {1.0f}, gains[] = {2.0f};
    TableLookup lookup{t.data(), 15, 0, 1.0f, 0.0f, scales, gains};
    struct Case {
        float in, out;
    };
    // 15.5 still interpolates towards the guard, giving 31, while 16.0 and anything larger,
    // including +∞, give 2 × 15 = 30. Negative inputs, −∞ and NaN give entry 0, which is 0.
    const Case cases[] = {
        {3.25f, 6.5f}, {0.0f, 0.0f},    {15.5f, 31.0f}, {16.0f, 30.0f}, {1.0e9f, 30.0f}, {kInf, 30.0f},
        {-0.5f, 0.0f}, {-1.0e9f, 0.0f}, {-kInf, 0.0f},  {kNan, 0.0f},   {7.75f, 15.5f},
    };
    std::vector<float> in, out(std::size(cases));
    for (const Case& c : cases)
        in.push_back(c.in);
    int segments[] = {static_cast<int>(std::size(cases))};
    Kernels::lookup(in.data(), out.data(), static_cast<int>(in.size()), segments, lookup);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(out[i], cases[i].out) << "input " << cases[i].in;

    // The index offset shifts entries; m, the segment scale and offset act on the argument.
    TableLookup shifted{t.data(), 15, -2, 2.0f, 1.0f, scales, gains};
    float x = 3.25f, y = 0.0f;
    // Trace of the comment's argument: entry 5 shifted by −2 is entry 3, and fraction 0.5 gives
    // 3.5, times gain 2 = 7.
    Kernels::lookup(&x, &y, 1, segments, shifted); // t = 5.5, index 3 with fraction 0.5
    EXPECT_EQ(y, 7.0f);

    // Decimating: three sub-samples average into one.
    float threefold[] = {1.0f, 2.0f, 3.5f, 20.0f, 20.0f, -1.0f};
    float decimated[2];
    int two[] = {2};
    // The second output averages 20 → 30, 20 → 30 and −1 → 0 after clamping and the gain, giving
    // (30 + 30 + 0) / 3 = 20.
    Kernels::lookupDecimate3(threefold, decimated, 2, two, lookup);
    EXPECT_FLOAT_EQ(decimated[0], 2.0f * (1.0f + 2.0f + 3.5f) / 3.0f);
    EXPECT_FLOAT_EQ(decimated[1], 2.0f * (15.0f + 15.0f + 0.0f) / 3.0f);
}

TEST_F(Kernel, SectionPhaseMatchesTheArctangentInEveryQuadrant) {
    int checked = 0;
    // 144 angles offset by 0.37 of a step avoid the axes exactly, and three radii from 0.01 to 250
    // show the result does not depend on magnitude: 432 checks in all.
    for (int k = 0; k < 144; ++k) {
        double angle = -kPi + (k + 0.37) * 2.0 * kPi / 144.0;
        for (double radius : {0.01, 1.0, 250.0}) {
            float x = static_cast<float>(radius * std::cos(angle)),
                  y = static_cast<float>(radius * std::sin(angle));
            // Numerator x + j y at w = 1; denominator 1 (angle 0).
            const float c[6] = {0.0f, y, x, 0.0f, 0.0f, 1.0f};
            float in = 1.0f, out = 0.5f;
            Kernels::sectionPhase(&in, &out, 1, 1.0f, c);
            // out starts at 0.5 and the kernel's phase adds to it, so the phase is out − 0.5.
            ASSERT_NEAR(out - 0.5f, std::atan2(y, x), 2e-6) << "angle " << angle;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 432);
    // The axes and the origin.
    const float axes[][3] = {{0.0f, 2.0f, 1.5707964f},
                             {0.0f, -2.0f, -1.5707964f},
                             {-2.0f, 0.0f, 3.1415927f},
                             {2.0f, 0.0f, 0.0f},
                             {0.0f, 0.0f, 0.0f}};
    // Exact axes give ±π/2, π and 0. The origin gives 0.
    for (const auto& a : axes) {
        const float c[6] = {0.0f, a[1], a[0], 0.0f, 0.0f, 1.0f};
        float in = 1.0f, out = 0.0f;
        Kernels::sectionPhase(&in, &out, 1, 1.0f, c);
        EXPECT_NEAR(out, a[2], 1e-6f) << a[0] << ", " << a[1];
    }
    // A real section: the phase difference of numerator and denominator at w = scale * x.
    const float c[6] = {1.0f, 0.5f, 2.0f, 0.25f, 1.5f, 1.0f};
    float in = 0.8f, out = 0.0f;
    Kernels::sectionPhase(&in, &out, 1, 2.0f, c);
    // w = scale × input = 2 × 0.8 = 1.6, and the expected phase is the numerator's angle minus the
    // denominator's.
    double w = 1.6;
    double expected = std::atan2(0.5 * w, 2.0 - w * w) - std::atan2(1.5 * w, 1.0 - 0.25 * w * w);
    EXPECT_NEAR(out, expected, 4e-6);
}

TEST_F(Kernel, DecibelsToGain) {
    struct Case {
        float db;
        double gain;
    };
    // gain = 10^(dB/20), so 6 dB gives 1.99526 and −100 dB gives 1e-5. Each is checked by ratio to
    // within 2e-6.
    const Case cases[] = {{0.0f, 1.0},     {20.0f, 10.0},  {-20.0f, 0.1}, {6.0f, 1.9952623149688795},
                          {-100.0f, 1e-5}, {60.0f, 1000.0}};
    for (const Case& c : cases) {
        float out = 0.0f;
        Kernels::dbToGain(&c.db, &out, 1);
        EXPECT_NEAR(out / c.gain, 1.0, 2e-6) << c.db;
    }
    float zero = 0.0f, one = 0.0f;
    Kernels::dbToGain(&zero, &one, 1);
    EXPECT_EQ(one, 1.0f);

    // Beyond the exponent range, infinities and NaN stay finite and ordered.
    float extremes[] = {1000.0f, -1000.0f, kInf, -kInf, kNan};
    float out[5];
    Kernels::dbToGain(extremes, out, 5);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_GT(out[0], 1.0e38f);
    EXPECT_GE(out[1], 0.0f);
    EXPECT_LT(out[1], 1.0e-37f);
    EXPECT_EQ(out[2], out[0]);
    EXPECT_EQ(out[3], out[1]);

    // A sweep against the library function.
    for (int i = -1500; i <= 1500; ++i) {
        float db = static_cast<float>(i) * 0.1f, g;
        Kernels::dbToGain(&db, &g, 1);
        ASSERT_NEAR(g / std::pow(10.0, db / 20.0), 1.0, 2e-6) << db;
    }
}

TEST_F(Kernel, PolynomialSegmentClampsItsPhaseAtOne) {
    // The five coefficients evaluate as (((c0·p + c1)·p + c2)·p + c3)·p² + c4·p, so only c4 set to
    // 1 gives P(p) = p. Each sample is start + span × P(phase), using the phase before the step is
    // added.
    const float linear[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}; // P(p) = p
    float out[32];
    float phase = 0.9f;
    // From 1 towards 0: start 1, span -1.
    EXPECT_TRUE(Kernels::polynomialSegment(out, 32, linear, phase, 0.01f, 1.0f, -1.0f));
    EXPECT_EQ(phase, 1.0f);
    EXPECT_NEAR(out[0], 0.1f, 1e-6f);
    EXPECT_NEAR(out[5], 0.05f, 1e-6f);
    for (int j = 10; j < 32; ++j)
        EXPECT_EQ(out[j], 0.0f) << j;

    // Ended: every sample is start + span.
    float later[7];
    // At phase 1 every sample is start + span × P(1) = 0.5 + 0.25 = 0.75.
    EXPECT_TRUE(Kernels::polynomialSegment(later, 7, linear, phase, 0.01f, 0.5f, 0.25f));
    for (float v : later)
        EXPECT_EQ(v, 0.75f);

    // Not yet ended.
    const float curve[5] = {0.5f, -1.0f, 0.25f, 0.75f, 0.5f};
    phase = 0.0f;
    // Thirty-two steps of 0.001 leave the phase at 0.032, below 1, so the call returns false.
    // out[5] uses p = 0.005.
    EXPECT_FALSE(Kernels::polynomialSegment(out, 32, curve, phase, 0.001f, 2.0f, 4.0f));
    EXPECT_NEAR(phase, 0.032f, 1e-7f);
    double p = 0.005;
    double poly = (((0.5 * p - 1.0) * p + 0.25) * p + 0.75) * p * p + 0.5 * p;
    EXPECT_NEAR(out[5], 2.0 + 4.0 * poly, 1e-6);
}

} // namespace
