#pragma once

// PullRecord: what one block's pulls left on a graph, left again on later
// blocks without pulling.
//
// An owner may compute a settled graph's output more directly than by
// pulling it: the few producers that really compute (the owner's list) run
// as a fixed sequence of their own kernels, while every other producer the
// pulls reach hands on a held block or forwards its pull. The graph must
// still look as if it had been pulled: each producer pulled counts as
// computed for the block (isComputedThisBlock, which later changes read),
// and each held block notes its render (the glide-or-jump rule of
// FloatParameter).
//
// take() records, from a block the graph computed, every producer computed
// in it (as the environment logged them: the owner starts the log with
// watch() in a block it may record, before anything of the block computes;
// any other block costs the graph one test per producer computed), and
// checks that each one held its block, forwarded its pull or is on the
// owner's list, and that the environment's processing list holds nothing
// else either (the owner does that work too). On a later block the owner
// calls markListed() (its producers computed for the block, as its kernels
// may look), runs its kernels, and then either replay() (every recorded
// producer computed, every held render noted, now) or defer(),
// which leaves that for the moment something could look: the environment
// calls catchUp() at the next change it hears of (Environment::
// noteGraphChange, which a release, a new forward, a reset and every
// parameter or MIDI event the owner applies report), and the owner calls it
// before the graph computes again. Between blocks nothing else reads these
// marks; within one only the owner's kernels and what it runs after them
// (which calls replay() instead when it reads them, e.g. a display).
// Every producer is then left exactly as the same pulls would leave it, but
// for the current block of a forwarding producer, which no pull reads
// before it forwards again.
//
// A record stands while the environment's graph serial stays what it was
// when the record was taken, and only for blocks no longer than the
// shortest held count: isValidFor() tells both.
//
// An owner may also pull some producers itself every block (gains that move
// with a modulation): notePulled(), called once those pulls are made in the
// block to be recorded, keeps what they computed out of that block's record
// (but for producers on the owner's list), as the owner's own pulls compute
// and mark them on every later block. Marks the record leaves never go back
// behind what such a pull left in a later block (leave() moves a render mark
// only forwards and leaves a producer computed in the current block alone).
//
// Threading: reserve() on the main thread once the graph is built; the rest
// on the audio thread, without allocation.

#include "dsp/wave/Environment.h"
#include "dsp/wave/Producer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace wave {

class PullRecord final : private DeferredMarks {
public:
    explicit PullRecord(Environment& environment) : environment_(&environment) {}
    ~PullRecord();
    PullRecord(const PullRecord&) = delete;
    PullRecord& operator=(const PullRecord&) = delete;

    // Room for every producer of the environment (main thread).
    void reserve();
    // Logs what the current block computes, for a take() of it, notes of
    // the owner's pulls in it included: called before anything of the
    // block computes (the next block ends the log).
    void watch() noexcept { environment_->startComputedLog(); }
    // Records the producers computed in block, whose pulls the graph made,
    // as the serial stood when it was made. False (recording nothing) when
    // one computed without being on the list, held or forwarded, when the
    // processing list holds a producer not on the list, or when there is no
    // room or no log of the block. A deferred block is caught up first.
    // selfMarked: producers the owner's kernels compute as well, but which
    // mark themselves computed when they run (markListed leaves them alone,
    // and nothing else does).
    bool take(std::uint32_t block, std::uint32_t serial, const Producer* const* computed, int count,
              const Producer* const* selfMarked = nullptr, int selfMarkedCount = 0) noexcept;
    // Notes the producers computed so far in the current block (the owner's
    // own pulls, made first in it): a take() of this block leaves them out.
    // False when the block is not watched or its log ran out of room.
    bool notePulled() noexcept;
    // After notePulled(), the owner may pull more in the same block, past
    // some of its own producers: keepComputed() (once a block) notes what
    // the block computed up to then (all of it stays in a take() of this
    // block but for the noted pulls), and notePulledSince() adds what the
    // block computed after that to the owner's pulls. False when the log ran
    // out of room, when no note of this block stands, or when the serial moved
    // since it (the note is then dropped).
    bool keepComputed() noexcept;
    bool notePulledSince() noexcept;
    // Drops that note: a take() then records whatever the block computed.
    void forgetPulled() noexcept { pulledNoted_ = false; }
    // Catches a deferred block up and forgets the record.
    void clear() noexcept;
    bool isTaken() const { return taken_; }
    // The record stands for a block of count samples.
    bool isValidFor(int count) const {
        return taken_ && count <= heldCount_ && environment_->getGraphSerial() == serial_;
    }
    // Whether producer was computed in the recorded block.
    bool contains(const Producer& producer) const;

    // The owner's recorded producers computed for the current block.
    void markListed() noexcept {
        const std::uint32_t block = environment_->getBlockCounter();
        // Some twenty stores a block: unrolled, a store and a load each.
#pragma GCC unroll 4
        for (Producer* p : listed_)
            p->lastComputed_ = block;
    }
    // The rest of the recorded pulls of the current block of count samples,
    // left on the graph now.
    void replay(int count) noexcept;
    // The same, left for catchUp().
    void defer(int count) noexcept {
        deferredBlock_ = environment_->getBlockCounter();
        deferredEnd_ = environment_->getSamplePosition() + static_cast<std::uint64_t>(count);
        if (!deferred_) {
            deferred_ = true;
            environment_->deferMarks(this);
        }
    }
    // Leaves the deferred block's pulls on the graph (nothing when none waits).
    void catchUp() noexcept override;

private:
    void leave(std::uint32_t block, std::uint64_t end) noexcept;
    // Marks the given producers (null ones aside) with a role for take().
    static void markRoles(const Producer* const* producers, int count, std::uint8_t role) noexcept;
    // take() once the owner's producers are marked.
    bool takeLogged(std::uint32_t block, std::uint32_t serial, std::span<Producer* const> log) noexcept;
    // Whether a note of the current block stands (else dropped), the log
    // still whole; its length then in *length.
    bool notedHere(std::size_t* length) noexcept;

    Environment* environment_;
    // The owner's producers, held producers, forwarding producers, and the
    // held blocks' render marks.
    std::vector<Producer*> listed_;
    std::vector<Producer*> held_;
    std::vector<Producer*> forwarded_;
    std::vector<std::uint64_t*> marks_;
    // The owner's pulls as places in the block's log (each producer is
    // logged once, when it first counts as computed): those before
    // pulledEnd_ (what notePulled() found), and those from keptEnd_ (what
    // keepComputed() found) to sinceEnd_ (notePulledSince()); the block
    // and the serial of the notes.
    std::size_t pulledEnd_ = 0;
    std::size_t keptEnd_ = 0;
    std::size_t sinceEnd_ = 0;
    std::uint32_t pulledBlock_ = 0;
    std::uint32_t pulledSerial_ = 0;
    bool pulledNoted_ = false;
    std::uint32_t serial_ = 0;
    int heldCount_ = 0;
    bool taken_ = false;
    // A block whose marks wait for catchUp().
    bool deferred_ = false;
    std::uint32_t deferredBlock_ = 0;
    std::uint64_t deferredEnd_ = 0;
};

} // namespace wave
