#include "dsp/MultiDesignFilter.h"
#include "dsp/BiQuadFilter.h"
#include "dsp/FilterAnalyzer.h"
#include "dsp/FilterCharacteristics.h"
#include "dsp/tests/FilterFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace test;

namespace {

// The effect's characteristic list, built once for the tests.
const MultiDesignFilter::Style& characteristicList() {
    static const auto list = [] {
        auto l = std::make_unique<MultiDesignFilter::Style>();
        for (auto [file, drive] : kFilterCharacteristics)
            l->add(std::make_unique<DesignFilter::Style>(file, drive));
        return l;
    }();
    return *list;
}

// One filter position as the effect builds it: a shared design unit, filters
// with the ten characteristic slots and a biquad appended.
struct Position {
    Position() : unit(env, characteristicList()) { env.setSampleRate(48000.0f); }
    std::unique_ptr<MultiDesignFilter> makeFilter() {
        auto filter = std::make_unique<MultiDesignFilter>(unit);
        auto biquad = std::make_unique<BiQuadFilter>(env);
        biquads.push_back(biquad.get());
        filter->appendSlot(std::move(biquad), nullptr, -1);
        filter->chooseDesign();
        return filter;
    }
    wave::Environment env;
    MultiDesignFilter::ParallelUnit unit;
    std::vector<BiQuadFilter*> biquads;
};

} // namespace

TEST(MultiDesignFilter, SwitchingCharacteristicSwapsTheStyleOnTheSharedUnit) {
    Position pos;
    auto filter = pos.makeFilter();
    EXPECT_EQ(filter->slotCount(), 11);
    EXPECT_EQ(filter->getParallelUnit(), &pos.unit.unit());
    EXPECT_EQ(pos.unit.unit().style(), characteristicList().at(0));

    filter->characteristicIndex.setValue(2);
    EXPECT_EQ(filter->getParallelUnit(), &pos.unit.unit());
    EXPECT_EQ(pos.unit.unit().style(), characteristicList().at(2));
    filter->characteristicIndex.setValue(5);
    EXPECT_EQ(filter->getParallelUnit(), &pos.unit.unit());
    EXPECT_EQ(pos.unit.unit().style(), characteristicList().at(5));
    EXPECT_EQ(&pos.unit.unit().clipTable(), &characteristicList().at(5)->clipTable());
    filter->characteristicIndex.setValue(7);
    EXPECT_EQ(pos.unit.unit().driveFactor(), 1.4f);
    EXPECT_EQ(pos.unit.unit().filters().size(), 1u);

    // Index 10 is the biquad; beyond the list the index is clamped into it.
    filter->characteristicIndex.setValue(10);
    EXPECT_EQ(filter->getUnit(), pos.biquads[0]);
    EXPECT_EQ(filter->getParallelUnit(), nullptr);
    EXPECT_TRUE(pos.unit.unit().filters().empty());
    filter->characteristicIndex.setValue(0);
    filter->characteristicIndex.setValue(25);
    EXPECT_EQ(filter->chosenSlot(), 10);
    filter->characteristicIndex.setValue(-4);
    EXPECT_EQ(filter->chosenSlot(), 0);
}

TEST(MultiDesignFilter, SlopeZeroFallsBackToTheBiquad) {
    Position pos;
    auto filter = pos.makeFilter();
    filter->characteristicIndex.setValue(3);
    filter->slope.setValue(GenericFilter::kSlope6);
    EXPECT_EQ(filter->getUnit(), pos.biquads[0]);
    EXPECT_EQ(filter->getParallelUnit(), nullptr);
    filter->slope.setValue(GenericFilter::kSlope12);
    EXPECT_EQ(filter->getParallelUnit(), &pos.unit.unit());
    EXPECT_EQ(pos.unit.unit().style(), characteristicList().at(3));

    // High-pass and all-pass fall back too; band-pass and notch stay.
    filter->slope.setValue(GenericFilter::kSlope6);
    filter->response.setValue(GenericFilter::kHighPass);
    EXPECT_EQ(filter->chosenSlot(), 10);
    filter->response.setValue(GenericFilter::kBandPass);
    EXPECT_EQ(filter->chosenSlot(), 3);
    EXPECT_EQ(filter->getParallelUnit(), &pos.unit.unit());
    filter->response.setValue(GenericFilter::kBell);
    EXPECT_EQ(filter->chosenSlot(), 3);
}

