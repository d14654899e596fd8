#include "effect/FilterCombo.h"

#include "effect/FilterCharacteristicList.h"
#include "modulation/tests/ModulationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const MultiDesignFilter::Style& characteristics() {
    static const auto list = makeFilterCharacteristicList();
    return *list;
}

struct ComboFixture : ::testing::Test {
    ComboFixture() {
        e.setSampleRate(48000.0f);
        banks = std::make_unique<FilterCombo::Banks>(e, characteristics());
        controls.banks = banks.get();
        controls.frequency = {&frequency, &frequency};
    }
    std::unique_ptr<FilterCombo> make(int channel, FilterRouting routing) {
        auto combo = std::make_unique<FilterCombo>(controls, channel);
        combo->routing.setValue(routing);
        combo->setInput(&input);
        return combo;
    }
    // Filter k enabled or not; its position's characteristic and response,
    // slope 24 (taken at once: nothing has played yet).
    void configure(FilterCombo& c, int k, bool enabled, int characteristic, int response) {
        c.setEnabled(k, enabled);
        banks->setCharacteristic(k, characteristic);
        banks->setResponse(k, response);
        banks->setSlope(k, 1);
        banks->update();
    }
    // Runs blocks as the processor does (the banks' update first).
    std::vector<float> run(wave::Producer& output, int blocks) {
        std::vector<float> all;
        for (int b = 0; b < blocks; ++b) {
            e.nextBlock();
            banks->update();
            const float* y = output.pull(128).data();
            all.insert(all.end(), y, y + 128);
            e.process(128, 0);
        }
        return all;
    }

    wave::Environment e;
    test::FunctionSource input{e, [](long i) {
                                   return std::sin(0.05f * static_cast<float>(i)) +
                                          0.3f * std::sin(1.3f * static_cast<float>(i));
                               }};
    test::ConstantSource frequency{e, std::log2(1500.0f)};
    std::unique_ptr<FilterCombo::Banks> banks;
    FilterCombo::Controls controls;
};

} // namespace

// Parallel routing with identical settings sounds as one filter: the two
// halves add up to 1.
TEST_F(ComboFixture, ParallelWithIdenticalFiltersEqualsOneFilter) {
    for (int characteristic : {10, 3}) {
        auto parallel = make(0, FilterRouting::kParallel);
        auto single = make(0, FilterRouting::kSerial);
        for (int k = 0; k < 2; ++k)
            configure(*parallel, k, true, characteristic, 0);
        configure(*single, 0, true, characteristic, 0);
        configure(*single, 1, false, characteristic, 0);
        std::vector<float> a, b;
        for (int block = 0; block < 20; ++block) {
            e.nextBlock();
            const float* x = parallel->getOutput()->pull(128).data();
            const float* y = single->getOutput()->pull(128).data();
            a.insert(a.end(), x, x + 128);
            b.insert(b.end(), y, y + 128);
            e.process(128, 0);
        }
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-5f) << characteristic << " " << i;
    }
}

// Per Channel: channel 0 hears only filter 1, channel 1 only filter 2; a
// routing change rewires without touching the filters.
TEST_F(ComboFixture, PerChannelGivesEachChannelItsFilter) {
    auto left = make(0, FilterRouting::kPerChannel);
    auto right = make(1, FilterRouting::kPerChannel);
    for (FilterCombo* c : {left.get(), right.get()}) {
        configure(*c, 0, false, 10, 0); // filter 1 passes its input
        configure(*c, 1, true, 10, 1);  // filter 2 high-passes
    }
    EXPECT_EQ(left->getRoutedOutput(), &left->getFilter(0));
    EXPECT_EQ(right->getRoutedOutput(), &right->getFilter(1));
    std::vector<float> l, r, x;
    for (int block = 0; block < 10; ++block) {
        e.nextBlock();
        const float* a = left->getOutput()->pull(128).data();
        const float* b = right->getOutput()->pull(128).data();
        const float* s = input.pull(128).data();
        l.insert(l.end(), a, a + 128);
        r.insert(r.end(), b, b + 128);
        x.insert(x.end(), s, s + 128);
        e.process(128, 0);
    }
    EXPECT_EQ(l, x);
    EXPECT_NE(r, x);
    // Serial again: filter 1 into filter 2, the output is filter 2.
    left->routing.setValue(FilterRouting::kSerial);
    EXPECT_EQ(left->getRoutedOutput(), &left->getFilter(1));
    EXPECT_EQ(left->getFilter(1).getInput(), &left->getFilter(0));
    EXPECT_EQ(left->getFilter(0).getInput(), &input);
}

