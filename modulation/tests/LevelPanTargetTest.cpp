/*
 * Checks that LevelPanTarget turns a matrix level target and pan target into two gain outputs.
 * Each test sets amounts or slots, calls nextBlock, pulls both voice-controller outputs, then
 * calls process; a block needs that order. Without sum-difference, a positive pan lowers the first
 * gain and a negative pan lowers the second. With it, the gains are level plus and minus pan.
 */
#include "modulation/LevelPanTarget.h"

#include "modulation/tests/MatrixFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

TEST(LevelPanTarget, GainsFollowLevelAndPan) {
    struct Case {
        bool sumDifference;
        float level, pan, first, second;
    };
    // Worked values: with sum-difference, level 2 and pan 0.5 give 2 + 0.5 = 2.5 and 2 - 0.5 =
    // 1.5. Without it, pan 1 takes the first gain to 0.8 - 0.8 = 0.
    const Case cases[] = {
        {false, 0.8f, 0.0f, 0.8f, 0.8f},
        {false, 0.8f, 1.0f, 0.0f, 0.8f},
        {false, 0.8f, -1.0f, 0.8f, 0.0f},
        {true, 2.0f, 0.5f, 2.5f, 1.5f},
    };
    for (const Case& c : cases) {
        test::MatrixFixture f([](ModulationMatrixLayout& l) {
            // Targets 20 and 21 join group 4, whose factors span -1 to 2. The cases' level of 2
            // and pan of -1 lie in that span.
            l.targetGroups[4].maxFactor = 2.0f;
            l.targetGroups[4].minFactor = -1.0f;
            l.targetGroupOf[20] = &l.targetGroups[4];
            l.targetGroupOf[21] = &l.targetGroups[4];
        });
        LevelPanTarget target(*f.matrix, 20, 21, c.sumDifference);
        f.matrix->setTargetAmount(20, c.level);
        f.matrix->setTargetAmount(21, c.pan);
        auto& controller = target.getVoiceController();
        f.e.nextBlock();
        float first = controller.getOutput(0).pull(4).data()[0];
        float second = controller.getOutput(1).pull(4).data()[0];
        f.e.process(4, 0);
        EXPECT_FLOAT_EQ(first, c.first);
        EXPECT_FLOAT_EQ(second, c.second);
        EXPECT_FLOAT_EQ(target.getGain(0).getTarget(), c.first);
        EXPECT_FLOAT_EQ(target.getGain(1).getTarget(), c.second);
        // With only constant amounts and no slot, the target reports idle; the next test shows a
        // connected slot making it busy.
        EXPECT_TRUE(target.isIdle());
    }
}

TEST(LevelPanTarget, ModulatedTargetsRenderPerSample) {
    test::MatrixFixture f;
    LevelPanTarget target(*f.matrix, 5, 6, false);
    f.matrix->setTargetAmount(5, 0.5f);
    f.connect(0, 0, 6, 0.5f); // pan = (0.5 x 2) x 0.5
    EXPECT_FALSE(target.isIdle());
    auto& controller = target.getVoiceController();
    f.e.nextBlock();
    float first = controller.getOutput(0).pull(4).data()[0];
    float second = controller.getOutput(1).pull(4).data()[0];
    f.e.process(4, 0);
    EXPECT_FLOAT_EQ(first, 0.25f); // pan 0.5
    EXPECT_FLOAT_EQ(second, 0.5f);

    // A constant pan of 0 hands the level block to both outputs.
    f.matrix->getController().setLevel(0, 0.0f);
    f.e.nextBlock();
    const wave::BasicBlock<float>* a = &controller.getOutput(0).pull(4);
    const wave::BasicBlock<float>* b = &controller.getOutput(1).pull(4);
    const wave::BasicBlock<float>* level = &f.matrix->targetProducer(5)->pull(4);
    f.e.process(4, 0);
    // Pointer equality proves neither output computes its own block: both hand on the level
    // producer's block.
    EXPECT_EQ(a, level);
    EXPECT_EQ(b, level);
}

// While the level or the pan glides, both gains follow them sample by
// sample: a pan that leaves 0 or comes back to it moves the gains without
// a step, and hands back to the level block where it is 0 again.
TEST(LevelPanTarget, GainsFollowGlidingTargetsSampleBySample) {
    test::MatrixFixture f;
    for (std::int32_t t : {5, 6}) {
        FloatParameter& base = f.matrix->getTarget(t).base;
        // Both targets glide over the same change time for small and large changes, so level and
        // pan move gradually across many blocks.
        base.smallChangeTime.setValue(20.0f);
        base.largeChangeTime.setValue(20.0f);
        base.keepsTime.setValue(true);
    }
    LevelPanTarget target(*f.matrix, 5, 6, false);
    auto& controller = target.getVoiceController();
    f.matrix->setTargetAmount(5, 0.8f);
    std::vector<float> first, second, level, pan;
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            f.e.nextBlock();
            const float* x = controller.getOutput(0).pull(64).data();
            const float* y = controller.getOutput(1).pull(64).data();
            const float* l = f.matrix->targetProducer(5)->pull(64).data();
            const float* p = f.matrix->targetProducer(6)->pull(64).data();
            first.insert(first.end(), x, x + 64);
            second.insert(second.end(), y, y + 64);
            level.insert(level.end(), l, l + 64);
            pan.insert(pan.end(), p, p + 64);
            f.e.process(64, 0);
        }
    };
    run(1);
    f.matrix->setTargetAmount(6, -0.5f);
    run(20);
    f.matrix->setTargetAmount(6, 0.0f);
    f.matrix->setTargetAmount(5, 0.4f);
    run(20);
    // Index 1280 = 64 + 20 x 64 is the first sample after the pan was set back to 0. It still
    // reads exactly -0.5, so the glide to -0.5 had settled.
    ASSERT_EQ(pan[64 * 20], -0.5f) << "the pan settled";
    ASSERT_EQ(pan.back(), 0.0f);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Each sample must match the static formulas on its own level and pan. For example, level
        // 0.8 and pan -0.5 give first 0.8 and second 0.4.
        ASSERT_FLOAT_EQ(first[i], level[i] - std::max(pan[i], 0.0f) * level[i]) << i;
        ASSERT_FLOAT_EQ(second[i], level[i] + std::min(pan[i], 0.0f) * level[i]) << i;
        if (i > 0) {
            // A jump above 1e-3 between neighbouring samples of the second gain would show a step
            // where the pan leaves or returns to 0.
            ASSERT_LT(std::fabs(second[i] - second[i - 1]), 1e-3f) << "a step at " << i;
        }
    }
}
