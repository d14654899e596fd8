/*
 * Unit tests for a block-based signal graph, in which an Environment advances blocks and keeps an
 * ordered processing list of producers. Producers compute at most once per block when pulled,
 * unless held. Each test drives the same cycle: nextBlock() opens a block, pulls compute producers
 * on demand, and process(count, flags) runs the scheduled list and advances the sample position.
 * Child environments built with a rate factor follow their parent's rate, block counter, position,
 * display and teardown state. Registered components receive resets and rate changes. Helper
 * producers count computes, resets and modes so that each path can be checked.
 */
#include "dsp/tests/GraphFixtures.h"

#include "dsp/FloatParameter.h"

#include "dsp/wave/Environment.h"
#include "dsp/wave/Producer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using test::CountingComponent;
using test::CountingSource;
using wave::Environment;

// Two pulls in one block must return the very same block object, and the compute count matches the
// block number. Calling process() afterwards must not compute the producer again, because its
// order was never set and it stays out of the processing list.
TEST(SignalGraph, ComputesOncePerBlockWhateverTheConsumers) {
    Environment e;
    CountingSource p(e);
    for (int block = 1; block <= 3; ++block) {
        e.nextBlock();
        const wave::BasicBlock<float>& first = p.pull(64);
        const wave::BasicBlock<float>& second = p.pull(64);
        EXPECT_EQ(&first, &second);
        EXPECT_EQ(p.computed, block);
        EXPECT_EQ(first.data()[63], static_cast<float>(block));
        e.process(64, 0);
        EXPECT_EQ(p.computed, block) << "an unscheduled producer is only computed when pulled";
    }
    EXPECT_EQ(p.modes, (std::vector<int>{0, 0, 0}));
}

// After two pulls, process() computes first a second time in kScheduledFirst mode because it has
// order 0. later, with order 1, is already computed and is skipped. unpulled is computed only by
// process(), in kScheduled mode.
TEST(SignalGraph, OrderZeroIsComputedAgainWhenPulledOrderOneIsNot) {
    Environment e;
    CountingSource first(e), later(e), unpulled(e);
    first.setOrder(0);
    later.setOrder(1);
    unpulled.setOrder(1);
    e.nextBlock();
    first.pull(32);
    later.pull(32);
    e.process(32, 0);
    EXPECT_EQ(first.modes, (std::vector<int>{Environment::kPulled, Environment::kScheduledFirst}));
    EXPECT_EQ(later.modes, (std::vector<int>{Environment::kPulled}));
    EXPECT_EQ(unpulled.modes, (std::vector<int>{Environment::kScheduled}));
    // process(32, 0) advances the sample position by the chunk size, from 0 to 32.
    EXPECT_EQ(e.getSamplePosition(), 32u);
}

// Trace of the insertion rule: a(2) gives [a]; b(1) goes after the empty order-0 group, giving
// [b,a]; c(0) goes in front, giving [c,b,a]; d(1) goes right after c, giving [c,d,b,a]; f(0) goes
// in front, giving [f,c,d,b,a]; g(7) is appended, giving [f,c,d,b,a,g].
TEST(SignalGraph, ProcessingListKeepsItsInsertionOrder) {
    Environment e;
    CountingSource a(e), b(e), c(e), d(e), f(e), g(e);
    a.setOrder(2);
    b.setOrder(1);
    c.setOrder(0);
    d.setOrder(1);
    f.setOrder(0);
    g.setOrder(7);
    // Order 0 in front (newest first), then the newest order 1 first, then the rest appended.
    std::vector<wave::Producer*> expected{&f, &c, &d, &b, &a, &g};
    EXPECT_EQ(e.getProcessingList(), expected);
    EXPECT_EQ(e.getOrderZeroCount(), 2);

    // Moving a producer from order 0 to order 1 keeps the groups consistent.
    f.setOrder(1);
    expected = {&c, &f, &d, &b, &a, &g};
    EXPECT_EQ(e.getProcessingList(), expected);
    EXPECT_EQ(e.getOrderZeroCount(), 1);
}

