#include "dsp/wave/PullRecord.h"

#include <algorithm>
#include <cstdint>

namespace wave {

namespace {
// The owner's few producers as a small open-addressed set: take() asks it
// of every producer computed in the recorded block.
class ListedSet {
public:
    ListedSet(const Producer* const* listed, int count) : listed_(listed), count_(count) {
        if (count_ > kSlots / 2) return; // too many for the table: looked up in the list
        for (int k = 0; k < count_; ++k) {
            const Producer* p = listed[k];
            if (p == nullptr) continue;
            std::uint32_t slot = hash(p);
            while (slots_[slot] != nullptr && slots_[slot] != p)
                slot = (slot + 1) & (kSlots - 1);
            slots_[slot] = p;
        }
        hashed_ = true;
    }
    bool contains(const Producer* p) const {
        if (!hashed_) return std::find(listed_, listed_ + count_, p) != listed_ + count_;
        if (p == nullptr) return std::find(listed_, listed_ + count_, p) != listed_ + count_;
        for (std::uint32_t slot = hash(p);; slot = (slot + 1) & (kSlots - 1)) {
            if (slots_[slot] == p) return true;
            if (slots_[slot] == nullptr) return false;
        }
    }

private:
    static constexpr int kSlots = 64;
    static std::uint32_t hash(const Producer* p) {
        // Fibonacci hashing of the address, its top six bits.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        return static_cast<std::uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 58);
    }
    const Producer* const* listed_;
    int count_;
    bool hashed_ = false;
    const Producer* slots_[kSlots] = {};
};
} // namespace

PullRecord::~PullRecord() {
    environment_->cancelDeferredMarks(this);
}

void PullRecord::reserve() {
    const std::size_t producers = environment_->getProducerList().size();
    for (auto* list : {&listed_, &held_, &forwarded_, &pulled_, &kept_, &merged_})
        list->reserve(producers);
    marks_.reserve(producers * Producer::kMaxRenderMarks);
}

bool PullRecord::take(std::uint32_t block, std::uint32_t serial, const Producer* const* computed, int count,
                      const Producer* const* selfMarked, int selfMarkedCount) noexcept {
    clear();
    listed_.clear();
    held_.clear();
    forwarded_.clear();
    marks_.clear();
    const ListedSet listedSet(computed, std::max(count, 0));
    auto listed = [&](const Producer* p) { return listedSet.contains(p); };
    for (const Producer* p : environment_->getProcessingList())
        if (!listed(p)) return false;
    // Within the room reserve() made: no allocation here.
    auto add = [](auto& list, auto item) {
        if (list.size() == list.capacity()) return false;
        list.push_back(item);
        return true;
    };
    // The owner's pulls of this block, in the same order as the walk below.
    const bool excluding = pulledNoted_ && pulledBlock_ == block && pulledSerial_ == serial;
    std::size_t next = 0;
    int held = environment_->maxBlockSize();
    for (Producer* p : environment_->getProducerList()) {
        if (p->lastComputed_ != block) continue;
        const bool pulled = excluding && next < pulled_.size() && pulled_[next] == p;
        if (pulled) ++next;
        bool added;
        if (listed(p)) {
            added = add(listed_, p);
        } else if (pulled ||
                   (selfMarked != nullptr && std::find(selfMarked, selfMarked + std::max(selfMarkedCount, 0),
                                                       p) != selfMarked + std::max(selfMarkedCount, 0))) {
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
    serial_ = serial;
    heldCount_ = held;
    taken_ = true;
    return true;
}

bool PullRecord::notePulled() noexcept {
    pulled_.clear();
    pulledNoted_ = false;
    const std::uint32_t block = environment_->getBlockCounter();
    for (Producer* p : environment_->getProducerList()) {
        if (p->lastComputed_ != block) continue;
        if (pulled_.size() == pulled_.capacity()) return false;
        pulled_.push_back(p);
    }
    pulledBlock_ = block;
    pulledSerial_ = environment_->getGraphSerial();
    pulledNoted_ = true;
    return true;
}

bool PullRecord::keepComputed() noexcept {
    const std::uint32_t block = environment_->getBlockCounter();
    kept_.clear();
    if (!pulledNoted_ || pulledBlock_ != block || pulledSerial_ != environment_->getGraphSerial()) {
        pulledNoted_ = false;
        return false;
    }
    for (Producer* p : environment_->getProducerList()) {
        if (p->lastComputed_ != block) continue;
        if (kept_.size() == kept_.capacity()) {
            pulledNoted_ = false;
            return false;
        }
        kept_.push_back(p);
    }
    return true;
}

bool PullRecord::notePulledSince() noexcept {
    const std::uint32_t block = environment_->getBlockCounter();
    if (!pulledNoted_ || pulledBlock_ != block || pulledSerial_ != environment_->getGraphSerial()) {
        pulledNoted_ = false;
        return false;
    }
    // All three lists follow the environment's order, and what was noted
    // pulled was kept as well: one walk merges them.
    merged_.clear();
    std::size_t pulled = 0;
    std::size_t kept = 0;
    for (Producer* p : environment_->getProducerList()) {
        if (p->lastComputed_ != block) continue;
        const bool wasPulled = pulled < pulled_.size() && pulled_[pulled] == p;
        const bool wasKept = kept < kept_.size() && kept_[kept] == p;
        pulled += wasPulled ? 1 : 0;
        kept += wasKept ? 1 : 0;
        if (wasKept && !wasPulled) continue;
        if (merged_.size() == merged_.capacity()) {
            pulledNoted_ = false;
            return false;
        }
        merged_.push_back(p);
    }
    pulled_.swap(merged_);
    return true;
}

void PullRecord::clear() noexcept {
    catchUp();
    taken_ = false;
}

bool PullRecord::contains(const Producer& producer) const {
    auto in = [&](const std::vector<Producer*>& list) {
        return std::find(list.begin(), list.end(), &producer) != list.end();
    };
    return taken_ && (in(listed_) || in(held_) || in(forwarded_));
}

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
