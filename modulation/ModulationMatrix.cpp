/*
 * Turns slots into per-block modulation values; each slot links a source to a target with a level
 * that is itself a target. Each Target holds a base parameter, its range and its slot list. One
 * global producer per target renders the base plus the shared slots, clamped
 * (GlobalModulationProducer), or a plain sum of slots for audio targets (GlobalAudioProducer).
 * targetProducer may put a controller on top, which adds per-target slots or blends legacy voices.
 * Edits go through InternalController into the edit methods, which keep Target::slots in step,
 * call reevaluate to pick each slot's SlotState and applyAmount to push the scaled level into the
 * level target's base. While lockCount_ is positive these calls only mark slots pending, and
 * unlock replays them.
 */
#include "modulation/ModulationMatrix.h"

#include "dsp/Simd.h"
#include "modulation/ModulationMatrixController.h"

#include <algorithm>
#include <cmath>

namespace {
using V = simd::Native;

std::size_t sizeOf(std::int32_t n) {
    // Negative counts become 0, so the reserves and assigns below never wrap.
    return static_cast<std::size_t>(n > 0 ? n : 0);
}

// Block loops run over the count rounded up to whole groups of four.
int roundUp4(int count) {
    return (count + 3) & ~3;
}

void fill(float* out, float value, int count) {
    // Writes the padded count, so a constant block holds its value in every sample the vector
    // loops read.
    for (int i = 0; i < roundUp4(count); ++i)
        out[i] = value;
}

void clampBlock(float* out, float lo, float hi, int count) {
    // Raises to lo first, then caps at hi; with lo > hi every sample ends at hi.
    for (int i = 0; i < roundUp4(count); ++i)
        out[i] = std::min(std::max(out[i], lo), hi);
}

// out = from(i) + level x source over the block, clamped into [lo, hi] in
// the same pass when clamp (as clampBlock afterwards would).
template <typename From>
void addTerm(float* out, From from, const float* l, const float* x, int count, bool clamp, float min,
             float max) {
    const V::F lo = V::splat(min);
    const V::F hi = V::splat(max);
    // The same max-then-min order as clampBlock, so clamping in the pass and clamping afterwards
    // agree, including hi winning when lo > hi.
    if (clamp)
        for (int i = 0; i < roundUp4(count); i += 4)
            V::store(out + i, simd::min(hi, simd::max(lo, from(i) + V::load(l + i) * V::load(x + i))));
    else
        for (int i = 0; i < roundUp4(count); i += 4)
            V::store(out + i, from(i) + V::load(l + i) * V::load(x + i));
}
} // namespace

// ------------------------------------------------------------------ Target --

ModulationMatrix::Target::Target(ModulationMatrix& matrix, std::int32_t index)
    : index(index), matrix(&matrix), base(matrix.getEnvironment(), 0.0f) {
    // The base follows its value without smoothing: a new level or amount
    // lands in the next block.
    base.smallChangeTime.setValue(0.0f);
    base.largeChangeTime.setValue(0.0f);
    // Without a group the period, kind, factors, span and channel keep their defaults.
    group = matrix.getLayout().groupOf(index);
    if (group != nullptr) {
        period = group->period;
        kind = group->kind;
        maxFactor = group->maxFactor;
        minFactor = group->minFactor;
        rangeSpan = group->rangeSpan;
        channel = group->channel;
    }
    // Room for every slot, so editTarget's push_back does not allocate.
    slots.reserve(sizeOf(matrix.getLayout().numSlots));
    // Sets the base limits from the current scale.
    updateRange();
}

float ModulationMatrix::Target::scaleForSource(std::int32_t source) const {
    if (group == nullptr) return scale;
    // Starts from the group's default scale, and the first sourceScales entry whose type matches
    // the source replaces it. Example: default 1, an entry for type 3 with 0.5, scale 2 and a
    // source of type 3 give 1.0.
    float k = group->defaultScale;
    const ModulationMatrixLayout& layout = matrix->getLayout();
    // An unknown source keeps the group default.
    if (source >= 0 && source < layout.numSources()) {
        std::int32_t type = layout.sources[static_cast<std::size_t>(source)].type;
        for (const auto& [sourceType, sourceScale] : group->sourceScales)
            if (sourceType == type) {
                k = sourceScale;
                break;
            }
    }
    return k * scale;
}

