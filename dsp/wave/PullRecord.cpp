/*
 * Records which producers one graph block computed, then puts those same marks back on later
 * blocks without pulling the graph. take() tags the owner's producers through
 * Producer::recordRole_ and hands the environment's computed log to takeLogged(). takeLogged()
 * sorts every producer computed in the block into listed_, held_ (with its render marks) or
 * forwarded_, and the roles are then reset. notePulled(), keepComputed() and notePulledSince()
 * save places in the log, so that the owner's own pulls stay out of a take() of that block and
 * serial. replay() and catchUp() both end in leave(), which stamps the held and forwarded
 * producers and moves the render marks forward.
 */
#include "dsp/wave/PullRecord.h"

#include <algorithm>
#include <cstdint>

namespace wave {

namespace {
// What a producer is to a take() while it runs (Producer::recordRole_).
constexpr std::uint8_t kOther = 0;
constexpr std::uint8_t kListed = 1;
constexpr std::uint8_t kSelfMarked = 2;
} // namespace

// Null entries are skipped, so callers may pass sparse arrays; the role is stored in the producer
// itself, which is why take() must reset it afterwards.
void PullRecord::markRoles(const Producer* const* producers, int count, std::uint8_t role) noexcept {
    for (int k = 0; k < count; ++k)
        if (const Producer* p = producers[k]) p->recordRole_ = role;
}

// The environment keeps this record through deferMarks(this); cancelling here keeps it from
// calling catchUp() on a destroyed record.
PullRecord::~PullRecord() {
    environment_->cancelDeferredMarks(this);
}

// Sized so that add() in takeLogged() never needs to grow a list; marks_ allows kMaxRenderMarks
// per producer (for example, 40 producers at 4 marks each gives room for 160).
void PullRecord::reserve() {
    const std::size_t producers = environment_->getProducerList().size();
    for (auto* list : {&listed_, &held_, &forwarded_})
        list->reserve(producers);
    marks_.reserve(producers * Producer::kMaxRenderMarks);
}

bool PullRecord::take(std::uint32_t block, std::uint32_t serial, const Producer* const* computed, int count,
                      const Producer* const* selfMarked, int selfMarkedCount) noexcept {
    // clear() first catches up any deferred block, so the old record's marks land on the graph
    // before its lists are emptied below.
    clear();
    listed_.clear();
    held_.clear();
    forwarded_.clear();
    marks_.clear();
    std::span<Producer* const> log;
    if (!environment_->getComputedLog(block, &log)) return false;
    // The owner's producers told by a mark on them while the log is read
    // (the list's mark over the other's where a producer is on both).
    if (selfMarked != nullptr) markRoles(selfMarked, selfMarkedCount, kSelfMarked);
    markRoles(computed, count, kListed);
    const bool taken = takeLogged(block, serial, log);
    // Roles go back to kOther whatever takeLogged() returned, so its early returns leave no role
    // behind to sway a later take().
    if (selfMarked != nullptr) markRoles(selfMarked, selfMarkedCount, kOther);
    markRoles(computed, count, kOther);
    return taken;
}

bool PullRecord::takeLogged(std::uint32_t block, std::uint32_t serial,
                            std::span<Producer* const> log) noexcept {
    // A producer on the processing list but not tagged kListed is work the owner would not redo,
    // so nothing can be recorded.
    for (const Producer* p : environment_->getProcessingList())
        if (p->recordRole_ != kListed) return false;
    // Within the room reserve() made: no allocation here.
    auto add = [](auto& list, auto item) {
        // A full list fails the take instead of allocating, since this runs on the audio thread.
        if (list.size() == list.capacity()) return false;
        list.push_back(item);
        return true;
    };
    // The owner's pulls of this block: places in its log.
    const bool excluding = pulledNoted_ && pulledBlock_ == block && pulledSerial_ == serial;
    const std::size_t pulledEnd = excluding ? pulledEnd_ : 0;
    const std::size_t keptEnd = excluding ? keptEnd_ : 0;
    const std::size_t sinceEnd = excluding ? sinceEnd_ : 0;
    // Starts at the longest block and shrinks to the smallest heldFor_ seen; isValidFor() compares
    // block lengths against it.
    int held = environment_->maxBlockSize();
    const std::size_t logged = log.size();
    for (std::size_t k = 0; k < logged; ++k) {
        Producer* p = log[k];
        if (p->lastComputed_ != block) continue;
        const std::uint8_t role = p->recordRole_;
        bool added;
        // Listed producers are tested before the skip ranges, so they are recorded even when the
        // owner's own pulls computed them.
        if (role == kListed) {
            added = add(listed_, p);
        } else if (role == kSelfMarked || k < pulledEnd || (k >= keptEnd && k < sinceEnd)) {
            continue;
        } else if (p->heldFor_ >= 0) {
            held = std::min(held, p->heldFor_);
            added = add(held_, p);
            for (std::uint64_t* mark : p->heldRenderMarks_)
                added = added && (mark == nullptr || add(marks_, mark));
        } else if (p->forward_ != nullptr) {
            added = add(forwarded_, p);
        } else {
            return false; // computed, and not by the owner
        }
        if (!added) return false;
    }
    // The record is committed only after every log entry passed; an earlier false leaves taken_
    // false from clear().
    serial_ = serial;
    heldCount_ = held;
    taken_ = true;
    return true;
}

bool PullRecord::notePulled() noexcept {
    // Cleared first, so a failed call leaves no stale note behind.
    pulledNoted_ = false;
    const std::uint32_t block = environment_->getBlockCounter();
    std::span<Producer* const> log;
    if (!environment_->isLoggingComputed() || !environment_->getComputedLog(block, &log)) return false;
    pulledEnd_ = log.size();
    // All three ends start at the current length, so the kept-to-since range stays empty until
    // keepComputed() and notePulledSince() move it.
    keptEnd_ = pulledEnd_;
    sinceEnd_ = pulledEnd_;
    pulledBlock_ = block;
    pulledSerial_ = environment_->getGraphSerial();
    pulledNoted_ = true;
    return true;
}

bool PullRecord::notedHere(std::size_t* length) noexcept {
    const std::uint32_t block = environment_->getBlockCounter();
    std::span<Producer* const> log;
    if (!pulledNoted_ || pulledBlock_ != block || pulledSerial_ != environment_->getGraphSerial() ||
        !environment_->getComputedLog(block, &log)) {
        // A note from another block or serial, or one whose log is gone, is dropped for good here.
        pulledNoted_ = false;
        return false;
    }
    *length = log.size();
    return true;
}

bool PullRecord::keepComputed() noexcept {
    std::size_t length = 0;
    if (!notedHere(&length)) return false;
    // Moving both ends together starts a new, empty range here; notePulledSince() later extends
    // only sinceEnd_.
    keptEnd_ = length;
    sinceEnd_ = length;
    return true;
}

bool PullRecord::notePulledSince() noexcept {
    // What the block computed since keepComputed() joins the owner's pulls.
    std::size_t length = 0;
    if (!notedHere(&length)) return false;
    sinceEnd_ = length;
    return true;
}

void PullRecord::clear() noexcept {
    catchUp();
    taken_ = false;
}

// Linear search over all three lists; always false while no record is taken.
bool PullRecord::contains(const Producer& producer) const {
    auto in = [&](const std::vector<Producer*>& list) {
        return std::find(list.begin(), list.end(), &producer) != list.end();
    };
    return taken_ && (in(listed_) || in(held_) || in(forwarded_));
}

// The current block's marks supersede a waiting one, and the owner's block ends count samples past
// the current position.
void PullRecord::replay(int count) noexcept {
    // A block still waiting is overtaken by this one.
    if (deferred_) {
        deferred_ = false;
        environment_->cancelDeferredMarks(this);
    }
    leave(environment_->getBlockCounter(),
          environment_->getSamplePosition() + static_cast<std::uint64_t>(count));
}

void PullRecord::catchUp() noexcept {
    if (!deferred_) return;
    deferred_ = false;
    environment_->cancelDeferredMarks(this);
    leave(deferredBlock_, deferredEnd_);
}

// A producer already stamped with the current block keeps that stamp, so an older deferred block
// never overwrites a newer pull; std::max keeps each render mark from moving backwards.
void PullRecord::leave(std::uint32_t block, std::uint64_t end) noexcept {
    // What the owner's pulls left in a block after this one stands.
    const std::uint32_t now = environment_->getBlockCounter();
    for (Producer* p : held_)
        if (p->lastComputed_ != now) p->lastComputed_ = block;
    for (Producer* p : forwarded_)
        if (p->lastComputed_ != now) p->lastComputed_ = block;
    for (std::uint64_t* mark : marks_)
        *mark = std::max(*mark, end);
}

} // namespace wave