// Covers three ways of leaving the processing list: destruction, setActive(false), and setOrder
// while inactive. Reactivation puts a producer back at its stored order.
TEST(SignalGraph, DeactivationDestructionAndReactivation) {
    Environment e;
    CountingSource kept(e);
    kept.setOrder(3);
    {
        // An order-0 producer that goes out of scope must be unlinked and must also lower the
        // order-zero count, which is checked after the closing brace.
        CountingSource temporary(e);
        temporary.setOrder(0);
        EXPECT_EQ(e.getProcessingList().size(), 2u);
    }
    EXPECT_EQ(e.getProcessingList(), (std::vector<wave::Producer*>{&kept}));
    EXPECT_EQ(e.getOrderZeroCount(), 0);

    kept.setActive(false);
    EXPECT_TRUE(e.getProcessingList().empty());
    e.nextBlock();
    e.process(16, 0);
    // An inactive producer is neither listed nor computed by process().
    EXPECT_EQ(kept.computed, 0);

    // An inactive producer only stores its order.
    kept.setOrder(0);
    EXPECT_TRUE(e.getProcessingList().empty());
    kept.setActive(true);
    EXPECT_EQ(e.getProcessingList(), (std::vector<wave::Producer*>{&kept}));
    EXPECT_EQ(e.getOrderZeroCount(), 1);
    EXPECT_EQ(kept.resets, 0) << "only registered producers are reset on activation";

    // Calling registerComponent() in the constructor is what makes this producer take part in
    // resets; the plain CountingSource above never does.
    struct Registered : CountingSource {
        explicit Registered(Environment& e) : CountingSource(e) { registerComponent(); }
    } registered(e);
    registered.setActive(false);
    registered.setActive(true);
    // A deactivate and reactivate cycle resets a registered producer exactly once.
    EXPECT_EQ(registered.resets, 1);
}

// With kSkipProcessing, process() advances the position by the full 100 samples but computes
// nothing, not even an order-0 producer.
TEST(SignalGraph, SkipFlagOnlyAdvancesTime) {
    Environment e;
    CountingSource p(e);
    p.setOrder(0);
    e.nextBlock();
    e.process(100, Environment::kSkipProcessing);
    EXPECT_EQ(p.computed, 0);
    EXPECT_EQ(e.getSamplePosition(), 100u);
}

// Once beginTeardown() has been called, destroying a producer leaves its list entry in place.
// Dropping that entry is left to the environment's own destruction.
TEST(SignalGraph, TeardownSkipsListUpkeep) {
    Environment e;
    auto p = std::make_unique<CountingSource>(e);
    p->setOrder(1);
    e.beginTeardown();
    p.reset();
    EXPECT_EQ(e.getProcessingList().size(), 1u) << "the list is left for the environment to drop";
}

TEST(SignalGraph, SampleRateChanges) {
    Environment e;
    // A child built with factor 2 runs at twice the parent's rate, so a parent at 44100 gives
    // 88200.
    Environment child(e, 2);
    EXPECT_EQ(child.getSampleRate(), 88200.0f);
    CountingSource active(e), inactive(e);
    CountingComponent component(e), childComponent(child);
    struct Registered : CountingSource {
        explicit Registered(Environment& e) : CountingSource(e) { registerComponent(); }
    } registeredActive(e), registeredInactive(e);
    registeredInactive.setActive(false);

    std::vector<std::string> calls;
    // The primary handler receives the environment as its argument. The two added handlers then
    // run after it in reverse order of adding, as the expected call list below shows.
    e.sampleRateChanged.setHandler(NotifyEvent::bind([&](void* arg) {
        EXPECT_EQ(arg, &e);
        calls.push_back("primary");
    }));
    e.sampleRateChanged.addHandler(NotifyEvent::bind([&] { calls.push_back("first added"); }));
    e.sampleRateChanged.addHandler(NotifyEvent::bind([&] { calls.push_back("last added"); }));

    e.nextBlock();
    e.process(50, 0);

    // 44100.0f + 1e-8f rounds to 44100.0f in float, so this sets the current rate again. No
    // handler fires, no component is reset and the full reset mark stays 0.
    e.setSampleRate(44100.0f + 1e-8f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(component.resets, 0);
    EXPECT_EQ(e.getFullResetMark(), 0u);

    // A real change scales the child (48000 × 2 = 96000), calls every handler, and resets all
    // registered components, whether active or not. Both reset marks then move to the current
    // sample position, 50.
    e.setSampleRate(48000.0f);
    EXPECT_EQ(e.getSampleRate(), 48000.0f);
    EXPECT_EQ(child.getSampleRate(), 96000.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"primary", "last added", "first added"}));
    EXPECT_EQ(component.resets, 1);
    EXPECT_EQ(registeredActive.resets, 1);
    EXPECT_EQ(registeredInactive.resets, 1) << "a rate change reaches every registered component";
    EXPECT_EQ(active.resets, 0) << "unregistered producers are not reached";
    EXPECT_EQ(childComponent.resets, 2) << "its own rate change, then the parent's reset(1)";
    EXPECT_EQ(e.getResetMark(), 50u);
    EXPECT_EQ(e.getFullResetMark(), 50u);
}