void ModulationMatrix::Target::updateRange() {
    float k = scale;
    float span;
    // With a positive scale, min and max follow minFactor and maxFactor; a span that is not
    // positive (NaN included) falls back to max - min.
    if (k > 0.0f) {
        max = k * maxFactor;
        min = k * minFactor;
        span = k * rangeSpan;
        if (!(span > 0.0f)) span = max - min;
    } else {
        // With a zero or negative scale the factors swap so min stays at or below max. Example: k
        // = -2, minFactor 0 and maxFactor 1 give min -2, max 0, and span 2 when rangeSpan is 0.
        // With k = 0, min, max and span are all 0.
        min = k * maxFactor;
        max = k * minFactor;
        span = std::fabs(k * rangeSpan);
        if (span == 0.0f) span = max - min;
    }
    base.setLimits(min, max, span);
    // The wrap period grows with the magnitude of the scale.
    base.wrapPeriod.setValue(std::fabs(k) * period);
}

void ModulationMatrix::Target::recomputeNoPerTargetSlots() {
    // True for an empty slot list.
    noPerTargetSlots = true;
    for (const Slot* s : slots)
        if (s->state == SlotState::kPerTarget) noPerTargetSlots = false;
}

float ModulationMatrix::Target::mappedBaseValue() const {
    float value = base.getTarget();
    // The mapping applies to the base's target value, not to a rendered block.
    return mapping != nullptr ? mapping(value) : value;
}

// ------------------------------------------------------ global producers --

// base + sum of level x source over the shared (state 1) slots, clamped to
// the target's range once a slot was added. Constant inputs keep the result
// a single constant value.
class ModulationMatrix::GlobalModulationProducer : public wave::Source {
public:
    GlobalModulationProducer(ModulationMatrix& matrix, Target& target)
        : wave::Source(matrix.getEnvironment()), matrix_(matrix), target_(target) {}
    // Detaches from the base's hold, which may still point at this producer.
    ~GlobalModulationProducer() override { target_.base.detachHolder(*this); }

    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept override {
        // The target's base is rendered here, once per block with the target.
        // Without slots the block is the base's: held while it is settled
        // (a slot edit releases it).
        if (target_.slots.empty()) {
            // Without slots the base block itself is handed on, and the base holds it for this
            // producer.
            setCurrentBlock(target_.base.advanceHeld(*this, count));
            return;
        }
        // The usual target has a single slot: its sum without the walk
        // (a shortcut, off with the environment's, so that tests compare).
        if (target_.slots.size() == 1 && getEnvironment().areShortcutsAllowed()) {
            produceOneSlot(*target_.slots.front(), block, count);
            return;
        }
        produceSlots(block, count);
    }

private:
    // The walk over the slots: each shared one adds its term in turn.
    [[gnu::noinline]] void produceSlots(wave::BasicBlock<float>* block, int count) noexcept {
        const wave::BasicBlock<float>& base = target_.base.advanceBlock(count);
        bool added = false;
        // While constant holds, sum carries the result as one scalar and out is not written.
        bool constant = base.isConstant();
        float sum = base.data()[0];
        float* out = block->data();
        // What the block follows from besides the base: while the base is
        // settled and these are held on constant blocks, it is kept (a slot
        // edit releases it).
        wave::Producer* inputs[2] = {};
        int inputCount = 0;
        // Whether the last term already clamped the block.
        bool clamped = false;
        for (Slot* s : target_.slots) {
            if (s->state != SlotState::kShared) continue;
            // The first shared slot copies a varying base into out; a constant base is carried in
            // sum instead.
            if (!added && !constant) std::copy(base.data(), base.data() + roundUp4(count), out);
            added = true;
            wave::Producer& levelProducer = matrix_.getGlobalProducer(s->levelTarget);
            wave::Producer* sourceProducer = matrix_.sourceProducer(s->source, target_.channel);
            // Only the first shared slot's level and source are recorded; a second shared slot
            // sets -1, which later blocks the hold.
            if (inputCount == 0) {
                inputs[0] = &levelProducer;
                inputs[1] = sourceProducer;
                inputCount = 2;
            } else {
                inputCount = -1; // more than one slot: computed every block
            }
            const wave::BasicBlock<float>& level = levelProducer.pull(count);
            const wave::BasicBlock<float>& source =
                wave::Producer::pull(sourceProducer, matrix_.getEnvironment(), count);
            // Example: base 0.2, level 0.5 and source 0.4, all constant, give sum 0.4 and no
            // sample writes.
            if (constant && level.isConstant() && source.isConstant()) {
                sum = sum + level.data()[0] * source.data()[0];
                continue;
            }
            const float* l = level.data();
            const float* x = source.data();
            // The last slot's term clamps in the same pass (as clampBlock).
            const bool clampHere = s == target_.slots.back() && target_.noPerTargetSlots;
            if (constant) {
                // The first varying term starts from the constant sum so far.
                const V::F y = V::splat(sum);
                addTerm(
                    out, [y](int) { return y; }, l, x, count, clampHere, target_.min, target_.max);
                constant = false;
            } else {
                addTerm(
                    out, [out](int i) { return V::load(out + i); }, l, x, count, clampHere, target_.min,
                    target_.max);
            }
            clamped = clampHere;
        }
        // No slot is shared: the base block is handed on and held with no further inputs.
        if (!added) {
            setCurrentBlock(base);
            target_.base.holdOn(*this, target_.base.getFillCount(), nullptr, 0);
            return;
        }
        // Every term was constant, so the scalar sum fills the block once.
        if (constant) fill(out, sum, count);
        if (target_.noPerTargetSlots && !clamped) clampBlock(out, target_.min, target_.max, count);
        block->setConstant(constant);
        // The hold is taken only for a constant result from exactly one shared slot, since added
        // leaves inputCount at 2 or -1.
        if (constant && inputCount >= 0) target_.base.holdOn(*this, count, inputs, inputCount);
    }

