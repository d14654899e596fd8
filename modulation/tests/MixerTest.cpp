/*
 * Tests Mixer, which scales each input signal by its own gain and combines the results under a
 * selectable operation. The inputs are test sources computed from a sample index that keeps
 * counting across blocks, and runBlock advances one block of the given length. Further tests cover
 * the fast sum, handing a lone unity input through, input-count changes, and a mix built from
 * terms settled outside the mixer, which must match a plain pull bit for bit.
 */
#include "modulation/Mixer.h"

#include "modulation/tests/ModulationFixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Three four-value patterns shared by the operation cases. b holds 0 at index 2, so the ratio
// operations meet a zero divisor there.
struct MixerFixture {
    wave::Environment e;
    float a[4] = {0.5f, -2.0f, 0.0f, 3.0f};
    float b[4] = {0.25f, 4.0f, 0.0f, -1.0f};
    float c[4] = {2.0f, 2.0f, 2.0f, 2.0f};
};

// The mixer receives only a raw pointer, so keep owns each source for the whole test.
test::FunctionSource* pattern(wave::Environment& e, const float* values,
                              std::vector<std::unique_ptr<test::FunctionSource>>& keep) {
    keep.push_back(std::make_unique<test::FunctionSource>(e, [values](long i) { return values[i % 4]; }));
    return keep.back().get();
}

} // namespace

// Every operation over the same three inputs (gains 1, 0.5, 1), each
// repeating four values: the first input starts y, the others combine by
// the rule.
TEST(Mixer, OperationsCombineFurtherInputs) {
    MixerFixture f;
    std::vector<std::unique_ptr<test::FunctionSource>> keep;
    // Worked for sample 0 (a 0.5, x1 0.125, x2 2): add gives 2.625, subtract 0.5 - 0.125 - 2 =
    // -1.625, and multiply 0.5 x 0.125 x 2 = 0.125.
    struct Case {
        Mixer::Operation op;
        std::vector<float> expected;
    };
    // s0 = a, x1 = b * 0.5, x2 = c
    const std::vector<Case> cases = {
        {Mixer::Operation::kAdd, {2.625f, 2.0f, 2.0f, 4.5f}},
        {Mixer::Operation::kSubtract, {-1.625f, -6.0f, -2.0f, 1.5f}},
        {Mixer::Operation::kMaxAbs, {2.0f, 2.0f, 2.0f, 3.0f}},
        {Mixer::Operation::kMultiply, {0.125f, -8.0f, 0.0f, -3.0f}},
        // |a| / |x1| limited to [0,1], 0 where x1 = 0; then / 2
        {Mixer::Operation::kRatioLimited, {0.5f, 0.5f, 0.0f, 0.5f}},
        {Mixer::Operation::kRatio, {2.0f, 0.5f, 0.5f, 3.0f}},
        {Mixer::Operation::kMax, {2.0f, 2.0f, 2.0f, 3.0f}},
        {Mixer::Operation::kMin, {0.125f, -2.0f, 0.0f, -0.5f}},
        {static_cast<Mixer::Operation>(9), {0.5f, 2.0f, 0.0f, 3.0f}},
    };
    for (const Case& k : cases) {
        Mixer m(f.e, 3);
        // Gains are limited to 0..1, and the 0.5 set on input 1 lies inside that range.
        m.setGainRange(0.0f, 1.0f);
        m.operation.setValue(k.op);
        m.setInputSignal(0, pattern(f.e, f.a, keep));
        m.setInputSignal(1, pattern(f.e, f.b, keep));
        m.setInputSignal(2, pattern(f.e, f.c, keep));
        m.getInput(1).gain.setValue(0.5f);
        // Several groups of four.
        auto out = test::runBlock(f.e, m, 16);
        // Sixteen samples run through each pattern four times, and the expected value is picked by
        // the same i % 4.
        for (int i = 0; i < 16; ++i) {
            float expected = k.expected[static_cast<size_t>(i % 4)];
            // Operation 9 lies past the named operations, and the expectation is then the first
            // input alone.
            if (k.op == static_cast<Mixer::Operation>(9)) expected = f.a[i % 4];
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], expected)
                << "operation " << int(k.op) << " sample " << i;
        }
    }
}