// Each row gives, for one reset mode, the expected effects: whether the parent's full reset mark
// moves, how many resets the active and the inactive registered producers get, whether the child's
// reset mark moves, and how many resets the child's component gets. The parent's plain reset mark
// always moves to 40.
TEST(SignalGraph, ResetModes) {
    struct Case {
        int mode;
        bool fullMarkMoves;
        int activeResets, inactiveResets;
        bool childMarkMoves;
        int childResets;
    };
    const Case cases[] = {
        {Environment::kResetActive, true, 1, 0, true, 1},
        {Environment::kResetAll, true, 1, 1, true, 1},
        {Environment::kResetLight, false, 0, 0, true, 0},
        {Environment::kResetActiveHere, true, 1, 0, false, 0},
        {Environment::kResetSwitch, false, 1, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Environment e;
        Environment child(e, 1);
        struct Registered : CountingSource {
            explicit Registered(Environment& e) : CountingSource(e) { registerComponent(); }
        } active(e), inactive(e);
        inactive.setActive(false);
        // Deactivation or reactivation may reset a registered producer by itself, so only the
        // change caused by reset() is compared.
        int inactiveBefore = inactive.resets;
        CountingComponent childComponent(child);
        e.nextBlock();
        e.process(40, 0);
        e.reset(c.mode);
        EXPECT_EQ(e.getResetMark(), 40u);
        EXPECT_EQ(e.getFullResetMark(), c.fullMarkMoves ? 40u : 0u);
        EXPECT_EQ(active.resets, c.activeResets);
        EXPECT_EQ(inactive.resets - inactiveBefore, c.inactiveResets);
        EXPECT_EQ(child.getResetMark(), c.childMarkMoves ? 40u : 0u);
        EXPECT_EQ(childComponent.resets, c.childResets);
    }
}

// isIdle() is true only while every registered component is idle, including those of child
// environments.
TEST(SignalGraph, IdleOnlyWhenEveryComponentAndChildIs) {
    Environment e;
    Environment child(e, 1);
    struct Registered : CountingSource {
        explicit Registered(Environment& e) : CountingSource(e) { registerComponent(); }
    } a(e), c(child);
    EXPECT_TRUE(e.isIdle());
    a.idle = false;
    EXPECT_FALSE(e.isIdle());
    a.idle = true;
    c.idle = false;
    EXPECT_FALSE(e.isIdle());
}

// After two nextBlock() calls and a process(10), the child reports the parent's block counter (2),
// its display flag and its position (10). beginTeardown() also reaches the child.
TEST(SignalGraph, ChildEnvironmentsFollowTheirParent) {
    Environment e;
    Environment child(e, 3);
    e.nextBlock();
    e.nextBlock();
    e.setDisplayActive(true);
    e.process(10, 0);
    EXPECT_EQ(child.getBlockCounter(), 2u);
    EXPECT_TRUE(child.isDisplayActive());
    EXPECT_EQ(child.getSamplePosition(), 10u);
    e.beginTeardown();
    EXPECT_TRUE(child.isTearingDown());

    // A child that outlives its parent forgets it.
    auto parent = std::make_unique<Environment>();
    // The orphan is declared after parent's unique_ptr and outlives the parent object, so
    // destroying the parent must clear the child's parent pointer.
    Environment orphan(*parent, 2);
    parent.reset();
    EXPECT_EQ(orphan.getParent(), nullptr);
}

class TwoOutputs : public wave::MultiProducer {
public:
    explicit TwoOutputs(Environment& e) : wave::MultiProducer(e, 2) {}
    void processAll(const wave::BasicBlock<float>** outputs, int count, wave::ProduceMode) noexcept override {
        ++computed;
        for (int i = 0; i < count; ++i) {
            getOutputBlock(0).data()[i] = 1.0f;
            getOutputBlock(1).data()[i] = 2.0f;
        }
        // Output 1 may also be handed another block.
        if (shareZero) outputs[1] = &getEnvironment().getZeroBlock();
    }
    int computed = 0;
    bool shareZero = false;
};

// Pulling output 1 computes both outputs, so the later pull of output 0 and the scheduled pass
// from its order 2 reuse that same compute, and computed stays at 1.
TEST(SignalGraph, MultiProducerComputesAllOutputsOnOnePull) {
    Environment e;
    TwoOutputs m(e);
    m.getOutput(0).setOrder(2);
    e.nextBlock();
    EXPECT_EQ(m.getOutput(1).pull(8).data()[7], 2.0f);
    EXPECT_EQ(m.getOutput(0).pull(8).data()[7], 1.0f);
    e.process(8, 0);
    EXPECT_EQ(m.computed, 1);
    EXPECT_EQ(m.getOutput(0).currentValue(), 1.0f);

    m.shareZero = true;
    e.nextBlock();
    // With shareZero set, the pull returns the environment's zero block itself rather than the
    // written block.
    EXPECT_EQ(&m.getOutput(1).pull(8), &e.getZeroBlock());
    EXPECT_EQ(m.computed, 2);
}

// Twice a value in both outputs, whole blocks of it; held on the value.
class Doubled : public wave::MultiProducer {
public:
    // value_ is not owned and must outlive this unit.
    Doubled(Environment& e, wave::Producer& value) : wave::MultiProducer(e, 2), value_(&value) {}
    void processAll(const wave::BasicBlock<float>**, int count, wave::ProduceMode) noexcept override {
        ++computed;
        const float v = 2.0f * value_->pull(count).data()[0];
        for (int k = 0; k < 2; ++k) {
            wave::BasicBlock<float>& out = getOutputBlock(k);
            std::fill(out.begin(), out.end(), v);
            out.setConstant(true);
        }
        // The outputs are held for as long as value_ stays settled, with the length taken from the
        // output block. A null note pointer means no render position is recorded.
        holdOutputsOn(value_, nullptr, static_cast<int>(getOutputBlock(0).size()));
    }
    int computed = 0;

private:
    wave::Producer* value_;
};

// Outputs that follow from a held value alone hold on it, noting its render
// in its place where its changes glide (a change right after held blocks
// still glides); a change releases them.
TEST(SignalGraph, OutputsHeldOnASettledValueFollowItsChanges) {
    // The test runs twice: once with both change times at zero, so a new value lands at once, and
    // once with the default glide.
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce);
        Environment e;
        // The sample rate is set before the parameter source is built.
        e.setSampleRate(48000.0f);
        FloatParameterSource value(e, 1.0f);
        if (atOnce) {
            value.getParameter().smallChangeTime.setValue(0.0f);
            value.getParameter().largeChangeTime.setValue(0.0f);
        }
        Doubled doubled(e, value);
        // Each block pulls both outputs and checks that the last sample of output 1 equals the
        // first sample of output 0. Both are constant at twice the value, so 1.0 gives 2.0.
        auto block = [&] {
            e.nextBlock();
            const float first = doubled.getOutput(0).pull(16).data()[0];
            EXPECT_EQ(doubled.getOutput(1).pull(16).data()[15], first);
            e.process(16, 0);
            return first;
        };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(block(), 2.0f);
        // Three blocks compute Doubled only once, because its outputs were held on the unchanged
        // value.
        EXPECT_EQ(doubled.computed, 1);
        // A new value releases the hold and the next block computes again. With no glide the
        // result is 2 × 0.25 = 0.5; with a glide from 1.0 it is still above 0.5.
        value.setValue(0.25f);
        const float changed = block();
        EXPECT_EQ(doubled.computed, 2);
        if (atOnce)
            EXPECT_EQ(changed, 0.5f);
        else
            EXPECT_GT(changed, 0.5f) << "the change glides";
    }
}