    // The walk above for a target whose only slot is s: the same terms, in
    // the same order and the same arithmetic, with the same hold.
    [[gnu::noinline]] void produceOneSlot(Slot& s, wave::BasicBlock<float>* block, int count) noexcept {
        const wave::BasicBlock<float>& base = target_.base.advanceBlock(count);
        // A lone slot that is not shared contributes nothing here, exactly as in the walk.
        if (s.state != SlotState::kShared) {
            setCurrentBlock(base);
            target_.base.holdOn(*this, target_.base.getFillCount(), nullptr, 0);
            return;
        }
        wave::Producer* inputs[2] = {&matrix_.getGlobalProducer(s.levelTarget),
                                     matrix_.sourceProducer(s.source, target_.channel)};
        const wave::BasicBlock<float>& level = inputs[0]->pull(count);
        const wave::BasicBlock<float>& source =
            wave::Producer::pull(inputs[1], matrix_.getEnvironment(), count);
        float* out = block->data();
        const float* l = level.data();
        const float* x = source.data();
        const bool clamp = target_.noPerTargetSlots;
        if (base.isConstant()) {
            float sum = base.data()[0];
            // Base, level and source are all constant: the block is filled, clamped if needed,
            // marked constant and held on both inputs.
            if (level.isConstant() && source.isConstant()) {
                sum = sum + l[0] * x[0];
                fill(out, sum, count);
                if (clamp) clampBlock(out, target_.min, target_.max, count);
                block->setConstant(true);
                target_.base.holdOn(*this, count, inputs, 2);
                return;
            }
            const V::F y = V::splat(sum);
            addTerm(
                out, [y](int) { return y; }, l, x, count, clamp, target_.min, target_.max);
        } else {
            // A varying base is read sample by sample as the starting value of the term.
            const float* b = base.data();
            addTerm(
                out, [b](int i) { return V::load(b + i); }, l, x, count, clamp, target_.min, target_.max);
        }
        block->setConstant(false);
    }

    ModulationMatrix& matrix_;
    Target& target_;
};