// Operation 6 holds the previous group's ratio where the divisor vanishes,
// across blocks too.
TEST(Mixer, KeptRatioCarriesAcrossBlocks) {
    wave::Environment e;
    // Numerator 3 over divisor 2 gives 1.5. The divisor's index keeps counting, so from index 8,
    // the second block, it is 0.
    test::FunctionSource num(e, [](long) { return 3.0f; });
    // divisor: 2 in the first block, 0 from the second
    test::FunctionSource den(e, [](long i) { return i < 8 ? 2.0f : 0.0f; });
    Mixer m(e, 2);
    m.operation.setValue(Mixer::Operation::kRatioKept);
    m.setInputSignal(0, &num);
    m.setInputSignal(1, &den);
    auto first = test::runBlock(e, m, 8);
    for (float v : first)
        EXPECT_FLOAT_EQ(v, 1.5f);
    // The held ratio can be read between blocks, and the second block repeats it where the divisor
    // is 0.
    EXPECT_FLOAT_EQ(m.getKeptRatio(), 1.5f);
    auto second = test::runBlock(e, m, 8);
    for (float v : second)
        EXPECT_FLOAT_EQ(v, 1.5f);
}

TEST(Mixer, FastSumAndGeneralPath) {
    wave::Environment e;
    test::ConstantSource x(e, 0.25f);
    test::FunctionSource y(e, [](long i) { return float(i); });
    Mixer m(e, 2);
    m.setInputSignal(0, &x);
    m.setInputSignal(1, &y);
    // Both inputs are connected at default gains, which selects the fast sum: 0.25 + i for i =
    // 0..3.
    EXPECT_TRUE(m.isFastSum());
    auto sum = test::runBlock(e, m, 4);
    EXPECT_EQ(sum, (std::vector<float>{0.25f, 1.25f, 2.25f, 3.25f}));

    // One input unconnected: the general path, the other input times its gain.
    m.setInputSignal(0, nullptr);
    EXPECT_FALSE(m.isFastSum());
    // The ramp continues at indices 4..7, so gain 0.5 gives 0.5 x 4 = 2 up to 0.5 x 7 = 3.5.
    m.getInput(1).gain.getParameter().setValue(0.5f, 0.0f);
    auto general = test::runBlock(e, m, 4);
    EXPECT_EQ(general, (std::vector<float>{2.0f, 2.5f, 3.0f, 3.5f}));
}

// A single unity input is handed on as its own block; silent gains are skipped.
TEST(Mixer, PassesSingleUnityInputThrough) {
    wave::Environment e;
    test::FunctionSource x(e, [](long i) { return float(i) * 0.5f; });
    test::FunctionSource y(e, [](long) { return 100.0f; });
    Mixer m(e, 2);
    m.setInputSignal(0, &x);
    m.setInputSignal(1, &y);
    // Input 1 at gain 0 is skipped, leaving input 0 at its default unity gain as the only term.
    m.getInput(1).gain.getParameter().setValue(0.0f, 0.0f);
    e.nextBlock();
    const wave::BasicBlock<float>& out = m.pull(16);
    const wave::BasicBlock<float>* passed = &out;
    // Pointer identity shows the output is the source's current block itself, pulled between
    // nextBlock and process.
    EXPECT_EQ(passed, &x.getCurrentBlock());
    e.process(16, 0);
}

TEST(Mixer, ManyInputsSumInGroups) {
    wave::Environment e;
    std::vector<std::unique_ptr<test::ConstantSource>> sources;
    Mixer m(e, 7);
    for (int i = 0; i < 7; ++i) {
        // Input i carries 2 to the power i, so the sum is 1 + 2 + ... + 64 = 127, exact in float.
        sources.push_back(std::make_unique<test::ConstantSource>(e, float(1 << i)));
        m.setInputSignal(i, sources.back().get());
    }
    e.nextBlock();
    const wave::BasicBlock<float>& out = m.pull(8);
    EXPECT_TRUE(out.isConstant());
    EXPECT_EQ(out.data()[0], 127.0f);
    EXPECT_EQ(out.data()[7], 127.0f);
    e.process(8, 0);
}

TEST(Mixer, InputCountChangesKeepGainRange) {
    wave::Environment e;
    Mixer m(e, 1);
    m.setGainRange(0.0f, 2.0f);
    // Growing the count from 1 to 3 applies the 0..2 range to the new inputs, so 5 set on input 2
    // is stored as 2.
    m.inputCount.setValue(3);
    ASSERT_EQ(m.getNumInputs(), 3);
    m.getInput(2).gain.setValue(5.0f);
    EXPECT_EQ(m.getInput(2).gain.getParameter().getTarget(), 2.0f);
    m.inputCount.setValue(0);
    EXPECT_EQ(m.getNumInputs(), 0);
    auto out = test::runBlock(e, m, 4);
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
    m.setInputSignal(5, nullptr); // ignored
}

