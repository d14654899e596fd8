/*
 * Turns a level target and a pan target of a modulation matrix into two per-channel gains. The
 * constructor makes this object the secondary target of both, and update() recomputes the base
 * gains from the targets' mapped amounts into two FloatParameters. The VoiceController, made on
 * first request, pulls both targets' producers each block and picks one of three paths: it hands
 * on the level block when the pan is a constant 0; it hands on the parameters' blocks when no slot
 * modulates either target and both inputs are constant; otherwise it computes the gains sample by
 * sample. Output holds last only while level and pan are held, and update() releases them when a
 * gain moves.
 */
#include "modulation/LevelPanTarget.h"

#include <algorithm>
#include <cmath>

namespace {
// A constant pan within float epsilon of 0 counts as centred.
constexpr float kEpsilon = 1.1920929e-7f;

// A target's base amount, passed through its mapping function when one is set.
float mapped(const ModulationMatrix::Target& t) {
    return t.mapping != nullptr ? t.mapping(t.amount) : t.amount;
}
} // namespace

LevelPanTarget::LevelPanTarget(ModulationMatrix& matrix, std::int32_t levelTarget, std::int32_t panTarget,
                               bool sumDifference)
    : wave::Component(matrix.getEnvironment()), matrix_(matrix), levelTarget_(levelTarget),
      panTarget_(panTarget), sumDifference_(sumDifference), first_(matrix.getEnvironment(), 0.0f),
      second_(matrix.getEnvironment(), 0.0f) {
    // Zero change times for both gains, so they add no smoothing time of their own on top of level
    // and pan.
    for (FloatParameter* gain : {&first_, &second_}) {
        gain->smallChangeTime.setValue(0.0f);
        gain->largeChangeTime.setValue(0.0f);
    }
    // The gains take the level target's range (a pan may move them up to
    // twice the level in sum/difference mode).
    float lo = -1.0f, hi = 1.0f;
    // Without a group for the level target the range stays -1..1. With factors 0 and 2, for
    // example, reach is 2 and the gains are limited to -4..4.
    if (const ModulationMatrixLayout::TargetGroup* group = matrix.getLayout().groupOf(levelTarget)) {
        lo = std::min(group->minFactor, group->maxFactor);
        hi = std::max(group->minFactor, group->maxFactor);
    }
    float reach = std::max(std::fabs(lo), std::fabs(hi));
    first_.setLimits(-2.0f * reach, 2.0f * reach);
    second_.setLimits(-2.0f * reach, 2.0f * reach);
    // The destructor clears these pointers only while they still point here.
    if (matrix.isTarget(levelTarget)) matrix.getTarget(levelTarget).secondaryTarget = this;
    if (matrix.isTarget(panTarget)) matrix.getTarget(panTarget).secondaryTarget = this;
    update();
}

LevelPanTarget::~LevelPanTarget() {
    for (std::int32_t t : {levelTarget_, panTarget_})
        if (matrix_.isTarget(t) && matrix_.getTarget(t).secondaryTarget == this)
            matrix_.getTarget(t).secondaryTarget = nullptr;
}

// Normal mode, level 0.8: pan 0.5 gives 0.4 and 0.8, and pan -0.5 gives 0.8 and 0.4.
// Sum/difference mode, level 0.8 and pan 0.5: 1.3 and 0.3.
void LevelPanTarget::gainsOf(float level, float pan, float& first, float& second) const {
    if (sumDifference_) {
        first = level + pan;
        second = level - pan;
    } else {
        first = level - std::max(pan, 0.0f) * level;
        second = level + std::min(pan, 0.0f) * level;
    }
}

void LevelPanTarget::update() {
    float level = matrix_.isTarget(levelTarget_) ? mapped(matrix_.getTarget(levelTarget_)) : 0.0f;
    float pan = matrix_.isTarget(panTarget_) ? mapped(matrix_.getTarget(panTarget_)) : 0.0f;
    float a, b;
    gainsOf(level, pan, a, b);
    // The targets before and after are compared so that held outputs are released only when a gain
    // actually changed.
    const float firstBefore = first_.getTarget();
    const float secondBefore = second_.getTarget();
    first_.setValue(a, -1.0f);
    second_.setValue(b, -1.0f);
    // Outputs held on the gains' blocks hand them on no longer.
    if (controller_ && (first_.getTarget() != firstBefore || second_.getTarget() != secondBefore))
        controller_->releaseOutputs();
}

