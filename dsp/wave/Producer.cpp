/*
 * Implements the parts of the pull graph that are kept out of line. It covers registering
 * components with the environment, scheduling and activating producers, and holds built on inputs
 * with their dependant links. It also covers the forward-or-compute half of a pull, the Input
 * producer that copies host samples and checks them for finiteness, and units whose outputs are
 * computed together. Producers point at each other only through holds: holdOn() adds this producer
 * to each input's dependants, and release() undoes those links in both directions. The processing
 * list holds exactly the producers that are both active and scheduled; setActive() and setOrder()
 * keep that true and leave the environment alone while it tears down.
 */
#include "dsp/wave/Producer.h"

#include "dsp/Simd.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace wave {

// ------------------------------------------------------------- Component --

Component::Component(Environment& environment) : environment_(&environment) {
    environment.addProducer();
}

Component::~Component() {
    // While the environment tears down it is not touched, so its lists are left as they are.
    if (registered_ && !environment_->isTearingDown()) environment_->unregisterComponent(*this);
}

void Component::registerComponent() {
    if (registered_) return;
    environment_->registerComponent(*this);
    registered_ = true;
}

void Component::unregisterComponent() {
    if (!registered_) return;
    environment_->unregisterComponent(*this);
    registered_ = false;
}

// -------------------------------------------------------------- Producer --

Producer::Producer(Environment& environment, int flags)
    : Component(environment), current_(&environment.getZeroBlock()),
      own_((flags & kNoOwnBlock) ? nullptr : std::make_unique<BasicBlock<float>>(environment)) {
    environment.addToProducerList(*this);
}

Producer::~Producer() {
    // Releasing first unlinks this producer from its inputs and releases its dependants, so no
    // other producer still points at it once it is gone.
    release();
    Environment& e = getEnvironment();
    if (e.isTearingDown()) return;
    // Only an active, scheduled producer is in the processing list, so only then is there anything
    // to remove.
    if (active_ && scheduled_) e.removeProducer(*this);
    e.removeFromProducerList(*this);
}

float Producer::currentValue() const {
    const BasicBlock<float>* b = current_;
    return (b != nullptr && b->size() > 0) ? b->data()[0] : 0.0f;
}

void Producer::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    Environment& e = getEnvironment();
    // Activation changes the processing list only for a scheduled producer; an unscheduled one
    // only has its flag changed.
    if (scheduled_ && !e.isTearingDown()) {
        if (active)
            e.insertProducer(*this, order_);
        else
            e.removeProducer(*this);
    }
    // A producer turned on again starts from cleared state, but only if it is a registered
    // component.
    if (active && isRegistered()) reset();
}

void Producer::setOrder(std::uint32_t order) noexcept {
    Environment& e = getEnvironment();
    // A new order means removing and inserting again; before the first order there is nothing to
    // remove. Being marked scheduled while inactive lets a later setActive(true) insert it.
    if (active_ && !e.isTearingDown()) {
        if (scheduled_) e.removeProducer(*this);
        e.insertProducer(*this, order);
    }
    order_ = order;
    scheduled_ = true;
}

void Producer::resetIfActive() noexcept {
    if (active_) reset();
}

bool Producer::holdOn(int samples, Producer* const* inputs, int count, std::uint64_t* ownMark) noexcept {
    release();
    // Because release() ran first, every false return leaves the producer holding nothing.
    if (!getEnvironment().areShortcutsAllowed() || count > kMaxHeldInputs || samples < 0) return false;
    std::uint64_t* marks[kMaxRenderMarks] = {};
    int markCount = 0;
    // Collects distinct non-null marks: a null or repeated mark is accepted for free, and a third
    // distinct mark fails. Example: ownMark A, one input noting {A, B} and another {C} fills both
    // slots with A and B, then fails on C.
    auto note = [&](std::uint64_t* mark) {
        if (mark == nullptr || std::find(marks, marks + markCount, mark) != marks + markCount) return true;
        if (markCount == kMaxRenderMarks) return false;
        marks[markCount++] = mark;
        return true;
    };
    if (!note(ownMark)) return false;
    for (int i = 0; i < count; ++i) {
        const Producer* input = inputs[i];
        if (input == nullptr) continue;
        // The first loop only checks, so an input that is not held or is already full makes the
        // call fail before any link exists.
        if (!input->isHeld() || input->dependantCount_ == kMaxDependants) return false;
        for (std::uint64_t* mark : input->heldRenderMarks_)
            if (!note(mark)) return false;
        // Past what an input holds, its next block may differ.
        samples = std::min(samples, input->heldFor_);
    }
    // The links are made only after every check has passed.
    for (int i = 0; i < count; ++i) {
        Producer* input = inputs[i];
        if (input == nullptr) continue;
        input->dependants_[input->dependantCount_++] = this;
        heldInputs_[heldInputCount_++] = input;
    }
    // All slots are copied, unused ones null, so a null first mark means pulls note nothing.
    std::copy(marks, marks + kMaxRenderMarks, heldRenderMarks_);
    heldFor_ = samples;
    return true;
}