// The sum of level x source over the shared slots, without base or clamp;
// silence without any.
class ModulationMatrix::GlobalAudioProducer : public wave::Source {
public:
    GlobalAudioProducer(ModulationMatrix& matrix, Target& target)
        : wave::Source(matrix.getEnvironment()), matrix_(matrix), target_(target) {}

    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept override {
        bool first = true;
        float* out = block->data();
        for (Slot* s : target_.slots) {
            if (s->state != SlotState::kShared) continue;
            const float* l = matrix_.getGlobalProducer(s->levelTarget).pull(count).data();
            const float* x = wave::Producer::pull(matrix_.sourceProducer(s->source, target_.channel),
                                                  matrix_.getEnvironment(), count)
                                 .data();
            // The first shared slot writes l x and later ones add to it. No base is added and no
            // clamp is applied.
            for (int i = 0; i < roundUp4(count); ++i)
                out[i] = first ? l[i] * x[i] : out[i] + l[i] * x[i];
            first = false;
        }
        // Without a shared slot the zero block is current and the block is left unwritten.
        if (first) {
            setCurrentBlock(getEnvironment().getZeroBlock());
            return;
        }
        block->setConstant(false);
    }

private:
    ModulationMatrix& matrix_;
    Target& target_;
};

// --------------------------------------------------------- TargetController --

// Serves a target whose slots may sum per target (state 2): the shared
// block plus those slots, clamped.
class ModulationMatrix::TargetController : public wave::Source {
public:
    TargetController(ModulationMatrix& matrix, Target& target)
        : wave::Source(matrix.getEnvironment()), matrix_(matrix), target_(target) {}

    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept override {
        // The shared sum is always pulled first, whether or not per-target slots exist.
        const wave::BasicBlock<float>& global = matrix_.getGlobalProducer(target_.index).pull(count);
        // Without per-target slots the shared block is handed on unchanged.
        if (target_.noPerTargetSlots) {
            setCurrentBlock(global);
            return;
        }
        float* out = block->data();
        std::copy(global.data(), global.data() + roundUp4(count), out);
        for (Slot* s : target_.slots) {
            if (s->state != SlotState::kPerTarget) continue;
            // Levels come from the level target's controller when one exists, so a level that
            // itself has per-target slots is read in full.
            const float* l = levelProducer(*s).pull(count).data();
            const float* x = wave::Producer::pull(matrix_.sourceProducer(s->source, target_.channel),
                                                  matrix_.getEnvironment(), count)
                                 .data();
            for (int i = 0; i < roundUp4(count); ++i)
                out[i] = out[i] + l[i] * x[i];
        }
        clampBlock(out, target_.min, target_.max, count);
        block->setConstant(false);
    }

    float currentValue() const override {
        // Once this block was computed, the rendered value is returned.
        if (isComputedThisBlock()) return wave::Producer::currentValue();
        // Before that, the value is estimated from the base target plus every effective slot,
        // shared or per-target, that has a source. Example: base 0.3 with one slot of source 0.5
        // and level 0.4 gives 0.5, then clamped unless the target is audio.
        float value = target_.base.getTarget();
        for (const Slot* s : target_.slots) {
            if (s->state == SlotState::kNotEffective) continue;
            wave::Producer* source = matrix_.sourceProducer(s->source, target_.channel);
            if (source == nullptr) continue;
            value += source->currentValue() * levelProducer(*s).currentValue();
        }
        if (!target_.isAudio()) value = std::min(std::max(value, target_.min), target_.max);
        return value;
    }

private:
    wave::Producer& levelProducer(const Slot& s) const {
        wave::Producer* controller = matrix_.existingTargetController(s.levelTarget);
        // Looks up an existing controller without creating one.
        return controller != nullptr ? *controller : matrix_.getGlobalProducer(s.levelTarget);
    }

    ModulationMatrix& matrix_;
    Target& target_;
};