// A settled sum (signals and gains computed first, the terms handed over)
// gives what a pull of the same mix gives in the same block: the same bits,
// the same constancy, and a lone unity term's own block handed on.
TEST(Mixer, SettledSumMatchesThePull) {
    struct In {
        float constantSignal; // NaN: a ramp
        float gain;           // NaN: a moving gain
    };
    const float ramp = std::nanf("");
    // The cases cover single inputs at gains 0, 1 and 0.5, a silent term beside a unity one, two
    // constants, a negative gain, moving gains, and up to four inputs.
    const std::vector<std::vector<In>> cases = {
        {{ramp, 0.0f}},
        {{ramp, 1.0f}},
        {{ramp, 0.5f}},
        {{ramp, 0.0f}, {ramp, 1.0f}},
        {{ramp, 0.7f}, {ramp, 0.3f}},
        {{0.25f, 2.0f}, {3.0f, 0.5f}},
        {{0.25f, 2.0f}, {ramp, 0.5f}},
        {{ramp, 0.5f}, {0.1f, -1.0f}, {ramp, 0.25f}},
        {{ramp, 0.9f}, {ramp, ramp}},
        {{ramp, ramp}, {ramp, 0.5f}, {ramp, 0.3f}},
        {{ramp, 0.5f}, {0.1f, -1.0f}, {ramp, 0.25f}, {ramp, 0.125f}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<In>& inputs = cases[c];
        wave::Environment e;
        std::vector<std::unique_ptr<wave::Producer>> keep;
        const auto n = static_cast<std::int32_t>(inputs.size());
        Mixer settled(e, n);
        Mixer pulled(e, n);
        std::vector<wave::Producer*> signals;
        std::vector<wave::Producer*> gains;
        for (std::int32_t i = 0; i < n; ++i) {
            const In& in = inputs[static_cast<std::size_t>(i)];
            // Each ramp is offset by -1.1 x i, so no two inputs carry the same samples.
            if (std::isnan(in.constantSignal))
                keep.push_back(std::make_unique<test::FunctionSource>(
                    e, [i](long k) { return 0.37f * float(k) - 1.1f * float(i); }));
            else
                keep.push_back(std::make_unique<test::ConstantSource>(e, in.constantSignal));
            signals.push_back(keep.back().get());
            // Both mixers get the same signals and gains. A moving gain is a fresh source per
            // mixer, 0.01 x (k % 7), which reaches 0 every seventh sample.
            for (Mixer* m : {&settled, &pulled}) {
                m->setGainRange(-4.0f, 4.0f);
                m->setInputSignal(i, signals.back());
                if (std::isnan(in.gain))
                    m->getInput(i).gain.setSource(
                        keep.emplace_back(std::make_unique<test::FunctionSource>(
                                              e, [](long k) { return 0.01f * float(k % 7); }))
                            .get());
                else
                    m->getInput(i).gain.getParameter().setValue(in.gain, 0.0f);
            }
        }
        // Fourteen samples span two periods of the moving gain. Two blocks check that nothing
        // carried between blocks sets the mixers apart.
        constexpr int kCount = 14;
        for (int block = 0; block < 2; ++block) {
            e.nextBlock();
            const wave::BasicBlock<float>& expected = pulled.pull(kCount);
            std::vector<Mixer::SettledTerm> terms;
            for (std::int32_t i = 0; i < n; ++i) {
                // Gains are pulled first. An input whose gain block sparesSignal accepts is left
                // out, and its signal is never pulled.
                const wave::BasicBlock<float>& gain = settled.getInput(i).gain.pull(kCount);
                if (Mixer::sparesSignal(gain)) continue;
                // The signal is pulled before being handed over, so produceSettled finds its
                // current block already computed.
                signals[static_cast<std::size_t>(i)]->pull(kCount);
                terms.push_back({signals[static_cast<std::size_t>(i)], &gain});
            }
            settled.produceSettled(terms.data(), static_cast<int>(terms.size()), kCount);
            const wave::BasicBlock<float>& got = settled.getCurrentBlock();
            // Both mixers must agree on whether the result sits in the mixer's own first block or
            // is an input's block handed on.
            EXPECT_EQ(&got == &settled.getOwnBlock()[0], &expected == &pulled.getOwnBlock()[0])
                << "case " << c;
            EXPECT_EQ(got.isConstant(), expected.isConstant()) << "case " << c;
            // Samples are compared as bits, so +0 against -0 or two different NaNs count as
            // mismatches.
            for (int k = 0; k < kCount; ++k)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got.data()[k]),
                          std::bit_cast<std::uint32_t>(expected.data()[k]))
                    << "case " << c << " sample " << k;
            e.process(kCount, 0);
        }
    }
}
