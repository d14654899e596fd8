/*
 * Runs a tree of signal environments: a child registers with its parent, and the parent forwards
 * rate changes, resets, block ticks, display state and processing down the tree. processScheduled
 * computes order-0 producers every block, and other producers only if nothing pulled them in the
 * current block, then advances the sample position. Resets and rate changes bump the graph serial
 * and move the reset marks that components compare against. Capacity for the producer lists grows
 * in addProducer on the main thread, so insertProducer and removeProducer on the audio thread stay
 * within reserved room.
 */
#include "dsp/wave/Environment.h"

#include "dsp/wave/Producer.h"

#include <algorithm>
#include <cmath>

namespace wave {

namespace {
// setSampleRate ignores rate changes no larger than this.
constexpr float kRateEpsilon = 1.1920929e-7f;
} // namespace

Environment::Environment()
    : scratch0_(std::make_unique<BasicBlock<float>>(*this)),
      scratch1_(std::make_unique<BasicBlock<float>>(*this)),
      zeroBlock_(std::make_unique<ConstValueBlock>(*this, 0.0f)) {}

// Delegates first, so a child gets its own scratch and zero blocks. Example: factor 2 under a
// 48000 parent runs at 96000.
Environment::Environment(Environment& parent, int rateFactor) : Environment() {
    parent_ = &parent;
    rateFactor_ = rateFactor;
    sampleRate_ = static_cast<float>(rateFactor) * parent.sampleRate_;
    parent.children_.push_back(this);
}

Environment::~Environment() {
    // Children still alive forget their parent (during teardown the list may
    // hold children that are already gone, so it is left alone).
    if (!tearingDown_)
        for (Environment* child : children_)
            child->parent_ = nullptr;
    if (parent_ != nullptr && !parent_->tearingDown_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

int Environment::maxBlockSize() const {
    return allocationBlockSize_;
}

// This class does not store listeners: the size maxBlockSize reports never changes here.
void Environment::addMaxBlockSizeListener(DynamicMaxBlockSizeListener*) {}

void Environment::removeMaxBlockSizeListener(DynamicMaxBlockSizeListener*) {}

void Environment::setSampleRate(float rate) {
    // Children are updated before the change test, so they follow even when this level's change is
    // too small to count.
    for (Environment* child : children_)
        child->setSampleRate(static_cast<float>(child->rateFactor_) * rate);
    float old = sampleRate_;
    sampleRate_ = rate;
    // The new rate is stored either way, but a change within epsilon, or a NaN rate, returns
    // before any reset.
    if (!(std::fabs(rate - old) > kRateEpsilon)) return;
    noteGraphChange();
    // Both marks move to now, so a delay filter whose last block ended here finds endPosition_
    // equal to the full-reset mark and clears its ring.
    resetMark_ = samplePosition_;
    fullResetMark_ = samplePosition_;
    for (std::size_t i = 0; i < components_.size(); ++i)
        components_[i]->reset();
    for (Environment* child : children_)
        child->reset(kResetAll);
    sampleRateChanged.notify(this);
}

void Environment::nextBlockOfChildren() noexcept {
    for (Environment* child : children_)
        child->nextBlock();
}

void Environment::processScheduled(int count, int flags) noexcept {
    // The owner already did this block's list (markScheduledDone), so this only clears the flag;
    // process() reaches this path only when there are children.
    if (scheduledDone_) {
        scheduledDone_ = false;
    } else if ((flags & kSkipProcessing) == 0) {
        // By index: a produce() may switch producers on or off.
        for (std::size_t i = 0; i < processing_.size(); ++i) {
            Producer* p = processing_[i];
            // Order-0 producers compute every block. Others compute only if their lastComputed_ is
            // not the current block number.
            if (p->order_ == 0)
                p->compute(count, kScheduledFirst);
            else if (p->lastComputed_ != counters_.block)
                p->compute(count, kScheduled);
        }
    }
    // Time advances even with kSkipProcessing set.
    samplePosition_ += static_cast<std::uint64_t>(count);
    for (Environment* child : children_)
        child->process(count, flags);
}

void Environment::reset(int mode) noexcept {
    noteGraphChange();
    resetMark_ = samplePosition_;
    // A light reset only bumps the serial and moves the reset mark, here and in the children.
    if (mode == kResetLight) {
        for (Environment* child : children_)
            child->reset(kResetLight);
        return;
    }
    // kResetSwitch leaves the full-reset mark where it was.
    if (mode != kResetSwitch) fullResetMark_ = samplePosition_;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        // kResetAll resets every component; the other modes reset only active ones.
        if (mode == kResetAll || c->isActive()) c->reset();
    }
    if (mode == kResetActiveHere) return;
    for (Environment* child : children_)
        child->reset(mode == kResetAll || mode == kResetSwitch ? mode : kResetActive);
}

// With no children and no components the environment counts as idle.
bool Environment::isIdle() const noexcept {
    for (const Environment* child : children_)
        if (!child->isIdle()) return false;
    for (const Component* c : components_)
        if (!c->isIdle()) return false;
    return true;
}

void Environment::beginTeardown() {
    tearingDown_ = true;
    for (Environment* child : children_)
        child->beginTeardown();
}

void Environment::setDisplayActive(bool active) {
    if (active != displayActive_) noteGraphChange();
    displayActive_ = active;
    for (Environment* child : children_)
        child->setDisplayActive(active);
}

void Environment::reserveLists() {
    auto grow = [this](auto& list) {
        std::size_t needed = static_cast<std::size_t>(producerCount_);
        // Example: 17 producers against a capacity of 16 reserve 32, so appends rarely
        // re-allocate.
        if (list.capacity() < needed) list.reserve(std::max<std::size_t>({needed, list.capacity() * 2, 16}));
    };
    grow(processing_);
    grow(components_);
    grow(producers_);
    // The log's room is its size (entries stored by index).
    const auto needed = static_cast<std::size_t>(producerCount_);
    // Resized rather than reserved, because logComputed writes by index up to size().
    if (computedLog_.size() < needed)
        computedLog_.resize(std::max<std::size_t>({needed, computedLog_.size() * 2, 16}));
}

void Environment::addProducer() {
    ++producerCount_;
    reserveLists();
}

// Order 0 goes to the front, so the newest order-0 entry comes first. Order 1 goes right after
// every order-0 entry, and any higher order goes to the back. Example: [Z, A] with one order-0
// entry and an order-1 C gives [Z, C, A].
void Environment::insertProducer(Producer& producer, std::uint32_t order) noexcept {
    // Stays within the capacity reserved by addProducer (no allocation).
    if (order == 0) {
        processing_.insert(processing_.begin(), &producer);
        ++orderZeroCount_;
    } else if (order == 1) {
        processing_.insert(processing_.begin() + orderZeroCount_, &producer);
    } else {
        processing_.push_back(&producer);
    }
}

void Environment::removeProducer(Producer& producer) noexcept {
    auto it = std::find(processing_.begin(), processing_.end(), &producer);
    if (it == processing_.end()) return;
    // Keeps orderZeroCount_ equal to the number of order-0 entries at the front.
    if (it - processing_.begin() < orderZeroCount_) --orderZeroCount_;
    processing_.erase(it);
}

void Environment::catchUpMarks() noexcept {
    DeferredMarks* record = deferredMarks_;
    // Cleared before catchUp, so a noteGraphChange inside catchUp does not enter here again.
    deferredMarks_ = nullptr;
    record->catchUp();
}

void Environment::addToProducerList(Producer& producer) {
    producers_.push_back(&producer);
}

void Environment::removeFromProducerList(Producer& producer) {
    // A record of pulls may name it: caught up while it is there, and ended.
    noteGraphChange();
    auto it = std::find(producers_.begin(), producers_.end(), &producer);
    if (it != producers_.end()) producers_.erase(it);
}

void Environment::registerComponent(Component& component) {
    // This grows on its own by doubling, with at least 16, apart from the room addProducer
    // reserves.
    if (components_.size() == components_.capacity())
        components_.reserve(std::max<std::size_t>(16, components_.capacity() * 2));
    components_.push_back(&component);
}

void Environment::unregisterComponent(Component& component) {
    // Removing a component that is not registered does nothing.
    auto it = std::find(components_.begin(), components_.end(), &component);
    if (it != components_.end()) components_.erase(it);
}

} // namespace wave
