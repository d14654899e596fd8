#include "dsp/wave/PullRecord.h"

#include <algorithm>

namespace wave {

void PullRecord::reserve() {
    const std::size_t producers = environment_->getProducerList().size();
    pulled_.reserve(producers);
    forwarded_.reserve(producers);
    marks_.reserve(producers);
}

bool PullRecord::take(std::uint32_t block, std::uint32_t serial, const Producer* const* computed,
                      int count) noexcept {
    taken_ = false;
    pulled_.clear();
    forwarded_.clear();
    marks_.clear();
    const Producer* const* end = computed + std::max(count, 0);
    auto listed = [&](const Producer* p) { return std::find(computed, end, p) != end; };
    for (const Producer* p : environment_->getProcessingList())
        if (!listed(p)) return false;
    int held = environment_->maxBlockSize();
    // Within the room reserve() made: no allocation here.
    auto add = [](auto& list, auto item) {
        if (list.size() == list.capacity()) return false;
        list.push_back(item);
        return true;
    };
    for (Producer* p : environment_->getProducerList()) {
        if (p->lastComputed_ != block) continue;
        bool added;
        if (listed(p)) {
            added = add(pulled_, p);
        } else if (p->heldFor_ >= 0) {
            held = std::min(held, p->heldFor_);
            added = add(pulled_, p) && (p->heldRenderMark_ == nullptr || add(marks_, p->heldRenderMark_));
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

bool PullRecord::contains(const Producer& producer) const {
    auto in = [&](const std::vector<Producer*>& list) {
        return std::find(list.begin(), list.end(), &producer) != list.end();
    };
    return taken_ && (in(pulled_) || in(forwarded_));
}

} // namespace wave
