#include "dsp/wave/PullRecord.h"

#include "dsp/FloatParameter.h"
#include "dsp/tests/GraphFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using wave::Environment;
using wave::Producer;

// A sum over a settled gain: the owner computes the sum itself on later
// blocks, the gain only hands its held block on.
struct SettledSum {
    SettledSum() {
        e.setSampleRate(48000.0f);
        sum.add(&gain, 1.0f);
    }
    // One block the graph computes.
    void pulled(int count) {
        e.nextBlock();
        record.watch();
        sum.pull(count);
        e.process(count, 0);
    }
    bool take() {
        const Producer* listed[] = {&sum};
        return record.take(e.getBlockCounter(), e.getGraphSerial(), listed, 1);
    }
    // One block the owner computes from the record, with a kernel of its
    // own that pulls nothing; its marks left now, deferred, or not at all.
    enum Marks { kReplayed, kDeferred, kNone };
    void settled(int count, Marks marks) {
        e.nextBlock();
        record.markListed();
        const float g = gain.getCurrentBlock().data()[0];
        for (int i = 0; i < count; ++i)
            sum.getOwnBlock()->data()[i] = g;
        if (marks == kReplayed) record.replay(count);
        if (marks == kDeferred) record.defer(count);
        e.process(count, 0);
    }
    // The first sample of the next pulled block.
    float next(int count) {
        e.nextBlock();
        const float first = sum.pull(count).data()[0];
        e.process(count, 0);
        return first;
    }

    Environment e;
    FloatParameterSource gain{e, 0.5f};
    test::Sum sum{e};
    wave::PullRecord record{e};
};

// Blocks computed from a record leave the graph as its pulls would: the
// settled gain counts as computed, and its render is noted, so a change
// after them glides as it does after pulled blocks; a deferred block is
// caught up when the change comes. Without the record's marks the change
// would jump.
TEST(PullRecord, SettledBlocksLeaveWhatTheirPullsLeave) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        SettledSum s;
        s.record.reserve();
        s.pulled(16);
        s.pulled(16);
        ASSERT_TRUE(s.take());
        EXPECT_TRUE(s.record.contains(s.gain));
        EXPECT_TRUE(s.record.isValidFor(16));
        for (int i = 0; i < 4; ++i)
            s.settled(16, static_cast<SettledSum::Marks>(how));
        if (how == 0) {
            EXPECT_EQ(s.gain.getLastComputed(), s.e.getBlockCounter());
        }
        s.gain.setValue(1.0f);
        EXPECT_FALSE(s.record.isValidFor(16)) << "a change ends the record";
        const float first = s.next(16);
        if (how < 2)
            EXPECT_LT(first, 1.0f) << "glides";
        else
            EXPECT_EQ(first, 1.0f) << "unrendered in the last block: jumps";
    }
}

// A record is refused when a producer computed that is neither the owner's
// nor held nor forwarding, or when the processing list holds one that is
// not the owner's; it stands only for blocks up to the held count.
TEST(PullRecord, TakesOnlyWhatTheOwnerComputesOrHeldAndForwardedBlocks) {
    {
        SettledSum s;
        s.record.reserve();
        test::CountingSource source(s.e);
        s.sum.add(&source, 1.0f);
        s.pulled(16);
        EXPECT_FALSE(s.take());
        EXPECT_FALSE(s.record.isTaken());
    }
    // On the owner's list it counts as the owner's, in a short list and in
    // one longer than the few an owner usually has.
    for (int others : {0, 40}) {
        SettledSum s;
        test::CountingSource source(s.e);
        s.sum.add(&source, 1.0f);
        std::vector<std::unique_ptr<test::CountingSource>> idle;
        std::vector<const Producer*> listed;
        for (int k = 0; k < others; ++k) {
            idle.push_back(std::make_unique<test::CountingSource>(s.e));
            listed.push_back(idle.back().get());
        }
        listed.push_back(&s.sum);
        listed.push_back(&source);
        s.record.reserve();
        s.pulled(16);
        ASSERT_TRUE(s.record.take(s.e.getBlockCounter(), s.e.getGraphSerial(), listed.data(),
                                  static_cast<int>(listed.size())))
            << others;
        EXPECT_TRUE(s.record.contains(source)) << others;
    }
    // One the owner's kernels compute and mark themselves counts as the
    // owner's too, and its mark is left to its own run.
    {
        SettledSum s;
        test::CountingSource source(s.e);
        s.sum.add(&source, 1.0f);
        s.record.reserve();
        s.pulled(16);
        const Producer* listed[] = {&s.sum};
        const Producer* selfMarked[] = {&source};
        ASSERT_TRUE(s.record.take(s.e.getBlockCounter(), s.e.getGraphSerial(), listed, 1, selfMarked, 1));
        EXPECT_FALSE(s.record.contains(source));
        s.e.nextBlock();
        s.record.markListed();
        EXPECT_TRUE(s.sum.isComputedThisBlock());
        EXPECT_FALSE(source.isComputedThisBlock());
    }
    // Only a watched block's pulls are known: another is refused, and so
    // is a note of the owner's pulls in it.
    {
        SettledSum s;
        s.record.reserve();
        s.pulled(16);
        s.e.nextBlock();
        EXPECT_FALSE(s.record.notePulled());
        s.sum.pull(16);
        s.e.process(16, 0);
        EXPECT_FALSE(s.take());
    }
    {
        SettledSum s;
        test::FixedDelayTap tap(s.e, 64, wave::DelayFilterBase::kWriteDeferred, 32);
        tap.setOrder(0);
        s.record.reserve();
        s.pulled(16);
        EXPECT_FALSE(s.take());
    }
    {
        SettledSum s;
        test::Switch forward(s.e);
        forward.a = &s.gain;
        forward.setForward(&s.gain);
        s.sum.inputs.front().first = &forward;
        s.record.reserve();
        s.pulled(16);
        s.pulled(16);
        ASSERT_TRUE(s.take());
        EXPECT_TRUE(s.record.contains(forward));
        EXPECT_TRUE(s.record.isValidFor(16));
        EXPECT_FALSE(s.record.isValidFor(17)) << "the held block holds 16 samples";
        forward.setForward(nullptr);
        EXPECT_FALSE(s.record.isValidFor(16));
    }
}

