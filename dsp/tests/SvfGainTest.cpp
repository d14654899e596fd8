#include "dsp/SvfGain.h"

#include "dsp/DesignFilter.h"
#include "dsp/FilterCharacteristics.h"
#include "dsp/tests/FilterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace test;

namespace {

// A characteristic's design unit behind one filter, its coefficients
// computed by a block of a sine at level amplitude and radians per sample w.
struct Rig {
    Rig(const FilterCharacteristicFile& characteristic, int response, int slope, float hz, float peak,
        double w = 0.1, double amplitude = 0.0, float rate = 48000.0f)
        : style(characteristic.file, characteristic.drive),
          source(env, [=](long n) { return float(amplitude * std::sin(w * double(n))); }), filter(env),
          unit(env, &style) {
        env.setSampleRate(rate);
        filter.setInput(&source);
        filter.setParallelUnit(&unit);
        filter.response.setValue(GenericFilter::Response(response));
        filter.slope.setValue(GenericFilter::Slope(slope));
        filter.frequency.getParameter().setValue(std::log2(hz), 0.0f);
        filter.peak.getParameter().setValue(peak, 0.0f);
    }
    // The stages as the unit runs them (lane 0, segment 0).
    int stages(svf_gain::Stage* out) const {
        const auto c = unit.coefficients(0, 0);
        for (int st = 0; st < unit.stageCount(); ++st)
            out[st] = svf_gain::Stage{c.f, c.q[st], c.low, c.band, c.high};
        return unit.stageCount();
    }
    wave::Environment env;
    DesignFilter::Style style;
    FunctionSource source;
    GenericFilter filter;
    DesignFilter unit;
};

struct Design {
    int characteristic, response, slope;
    float hz, peak;
};
// Low-, high- and band-pass at each slope, resonant and not, low in the band
// and near its top; and four stages whose largest gain lies away from every
// stage's own: a high-pass whose resonant first stage peaks above the
// whole's, and a low-pass that dips below 1 before its first stage lifts it.
constexpr Design kDesigns[] = {
    {1, 0, 1, 80.0f, 0.15f},    {3, 0, 2, 2500.0f, 0.5f},     {2, 0, 3, 1200.0f, 0.5f},
    {0, 1, 1, 300.0f, 0.75f},   {4, 1, 2, 500.0f, 0.3f},      {9, 2, 1, 1000.0f, 0.5f},
    {6, 2, 3, 3500.0f, 0.3f},   {0, 0, 2, 20000.0f, 0.35f},   {7, 1, 3, 40.0f, 0.6f},
    {5, 0, 2, 75600.0f, 0.0f},  {8, 2, 2, 160.0f, 0.75f},     {1, 0, 1, 10000.0f, 0.0f},
    {0, 1, 3, 1000.0f, 0.375f}, {0, 0, 3, 17354.0f, 0.4375f},
};

} // namespace

// The largest small-signal gain is the maximum of the stages' response over
// all frequencies, and the filter, fed a small sine where that maximum lies,
// plays it louder by just that much.
TEST(SvfGain, IsTheLargestGainTheFilterPlays) {
    for (const Design& d : kDesigns) {
        SCOPED_TRACE(::testing::Message()
                     << kFilterCharacteristics[std::size_t(d.characteristic)].file << " " << d.response << "/"
                     << d.slope << " " << d.hz << " Hz peak " << d.peak);
        Rig probe(kFilterCharacteristics[std::size_t(d.characteristic)], d.response, d.slope, d.hz, d.peak);
        runBlock(probe.env, probe.filter, 64);
        svf_gain::Stage stages[4];
        const int n = probe.stages(stages);
        const double largest = probe.unit.largestGain(0, 0);
        double swept = 0.0, at = 0.0;
        for (int k = 1; k <= 20000; ++k) {
            const double w = std::numbers::pi * std::pow(1e-5, 1.0 - k / 20000.0);
            const double g = svf_gain::at(stages, n, w);
            if (g > swept) {
                swept = g;
                at = w;
            }
        }
        EXPECT_NEAR(toDb(largest), toDb(swept), 0.01);
        // The product of the stages' own largest gains bounds it.
        EXPECT_GE(svf_gain::largest(stages, n, 1.0, 1e9) * 1.0001, largest);
        if (at * 48000.0 / (2.0 * std::numbers::pi) < 30.0) continue; // too slow to hear out in a test
        const double amplitude = 1e-4;
        Rig heard(kFilterCharacteristics[std::size_t(d.characteristic)], d.response, d.slope, d.hz, d.peak,
                  at, amplitude);
        const double rms = rmsAfter(heard.env, heard.filter, 48000, 48000);
        EXPECT_NEAR(toDb(rms / (amplitude / std::sqrt(2.0))), toDb(largest), 0.3);
    }
}