// Writes its count as a constant block and holds it for heldFor samples,
// noting held pulls in mark (none when noted is false).
class HoldingSource : public wave::Source {
public:
    HoldingSource(Environment& e, int heldFor, bool noted)
        : wave::Source(e), heldFor_(heldFor), noted_(noted) {}
    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept override {
        ++computed;
        std::fill(block->data(), block->data() + count, static_cast<float>(computed));
        block->setConstant(true);
        hold(heldFor_, noted_ ? &mark : nullptr);
    }
    int computed = 0;
    std::uint64_t mark = 0;

private:
    int heldFor_;
    bool noted_;
};

// A list pulled in one pass leaves every producer as its own pulls would:
// held ones marked computed and their renders noted, one held for fewer
// samples computed again, an unheld one computed, one already pulled in the
// block left alone.
TEST(SignalGraph, PullingAListLeavesWhatSeparatePullsLeave) {
    struct Result {
        std::vector<int> computed;
        std::vector<std::uint64_t> marks;
        std::vector<std::uint32_t> lastComputed;
        std::vector<float> values;
    };
    auto run = [](bool together) {
        Environment e;
        // With 16-sample blocks over three blocks (48 samples), a hold of 64 covers them all and
        // computes once. A hold of 8 does not cover one block, so that producer is computed again
        // each block.
        HoldingSource noted(e, 64, true), quiet(e, 64, false), short_(e, 8, true), early(e, 64, true);
        CountingSource unheld(e);
        wave::Producer* const list[] = {&noted, &short_, &unheld, &quiet, &early};
        for (int block = 0; block < 3; ++block) {
            e.nextBlock();
            // In the last block, early is pulled on its own before the list, so the list must
            // leave it as it is.
            if (block == 2) early.pull(16);
            if (together) {
                wave::Producer::pullEach(list, static_cast<int>(std::size(list)), 16);
            } else {
                for (wave::Producer* p : list)
                    p->pull(16);
            }
            e.process(16, 0);
        }
        Result r;
        for (wave::Producer* p : list) {
            r.lastComputed.push_back(p->getLastComputed());
            r.values.push_back(p->getCurrentBlock().data()[15]);
        }
        r.computed = {noted.computed, short_.computed, unheld.computed, quiet.computed, early.computed};
        r.marks = {noted.mark, short_.mark, early.mark};
        return r;
    };
    const Result separate = run(false);
    const Result together = run(true);
    EXPECT_EQ(together.computed, separate.computed);
    EXPECT_EQ(together.marks, separate.marks);
    EXPECT_EQ(together.lastComputed, separate.lastComputed);
    EXPECT_EQ(together.values, separate.values);
    // Trace of the expected counts: noted, quiet and early are held for 64 samples and computed
    // once; short_ (held for 8) and unheld are computed in all three blocks. The mark 48 is the
    // end of block 2, from 32 to 48.
    EXPECT_EQ(separate.computed, (std::vector<int>{1, 3, 3, 1, 1}));
    EXPECT_EQ(separate.marks[0], 48u) << "a held pull notes the end of its block";
}