void Producer::releaseLinks() noexcept {
    detachFromInputs();
    // Each dependant's release takes it off this list: work on a copy.
    Producer* dependants[kMaxDependants];
    const int count = dependantCount_;
    std::copy(dependants_, dependants_ + count, dependants);
    for (int i = 0; i < count; ++i)
        dependants[i]->release();
    // Each dependant's release has already removed it here; this only makes the empty list
    // explicit.
    dependantCount_ = 0;
}

void Producer::detachFromInputs() noexcept {
    for (int i = 0; i < heldInputCount_; ++i) {
        Producer& input = *heldInputs_[i];
        for (int k = 0; k < input.dependantCount_; ++k) {
            if (input.dependants_[k] == this) {
                // Removal swaps in the last dependant, so the order of dependants_ is not kept.
                input.dependants_[k] = input.dependants_[--input.dependantCount_];
                break;
            }
        }
    }
    heldInputCount_ = 0;
}

const BasicBlock<float>& Producer::computeForPull(int count) noexcept {
    if (forward_ != nullptr) {
        // The producer forwarded to is of the same environment: its block
        // number is this one's.
        Environment& e = getEnvironment();
        const std::uint32_t block = e.getBlockCounter();
        setComputed(e, block);
        Producer& forward = *forward_;
        // A forward already computed this block is taken directly, without another pull.
        current_ = forward.lastComputed_ == block ? forward.current_ : &forward.pull(count);
        return *current_;
    }
    if (computing_) {
        // A cycle without a delay in it.
        assert(!"signal graph cycle: a producer was pulled while computing");
        return getEnvironment().getZeroBlock();
    }
    // compute() drops any hold, points current_ at the own block, runs produce() and marks the
    // producer computed.
    compute(count, Environment::kPulled);
    return *current_;
}

// ---------------------------------------------------------------- Filter --

void Filter::produce(BasicBlock<float>* block, int count, ProduceMode mode) noexcept {
    const BasicBlock<float>& in = pullInput(count);
    process(in, block, count, mode);
}

// ----------------------------------------------------------------- Input --

void Input::produce(BasicBlock<float>* block, int count, ProduceMode) noexcept {
    // n is clamped to what the owner declared. Example: count 64 with 40 remaining copies 40 and
    // zeroes 24; with nothing remaining, all 64 are zero and the block is marked constant.
    int n = std::min(count, remaining_);
    float* out = block->data();
    if (n > 0) {
        std::memcpy(out, source_, static_cast<std::size_t>(n) * sizeof(float));
        source_ += n;
        remaining_ -= n;
    } else {
        n = 0;
    }
    if (n < count) std::memset(out + n, 0, static_cast<std::size_t>(count - n) * sizeof(float));
    block->setConstant(n == 0);
}

bool Input::isFinite(const BasicBlock<float>& block, int count) noexcept {
    // A NaN or an infinity compares false against the largest float.
    using V = simd::Native;
    const float* x = block.data();
    // A constant block is read only in its first group; otherwise count is rounded up to whole
    // groups, so 5 gives 8 and 0 gives 0. With 0 the loop is skipped and the all-true start
    // returns true.
    const int n = (block.isConstant() ? 4 : count + 3) & ~3;
    const V::F largest = V::splat(std::numeric_limits<float>::max());
    V::M finite = V::splat(0.0f) <= largest;
    for (int i = 0; i < n; i += 4)
        finite = finite & (simd::abs(V::load(x + i)) <= largest);
    // 0xF means all four lanes held a finite value in every group.
    return simd::bits(finite) == 0xF;
}

bool Input::produceFinite(int count) noexcept {
    using V = simd::Native;
    const int n = std::min(count, remaining_);
    // The usual block: the host gives whole groups of four, all of them
    // read; each group is copied and checked at once.
    if (n != count || (count & 3) != 0 || count <= 0) [[unlikely]]
        return produceFiniteRest(count);
    BasicBlock<float>& block = *getOwnBlock();
    float* out = block.data();
    const float* source = source_;
    const V::F largest = V::splat(std::numeric_limits<float>::max());
    V::M finite = V::splat(0.0f) <= largest;
    // Four groups a turn while there are four, then single groups.
    const float* in = source;
    const float* const end = source + n;
    // Example: count 40 takes one turn of 16, then... two turns cover 32, and the last 8 go
    // through two single groups.
    for (; end - in >= 16; in += 16, out += 16) {
        const V::F x0 = V::load(in);
        const V::F x1 = V::load(in + 4);
        const V::F x2 = V::load(in + 8);
        const V::F x3 = V::load(in + 12);
        V::store(out, x0);
        V::store(out + 4, x1);
        V::store(out + 8, x2);
        V::store(out + 12, x3);
        finite = finite & (((simd::abs(x0) <= largest) & (simd::abs(x1) <= largest)) &
                           ((simd::abs(x2) <= largest) & (simd::abs(x3) <= largest)));
    }
    for (; in != end; in += 4, out += 4) {
        const V::F x = V::load(in);
        V::store(out, x);
        finite = finite & (simd::abs(x) <= largest);
    }
    source_ = source + n;
    remaining_ -= n;
    // The samples are the host's, so the block is never marked constant here.
    block.setConstant(false);
    return simd::bits(finite) == 0xF;
}