// A negative damping (a characteristic's self-oscillation at Peak 1) has no
// largest gain.
TEST(SvfGain, SelfOscillationHasNone) {
    Rig rig(kFilterCharacteristics[0], 0, 3, 20.0f, 0.9f);
    runBlock(rig.env, rig.filter, 64);
    EXPECT_TRUE(std::isinf(rig.unit.largestGain(0, 0)));
}

// Under a gain ceiling a filter lifts no frequency by more: a low-pass or
// high-pass keeps its pass band, a band-pass its centre; a self-oscillating
// design comes down to the ceiling too, and so does a high-pass at Peak 0
// whose damping meets its stable limit near the top of the band (it lifts
// Nyquist by 3 dB, where Peak 1/256 lifts nothing).
TEST(SvfGain, AGainCeilingHoldsAndKeepsThePassBand) {
    struct Row {
        Design d;
        double passW; // where the pass band is measured (0: none)
    };
    const Row rows[] = {{{3, 0, 2, 2500.0f, 0.75f}, 0.02}, {{0, 1, 1, 300.0f, 0.75f}, 1.5},
                        {{2, 0, 3, 1200.0f, 0.5f}, 0.01},  {{9, 2, 1, 1000.0f, 0.75f}, 0.0},
                        {{0, 0, 3, 20.0f, 0.9f}, 0.0},     {{0, 1, 1, 17415.0f, 0.0f}, 0.0}};
    for (const Row& row : rows) {
        const Design& d = row.d;
        SCOPED_TRACE(::testing::Message()
                     << kFilterCharacteristics[std::size_t(d.characteristic)].file << " " << d.response << "/"
                     << d.slope << " " << d.hz << " Hz peak " << d.peak);
        Rig free(kFilterCharacteristics[std::size_t(d.characteristic)], d.response, d.slope, d.hz, d.peak);
        Rig held(kFilterCharacteristics[std::size_t(d.characteristic)], d.response, d.slope, d.hz, d.peak);
        held.filter.gainCeiling.setValue(1.2f);
        runBlock(free.env, free.filter, 64);
        runBlock(held.env, held.filter, 64);
        EXPECT_GT(free.unit.largestGain(0, 0), 1.3);
        EXPECT_LE(held.unit.largestGain(0, 0), 1.2 * 1.001);
        // What the lane reports (decided for the controls' cell) bounds its
        // gain, closely.
        EXPECT_GE(held.unit.laneGain(0) * 1.001, held.unit.largestGain(0, 0));
        EXPECT_LE(toDb(held.unit.laneGain(0) / held.unit.largestGain(0, 0)), 0.5);
        svf_gain::Stage a[4], b[4];
        const int n = free.stages(a);
        held.stages(b);
        if (row.passW > 0.0) {
            EXPECT_NEAR(toDb(svf_gain::at(b, n, row.passW)), toDb(svf_gain::at(a, n, row.passW)), 0.5);
        }
    }
}

// Under a loop's ceiling no setting plays louder than the ceiling, nor
// louder than its lane reports where that lifts (what a filter in series
// after it is allowed follows from it), wherever the setting lies in the
// cell of controls its limit is decided for: low-, high- and band-pass at
// each slope, from Peak 0 (whose damping meets its stable limit near the
// top of the band, and further stages' theirs) up, across the top octave in
// steps of 1/96 octave, at 44.1 and 48 kHz; within 0.04 dB.
TEST(SvfGain, UnderACeilingNoSettingPlaysLouderThanItsLaneReports) {
    const float ceiling = 1.0486f; // a loop of Feedback 0.9
    for (float rate : {44100.0f, 48000.0f}) {
        Rig rig(kFilterCharacteristics[0], 0, 1, 1000.0f, 0.0f, 0.1, 0.0, rate);
        rig.filter.gainCeiling.setValue(ceiling);
        for (int response : {0, 1, 2})
            for (int slope : {1, 2, 3})
                for (float peak : {0.0f, 0.125f, 0.5f, 0.75f})
                    for (int step = 0; step <= 96; ++step) {
                        const float hz = 11025.0f * std::exp2(float(step) / 96.0f);
                        rig.filter.response.setValue(GenericFilter::Response(response));
                        rig.filter.slope.setValue(GenericFilter::Slope(slope));
                        rig.filter.frequency.getParameter().setValue(std::log2(hz), 0.0f);
                        rig.filter.peak.getParameter().setValue(peak, 0.0f);
                        runBlock(rig.env, rig.filter, 16);
                        ASSERT_LE(rig.unit.laneGain(0), ceiling * 1.0001f);
                        EXPECT_LE(rig.unit.largestGain(0, 0), std::max(rig.unit.laneGain(0), 1.0f) * 1.005)
                            << rate << " Hz: " << response << "/" << slope << " " << hz << " Hz peak "
                            << peak;
                    }
    }
}