// Idle when each target is either absent or has no slots.
bool LevelPanTarget::isIdle() const {
    bool levelIdle = !matrix_.isTarget(levelTarget_) || matrix_.getTarget(levelTarget_).slots.empty();
    bool panIdle = !matrix_.isTarget(panTarget_) || matrix_.getTarget(panTarget_).slots.empty();
    return levelIdle && panIdle;
}

LevelPanTarget::VoiceController& LevelPanTarget::getVoiceController() {
    if (!controller_) controller_ = std::make_unique<VoiceController>(*this);
    return *controller_;
}

LevelPanTarget::VoiceController::VoiceController(LevelPanTarget& owner)
    : wave::MultiProducer(owner.getEnvironment(), 2), owner_(owner),
      level_(owner.matrix_.targetProducer(owner.levelTarget_)),
      pan_(owner.matrix_.targetProducer(owner.panTarget_)) {}

void LevelPanTarget::VoiceController::processAll(const wave::BasicBlock<float>** outputs, int count,
                                                 wave::ProduceMode) noexcept {
    wave::Environment& e = getEnvironment();
    const wave::BasicBlock<float>& level = wave::Producer::pull(level_, e, count);
    const wave::BasicBlock<float>& pan = wave::Producer::pull(pan_, e, count);
    // With pan 0 both modes give level for each gain, so the level block serves both outputs
    // unchanged.
    if (pan.isConstant() && std::fabs(pan.data()[0]) <= kEpsilon) {
        outputs[0] = &level;
        outputs[1] = &level;
        // Both hand on the level's block: held while level and pan are.
        if (level_ != nullptr && level_->isHeld()) holdOutputsOn(level_, pan_, level_->getHeldCount());
        return;
    }
    // No slots and constant inputs: the parameters' blocks already carry the gains from update().
    if (owner_.isIdle() && level.isConstant() && pan.isConstant()) {
        FloatParameter& first = owner_.first_;
        FloatParameter& second = owner_.second_;
        outputs[0] = &first.advanceBlock(count);
        outputs[1] = &second.advanceBlock(count);
        // The gains' blocks stay while they rest and level and pan are held
        // (update() releases them when it moves a gain).
        if (first.isSettledFor(count) && second.isSettledFor(count))
            holdOutputs(std::min(first.getFillCount(), second.getFillCount()), count);
        return;
    }
    float* a = getOutputBlock(0).data();
    float* b = getOutputBlock(1).data();
    // Rounds up to whole groups of four, e.g. 10 samples fill 12.
    const int n = (count + 3) & ~3;
    for (int i = 0; i < n; ++i)
        owner_.gainsOf(level.data()[level.isConstant() ? 0 : i], pan.data()[pan.isConstant() ? 0 : i], a[i],
                       b[i]);
    bool constant = level.isConstant() && pan.isConstant();
    getOutputBlock(0).setConstant(constant);
    getOutputBlock(1).setConstant(constant);
    // The gains follow from level and pan alone: held while both are.
    if (constant) holdOutputs(count, count);
}

// Any present input that is not held cancels the hold; null inputs are skipped. Samples shrink to
// the shortest held count, and a hold shorter than count is dropped. Example: samples 256, level
// held 128, pan null, count 64 gives a hold of 128.
void LevelPanTarget::VoiceController::holdOutputs(int samples, int count) noexcept {
    const wave::Producer* inputs[2] = {level_, pan_};
    for (const wave::Producer* input : inputs) {
        if (input == nullptr) continue;
        if (!input->isHeld()) return;
        samples = std::min(samples, input->getHeldCount());
    }
    if (samples >= count) holdOutputsOn(level_, pan_, samples);
}

void LevelPanTarget::VoiceController::releaseOutputs() noexcept {
    getOutput(0).release();
    getOutput(1).release();
}