TEST(MultiDesignFilter, FourFiltersOnOnePositionRunAndSwitch) {
    Position pos;
    std::vector<std::unique_ptr<MultiDesignFilter>> filters;
    std::vector<std::unique_ptr<FunctionSource>> inputs;
    for (int i = 0; i < 4; ++i) {
        inputs.push_back(std::make_unique<FunctionSource>(pos.env, sine(300.0 * (i + 1), 48000.0, 0.2)));
        filters.push_back(pos.makeFilter());
        filters.back()->setInput(inputs.back().get());
        filters.back()->frequency.getParameter().setValue(11.0f, 0.0f);
        filters.back()->peak.getParameter().setValue(0.9f, 0.0f);
    }
    EXPECT_EQ(pos.unit.unit().filters().size(), 4u);
    for (int block = 0; block < 50; ++block) {
        pos.env.nextBlock();
        for (auto& f : filters) {
            const auto& out = f->pull(128);
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE(std::isfinite(out.data()[i]));
        }
        pos.env.process(128, 0);
        if (block == 20) filters[1]->characteristicIndex.setValue(10); // leaves the shared unit
        if (block == 30) filters[1]->characteristicIndex.setValue(4);  // joins again (last lane)
    }
    EXPECT_EQ(pos.unit.unit().filters().back(), filters[1].get());
}

TEST(FilterAnalyzer, SettlesOnTheThreshold) {
    struct Case {
        float input, expected;
    };
    for (Case c : {Case{0.01f, 1.0f}, Case{0.0025f, 0.5f}, Case{0.0f, 0.0f}}) {
        wave::Environment env;
        env.setSampleRate(48000.0f);
        FunctionSource in(
            env, [&](long) { return c.input; }, true);
        FilterAnalyzer analyzer(env);
        analyzer.setInput(&in);
        EXPECT_EQ(analyzer.time.getValue(), 20.0f);
        EXPECT_EQ(analyzer.threshold.getValue(), 0.005f);
        const wave::BasicBlock<float>* out = nullptr;
        for (int b = 0; b < 100; ++b) // 267 ms: over 13 time constants
            out = &runBlock(env, analyzer, 128);
        EXPECT_NEAR(out->data()[127], c.expected, 1e-4) << c.input;
        // Fully open blocks are constant, so the filters keep one segment.
        EXPECT_EQ(out->isConstant(), c.expected == 1.0f) << c.input;
    }
}