// A band driven hard is drained by the cubic term, which adds to its
// damping: where that is at its stable limit already, more of it would lift
// the top of the band. Under a loop's ceiling a high-pass with its damping
// there plays a loud sine at the top of the band no louder than its lane
// reports.
TEST(SvfGain, UnderACeilingABandDrivenHardLiftsNothing) {
    const float ceiling = 1.0486f;
    for (const Design& d : {Design{0, 1, 1, 17400.0f, 0.75f}, Design{0, 1, 2, 17400.0f, 0.5f},
                            Design{2, 1, 1, 17400.0f, 0.75f}})
        for (double hz : {19500.0, 20500.0, 21500.0})
            for (double amplitude : {0.3, 0.5, 1.0}) {
                SCOPED_TRACE(::testing::Message()
                             << kFilterCharacteristics[std::size_t(d.characteristic)].file << " "
                             << d.response << "/" << d.slope << " peak " << d.peak << ": " << amplitude
                             << " at " << hz << " Hz");
                const double w = 2.0 * std::numbers::pi * hz / 48000.0;
                Rig rig(kFilterCharacteristics[std::size_t(d.characteristic)], d.response, d.slope, d.hz,
                        d.peak, w, amplitude);
                rig.filter.gainCeiling.setValue(ceiling);
                const double rms = rmsAfter(rig.env, rig.filter, 4800, 4800);
                EXPECT_LE(toDb(rms / (amplitude / std::sqrt(2.0))), toDb(rig.unit.laneGain(0)) + 0.05);
            }
}

// A lane keeps the limits it decided (per cell of its controls, ceiling and
// gain), so a sweep or a ceiling that comes back finds them instead of
// deciding again: what it finds is bit for bit what a fresh unit decides
// for the same controls, gain and ceiling, whatever the lane passed before
// (peaks and frequencies in neighbouring and far cells, ceilings moving
// back and forth as a moving Feedback gives them, a gain that moves and
// comes back, a response switched and back).
TEST(SvfGain, AKeptLimitIsWhatAFreshUnitDecides) {
    struct Step {
        float hz, peak, ceiling, gain;
        int response;
    };
    const Step steps[] = {
        {1500.0f, 0.5f, 1.2f, 1.0f, 0},     {1510.0f, 0.5f, 1.2f, 1.0f, 0},
        {1510.0f, 0.6f, 1.1f, 1.0f, 0},     {1500.0f, 0.5f, 1.1f, 1.0f, 0},
        {1500.0f, 0.5f, 1.2f, 1.0f, 0},     {6000.0f, 0.75f, 1.05f, 1.0f, 0},
        {1500.0f, 0.5f, 1.2f, 2.0f, 0},     {1500.0f, 0.5f, 1.2f, 1.0f, 0},
        {1500.0f, 0.5f, 1.2f, 1.0f, 1},     {1500.0f, 0.5f, 1.2f, 1.0f, 0},
        {17400.0f, 0.0f, 1.0486f, 1.0f, 1}, {17400.0f, 0.3f, 1.0486f, 1.0f, 1},
        {17400.0f, 0.0f, 1.3f, 1.0f, 1},    {17400.0f, 0.0f, 1.0486f, 1.0f, 1},
        {1510.0f, 0.6f, 1.1f, 1.0f, 0},
    };
    Rig used(kFilterCharacteristics[0], 0, 2, 1500.0f, 0.5f);
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.hz << " Hz peak " << s.peak << " ceiling " << s.ceiling
                                          << " gain " << s.gain << " response " << s.response);
        Rig fresh(kFilterCharacteristics[0], s.response, 2, s.hz, s.peak);
        for (Rig* rig : {&used, &fresh}) {
            rig->filter.response.setValue(GenericFilter::Response(s.response));
            rig->filter.frequency.getParameter().setValue(std::log2(s.hz), 0.0f);
            rig->filter.peak.getParameter().setValue(s.peak, 0.0f);
            rig->filter.gain.getParameter().setValue(s.gain, 0.0f);
            rig->filter.gainCeiling.setValue(s.ceiling);
            runBlock(rig->env, rig->filter, 16);
        }
        const auto a = used.unit.coefficients(0, 0), b = fresh.unit.coefficients(0, 0);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        EXPECT_EQ(used.unit.laneGain(0), fresh.unit.laneGain(0));
    }
}
