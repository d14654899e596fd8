#include "dsp/SwitchFade.h"

#include "dsp/FloatParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using wave::Environment;

// A fade of 1 ms at 48 kHz (48 samples) on a gain that glides, pulled block
// by block as a mixer pulls its gains.
struct Faded : ::testing::Test {
    Faded() {
        e.setSampleRate(48000.0f);
        fade.time.setValue(1.0f);
        level.getParameter().setLimits(0.0f, 4.0f);
        level.getParameter().setValue(2.0f, 0.0f);
    }
    // One block of count samples: the gain's block, then time passes.
    std::vector<float> block(int count) {
        e.nextBlock();
        const wave::BasicBlock<float>& b = gain.pull(count);
        std::vector<float> out(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            out[static_cast<std::size_t>(i)] = b.data()[b.isConstant() ? 0 : i];
        e.process(count, 0);
        return out;
    }
    Environment e;
    SwitchFade fade{e};
    FloatParameterSource level{e, 0.0f};
    SwitchFade::Gain gain{fade, &level};
};

// Out and back in, each half a cosine of 48 samples: every sample is the
// source's times the fade's gain, 0 where the fade is out, and the source's
// own block (forwarded) once the fade in is over.
TEST_F(Faded, FadesOutAndInAlongHalfACosine) {
    block(16);
    EXPECT_EQ(gain.getForward(), &level) << "no fade: the source's pulls";
    fade.fadeOut();
    EXPECT_EQ(gain.getForward(), nullptr);
    std::vector<float> out;
    for (int b = 0; b < 4; ++b)
        for (float v : block(16))
            out.push_back(v);
    constexpr double kPi = 3.14159265358979323846;
    for (int t = 0; t < 64; ++t) {
        const double expected = t < 48 ? 2.0 * (0.5 + 0.5 * std::cos(kPi * t / 48.0)) : 0.0;
        EXPECT_NEAR(out[static_cast<std::size_t>(t)], expected, 1e-6) << t;
    }
    EXPECT_TRUE(fade.isOut());
    fade.fadeIn();
    out.clear();
    for (int b = 0; b < 4; ++b)
        for (float v : block(16))
            out.push_back(v);
    for (int t = 0; t < 64; ++t) {
        const double expected = t < 48 ? 2.0 * (0.5 - 0.5 * std::cos(kPi * t / 48.0)) : 2.0;
        EXPECT_NEAR(out[static_cast<std::size_t>(t)], expected, 1e-6) << t;
    }
    block(16);
    EXPECT_TRUE(fade.isResting());
    EXPECT_EQ(gain.getForward(), &level);
    EXPECT_EQ(&gain.pull(16), &level.getCurrentBlock());
}

// A fade that turns (a fade out during a fade in, and back) goes on from
// the gain it came to: no step anywhere. A reset ends any fade at once.
TEST_F(Faded, TurnsWithoutAStepAndEndsAtAReset) {
    block(16);
    fade.fadeOut();
    std::vector<float> out = block(16);
    fade.turnBack();
    for (float v : block(16))
        out.push_back(v);
    fade.fadeOut();
    for (float v : block(16))
        out.push_back(v);
    for (std::size_t t = 1; t < out.size(); ++t)
        EXPECT_LT(std::fabs(out[t] - out[t - 1]), 2.0f * 3.1416f / 48.0f + 1e-5f) << t;
    e.reset(Environment::kResetActive);
    EXPECT_TRUE(fade.isResting());
    EXPECT_EQ(block(16), std::vector<float>(16, 2.0f));
}

// Without shortcuts the gain computes each block and gives the same samples.
TEST(SwitchFade, WithoutShortcutsGivesTheSameSamples) {
    std::vector<float> runs[2];
    for (bool shortcuts : {true, false}) {
        Environment e;
        e.setSampleRate(48000.0f);
        e.setShortcutsAllowed(shortcuts);
        SwitchFade fade(e);
        fade.time.setValue(1.0f);
        FloatParameterSource level(e, 0.5f);
        SwitchFade::Gain gain(fade, &level);
        for (int b = 0; b < 12; ++b) {
            if (b == 2) fade.fadeOut();
            if (b == 6) fade.fadeIn();
            if (b == 3) level.setValue(0.75f);
            e.nextBlock();
            const wave::BasicBlock<float>& block = gain.pull(16);
            for (int i = 0; i < 16; ++i)
                runs[shortcuts ? 0 : 1].push_back(block.data()[block.isConstant() ? 0 : i]);
            e.process(16, 0);
        }
        EXPECT_EQ(gain.getForward(), shortcuts ? &level : nullptr);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