// Producers the owner pulls itself in every block, first in the block
// recorded too (a gain that moves), stay out of the record: without the
// note of them it is refused, with it the record holds the rest and its
// blocks leave them to the owner's pulls, computed once a block. A deferred
// block caught up after such a pull of a producer the record holds leaves
// what that pull left: the held gain counts as computed in the later block
// and as rendered to its end, so a change then glides.
TEST(PullRecord, ProducersTheOwnerPullsItselfStayOutOfTheRecord) {
    for (bool noted : {false, true}) {
        SCOPED_TRACE(noted);
        SettledSum s;
        s.record.reserve();
        test::CountingSource moving(s.e);
        s.sum.add(&moving, 1.0f);
        s.pulled(16);
        // The owner's pull first, then the graph's.
        s.e.nextBlock();
        s.record.watch();
        moving.pull(16);
        if (noted) {
            ASSERT_TRUE(s.record.notePulled());
        }
        s.sum.pull(16);
        s.e.process(16, 0);
        if (!noted) {
            EXPECT_FALSE(s.take());
            continue;
        }
        ASSERT_TRUE(s.take());
        EXPECT_FALSE(s.record.contains(moving));
        EXPECT_TRUE(s.record.contains(s.gain));
        const int computed = moving.computed;
        for (int i = 0; i < 4; ++i) {
            s.e.nextBlock();
            moving.pull(16);
            s.record.markListed();
            s.record.replay(16);
            s.e.process(16, 0);
        }
        EXPECT_EQ(moving.computed, computed + 4);

        s.settled(16, SettledSum::kDeferred);
        s.e.nextBlock();
        s.gain.pull(16);
        s.record.clear();
        EXPECT_EQ(s.gain.getLastComputed(), s.e.getBlockCounter());
        s.e.process(16, 0);
        s.gain.setValue(1.0f);
        s.e.nextBlock();
        EXPECT_LT(s.gain.pull(16).data()[0], 1.0f) << "rendered in the block just ended: glides";
    }
}

// The owner may pull more after its own producers in the recorded block (a
// reader of the sum that it pulls itself on every block): what those pulls
// computed stays out of the record, while what the block computed before
// them (the sum's held gain) stays in it. Noted as one pull instead, the
// gain would leave the record; a change between the notes drops them.
TEST(PullRecord, PullsAfterTheOwnersProducersLeaveWhatCameBeforeThemInTheRecord) {
    enum Note { kKeptBetween, kNotedAfter, kChangedBetween };
    for (Note note : {kKeptBetween, kNotedAfter, kChangedBetween}) {
        SCOPED_TRACE(note);
        SettledSum s;
        test::CountingSource counting(s.e);
        test::Sum reader(s.e);
        reader.add(&s.sum, 1.0f);
        reader.add(&counting, 1.0f);
        s.record.reserve();
        s.pulled(16);
        s.e.nextBlock();
        s.record.watch();
        if (note != kNotedAfter) {
            ASSERT_TRUE(s.record.notePulled());
        }
        s.sum.pull(16);
        if (note != kNotedAfter) {
            ASSERT_TRUE(s.record.keepComputed());
        }
        if (note == kChangedBetween) s.e.noteGraphChange();
        reader.pull(16);
        if (note == kKeptBetween) {
            ASSERT_TRUE(s.record.notePulledSince());
        }
        if (note == kChangedBetween) {
            EXPECT_FALSE(s.record.notePulledSince());
        }
        if (note == kNotedAfter) {
            ASSERT_TRUE(s.record.notePulled());
        }
        s.e.process(16, 0);
        if (note == kChangedBetween) {
            EXPECT_FALSE(s.take());
            continue;
        }
        ASSERT_TRUE(s.take());
        EXPECT_FALSE(s.record.contains(reader));
        EXPECT_FALSE(s.record.contains(counting));
        EXPECT_TRUE(s.record.contains(s.sum));
        EXPECT_EQ(s.record.contains(s.gain), note == kKeptBetween);
        // Later blocks: the owner's sum, then its pull of the reader, which
        // computes what it computed in the recorded block.
        const int computed = counting.computed;
        for (int i = 0; i < 4; ++i) {
            s.e.nextBlock();
            s.record.markListed();
            reader.pull(16);
            s.record.replay(16);
            s.e.process(16, 0);
        }
        EXPECT_EQ(counting.computed, computed + 4);
        EXPECT_EQ(s.gain.getLastComputed() == s.e.getBlockCounter(), note == kKeptBetween);
    }
}

} // namespace
