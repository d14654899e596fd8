#include "effect/FeedbackLimiter.h"

#include "modulation/tests/ModulationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct LimiterFixture : ::testing::Test {
    wave::Environment e;
    test::FunctionSource line{e, [](long i) { return static_cast<float>(i % 7) - 3.0f; }};
    test::ConstantSource filtered{e, 2.0f};
    test::FunctionSource numerator{e, [](long) { return 0.5f; }, true};
    test::FunctionSource denominator{e, [](long) { return 2.0f; }, true};
};
} // namespace

// Fed the line's own block (filters passing), the levels are not pulled and
// only the sign applies; fed anything else, the level ratio limits the gain.
TEST_F(LimiterFixture, SkipsTheLevelsOnlyForTheUnfilteredBlock) {
    FeedbackLimiter limiter(e, &line);
    limiter.setNumeratorLevel(&numerator);
    limiter.setDenominatorLevel(&denominator);
    limiter.gain.getParameter().setLimits(-1.0f, 1.0f);
    limiter.gain.setValue(-1.0f);
    limiter.setInput(&line);
    std::vector<float> out = test::runBlock(e, limiter, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 3.0f - static_cast<float>(i % 7)) << i;
    EXPECT_EQ(numerator.runs + denominator.runs, 0);

    limiter.setInput(&filtered);
    out = test::runBlock(e, limiter, 16);
    for (float x : out)
        EXPECT_FLOAT_EQ(x, 2.0f * 0.25f * -1.0f);
    EXPECT_EQ(numerator.runs, 1);
}

namespace {
// Hands on the block of the producer it is set to (a stand-in for the
// feedback filters' output: their own block, or the line's while they are off).
class Handing : public wave::Source {
public:
    Handing(wave::Environment& e, wave::Producer* to) : wave::Source(e, kNoOwnBlock), to(to) {}
    void produce(wave::BasicBlock<float>*, int count, wave::ProduceMode) noexcept override {
        setCurrentBlock(to->pull(count));
    }
    wave::Producer* to;
};
} // namespace

// When the filters go off after they made the signal louder (the ratio near
// 0.5), the gain glides back to 1 as the levels' smoothing follows, instead of
// stepping there; once the levels agree the line's own block passes again
// without running them, and filters that come back start from a ratio of 1.
TEST(FeedbackLimiter, TheRatioGlidesBackToOneWhenTheFiltersGoOff) {
    wave::Environment e;
    e.setSampleRate(48000.0f);
    test::FunctionSource line{e, [](long i) { return std::sin(0.05f * static_cast<float>(i)); }};
    test::FunctionSource louder{e, [](long i) { return 2.0f * std::sin(0.05f * static_cast<float>(i)); }};
    Handing filters(e, &louder);
    SignalSmoother delayLevel(e), filteredLevel(e);
    for (SignalSmoother* level : {&delayLevel, &filteredLevel})
        level->smoothMethod.setValue(SignalSmoother::kRectify);
    delayLevel.setInput(&line);
    filteredLevel.setInput(&filters);
    FeedbackLimiter limiter(e, &line);
    limiter.setLevels(&delayLevel, &filteredLevel);
    limiter.setInput(&filters);
    // The gain each sample of a block got, where the line is not near 0.
    auto gains = [&](int blocks, const test::FunctionSource& source) {
        std::vector<float> g;
        for (int b = 0; b < blocks; ++b) {
            e.nextBlock();
            const float* y = limiter.pull(128).data();
            const float* x = source.getCurrentBlock().data();
            for (int i = 0; i < 128; ++i)
                if (std::fabs(x[i]) > 0.3f) g.push_back(y[i] / x[i]);
            e.process(128, 0);
        }
        return g;
    };
    auto largestStep = [](const std::vector<float>& g) {
        float step = 0.0f;
        for (std::size_t i = 1; i < g.size(); ++i)
            step = std::max(step, std::fabs(g[i] - g[i - 1]));
        return step;
    };
    EXPECT_NEAR(gains(375, louder).back(), 0.5f, 0.01f);

    filters.to = &line;
    const std::vector<float> off = gains(375, line);
    EXPECT_NEAR(off.front(), 0.5f, 0.01f);
    EXPECT_LT(largestStep(off), 0.002f);
    EXPECT_EQ(off.back(), 1.0f);
    EXPECT_TRUE(limiter.levelsAgree());
    e.nextBlock();
    EXPECT_EQ(&limiter.pull(128), &line.getCurrentBlock());
    EXPECT_FALSE(delayLevel.isComputedThisBlock());
    e.process(128, 0);

    filters.to = &louder;
    const std::vector<float> on = gains(10, louder);
    EXPECT_NEAR(on.front(), 1.0f, 0.01f);
    EXPECT_LT(largestStep(on), 0.002f);
}
