#pragma once

// PullRecord: what one block's pulls left on a graph, left again on later
// blocks without pulling.
//
// An owner may compute a settled graph's output more directly than by
// pulling it: the few producers that really compute (the owner's "computed"
// list) run as a fixed sequence of their own kernels, while every other
// producer the pulls reach hands on a held block or forwards its pull. The
// graph must still look as if it had been pulled: each producer pulled
// counts as computed for the block (isComputedThisBlock, which later changes
// read), and each held block notes its render (the glide-or-jump rule of
// FloatParameter).
//
// take() records, from a block the graph computed, every producer computed
// in it, and checks that each one held its block, forwarded its pull or is
// on the owner's list, and that the environment's processing list holds
// nothing else either (the owner does that work too). On a later block,
// replay() marks the held and listed producers computed and writes the held
// blocks' render marks; the owner then computes its listed producers in
// their order (Producer::computeNow, or a kernel of the producer's own),
// their pulls of forwarding producers forwarding as usual; finally
// replayForwards() marks the forwarding producers nobody pulled. Every
// producer is then left exactly as the same pulls would leave it, but for
// the current block of a forwarding producer nobody pulled, which no pull
// reads before it forwards again.
//
// A record stands while the environment's graph serial stays what it was
// when the record was taken (any release, forward, reset or reported change
// moves it), and only for blocks no longer than the shortest held count:
// isValidFor() tells both.
//
// Threading: reserve() on the main thread once the graph is built; the rest
// on the audio thread, without allocation.

#include "dsp/wave/Environment.h"
#include "dsp/wave/Producer.h"

#include <cstdint>
#include <vector>

namespace wave {

class PullRecord {
public:
    explicit PullRecord(Environment& environment) : environment_(&environment) {}

    // Room for every producer of the environment (main thread).
    void reserve();
    // Records the producers computed in block, whose pulls the graph made,
    // as the serial stood when it was made. False (recording nothing) when
    // one computed without being on the list, held or forwarded, when the
    // processing list holds a producer not on the list, or when there is no
    // room.
    bool take(std::uint32_t block, std::uint32_t serial, const Producer* const* computed, int count) noexcept;
    void clear() noexcept { taken_ = false; }
    bool isTaken() const { return taken_; }
    // The record stands for a block of count samples.
    bool isValidFor(int count) const {
        return taken_ && count <= heldCount_ && environment_->getGraphSerial() == serial_;
    }
    // Whether producer was computed in the recorded block.
    bool contains(const Producer& producer) const;
    // The held and listed producers of the record computed for the current
    // block of count samples, the held blocks' renders noted.
    void replay(int count) noexcept {
        const std::uint32_t block = environment_->getBlockCounter();
        const std::uint64_t end = environment_->getSamplePosition() + static_cast<std::uint64_t>(count);
        for (Producer* p : pulled_)
            p->lastComputed_ = block;
        for (std::uint64_t* mark : marks_)
            *mark = end;
    }
    // The forwarding producers of the record computed for the current block.
    void replayForwards() noexcept {
        const std::uint32_t block = environment_->getBlockCounter();
        for (Producer* p : forwarded_)
            p->lastComputed_ = block;
    }

private:
    Environment* environment_;
    // Held and listed producers; forwarding ones.
    std::vector<Producer*> pulled_;
    std::vector<Producer*> forwarded_;
    std::vector<std::uint64_t*> marks_;
    std::uint32_t serial_ = 0;
    int heldCount_ = 0;
    bool taken_ = false;
};

} // namespace wave
