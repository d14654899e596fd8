/*
 * Tests StaticMixer, which sums gain-times-input pairs into the block the environment pulls from
 * it. The cases cover a pair with a null source adding nothing, a single unity pair handing back
 * its input's own block, constant inputs giving a constant block, and a mixer with no pairs
 * returning the environment's zero block. The last test checks that a two-input sum rounds exactly
 * like the one-sample formula.
 */
#include "modulation/StaticMixer.h"

#include "modulation/tests/ModulationFixtures.h"

#include <gtest/gtest.h>

TEST(StaticMixer, SumsGainsTimesInputs) {
    wave::Environment e;
    test::FunctionSource x(e, [](long i) { return float(i); });
    test::ConstantSource y(e, 2.0f);
    StaticMixer m(e);
    m.addPair(1.0f, &x);
    m.addPair(0.5f, &y);
    m.addPair(3.0f, nullptr);
    // With x = i and y = 2, each sample is 1·i + 0.5·2 = i + 1, giving 1, 2, 3, 4; the gain-3 pair
    // with a null source adds nothing.
    EXPECT_EQ(test::runBlock(e, m, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST(StaticMixer, SingleUnityPairIsForwarded) {
    wave::Environment e;
    test::FunctionSource x(e, [](long i) { return float(i); });
    StaticMixer m(e);
    m.addPair(1.0f, &x);
    e.nextBlock();
    const wave::BasicBlock<float>* out = &m.pull(8);
    // Equal addresses show that the mixer returned x's block itself instead of writing a copy.
    EXPECT_EQ(out, &x.getCurrentBlock());
    // The test pulls by hand instead of using runBlock, so it steps the environment itself:
    // nextBlock, pull, then process.
    e.process(8, 0);
}

TEST(StaticMixer, ConstantInputsAndNoInputs) {
    wave::Environment e;
    test::ConstantSource x(e, 2.0f), y(e, 3.0f);
    StaticMixer m(e);
    m.addPair(0.5f, &x);
    m.addPair(2.0f, &y);
    e.nextBlock();
    const wave::BasicBlock<float>& out = m.pull(6);
    EXPECT_TRUE(out.isConstant());
    // 0.5 · 2 + 2 · 3 = 1 + 6 = 7, held in every sample of the constant block.
    EXPECT_EQ(out.data()[5], 7.0f);
    e.process(6, 0);

    StaticMixer empty(e);
    e.nextBlock();
    const wave::BasicBlock<float>* silent = &empty.pull(6);
    // With no pairs the mixer hands out the environment's shared zero block.
    EXPECT_EQ(silent, &e.getZeroBlock());
    e.process(6, 0);
}

TEST(StaticMixer, TwoInputsSumAsTheOneSampleRule) {
    // Each sample is x0 g0 + x1 g1 rounded as written (the product of the
    // first pair, then the sum), whichever gain is unity; 7 samples leave a
    // partial group of four.
    struct Case {
        float g0, g1;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{1.0f, 0.3f}, Case{0.7f, 1.0f}, Case{-1.3f, 0.1f}}) {
        SCOPED_TRACE(testing::Message() << c.g0 << " " << c.g1);
        wave::Environment e;
        auto f0 = [](long i) { return 0.1f + 0.37f * float(i); };
        auto f1 = [](long i) { return 1.0f / (3.0f + float(i)); };
        test::FunctionSource x0(e, f0), x1(e, f1);
        StaticMixer m(e);
        m.addPair(c.g0, &x0);
        m.addPair(c.g1, &x1);
        const std::vector<float> out = test::runBlock(e, m, 7);
        for (int i = 0; i < 7; ++i) {
            // Volatile makes each product round to float before the sum, so the expected value
            // follows the written rounding and not a fused or wider-precision form.
            const volatile float first = f0(i) * c.g0;
            const volatile float second = f1(i) * c.g1;
            EXPECT_EQ(out[static_cast<std::size_t>(i)], first + second) << i;
        }
    }
}