// "Slope" index i drives GenericFilter::Slope i + 1; "Clean" is the biquad
// slot after the ten characteristics, on the position's shared biquad.
TEST_F(ComboFixture, SlopeAndCharacteristicIndices) {
    auto c = make(0, FilterRouting::kSerial);
    for (int i = 0; i < 3; ++i) {
        banks->setSlope(0, i);
        banks->update();
        EXPECT_EQ(c->getFilter(0).slope.getValue(), static_cast<GenericFilter::Slope>(i + 1));
    }
    banks->setCharacteristic(0, 10);
    banks->update();
    EXPECT_EQ(c->getFilter(0).chosenSlot(), 10);
    EXPECT_EQ(c->getFilter(0).getParallelUnit(), &banks->unit(c->liveBank(), 0).biquadUnit());
    banks->setCharacteristic(0, 2);
    banks->update();
    EXPECT_EQ(c->getFilter(0).chosenSlot(), 2);
}

// With both filters off the input block passes and no filter runs; a filter
// switched on glides in from there.
TEST_F(ComboFixture, BothFiltersOffPassTheInputWithoutRunningThem) {
    auto c = make(0, FilterRouting::kSerial);
    configure(*c, 0, false, 3, 0);
    configure(*c, 1, false, 3, 0);
    for (int block = 0; block < 3; ++block) {
        e.nextBlock();
        const wave::BasicBlock<float>& out = c->getOutput()->pull(128);
        EXPECT_EQ(&out, &input.getCurrentBlock());
        EXPECT_FALSE(c->getFilter(0).isComputedThisBlock());
        EXPECT_FALSE(c->getFilter(1).isComputedThisBlock());
        e.process(128, 0);
    }
    c->setEnabled(0, true);
    e.nextBlock();
    c->getOutput()->pull(128);
    EXPECT_TRUE(c->getFilter(1).isComputedThisBlock());
    EXPECT_FALSE(c->getFilter(0).mix.getParameter().getBlock().isConstant());
    e.process(128, 0);
}

// Off and settled, the output forwards its pulls to the input; switching a
// filter on still glides after a block in which the output was pulled, and
// jumps after one in which it was not, as for a parameter rendered anywhere.
TEST_F(ComboFixture, ASwitchAfterForwardedBlocksGlidesOnlyAfterAPulledBlock) {
    for (bool pulledLast : {true, false}) {
        SCOPED_TRACE(pulledLast);
        auto c = make(0, FilterRouting::kSerial);
        configure(*c, 0, false, 3, 0);
        configure(*c, 1, false, 3, 0);
        run(*c->getOutput(), 20);
        EXPECT_EQ(c->getOutput()->getForward(), &input);
        if (!pulledLast) {
            e.nextBlock();
            e.process(128, 0);
        }
        c->setEnabled(0, true);
        EXPECT_EQ(c->getOutput()->getForward(), nullptr);
        EXPECT_EQ(c->getFilter(0).mix.getParameter().isRamping(), pulledLast);
    }
}

// A routing change while the combination plays crossfades over 20 ms: the
// output moves from the old routing's to the new one's no faster than the
// signal itself moves, and filter 2, whose input moves from filter 1 to the
// input and back, keeps its state. Once the fade is over the output is the
// new routing's block itself and filter 2 reads its input directly again.
TEST_F(ComboFixture, ARoutingChangeWhilePlayingCrossfades) {
    auto c = make(0, FilterRouting::kSerial);
    configure(*c, 0, true, 10, 0);
    configure(*c, 1, true, 10, 1);
    auto largestStep = [](const std::vector<float>& y, std::size_t from, std::size_t to) {
        float largest = 0.0f;
        for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
            largest = std::max(largest, std::fabs(y[i] - y[i - 1]));
        return largest;
    };
    std::vector<float> y = run(*c->getOutput(), 20);
    for (FilterRouting routing : {FilterRouting::kParallel, FilterRouting::kSerial}) {
        SCOPED_TRACE(static_cast<int>(routing));
        const float before = largestStep(y, y.size() - 1280, y.size());
        c->routing.setValue(routing);
        const std::size_t from = y.size() - 1;
        const std::vector<float> fade = run(*c->getOutput(), 20);
        y.insert(y.end(), fade.begin(), fade.end());
        const float after = largestStep(y, y.size() - 1280, y.size());
        EXPECT_LT(largestStep(y, from, y.size()), 1.1f * std::max(before, after));
        EXPECT_EQ(&c->getOutput()->getCurrentBlock(), &c->getRoutedOutput()->getCurrentBlock());
        EXPECT_EQ(c->getFilter(1).getInput(), routing == FilterRouting::kSerial
                                                  ? static_cast<wave::Producer*>(&c->getFilter(0))
                                                  : &input);
    }
}