bool Input::produceFiniteRest(int count) noexcept {
    BasicBlock<float>& block = *getOwnBlock();
    // Input always has an own block, since its constructor passes no flags.
    produce(&block, count, Environment::kPulled);
    return isFinite(block, count);
}

const BasicBlock<float>& Input::pullFinite(int count, bool* finite) noexcept {
    const std::uint32_t block = getEnvironment().getBlockCounter();
    // Where a pull would compute: no hold, no forward, an own block.
    if (getLastComputed() != block && !isHeld() && getForward() == nullptr && getOwnBlock() != nullptr) {
        setCurrentBlock(*getOwnBlock());
        *finite = produceFinite(count);
        // Marked computed, so later pulls in the same block take this block from the cache.
        markComputedIn(block);
        return getCurrentBlock();
    }
    const BasicBlock<float>& in = pull(count);
    *finite = isFinite(in, count);
    return in;
}

// --------------------------------------------------------- MultiProducer --

MultiProducer::Output::Output(MultiProducer& owner, int index)
    : Producer(owner.getEnvironment(), kNoOwnBlock), owner_(&owner), index_(index) {}

float MultiProducer::Output::currentValue() const {
    return owner_->currentValue(index_);
}

void MultiProducer::Output::reset() {
    // Resetting any output resets the whole owner.
    owner_->reset();
}

void MultiProducer::Output::produce(BasicBlock<float>*, int count, ProduceMode mode) noexcept {
    // Outputs own no block, so block is null; produceAll() sets every output's current block.
    owner_->produceAll(count, mode);
}

MultiProducer::MultiProducer(Environment& environment, int outputCount)
    : Component(environment), outputCount_(std::max(outputCount, 0)) {
    createOutputs();
}

MultiProducer::~MultiProducer() = default;

void MultiProducer::createOutputs() {
    // Everything is cleared first, so a second call rebuilds the outputs instead of appending to
    // them.
    blocks_.clear();
    outputs_.clear();
    for (int i = 0; i < outputCount_; ++i) {
        blocks_.push_back(std::make_unique<BasicBlock<float>>(getEnvironment()));
        outputs_.push_back(std::make_unique<Output>(*this, i));
    }
    scratch_.assign(static_cast<std::size_t>(outputCount_), nullptr);
    slots_.clear();
    for (int i = 0; i < outputCount_; ++i)
        slots_.push_back({outputs_[i].get(), blocks_[i].get()});
}

float MultiProducer::currentValue(int index) const {
    // An index out of range reads as 0.
    if (index < 0 || index >= outputCount_) return 0.0f;
    const BasicBlock<float>& b = outputs_[index]->getCurrentBlock();
    return b.size() > 0 ? b.data()[0] : 0.0f;
}

void MultiProducer::produceAll(int count, ProduceMode mode) noexcept {
    wave::Environment& e = getEnvironment();
    const std::uint32_t block = e.getBlockCounter();
    // Read once: for all the compiler knows, the stores below could change
    // the members.
    const int outputs = outputCount_;
    const Slot* const slots = slots_.data();
    const BasicBlock<float>** const scratch = scratch_.data();
    for (int i = 0; i < outputs; ++i) {
        // Computed again: whatever an output held is replaced.
        slots[i].output->releaseIfHeld();
        scratch[i] = slots[i].block;
    }
    // Only a processAll() that calls holdOutputsOn() this time makes the outputs hold.
    holdSamples_ = -1;
    processAll(scratch, count, mode);
    for (int i = 0; i < outputs; ++i) {
        Output& output = *slots[i].output;
        // processAll() may have pointed scratch[i] at a block other than the output's own.
        output.current_ = scratch[i];
        // Marking every output computed means pulling a second output in the same block returns
        // its cached block instead of running processAll() again.
        output.setComputed(e, block);
        // Each output's holdOn() succeeds or fails on its own; a failed output just stays unheld.
        // A null second input is skipped by holdOn().
        if (holdSamples_ >= 0) output.holdOn(holdSamples_, holdInputs_, 2);
    }
}

MultiFilter::MultiFilter(Environment& environment, int count)
    : MultiProducer(environment, count), inputs_(static_cast<std::size_t>(std::max(count, 0)), nullptr),
      inputBlocks_(static_cast<std::size_t>(std::max(count, 0)), nullptr) {}

void MultiFilter::processAll(const BasicBlock<float>** outputs, int count, ProduceMode mode) noexcept {
    // Read once, as in produceAll.
    Producer* const* const inputs = inputs_.data();
    const BasicBlock<float>** const blocks = inputBlocks_.data();
    const std::size_t inputCount = inputs_.size();
    Environment& environment = getEnvironment();
    for (std::size_t i = 0; i < inputCount; ++i)
        blocks[i] = &Producer::pull(inputs[i], environment, count);
    process(blocks, outputs, count, mode);
}

} // namespace wave