TEST(FilterAnalyzer, ShortTimesAndZeroThreshold) {
    wave::Environment env;
    env.setSampleRate(48000.0f);
    FunctionSource in(env, [](long n) { return n % 2 ? 0.004f : 0.0f; });
    FilterAnalyzer analyzer(env);
    analyzer.setInput(&in);
    analyzer.time.setValue(0.001f); // k would be 20.8: limited to 1, no overshoot
    const auto& out = runBlock(env, analyzer, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(out.data()[i], i % 2 ? 0.8f : 0.0f);
    analyzer.threshold.setValue(0.0f);
    const auto& on = runBlock(env, analyzer, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(on.data()[i], 1.0f);
    analyzer.reset();
    EXPECT_EQ(analyzer.level(), 0.0f);
}

namespace {

// Filters whose coefficients follow from everything a kept set may go stale
// on: four on a position (characteristics, and a biquad of their own), a
// filter on a state-variable unit of its own that two other filters share as
// lanes, and two filters on units that share one work block.
struct KeptCoefficientsRig {
    explicit KeptCoefficientsRig(bool shortcuts)
        : shared(pos.env), alone(pos.env), lane0(pos.env), lane1(pos.env), lender(pos.env, nullptr),
          borrower(pos.env, nullptr, &lender), onLender(pos.env), onBorrower(pos.env),
          sweep(pos.env, [](long n) { return 9.0f + 0.02f * float(n % 400); }) {
        pos.env.setShortcutsAllowed(shortcuts);
        for (int i = 0; i < 4; ++i) {
            inputs.push_back(std::make_unique<FunctionSource>(pos.env, sine(310.0 * (i + 1), 48000.0, 0.4)));
            filters.push_back(pos.makeFilter());
            MultiDesignFilter& f = *filters.back();
            f.setInput(inputs.back().get());
            f.characteristicIndex.setValue(2);
            f.frequency.getParameter().setValue(9.5f + 0.5f * float(i), 0.0f);
            f.peak.getParameter().setValue(0.6f + 0.1f * float(i), 0.0f);
            f.gain.getParameter().setValue(1.0f + 0.5f * float(i), 0.0f);
        }
        GenericFilter* plain[] = {&alone, &lane0, &lane1, &onLender, &onBorrower};
        for (std::size_t i = 0; i < std::size(plain); ++i) {
            plain[i]->setInput(inputs[i % inputs.size()].get());
            plain[i]->frequency.getParameter().setValue(10.0f + 0.3f * float(i), 0.0f);
            plain[i]->peak.getParameter().setValue(0.5f, 0.0f);
        }
        alone.setUnit(&shared);
        lane0.setParallelUnit(&shared);
        lane1.setParallelUnit(&shared);
        onLender.setUnit(&lender);
        onBorrower.setUnit(&borrower);
    }

    // What changes before the block.
    void change(int block) {
        MultiDesignFilter& f0 = *filters[0];
        switch (block) {
        case 10:
            f0.frequency.getParameter().setValue(10.2f, 0.0f);
            break;
        case 20:
            filters[2]->peak.getParameter().setValue(0.2f, 0.0f);
            filters[3]->gain.getParameter().setValue(0.5f, 0.0f);
            break;
        case 30:
            for (auto& f : filters)
                f->response.setValue(GenericFilter::kBandPass);
            break;
        case 40:
            for (auto& f : filters)
                f->slope.setValue(GenericFilter::kSlope48);
            break;
        // Another characteristic with the same drive, then one with another.
        case 50:
            for (auto& f : filters)
                f->characteristicIndex.setValue(3);
            break;
        case 60:
            for (auto& f : filters)
                f->characteristicIndex.setValue(7);
            break;
        // The biquad of its own; the filters after it move down a lane.
        case 70:
            filters[1]->characteristicIndex.setValue(10);
            break;
        // Off (its lane runs on neutral coefficients), then on again as it was.
        case 80:
            f0.mix.getParameter().setValue(0.0f, 0.0f);
            break;
        case 85:
            f0.mix.getParameter().setValue(1.0f, 0.0f);
            break;
        case 90:
            pos.env.setSampleRate(44100.0f);
            break;
        case 100:
            filters[1]->characteristicIndex.setValue(7);
            break;
        // The unit's own filter cuts segments where its lanes keep theirs.
        case 110:
            alone.frequency.setSource(&sweep);
            break;
        case 120:
            alone.frequency.setSource(nullptr);
            break;
        // Two lanes given the same controls: held, then sweeping together.
        case 130:
            filters[3]->frequency.getParameter().setValue(filters[2]->frequency.getParameter().getTarget(),
                                                          0.0f);
            filters[3]->peak.getParameter().setValue(filters[2]->peak.getParameter().getTarget(), 0.0f);
            filters[3]->gain.getParameter().setValue(filters[2]->gain.getParameter().getTarget(), 0.0f);
            break;
        case 140:
            for (int i : {2, 3})
                filters[std::size_t(i)]->frequency.setSource(&sweep);
            break;
        default:
            break;
        }
    }

    // Every filter's output for one block.
    std::vector<float> run(int block, int count) {
        change(block);
        pos.env.nextBlock();
        std::vector<float> out;
        auto take = [&](GenericFilter& f) {
            const wave::BasicBlock<float>& b = f.pull(count);
            out.insert(out.end(), b.data(), b.data() + count);
        };
        for (auto& f : filters)
            take(*f);
        for (GenericFilter* f : {&alone, &lane0, &lane1, &onLender, &onBorrower})
            take(*f);
        pos.env.process(count, 0);
        return out;
    }

    Position pos;
    std::vector<std::unique_ptr<FunctionSource>> inputs;
    std::vector<std::unique_ptr<MultiDesignFilter>> filters;
    StateVariableFilter shared;
    GenericFilter alone, lane0, lane1;
    DesignFilter lender, borrower;
    GenericFilter onLender, onBorrower;
    FunctionSource sweep;
};

} // namespace

// Filters that keep their coefficients while the controls repeat give the
// samples of filters that compute them every block: through a control
// change after many steady blocks, a response, slope and characteristic
// switch, a filter leaving its lane and joining again, a lane switched off
// and on, a new sample rate, a unit used alone and as lanes at once, two
// units sharing their work block, and two lanes given the same controls
// (one takes the other's coefficients).
TEST(MultiDesignFilter, KeptCoefficientsGiveTheSamplesOfComputedOnes) {
    KeptCoefficientsRig kept(true), computed(false);
    for (int block = 0; block < 150; ++block) {
        const int count = block % 7 == 3 ? 13 : 32;
        const std::vector<float> a = kept.run(block, count), b = computed.run(block, count);
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "block " << block;
    }
}
