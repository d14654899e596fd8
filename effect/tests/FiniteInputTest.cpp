/*
 * Checks that FiniteInput turns NaN and infinities into 0 and otherwise leaves samples alone. The
 * first test drives it from a wave::Input through setInput and checks, by address, that a block
 * with only finite samples is passed on as the input's own block. The second test builds two
 * separate environments per case, one where FiniteInput is wired with setInput and one with
 * readFrom, and feeds both the same host buffers step by step. It then checks that outputs, the
 * input's blocks and the host position match, with shortcuts on and off in the readFrom
 * environment.
 */
#include "effect/FiniteInput.h"

#include "modulation/tests/ModulationFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

// Finite input passes as its own block; NaN and infinities read as 0.
TEST(FiniteInput, NonFiniteSamplesReadAsZero) {
    wave::Environment e;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -1e30 and the denormal 1e-40 are finite, so both must come out unchanged.
    std::vector<float> samples = {0.5f, -1e30f, 3.0f, 1e-40f, -2.0f, 7.0f, 0.0f, 1.0f};
    wave::Input input(e);
    FiniteInput finite(e);
    finite.setInput(&input);
    input.setSource(samples.data(), 8);
    e.nextBlock();
    const wave::BasicBlock<float>& first = finite.pull(8);
    // Compared by address: with nothing to replace, the input's block itself is returned, not a
    // copy.
    EXPECT_EQ(&first, &input.getCurrentBlock());
    e.process(8, 0);

    // NaN, +inf and -inf at indices 1, 4 and 6; the expected table has 0 at exactly those places.
    samples[1] = nan;
    samples[4] = inf;
    samples[6] = -inf;
    input.setSource(samples.data(), 8);
    e.nextBlock();
    const wave::BasicBlock<float>& out = finite.pull(8);
    const float expected[] = {0.5f, 0.0f, 3.0f, 1e-40f, 0.0f, 7.0f, 0.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out.data()[i], expected[i]) << i;
}

// Behind a host input (readFrom) the input's copy and the check are one
// pass: blocks, marks and the host position come out as through a plain
// pull of the input, for whole and part groups, short or missing host
// buffers, and non-finite samples anywhere a reader looks (past the count
// in the last group too, left there by an earlier block).
TEST(FiniteInput, ReadingTheHostOnceMatchesThePlainPull) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Step {
        // An empty vector becomes a null buffer in the loop below.
        std::vector<float> samples; // empty: no buffer
        // declared is the length handed to setSource; a value below count models a host buffer
        // shorter than the pull.
        int declared;
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<float> clean = {0.5f, -1.0f, 2.0f, 1e-40f, 3.0f, -4.0f, 5.0f, 6.0f, 7.0f};
    const std::vector<float> nanInGroup = {0.5f, -1.0f, nan, 1.0f, 3.0f, -4.0f, 5.0f, 6.0f, 7.0f};
    const std::vector<float> infInPart = {0.5f, -1.0f, 2.0f, 1.0f, 3.0f, -inf, 5.0f, 6.0f, 7.0f};
    const std::vector<float> nanLate = {0.5f, -1.0f, 2.0f, 1.0f, 3.0f, 4.0f, 5.0f, nan, 7.0f};
    // 36 samples, one of them replaced: two runs of four groups and a group
    // after them, read as long blocks are.
    auto longBlock = [](int at, float value) {
        // 36 samples is nine groups of four; at -1 leaves the pattern (-0.5 to 1.0 in steps of
        // 0.25) untouched.
        std::vector<float> samples(36);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.25f * static_cast<float>(i % 7) - 0.5f;
        if (at >= 0) samples[static_cast<std::size_t>(at)] = value;
        return samples;
    };
    const std::vector<Case> cases = {
        {"whole groups", {{clean, 8, 8}, {nanInGroup, 8, 8}, {clean, 8, 8}}},
        {"part group", {{clean, 9, 6}, {infInPart, 9, 6}, {clean, 9, 5}}},
        {"short host buffer", {{clean, 5, 8}, {nanInGroup, 3, 8}, {infInPart, 6, 7}}},
        {"no buffer", {{{}, 0, 8}, {clean, 8, 8}, {{}, 8, 3}}},
        {"stale sample past the count", {{nanLate, 8, 8}, {clean, 8, 6}, {clean, 8, 2}}},
        {"one sample", {{nanInGroup, 1, 1}, {infInPart, 9, 1}}},
        {"long blocks",
         {{longBlock(-1, 0.0f), 36, 36},
          {longBlock(13, nan), 36, 36},
          {longBlock(22, -inf), 36, 32},
          {longBlock(34, nan), 36, 36},
          {longBlock(17, inf), 36, 20},
          {longBlock(-1, 0.0f), 36, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shortcuts are switched only in the readFrom environment; the setInput environment keeps
        // its default.
        for (bool shortcuts : {true, false}) {
            wave::Environment plainEnvironment;
            wave::Environment onceEnvironment;
            onceEnvironment.setShortcutsAllowed(shortcuts);
            wave::Input plainInput(plainEnvironment);
            wave::Input onceInput(onceEnvironment);
            FiniteInput plain(plainEnvironment);
            FiniteInput once(onceEnvironment);
            plain.setInput(&plainInput);
            once.readFrom(&onceInput);
            for (std::size_t s = 0; s < c.steps.size(); ++s) {
                SCOPED_TRACE(s);
                const Step& step = c.steps[s];
                const float* buffer = step.samples.empty() ? nullptr : step.samples.data();
                plainInput.setSource(buffer, step.declared);
                onceInput.setSource(buffer, step.declared);
                plainEnvironment.nextBlock();
                onceEnvironment.nextBlock();
                const wave::BasicBlock<float>& expected = plain.pull(step.count);
                const wave::BasicBlock<float>& got = once.pull(step.count);
                // Only whether each side passed its input's block through is compared, since the
                // two blocks live in different environments.
                EXPECT_EQ(&expected == &plainInput.getCurrentBlock(), &got == &onceInput.getCurrentBlock());
                EXPECT_EQ(expected.isConstant(), got.isConstant());
                EXPECT_EQ(0,
                          std::memcmp(expected.data(), got.data(), sizeof(float) * std::size_t(step.count)));
                // Rounds up to whole groups of four, e.g. 6 to 8 and 1 to 4, so samples past the
                // count are compared too.
                const int rounded = (step.count + 3) & ~3;
                EXPECT_EQ(0,
                          std::memcmp(plainInput.getCurrentBlock().data(), onceInput.getCurrentBlock().data(),
                                      sizeof(float) * std::size_t(rounded)));
                // The host position left after the pull must match as well.
                EXPECT_EQ(plainInput.getRemaining(), onceInput.getRemaining());
                // Reading through readFrom must still mark the input as computed for this block.
                EXPECT_TRUE(onceInput.isComputedThisBlock());
                plainEnvironment.process(step.count, 0);
                onceEnvironment.process(step.count, 0);
            }
        }
    }
}