// Legacy owners: the primary voice moved towards the larger of itself and
// each further voice by that voice's weight.
class ModulationMatrix::LegacyGlobalTargetController : public wave::Source {
public:
    LegacyGlobalTargetController(ModulationMatrix& matrix, Target& target)
        : wave::Source(matrix.getEnvironment()), matrix_(matrix), target_(target) {}

    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept override {
        const wave::BasicBlock<float>& global = matrix_.getGlobalProducer(target_.index).pull(count);
        SecondaryOwner* owner = matrix_.getSecondaryOwner();
        // Without per-target slots or a secondary owner the shared block is handed on.
        if (target_.noPerTargetSlots || owner == nullptr) {
            setCurrentBlock(global);
            return;
        }
        wave::Environment& e = matrix_.getEnvironment();
        float* out = block->data();
        const float* primary = wave::Producer::pull(owner->primaryVoice(target_.index), e, count).data();
        std::copy(primary, primary + roundUp4(count), out);
        for (const SecondaryOwner::Voice& voice : owner->furtherVoices(target_.index)) {
            const float* y = wave::Producer::pull(voice.producer, e, count).data();
            const float* w = wave::Producer::pull(voice.weight, e, count).data();
            for (int i = 0; i < roundUp4(count); ++i)
                out[i] = (std::max(out[i], y[i]) - out[i]) * w[i] + out[i];
        }
        block->setConstant(false);
    }

private:
    ModulationMatrix& matrix_;
    Target& target_;
};

// ------------------------------------------------------ InternalController --

class ModulationMatrix::InternalController : public ModulationMatrixController {
public:
    explicit InternalController(ModulationMatrix& matrix)
        : ModulationMatrixController(matrix.getLayout()), matrix_(matrix) {}

    void beginChange() override {}
    void endChange() override {}
    float getLevel(std::int32_t slot) override {
        // Reports the level target's unscaled amount; invalid slots give 0, and the other getters
        // give kNone or false.
        return matrix_.isSlot(slot) ? matrix_.getTarget(matrix_.getSlot(slot).levelTarget).amount : 0.0f;
    }
    std::int32_t getSource(std::int32_t slot) override {
        return matrix_.isSlot(slot) ? matrix_.getSlot(slot).source : kNone;
    }
    std::int32_t getTarget(std::int32_t slot) override {
        return matrix_.isSlot(slot) ? matrix_.getSlot(slot).target : kNone;
    }
    bool isBypassed(std::int32_t slot) override {
        return matrix_.isSlot(slot) && matrix_.getSlot(slot).bypassed;
    }
    bool isInverted(std::int32_t slot) override {
        return matrix_.isSlot(slot) && matrix_.getSlot(slot).inverted;
    }
    // All setters route into the matrix's edit methods, which validate the slot themselves.
    void setBypassed(std::int32_t slot, bool bypassed) override { matrix_.editBypassed(slot, bypassed); }
    void setInverted(std::int32_t slot, bool inverted) override { matrix_.editInverted(slot, inverted); }
    void setLevel(std::int32_t slot, float level) override { matrix_.editLevel(slot, level); }
    void setSource(std::int32_t slot, std::int32_t source) override { matrix_.editSource(slot, source); }
    void setTarget(std::int32_t slot, std::int32_t target) override { matrix_.editTarget(slot, target); }

    void findSlotsByTargets(const std::vector<std::int32_t>& targets,
                            std::vector<std::int32_t>& out) override {
        // Appends the slots of each valid target in the order given, so a target listed twice
        // contributes its slots twice.
        out.clear();
        for (std::int32_t t : targets)
            if (matrix_.isTarget(t))
                for (const Slot* s : matrix_.getTarget(t).slots)
                    out.push_back(s->index);
    }
    void findSlotsByTarget(std::int32_t target, std::vector<std::int32_t>& out) override {
        out.clear();
        if (!matrix_.isTarget(target)) return;
        for (const Slot* s : matrix_.getTarget(target).slots)
            out.push_back(s->index);
    }
    void addTargetDependency(std::int32_t target) override {
        // Each target is added once, followed by the dependencies of each of its slots.
        if (!matrix_.isTarget(target) || isDependency(target)) return;
        addToDependencies(target);
        for (const Slot* s : matrix_.getTarget(target).slots)
            collectSlotDependencies(s->index);
    }

private:
    ModulationMatrix& matrix_;
};

// ------------------------------------------------------------------ Matrix --