// A block's log lists each producer that came to count as computed in it
// once, in the order it did, whichever way it did (a compute, a forward, a
// unit's outputs, a held pull in a list, the processing list); another
// start in the block changes nothing, the next block ends the log and keeps
// it, and a block not started logs nothing.
TEST(SignalGraph, ComputedLogListsEachProducerOfTheBlockOnce) {
    // first (order 0) and scheduled (order 1) are both in the processing list. held is pulled in
    // block 1 with a 64-sample hold, so in block 2 only the held pull through pullEach puts it in
    // the log.
    Environment e;
    CountingSource first(e), scheduled(e), forwarded(e);
    first.setOrder(0);
    scheduled.setOrder(1);
    HoldingSource held(e, 64, true);
    test::Switch forward(e);
    forward.setForward(&forwarded);
    TwoOutputs unit(e);
    wave::Producer* const list[] = {&held};
    e.nextBlock();
    held.pull(16);
    e.process(16, 0);
    std::span<wave::Producer* const> log;
    // Block 1 never called startComputedLog(), so no log exists for it.
    EXPECT_FALSE(e.getComputedLog(e.getBlockCounter(), &log));

    e.nextBlock();
    const std::uint32_t logged = e.getBlockCounter();
    e.startComputedLog();
    first.pull(16);
    forward.pull(16);
    unit.getOutput(1).pull(16);
    // A second start in the same block must keep the entries already logged.
    e.startComputedLog();
    wave::Producer::pullEach(list, 1, 16);
    e.process(16, 0);
    // first appears once even though process() computes it again. Both unit outputs are logged
    // although only output 1 was pulled. scheduled is logged by process().
    const std::vector<wave::Producer*> expected = {
        &first, &forward, &forwarded, &unit.getOutput(0), &unit.getOutput(1), &held, &scheduled};
    ASSERT_TRUE(e.getComputedLog(logged, &log));
    EXPECT_EQ(std::vector<wave::Producer*>(log.begin(), log.end()), expected);
    // first was scheduled-first in block 1, then pulled and scheduled-first again in block 2.
    EXPECT_EQ(first.modes, (std::vector<int>{Environment::kScheduledFirst, Environment::kPulled,
                                             Environment::kScheduledFirst}))
        << "order 0, computed again";

    // Opening the next block ends logging, and the earlier block's log stays readable.
    e.nextBlock();
    EXPECT_FALSE(e.isLoggingComputed());
    first.pull(16);
    e.process(16, 0);
    EXPECT_FALSE(e.getComputedLog(e.getBlockCounter(), &log));
    ASSERT_TRUE(e.getComputedLog(logged, &log));
    EXPECT_EQ(std::vector<wave::Producer*>(log.begin(), log.end()), expected);
}

