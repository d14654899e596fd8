/*
 * Keeps each modulation target's current depth and each source's current value for the editor to
 * show. The audio thread samples depths after every channel pull, at most once per 1/60 s of
 * samples. Each state snapshot appends the depths and then the source values as raw floats, and
 * refreshes the source values only while sampling is alive. The atomic lastSampling_ is the only
 * state both threads touch. A snapshot that sees it unchanged for longer than the timeout zeroes
 * both arrays and the stamp. readModulationDisplayValues reads the floats back in the same order.
 */
#include "modulation/ModulationMatrixProcessor.h"

#include "foundation/BinaryData.h"
#include "modulation/ModMatrixParamController.h"

#include <algorithm>
#include <istream>

namespace {
// Depths are sampled at most 60 times a second.
constexpr float kSamplingsPerSecond = 60.0f;
// Display values are limited to a sane count (a layout never comes close).
constexpr std::int32_t kMaxDisplayValues = 1 << 16;
} // namespace

ModulationMatrixProcessor::ModulationMatrixProcessor() : timer_(IntervalTimer::create()) {}

ModulationMatrixProcessor::~ModulationMatrixProcessor() = default;

// Must run before any sampling, since targetDepths_'s size bounds the depth writes and
// sourceValues_'s size sets how many sources are read; a negative count in the layout gives an
// empty array.
void ModulationMatrixProcessor::installModulationMatrix(ModulationMatrix* matrix) {
    setModulationMatrix(matrix);
    const ModulationMatrixLayout& layout = getLayout();
    targetDepths_.assign(static_cast<std::size_t>(std::max(layout.numTargets, 0)), 0.0f);
    sourceValues_.assign(static_cast<std::size_t>(std::max(layout.numSources(), 0)), 0.0f);
}

void ModulationMatrixProcessor::buildSlotController() {
    slotController_ = ModMatrixParamController::createFor(*this);
}

float ModulationMatrixProcessor::getSourceValue(std::int32_t source) {
    ModulationMatrix* matrix = getModulationMatrix();
    // Only producer index 0 is read; a missing matrix or producer shows as 0.
    wave::Producer* producer = matrix != nullptr ? matrix->sourceProducer(source, 0) : nullptr;
    return producer != nullptr ? producer->currentValue() : 0.0f;
}

void ModulationMatrixProcessor::collectSourceValues(float* out) {
    // out must hold at least sourceValues_.size() floats.
    for (std::size_t i = 0; i < sourceValues_.size(); ++i)
        out[i] = getSourceValue(static_cast<std::int32_t>(i));
}

bool ModulationMatrixProcessor::writeProcessorState(std::ostream& stream) {
    bool ok = GenericPluginProcessor::writeProcessorState(stream);
    std::uint64_t sampling = lastSampling_.load();
    // A changed stamp means the audio thread sampled since the previous snapshot, so the stamp is
    // remembered and the timeout restarts.
    if (sampling != seenSampling_) {
        seenSampling_ = sampling;
        timer_->restart();
    } else if (seenSampling_ != 0 && timer_->elapsed() > kDisplayTimeoutMs) {
        // The audio thread stopped sampling: nothing is shown any more.
        seenSampling_ = 0;
        // Storing 0 also lets the next audio-thread sampling run at once, because a zero stamp
        // skips the interval check.
        lastSampling_.store(0);
        std::fill(targetDepths_.begin(), targetDepths_.end(), 0.0f);
        std::fill(sourceValues_.begin(), sourceValues_.end(), 0.0f);
    }
    if (seenSampling_ != 0) collectSourceValues(sourceValues_.data());
    BinaryDataWriter writer(stream);
    for (float depth : targetDepths_)
        writer.writeFloat(depth);
    for (float value : sourceValues_)
        writer.writeFloat(value);
    return ok && stream.good();
}

void ModulationMatrixProcessor::collectChannelOutputs(const float** pointers, std::int32_t channels,
                                                      std::int32_t count) {
    GenericPluginProcessor::collectChannelOutputs(pointers, channels, count);
    sampleTargetDepths();
}

void ModulationMatrixProcessor::sampleTargetDepthsShown() {
    ModulationMatrix* matrix = getModulationMatrix();
    wave::Environment& e = getEnvironment();
    if (matrix == nullptr) return;
    // The +1 keeps a sampling at position 0 distinct from the "none" stamp 0.
    std::uint64_t position = e.getSamplePosition() + 1;
    std::uint64_t last = lastSampling_.load(std::memory_order_relaxed);
    // At 48000 Hz this gives 48000 / 60 = 800 samples between samplings.
    auto interval = static_cast<std::uint64_t>(e.getSampleRate() / kSamplingsPerSecond);
    if (last != 0 && position - last < interval) return;
    // The smaller of the two counts, so a matrix that grew after installModulationMatrix never
    // writes past the array.
    std::int32_t targets = std::min(matrix->numTargets(), static_cast<std::int32_t>(targetDepths_.size()));
    for (std::int32_t t = 0; t < targets; ++t) {
        const ModulationMatrix::Target& target = matrix->getTarget(t);
        float base = target.mappedBaseValue();
        float modulated = base;
        // A per-target controller wins; otherwise the global producer's first sample is used if it
        // was computed this block; otherwise modulated stays base and the depth is 0.
        if (wave::Producer* controller = matrix->existingTargetController(t)) {
            modulated = controller->currentValue();
        } else {
            wave::Producer& global = matrix->getGlobalProducer(t);
            if (global.isComputedThisBlock()) modulated = global.getCurrentBlock().data()[0];
        }
        // The depth is measured in units of the target's scale: base 0.2, modulated 0.5 and scale
        // 2 give 0.15, and a zero scale gives 0.
        targetDepths_[static_cast<std::size_t>(t)] =
            target.scale != 0.0f ? (modulated - base) / target.scale : 0.0f;
    }
    lastSampling_.store(position);
}

bool readModulationDisplayValues(std::istream& stream, std::int32_t numTargets, std::int32_t numSources,
                                 std::vector<float>& out) {
    // The sum is taken in 64 bits so two large counts cannot overflow, then capped at 65536
    // values.
    std::int64_t total = std::int64_t(std::max(numTargets, 0)) + std::int64_t(std::max(numSources, 0));
    total = std::min<std::int64_t>(total, kMaxDisplayValues);
    out.assign(static_cast<std::size_t>(total), 0.0f);
    BinaryDataReader reader(stream);
    for (float& value : out) {
        float v = reader.readFloat();
        // On a short stream the values already read are kept and the rest stay 0.
        if (!reader.isGood()) return false;
        value = v;
    }
    return true;
}