ModulationMatrix::ModulationMatrix(wave::Environment& environment, const ModulationMatrixLayout& layout)
    : AbstractModulationMatrix(environment), layout_(&layout), numSources_(layout.numSources()) {
    controller_ = std::make_unique<InternalController>(*this);
    targets_.reserve(sizeOf(layout.numTargets));
    for (std::int32_t t = 0; t < layout.numTargets; ++t)
        targets_.push_back(std::make_unique<Target>(*this, t));
    // Slots are value-constructed, so their addresses stay fixed while Target::slots and ownerSlot
    // point at them.
    slots_.resize(sizeOf(layout.numSlots));
    for (std::int32_t s = 0; s < layout.numSlots; ++s) {
        Slot& slot = slots_[static_cast<std::size_t>(s)];
        slot.index = s;
        slot.levelTarget = layout.levelTargetOf(s);
        slot.matrix = this;
        // The target that is a slot's level points back to that slot through ownerSlot; reevaluate
        // and editTarget use it.
        if (isTarget(slot.levelTarget)) getTarget(slot.levelTarget).ownerSlot = &slot;
    }
    // Laid out channel by channel: a source on a channel sits at numSources_ x channel + source.
    sourceProducers_.assign(sizeOf(numSources_) * sizeOf(layout.numChannels), nullptr);
    sourceRegistered_.assign(sizeOf(numSources_), 0);
    targetControllers_.resize(sizeOf(layout.numTargets));
    globalProducers_.reserve(sizeOf(layout.numTargets));
    for (std::int32_t t = 0; t < layout.numTargets; ++t) {
        Target& target = getTarget(t);
        // Audio targets get the plain sum producer; all others get the base-plus-slots producer.
        if (target.isAudio())
            globalProducers_.push_back(std::make_unique<GlobalAudioProducer>(*this, target));
        else
            globalProducers_.push_back(std::make_unique<GlobalModulationProducer>(*this, target));
    }
}

ModulationMatrix::~ModulationMatrix() {
    // The global producers are destroyed before the targets, because their destructors detach from
    // each target's base.
    secondaryOwner_.reset();
    globalProducers_.clear();
    targetControllers_.clear();
    targets_.clear();
    controller_.reset();
}

ModulationMatrix::Controller& ModulationMatrix::getController() {
    return *controller_;
}

wave::Producer* ModulationMatrix::targetProducer(std::int32_t target) {
    if (!isTarget(target)) return nullptr;
    // With no controller mode the shared producer serves the target directly.
    if (controllerMode_ == ControllerMode::kNone) return &getGlobalProducer(target);
    auto& controller = targetControllers_[static_cast<std::size_t>(target)];
    // A controller is created on first request for the mode in force then, and is returned from
    // then on.
    if (!controller) {
        if (controllerMode_ == ControllerMode::kPerTarget)
            controller = std::make_unique<TargetController>(*this, getTarget(target));
        else
            controller = std::make_unique<LegacyGlobalTargetController>(*this, getTarget(target));
    }
    return controller.get();
}

wave::Producer* ModulationMatrix::existingTargetController(std::int32_t target) const {
    if (!isTarget(target)) return nullptr;
    // Never creates a controller, unlike targetProducer.
    return targetControllers_[static_cast<std::size_t>(target)].get();
}

void ModulationMatrix::setSourceProducer(std::int32_t source, wave::Producer* producer,
                                         std::int32_t channel) {
    std::int32_t channels = layout_->numChannels;
    if (!isSource(source) || channel < 0 || channel >= channels) return;
    // Registration is per source and follows the producer of the latest call, whichever channel it
    // named.
    sourceRegistered_[static_cast<std::size_t>(source)] = producer != nullptr ? 1u : 0u;
    sourceProducers_[static_cast<std::size_t>(numSources_ * channel + source)] = producer;
    // Setting channel 0 fills every channel; a later call for channel c > 0 replaces only that
    // channel, so channel 0 must be set first.
    if (channel == 0)
        for (std::int32_t c = 1; c < channels; ++c)
            sourceProducers_[static_cast<std::size_t>(numSources_ * c + source)] = producer;
    // Slots of this source now sum where the registration says.
    for (Slot& slot : slots_)
        if (slot.source == source) reevaluate(slot, 0);
}