namespace {
float largestStep(const std::vector<float>& y, std::size_t from, std::size_t to) {
    float largest = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        largest = std::max(largest, std::fabs(y[i] - y[i - 1]));
    return largest;
}
} // namespace

// A new design while the combination plays crossfades over 20 ms from the
// live bank's filters to the other bank's, which take the whole new design:
// the output moves no faster than the signal itself does. Both banks are
// computed during the fade; after it only the new one is, its output the
// routed output's block itself, and the settled routing is offered again.
TEST_F(ComboFixture, ADesignChangeWhilePlayingCrossfadesToTheOtherBank) {
    for (int change : {0, 1, 2}) { // response, characteristic, slope
        SCOPED_TRACE(change);
        auto c = make(0, FilterRouting::kSerial);
        configure(*c, 0, true, 3, 0);
        configure(*c, 1, true, 3, 0);
        std::vector<float> y = run(*c->getOutput(), 40);
        const int from = c->liveBank();
        EXPECT_NE(c->settledSource(), nullptr);
        if (change == 0) banks->setResponse(0, 1);
        if (change == 1) banks->setCharacteristic(0, 10);
        if (change == 2) banks->setSlope(0, 2);
        const std::size_t at = y.size();
        const std::vector<float> first = run(*c->getOutput(), 1);
        y.insert(y.end(), first.begin(), first.end());
        EXPECT_EQ(c->liveBank(), 1 - from);
        EXPECT_TRUE(c->isCrossfading());
        EXPECT_EQ(c->settledSource(), nullptr);
        EXPECT_TRUE(c->bankFilter(from, 0).isComputedThisBlock());
        EXPECT_TRUE(c->getFilter(0).isComputedThisBlock());
        const MultiDesignFilter& changed = c->getFilter(0);
        EXPECT_EQ(changed.response.getValue(),
                  change == 0 ? GenericFilter::kHighPass : GenericFilter::kLowPass);
        EXPECT_EQ(changed.chosenSlot(), change == 1 ? 10 : 3);
        EXPECT_EQ(changed.slope.getValue(), change == 2 ? GenericFilter::kSlope48 : GenericFilter::kSlope24);
        // The other position keeps its design on the new bank.
        EXPECT_EQ(c->getFilter(1).chosenSlot(), 3);
        EXPECT_EQ(c->getFilter(1).slope.getValue(), GenericFilter::kSlope24);
        // The old bank's filters are as they were.
        EXPECT_EQ(c->bankFilter(from, 0).response.getValue(), GenericFilter::kLowPass);
        EXPECT_EQ(c->bankFilter(from, 0).chosenSlot(), 3);

        const std::vector<float> after = run(*c->getOutput(), 40);
        y.insert(y.end(), after.begin(), after.end());
        const float before = largestStep(y, at - 1280, at);
        const float settled = largestStep(y, y.size() - 1280, y.size());
        EXPECT_LT(largestStep(y, at - 1, at + 2560), 1.1f * std::max(before, settled));

        EXPECT_FALSE(c->isCrossfading());
        EXPECT_FALSE(banks->isCrossfading());
        EXPECT_FALSE(c->bankFilter(from, 0).isComputedThisBlock());
        EXPECT_FALSE(c->bankFilter(from, 1).isComputedThisBlock());
        EXPECT_TRUE(c->getFilter(0).isComputedThisBlock());
        EXPECT_EQ(&c->getOutput()->getCurrentBlock(), &c->getRoutedOutput()->getCurrentBlock());
        EXPECT_NE(c->settledSource(), nullptr);
    }
}