TEST(SignalGraph, InputReadsAHostBlockAcrossChunksAndNeverPastIt) {
    Environment e;
    wave::Input in(e);
    // Host samples hold i + 1, so no real sample is 0.0 and any silence shows up as an exact 0.
    std::vector<float> host(300);
    for (int i = 0; i < 300; ++i)
        host[i] = static_cast<float>(i + 1);
    in.setSource(host.data(), 300);
    int position = 0;
    // The chunks 128 + 128 + 44 consume exactly the 300 declared samples, leaving 0 remaining.
    for (int chunk : {128, 128, 44}) {
        e.nextBlock();
        const float* out = in.pull(chunk).data();
        for (int i = 0; i < chunk; ++i)
            ASSERT_EQ(out[i], host[position + i]) << position + i;
        position += chunk;
        e.process(chunk, 0);
    }
    EXPECT_EQ(in.getRemaining(), 0);

    // A chunk beyond the declared samples is silence, not an over-read.
    in.setSource(host.data() + 290, 10);
    e.nextBlock();
    const wave::BasicBlock<float>& out = in.pull(16);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out.data()[i], host[290 + i]);
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(out.data()[i], 0.0f);
    e.process(16, 0);

    // A null source yields a constant block of zeros.
    in.setSource(nullptr, 128);
    e.nextBlock();
    const wave::BasicBlock<float>& silent = in.pull(128);
    EXPECT_TRUE(silent.isConstant());
    EXPECT_EQ(silent.data()[127], 0.0f);
}

// A producer that pulls another one, which pulls it back: a cycle without a delay.
class Loop : public wave::Source {
public:
    explicit Loop(Environment& e) : wave::Source(e) {}
    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept override {
        const wave::BasicBlock<float>& in = Producer::pull(other, getEnvironment(), count);
        for (int i = 0; i < count; ++i)
            block->data()[i] = in.data()[i] + 1.0f;
    }
    wave::Producer* other = nullptr;
};

TEST(SignalGraphDeathTest, CycleWithoutDelayIsCaught) {
    Environment e;
    // Trace for builds with NDEBUG: a pulls b, b's pull of a yields 0, b gives 0 + 1 = 1, and a
    // gives 1 + 1 = 2. Without NDEBUG the pull must abort with a message matching "cycle".
    Loop a(e), b(e);
    a.other = &b;
    b.other = &a;
    e.nextBlock();
#ifdef NDEBUG
    // Release builds break the cycle with silence instead of recursing.
    EXPECT_EQ(a.pull(4).data()[0], 2.0f);
#else
    EXPECT_DEATH(a.pull(4), "cycle");
#endif
}

} // namespace