wave::Producer* ModulationMatrix::sourceProducer(std::int32_t source, std::int32_t channel) const {
    if (!isSource(source) || channel < 0 || channel >= layout_->numChannels) return nullptr;
    return sourceProducers_[static_cast<std::size_t>(numSources_ * channel + source)];
}

bool ModulationMatrix::isSourceRegistered(std::int32_t source) const {
    return isSource(source) && sourceRegistered_[static_cast<std::size_t>(source)] != 0;
}

void ModulationMatrix::setSecondaryOwner(SecondaryOwner* owner) {
    // The matrix takes ownership and deletes the previous owner.
    secondaryOwner_.reset(owner);
}

// ------------------------------------------------------------- slot edits --

void ModulationMatrix::reevaluate(Slot& slot, int flags) {
    // While locked the slot is only marked; unlock replays it with kApplyAmount.
    if (lockCount_ > 0) {
        pendingUpdate_ = true;
        slot.pending = true;
        return;
    }
    // Bounds the recursion through ownerSlot chains to numSlots + 1 nested calls.
    if (depth_ > numSlots() + 1) return;
    ++depth_;
    // The target's sum may take or drop this slot.
    if (isTarget(slot.target)) getGlobalProducer(slot.target).release();
    // kKeepEffectiveness keeps whether the slot is effective from its current state instead of
    // asking the controller.
    bool effective = (flags & kKeepEffectiveness) != 0 ? slot.state != SlotState::kNotEffective
                                                       : controller_->isSlotEffective(slot.index);
    SlotState old = slot.state;
    SlotState state = SlotState::kNotEffective;
    // Rules: not effective gives kNotEffective; effective with an unregistered source gives
    // kPerTarget; a registered source gives kShared, unless any slot of its level target is
    // per-target, which gives kPerTarget.
    if (effective) {
        state = SlotState::kPerTarget;
        if (isSourceRegistered(slot.source)) {
            state = SlotState::kShared;
            if (isTarget(slot.levelTarget))
                for (const Slot* s : getTarget(slot.levelTarget).slots)
                    if (s->state == SlotState::kPerTarget) state = SlotState::kPerTarget;
        }
    }
    slot.state = state;
    bool perTargetChanged = (old == SlotState::kPerTarget) != (state == SlotState::kPerTarget);
    // The owner slot's state depends on this target's slots, so it is reevaluated when per-target
    // membership changes or a refresh is asked for.
    if (isTarget(slot.target) && ((flags & kRefreshTarget) != 0 || perTargetChanged)) {
        Target& target = getTarget(slot.target);
        if (target.ownerSlot != nullptr && target.ownerSlot->state != SlotState::kNotEffective)
            reevaluate(*target.ownerSlot, kKeepEffectiveness);
        target.recomputeNoPerTargetSlots();
    }
    // A slot that just became effective gets its amount even without kApplyAmount.
    if ((flags & kApplyAmount) != 0 || (old == SlotState::kNotEffective && state != SlotState::kNotEffective))
        applyAmount(slot);
    --depth_;
}

void ModulationMatrix::applyAmount(Slot& slot) {
    if (lockCount_ > 0) {
        pendingUpdate_ = true;
        slot.pending = true;
        return;
    }
    // Ineffective slots and slots lacking a valid target or level target keep their level as it
    // is.
    if (slot.state == SlotState::kNotEffective || !isTarget(slot.target) || !isTarget(slot.levelTarget))
        return;
    // Bounds the recursion through level targets that have slots of their own.
    if (depth_ > 2 * numSlots() + 2) return;
    ++depth_;
    // Example: a scale for the source of 0.5 with the slot inverted gives -0.5, and the level's
    // base becomes -0.5 x amount.
    float k = getTarget(slot.target).scaleForSource(slot.source);
    if (slot.inverted) k = -k;
    Target& level = getTarget(slot.levelTarget);
    level.scale = k;
    level.updateRange();
    // A sum kept by the level clamps into the old range.
    getGlobalProducer(slot.levelTarget).release();
    level.base.setValue(k * level.amount, 0.0f);
    if (level.secondaryTarget != nullptr) level.secondaryTarget->update();
    // Slots aimed at this level target scale by its new scale (scaleForSource), so their own
    // levels are reapplied.
    for (Slot* s : level.slots)
        applyAmount(*s);
    --depth_;
}