// A design change takes effect at once, in the live bank's filters and
// without a crossfade, where nothing would be heard of one: when the
// combination's output was not pulled in the block that just ended, when
// no sample has passed since the environment's last reset mark (a light
// reset or a full one), and when both filters are off.
TEST_F(ComboFixture, ADesignChangeTakesEffectAtOnceWhereNothingPlays) {
    enum class Before { kNotPulled, kLightReset, kFullReset, kFiltersOff };
    for (Before before : {Before::kNotPulled, Before::kLightReset, Before::kFullReset, Before::kFiltersOff}) {
        SCOPED_TRACE(static_cast<int>(before));
        auto c = make(0, FilterRouting::kSerial);
        const bool on = before != Before::kFiltersOff;
        configure(*c, 0, on, 3, 0);
        configure(*c, 1, on, 3, 0);
        run(*c->getOutput(), 20);
        if (before == Before::kNotPulled) {
            e.nextBlock();
            e.process(128, 0);
        }
        if (before == Before::kLightReset) e.reset(wave::Environment::kResetLight);
        if (before == Before::kFullReset) e.reset(wave::Environment::kResetActive);
        const int live = c->liveBank();
        banks->setResponse(0, 2);
        run(*c->getOutput(), 1);
        EXPECT_EQ(c->liveBank(), live);
        EXPECT_FALSE(c->isCrossfading());
        EXPECT_FALSE(banks->isCrossfading());
        EXPECT_EQ(c->getFilter(0).response.getValue(), GenericFilter::kBandPass);
        EXPECT_FALSE(c->bankFilter(1 - live, 0).isComputedThisBlock());
        // Heard now, the next change crossfades.
        if (on) {
            banks->setResponse(0, 0);
            run(*c->getOutput(), 1);
            EXPECT_TRUE(c->isCrossfading());
        }
    }
}

// Changes that come between two blocks make one crossfade; those that come
// while a crossfade runs wait for its end and are taken as one: the banks
// then flip again to what was asked last, or stay when that is what the
// live bank already plays. A reset ends a running crossfade at once.
TEST_F(ComboFixture, ChangesDuringACrossfadeWaitForItsEnd) {
    auto c = make(0, FilterRouting::kSerial);
    configure(*c, 0, true, 3, 0);
    configure(*c, 1, true, 3, 0);
    run(*c->getOutput(), 20);
    const int first = c->liveBank();
    banks->setResponse(0, 1); // LP to HP, 24 to 48: to the other bank
    banks->setSlope(0, 2);
    run(*c->getOutput(), 2);
    EXPECT_EQ(c->getFilter(0).slope.getValue(), GenericFilter::kSlope48);
    banks->setCharacteristic(1, 10);
    banks->setResponse(0, 2);
    run(*c->getOutput(), 1);
    // Still the first crossfade, to HP.
    EXPECT_EQ(c->liveBank(), 1 - first);
    EXPECT_EQ(c->getFilter(0).response.getValue(), GenericFilter::kHighPass);
    EXPECT_EQ(c->getFilter(1).chosenSlot(), 3);
    run(*c->getOutput(), 6);
    // Over after 20 ms (7.5 blocks), at the start of the ninth block since
    // the first change: back to the first bank with both later changes.
    EXPECT_EQ(c->liveBank(), first);
    EXPECT_TRUE(c->isCrossfading());
    EXPECT_EQ(c->getFilter(0).response.getValue(), GenericFilter::kBandPass);
    EXPECT_EQ(c->getFilter(1).chosenSlot(), 10);
    EXPECT_EQ(c->bankFilter(1 - first, 0).response.getValue(), GenericFilter::kHighPass);

    // A change and its undoing during the crossfade: nothing more to do.
    banks->setSlope(0, 0);
    banks->setSlope(0, 2);
    run(*c->getOutput(), 10);
    EXPECT_EQ(c->liveBank(), first);
    EXPECT_FALSE(c->isCrossfading());

    // A reset during a crossfade ends it; a change then waits no more (and
    // takes effect at once, nothing having played since the reset).
    banks->setResponse(0, 0);
    run(*c->getOutput(), 1);
    EXPECT_TRUE(c->isCrossfading());
    e.reset(wave::Environment::kResetLight);
    banks->setResponse(0, 1);
    run(*c->getOutput(), 1);
    EXPECT_EQ(c->liveBank(), 1 - first);
    EXPECT_FALSE(c->isCrossfading());
    EXPECT_EQ(c->getFilter(0).response.getValue(), GenericFilter::kHighPass);
}