void ModulationMatrix::reevaluateIneffective(const Slot* except) {
    for (Slot& s : slots_)
        if (&s != except && s.state == SlotState::kNotEffective && (s.source != kNone || s.target != kNone))
            reevaluate(s, kApplyAmount);
}

void ModulationMatrix::unlock() {
    if (lockCount_ <= 0) return;
    // Only the outermost unlock replays, and only if something was marked; the replay runs in slot
    // order.
    if (--lockCount_ > 0 || !pendingUpdate_) return;
    pendingUpdate_ = false;
    for (Slot& s : slots_)
        if (s.pending) {
            s.pending = false;
            reevaluate(s, kApplyAmount);
        }
}

void ModulationMatrix::editSource(std::int32_t slot, std::int32_t source) {
    if (!isSlot(slot)) return;
    // An invalid source is stored as kNone, so repeated invalid edits are no-ops.
    if (!isSource(source)) source = kNone;
    Slot& s = getSlot(slot);
    if (s.source == source) return;
    s.source = source;
    reevaluate(s, kApplyAmount);
    reevaluateIneffective(&s);
}

void ModulationMatrix::editTarget(std::int32_t slot, std::int32_t target) {
    if (!isSlot(slot)) return;
    if (!isTarget(target)) target = kNone;
    Slot& s = getSlot(slot);
    if (s.target == target) return;
    if (isTarget(s.target)) {
        Target& old = getTarget(s.target);
        // Removes the slot before the old target's owner slot is reevaluated, so that check no
        // longer sees it.
        old.slots.erase(std::remove(old.slots.begin(), old.slots.end(), &s), old.slots.end());
        getGlobalProducer(s.target).release();
        s.target = target;
        if (old.ownerSlot != nullptr && old.ownerSlot->state != SlotState::kNotEffective)
            reevaluate(*old.ownerSlot, kKeepEffectiveness);
        old.recomputeNoPerTargetSlots();
    }
    // Set again to cover a slot that had no previous target.
    s.target = target;
    if (isTarget(target)) {
        getTarget(target).slots.push_back(&s); // reserved for every slot
        getGlobalProducer(target).release();
    }
    // kRefreshTarget makes the new target's owner slot and noPerTargetSlots follow, even when the
    // per-target state did not change.
    reevaluate(s, kApplyAmount | kRefreshTarget);
    reevaluateIneffective(&s);
}

void ModulationMatrix::editBypassed(std::int32_t slot, bool bypassed) {
    if (!isSlot(slot)) return;
    Slot& s = getSlot(slot);
    if (s.bypassed == bypassed) return;
    s.bypassed = bypassed;
    // Bypassing can change effectiveness, so the state is chosen again.
    reevaluate(s, kApplyAmount);
}

void ModulationMatrix::editInverted(std::int32_t slot, bool inverted) {
    if (!isSlot(slot)) return;
    Slot& s = getSlot(slot);
    if (s.inverted == inverted) return;
    s.inverted = inverted;
    // Inversion only flips the sign of the applied scale, so the state stays as it is.
    applyAmount(s);
}

void ModulationMatrix::editLevel(std::int32_t slot, float level) {
    if (!isSlot(slot)) return;
    // A slot's level is its level target's amount, set through setTargetAmount.
    setTargetAmount(getSlot(slot).levelTarget, level);
}

void ModulationMatrix::setTargetAmount(std::int32_t target, float amount) {
    if (!isTarget(target)) return;
    Target& t = getTarget(target);
    // An unchanged amount leaves the base alone.
    if (t.amount == amount) return;
    t.amount = amount;
    // The base takes amount times the scale last set by applyAmount.
    t.base.setValue(amount * t.scale, -1.0f);
    if (t.secondaryTarget != nullptr) t.secondaryTarget->update();
}
