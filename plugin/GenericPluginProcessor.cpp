#include "plugin/GenericPluginProcessor.h"

#include "dsp/Simd.h"
#include "foundation/BinaryData.h"
#include "foundation/Lock.h"
#include "foundation/SharedMemory.h"
#include "plugin/ChannelLayouts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kSilenceThreshold = 1e-7f;
constexpr float kBypassRampMs = 50.0f;
constexpr uint64_t kEmptyTrackingEntry = ~uint64_t(0);
constexpr size_t kProcessBlockSize = 32;

// The process-wide processor count and the per-process block. The block's
// first word is a sequence counter that every processor's setTransport
// advances; the rest is unused. When the named block cannot be had, a
// static one stands in.
struct ProcessWide {
    std::unique_ptr<CriticalSection> lock = CriticalSection::create();
    int32_t processors = 0;
    std::atomic<uint32_t*> block{nullptr};
};

ProcessWide& processWide() {
    static ProcessWide instance;
    return instance;
}

alignas(64) uint32_t standInBlock[kProcessBlockSize / sizeof(uint32_t)];

void copySamples(float* out, const float* in, int32_t count) {
    if (out != in) std::memmove(out, in, static_cast<size_t>(count) * sizeof(float));
}

} // namespace

// Channel

void GenericPluginProcessor::Channel::ConnectedSideChainInput::produce(wave::BasicBlock<float>* block,
                                                                       int count,
                                                                       wave::ProduceMode mode) noexcept {
    wave::Input::produce(block, count, mode);
    if (!(processor_.sideChainEnabled() && processor_.isSideChainConnected()))
        setCurrentBlock(getEnvironment().getZeroBlock());
}

GenericPluginProcessor::Channel::Channel(GenericPluginProcessor& processor)
    : input_(std::make_unique<wave::Input>(processor.getEnvironment())),
      sideChainInput_(std::make_unique<ConnectedSideChainInput>(processor.getEnvironment(), processor)),
      sideChainReader_(std::make_unique<wave::Input>(processor.getEnvironment())) {}

GenericPluginProcessor::Channel::~Channel() = default;

void GenericPluginProcessor::Channel::parameterChanged(int32_t) {}

void GenericPluginProcessor::Channel::sampleRateChanged() {}

// BypassProcessor

GenericPluginProcessor::BypassProcessor::BypassProcessor(GenericPluginProcessor& processor)
    : mix_(processor.getEnvironment(), 0.0f), processor_(processor) {
    tailCounter_ = processor.tailLength() == kTailNeverSleeps ? kTailNotCounting : 0;
    processedOutputs_.assign(static_cast<size_t>(std::max(processor.getNumChannels(), 0)), nullptr);
    buildLatencyDelays(processor.getLatency());
}

void GenericPluginProcessor::BypassProcessor::buildLatencyDelays(int32_t latency) {
    delays_.clear();
    builtLatency_ = std::max(latency, 0);
    if (processor_.isInstrument() || builtLatency_ < 1) return;
    wave::Environment& environment = processor_.getEnvironment();
    for (int32_t c = 0; c < processor_.getNumChannels(); ++c) {
        auto delay = std::make_unique<wave::Delay>(environment, builtLatency_);
        delay->setFixedReadDelay(builtLatency_);
        delays_.push_back(std::move(delay));
    }
}

void GenericPluginProcessor::BypassProcessor::reset() {
    resetPending_ = true;
    for (auto& delay : delays_)
        delay->clear();
}

void GenericPluginProcessor::BypassProcessor::setTarget(bool bypassed) {
    const bool wasBypassed = targetBypass_;
    targetBypass_ = bypassed;
    if (bypassed) {
        mix_.setValue(1.0f, kBypassRampMs);
        unbypassPending_ = false;
    } else {
        // Coming back: the graph is reset below, and the ramp to the
        // processed signal starts once the dry path has caught up with the
        // latency, counted in whole pieces. Without latency it still waits
        // one piece: a glide started at the position of a reset would end
        // at once, and the effect would come back with a jump.
        unbypassDelay_ = std::max(builtLatency_, 1);
        unbypassPending_ = true;
    }
    if (wasBypassed) processor_.getEnvironment().reset(wave::Environment::kResetActive);
}

[[gnu::always_inline]] inline void
GenericPluginProcessor::BypassProcessor::process(float* const* outputs, int32_t channels, int32_t offset,
                                                 int32_t count, int32_t& status) {
    wave::Environment& environment = processor_.getEnvironment();
    channels = std::min(channels, static_cast<int32_t>(processedOutputs_.size()));
    environment.nextBlock();

    if (resetPending_) {
        // The mix jumps: the reset moved the environment's marks.
        resetPending_ = false;
        tailCounter_ = processor_.tailLength() != kTailNeverSleeps ? 0 : kTailNotCounting;
        if (unbypassPending_) {
            mix_.setValue(0.0f);
            unbypassPending_ = false;
        }
    } else if (unbypassPending_) {
        if (unbypassDelay_ > 0) {
            unbypassDelay_ -= count;
        } else {
            mix_.setValue(0.0f, kBypassRampMs);
            unbypassPending_ = false;
        }
    }

    const wave::BasicBlock<float>& mixBlock = mix_.advanceBlock(count);
    const float* mixValues = mixBlock.data();

    for (size_t c = 0; c < delays_.size(); ++c)
        delays_[c]->write(processor_.inputAt(static_cast<int32_t>(c), offset), count);

    const bool fullyBypassed = mixBlock.isConstant() && std::fabs(mixValues[0] - 1.0f) <= kEpsilon;
    bool skip = fullyBypassed;
    if (!fullyBypassed || unbypassPending_) {
        const int32_t tail = processor_.tailLength();
        bool tailEnded = false;
        if ((status & kStatusInputQuiet) != 0) {
            if (tailCounter_ == kTailNotCounting)
                tailCounter_ =
                    tail < 0 ? (builtLatency_ > 0 ? builtLatency_ : kTailNotCounting) : tail + builtLatency_;
            if (tailCounter_ == 0) {
                skip = true;
                tailEnded = true;
                for (int32_t c = 0; c < channels; ++c)
                    processedOutputs_[static_cast<size_t>(c)] = processor_.inputAt(c, offset);
            }
        } else {
            tailCounter_ = kTailNotCounting;
        }
        if (!tailEnded) {
            processor_.positionInputs(offset);
            processor_.collectChannelOutputs(processedOutputs_.data(), channels, count);
            if (tailCounter_ >= 0) {
                tailCounter_ = std::max(tailCounter_ - count, 0);
                if (tailCounter_ == 0) {
                    if (tail < 0)
                        tailCounter_ = kTailAwaitingSilence;
                    else if (!environment.isIdle())
                        tailCounter_ = 1;
                }
                status &= ~kStatusOutputSilent;
            } else if ((status & kStatusInputQuiet) != 0 && tail == kTailEndless && environment.isIdle() &&
                       processor_.isSilent(processedOutputs_.data(), channels, count)) {
                tailCounter_ = 0;
            } else {
                status &= ~kStatusOutputSilent;
            }
        }
    }

    environment.process(count, skip ? wave::Environment::kSkipProcessing : 0);

    if (mixBlock.isConstant() && std::fabs(mixValues[0]) <= kEpsilon) {
        for (int32_t c = 0; c < channels; ++c) {
            if (outputs[c] != nullptr)
                copySamples(outputs[c] + offset, processedOutputs_[static_cast<size_t>(c)], count);
        }
        return;
    }

    for (int32_t c = 0; c < channels; ++c) {
        float* out = outputs[c];
        if (out == nullptr) continue;
        out += offset;
        if (processor_.isInstrument())
            std::memset(out, 0, static_cast<size_t>(count) * sizeof(float));
        else if (builtLatency_ < 1)
            copySamples(out, processor_.inputAt(c, offset), count);
        else if (static_cast<size_t>(c) < delays_.size())
            delays_[static_cast<size_t>(c)]->readFixed(builtLatency_, out, count);
        else
            std::memset(out, 0, static_cast<size_t>(count) * sizeof(float));
    }

    if (fullyBypassed) {
        if (builtLatency_ >= 1 && (status & kStatusOutputSilent) != 0) {
            for (int32_t c = 0; c < channels && (status & kStatusOutputSilent) != 0; ++c) {
                const float* out = outputs[c];
                if (out == nullptr) continue;
                for (int32_t i = 0; i < count; ++i) {
                    if (std::fabs(out[offset + i]) > kEpsilon) {
                        status &= ~kStatusOutputSilent;
                        break;
                    }
                }
            }
        }
        return;
    }

    for (int32_t c = 0; c < channels; ++c) {
        float* out = outputs[c];
        if (out == nullptr) continue;
        out += offset;
        const float* processed = processedOutputs_[static_cast<size_t>(c)];
        for (int32_t i = 0; i < count; ++i)
            out[i] = (out[i] - processed[i]) * mixValues[i] + processed[i];
    }
}

// GenericPluginProcessor

GenericPluginProcessor::GenericPluginProcessor() : GenericPluginBase(parameterCollection_) {
    for (std::atomic<uint64_t>& entry : instanceTracking_)
        entry.store(kEmptyTrackingEntry);
}

GenericPluginProcessor::~GenericPluginProcessor() {
    lowerProcessorCount();
    bypassProcessor_.reset();
    for (Channel* channel : channels_)
        delete channel;
    channels_.clear();
}

void GenericPluginProcessor::beginUpdate() {
    suspendCount_.fetch_add(1);
}

void GenericPluginProcessor::endUpdate() {
    suspendCount_.fetch_sub(1);
}

void GenericPluginProcessor::setParameterValue(int32_t index, float value, int32_t flags) {
    if (!parameterQueue_.push({index, value})) noteDroppedChange(0);
    if ((flags & kParameterChangeNotToHost) == 0 && adapter_ != nullptr)
        adapter_->processorParameterChanged(index);
}

void GenericPluginProcessor::addParameterAlias(AbstractPluginParameter*, const std::string&) {}

int32_t GenericPluginProcessor::getNameIndex(const std::string&) {
    return 0;
}

void GenericPluginProcessor::requestLightReset() {
    if (!parameterQueue_.push({kLightResetIndex, 0.0f})) noteDroppedChange(kDroppedLightReset);
}

void GenericPluginProcessor::requestFullReset() {
    if (!parameterQueue_.push({kFullResetIndex, 0.0f})) noteDroppedChange(kDroppedFullReset);
}

void GenericPluginProcessor::noteDroppedChange(uint32_t resets) {
    // Release: the value stored in the parameter before the push that failed
    // is seen by the audio thread that takes the mark.
    droppedChanges_.fetch_or(kDroppedValues | resets, std::memory_order_release);
}

int32_t GenericPluginProcessor::getProcessorCount() {
    ProcessWide& shared = processWide();
    ScopedLock lock(*shared.lock);
    return shared.processors;
}

void GenericPluginProcessor::initProcessing() {
    if (bypassProcessor_) return;
    {
        ProcessWide& shared = processWide();
        ScopedLock lock(*shared.lock);
        if (!countedInProcess_) {
            countedInProcess_ = true;
            if (shared.processors++ == 0) {
                if (shared.block.load() == nullptr) {
                    void* memory = openSharedInstanceMemory("ZentorProcess2", kProcessBlockSize);
                    shared.block.store(memory != nullptr ? static_cast<uint32_t*>(memory) : standInBlock);
                }
                firstInstanceInit();
            }
        }
    }
    environment_.sampleRateChanged.setHandler(
        NotifyEvent::bind(this, &GenericPluginProcessor::notifySampleRateChanged));
    eventReceiver_.reset(createEventReceiver());
    midiDecoder_ = std::make_unique<MidiDecoder>(*eventReceiver_);
    bypassProcessor_ = std::make_unique<BypassProcessor>(*this);
    audioSources_.assign(static_cast<size_t>(std::max(audioSourceCount_, 0)), nullptr);
    levelSources_.assign(
        static_cast<size_t>(std::max(getNumChannels() * levelSourcesPerChannel_ + levelSourceFixedCount_, 0)),
        nullptr);
    spectrumSources_.assign(static_cast<size_t>(std::max(spectrumSourceCount_, 0)), nullptr);
    if (hasFlag(kFlagEditorMidiQueue)) editorMidiQueue_ = std::make_unique<EventQueue>(32, 32);
}

void GenericPluginProcessor::lowerProcessorCount() {
    ProcessWide& shared = processWide();
    ScopedLock lock(*shared.lock);
    if (!countedInProcess_) return;
    countedInProcess_ = false;
    if (--shared.processors == 0) lastInstanceReleased();
}

void GenericPluginProcessor::firstInstanceInit() {}

void GenericPluginProcessor::lastInstanceReleased() {}

void GenericPluginProcessor::activate(float sampleRate) {
    environment_.setSampleRate(sampleRate);
    // Room for a few whole states behind a switch; more are folded into
    // one (compactHeldChanges), which leaves at most one change per
    // parameter and per kind of reset.
    const std::size_t parameters = static_cast<std::size_t>(std::max(getNumParameters(), 0));
    heldChanges_.reserve(4 * parameters + 64);
    heldSeen_.assign(parameters + 2, 0);
    if (bypassProcessor_ && bypassProcessor_->getBuiltLatency() != getLatency())
        bypassProcessor_->buildLatencyDelays(getLatency());
    active_ = true;
}

void GenericPluginProcessor::deactivate() {
    active_ = false;
}

void GenericPluginProcessor::setLatency(int32_t samples) {
    latency_.store(std::max(samples, 0), std::memory_order_relaxed);
    if (!active_ && bypassProcessor_ && bypassProcessor_->getBuiltLatency() != getLatency())
        bypassProcessor_->buildLatencyDelays(getLatency());
}

GenericPluginProcessor::Channel* GenericPluginProcessor::addChannel(Channel* channel) {
    channels_.push_back(channel);
    return channel;
}

void GenericPluginProcessor::wrapClock() {
    // fmod gives a position inside the wrap back exactly as it is.
    clockPosition_ = std::fmod(clockPosition_, kClockWrapBeats);
    if (!std::isfinite(clockPosition_)) clockPosition_ = 0.0;
}

void GenericPluginProcessor::findProcessBlock() {
    processBlock_ = processWide().block.load(std::memory_order_acquire);
}

void GenericPluginProcessor::emptyTrackingEntries() {
    for (size_t i = 0; i < trackingEntriesUsed_; ++i)
        instanceTracking_[i].store(kEmptyTrackingEntry);
    trackingEntriesUsed_ = 0;
}

int32_t GenericPluginProcessor::chunkLimit() {
    return std::clamp(maxChunkSize(), 1, environment_.getMaxChunkSize());
}

void GenericPluginProcessor::process(const float* const* inputs, int32_t numInputs, float* const* outputs,
                                     int32_t numOutputs, int32_t frames, int32_t* status) {
    simd::ScopedControlWord controlWord(simd::kAudioThreadCsr,
                                        status != nullptr && (*status & kStatusControlWordSet) != 0);
    if (!bypassProcessor_) return;
    frames = std::max(frames, 0);

    // At the limit the count stays until a state write starts it again, so
    // there is nothing to store (a restart seen a block late only keeps the
    // display asleep for that block).
    uint32_t counter = processedSamples_.load();
    uint32_t next = counter;
    while (counter < kProcessedSamplesLimit) {
        next = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t(counter) + uint64_t(frames), uint64_t(kProcessedSamplesLimit)));
        if (processedSamples_.compare_exchange_weak(counter, next)) break;
        next = counter;
    }
    // Only this line sets the display state, on the whole tree at once, and
    // an environment starts with it off: while the root reads off, every
    // environment does, and turning it off again would change nothing.
    const bool displayActive = static_cast<float>(next) < environment_.getSampleRate();
    if (displayActive || environment_.isDisplayActive()) environment_.setDisplayActive(displayActive);

    samplesSinceTransport_ =
        static_cast<int32_t>(std::min<int64_t>(int64_t(samplesSinceTransport_) + frames, INT_MAX));
    lastMidiController_ = -1;
    if (!isSuspended()) drainParameterQueue();
    if (tempoChangedFlag_) {
        tempoChanged(getTempo(), static_cast<float>(clockPosition_));
        tempoChangedFlag_ = false;
    }

    // The layout's channel count, read once for the whole call.
    hostLayoutChannels_ = getNumChannels();
    numOutputs = outputs != nullptr ? std::clamp(numOutputs, 0, hostLayoutChannels_) : 0;
    int32_t maxChunk = chunkLimit();
    inputsFromHost_ = false;
    setInputBuffers(inputs, numInputs, frames);
    int32_t pieceStatus =
        status != nullptr && (*status & kStatusInputQuiet) != 0 ? kStatusInputQuiet | kStatusOutputSilent : 0;
    EventQueue& queue = eventQueueFor(midiQueue_, frames);

    if (frames <= maxChunk && queue.looksEmpty()) {
        // The common call: one piece and no event (the loop below would
        // look into the queue once as well, and take nothing after).
        if (frames > 0) bypassProcessor_->process(outputs, numOutputs, 0, frames, pieceStatus);
    } else {
        pieceStatus = processPieces(outputs, numOutputs, frames, maxChunk, queue, pieceStatus);
    }
    if (status != nullptr) *status = pieceStatus;
    hostInputs_ = nullptr;
    hostInputCount_ = 0;
    inputsFromHost_ = false;
}

int32_t GenericPluginProcessor::processPieces(float* const* outputs, int32_t numOutputs, int32_t frames,
                                              int32_t maxChunk, EventQueue& queue, int32_t pieceStatus) {
    bool midiSeen = false;
    bool held = false;
    // Whether the last look into the queue found it empty: the events still
    // waiting after the last piece are then only those pushed since, which
    // the next call takes as if they had come after this one.
    bool foundEmpty = false;
    MidiEvent event;
    int32_t pos = 0;
    while (pos < frames) {
        if (!held) {
            held = !queue.looksEmpty() && queue.pop(event);
            foundEmpty = !held;
        }
        const int32_t end = held ? std::min(event.offset, frames) : frames;
        while (pos < end) {
            const int32_t count = std::min(end - pos, maxChunk);
            switchWhenFadedOut();
            bypassProcessor_->process(outputs, numOutputs, pos, count, pieceStatus);
            pos += count;
        }
        if (held) {
            // What an event sets is the graph's to see.
            environment_.noteGraphChange();
            midiDecoder_->receiveMidi(event);
            held = false;
            foundEmpty = false;
            midiSeen = true;
            if (!isSuspended()) drainParameterQueue();
            maxChunk = chunkLimit();
        }
    }
    if (!foundEmpty) {
        while (queue.pop(event)) {
            environment_.noteGraphChange();
            midiDecoder_->receiveMidi(event);
            midiSeen = true;
        }
    }
    if (midiSeen && adapter_ != nullptr) adapter_->midiControllerSeen(lastMidiController_);
    return pieceStatus;
}

void GenericPluginProcessor::reset() {
    simd::ScopedControlWord controlWord(simd::kAudioThreadCsr);
    environment_.reset(wave::Environment::kResetActive);
    if (bypassProcessor_) bypassProcessor_->reset();
    // Changes held behind a switch take effect at once (the reset ended its fade).
    if (switchHeld_) applyHeldChanges();
    clockPosition_ = 0.0;
    samplesSinceTransport_ = 0;
    // The next transport is taken as a new instance takes its first: a
    // stopped song position is where the clock starts, not one seen before.
    songPosition_ = 0.0f;
    playing_ = false;
    if (!isSuspended()) drainParameterQueue();
}

void GenericPluginProcessor::applyParameterChanges(ParameterChange change) {
    // Forwarded values wait for the end of the outermost drain.
    UpdatedObject::Hold hold(getEventForwarders());
    // A value may rewire the graph in ways its producers cannot see.
    environment_.noteGraphChange();
    if (switchFade_.isEnabled() && holdParameterChanges(change)) return;
    do {
        applyParameterChange(change);
    } while (popParameterChange(change));
}

bool GenericPluginProcessor::popParameterChange(ParameterChange& change) {
    if (refreshNext_ < 0) {
        if (parameterQueue_.pop(change)) return true;
        // The queue is empty: if it had to drop changes, every parameter's
        // value comes again from its stored value (the newest one), then the
        // resets that were dropped.
        const uint32_t dropped = droppedChanges_.exchange(0, std::memory_order_acquire);
        if (dropped == 0) return false;
        refreshNext_ = 0;
        refreshResets_ = dropped;
    }
    if (refreshNext_ < getNumParameters()) {
        change = {refreshNext_, getParameter(refreshNext_)->getValue()};
        ++refreshNext_;
        return true;
    }
    for (const auto& [bit, index] :
         {std::pair{kDroppedFullReset, kFullResetIndex}, std::pair{kDroppedLightReset, kLightResetIndex}}) {
        if ((refreshResets_ & bit) != 0) {
            refreshResets_ &= ~bit;
            change = {index, 0.0f};
            return true;
        }
    }
    refreshNext_ = -1;
    return popParameterChange(change);
}

void GenericPluginProcessor::applyParameterChange(const ParameterChange& change) {
    if (change.index >= 0) {
        if (AbstractPluginParameter* parameter = getParameter(change.index)) {
            parameter->applyValue(change.value);
            parameterChanged(change.index);
        }
    } else if (change.index == kLightResetIndex) {
        environment_.reset(wave::Environment::kResetLight);
    } else {
        environment_.reset(wave::Environment::kResetActive);
    }
}

bool GenericPluginProcessor::holdParameterChanges(ParameterChange change) {
    // Nothing played since the last full reset: a switch needs no fade.
    if (!switchHeld_ && environment_.getSamplePosition() <= environment_.getFullResetMark()) return false;
    const std::size_t first = heldChanges_.size();
    bool lightReset = false;
    do {
        if (heldChanges_.size() == heldChanges_.capacity()) {
            // Full: all that is held takes effect at one instant, the
            // switch's, so of each parameter only its last value counts, and
            // of each reset its last request (a whole state sets every value
            // and asks for a light reset: it replaces what was held before
            // it). Folded, the list holds one change per parameter and reset
            // kind at most, and has room again.
            compactHeldChanges();
            if (heldChanges_.size() == heldChanges_.capacity()) [[unlikely]] {
                // No room at all (a processor never activated): everything
                // takes effect now.
                applyHeldChanges();
                switchFade_.turnBack();
                do {
                    applyParameterChange(change);
                } while (popParameterChange(change));
                return true;
            }
        }
        heldChanges_.push_back(change);
        lightReset = lightReset || change.index == kLightResetIndex;
    } while (popParameterChange(change));
    if (switchHeld_) return true;
    if (!lightReset) {
        // Plain changes: applied in order as they came.
        applyHeldFrom(first);
        return true;
    }
    switchHeld_ = true;
    switchFade_.fadeOut();
    return true;
}

void GenericPluginProcessor::compactHeldChanges() {
    const std::size_t slots = heldSeen_.size();
    if (slots < 2) return;
    const auto parameters = static_cast<int32_t>(slots - 2);
    // A parameter's slot is its index; the two resets follow. A change of
    // no parameter (it does nothing) has none and goes.
    auto slotOf = [&](int32_t index) -> std::size_t {
        if (index >= parameters) return slots;
        if (index >= 0) return static_cast<std::size_t>(index);
        return index == kLightResetIndex ? slots - 2 : slots - 1;
    };
    // From the end back: a change is kept when no later one has its slot;
    // the kept ones gather at the end, in their order.
    const std::size_t from = heldApplying_;
    const std::size_t size = heldChanges_.size();
    std::size_t kept = size;
    for (std::size_t read = size; read > from; --read) {
        const ParameterChange change = heldChanges_[read - 1];
        const std::size_t slot = slotOf(change.index);
        if (slot == slots || heldSeen_[slot] != 0) continue;
        heldSeen_[slot] = 1;
        heldChanges_[--kept] = change;
    }
    std::size_t write = from;
    for (std::size_t read = kept; read < size; ++read) {
        const ParameterChange change = heldChanges_[read];
        heldSeen_[slotOf(change.index)] = 0;
        heldChanges_[write++] = change;
    }
    heldChanges_.resize(write);
}

void GenericPluginProcessor::applyHeldChanges() {
    UpdatedObject::Hold hold(getEventForwarders());
    environment_.noteGraphChange();
    if (switchHeld_ && switchFade_.isOut()) {
        // What the old state left behind goes (the fade too); the new state
        // rises from silence.
        environment_.reset(wave::Environment::kResetSwitch);
        switchFade_.fadeIn();
    }
    switchHeld_ = false;
    // Folded first: what a later change replaced is not applied, and a
    // change that drains the queue again (which applies what it finds, or
    // holds it for a switch of its own behind these) finds room behind them.
    compactHeldChanges();
    applyHeldFrom(heldApplying_);
}

void GenericPluginProcessor::applyHeldFrom(std::size_t first) {
    // Only those held now, by index and copied: a change may drain the queue
    // again, which takes what it finds through here, behind these, and a
    // fold then leaves these alone.
    const std::size_t end = heldChanges_.size();
    const std::size_t applying = heldApplying_;
    heldApplying_ = end;
    for (std::size_t i = first; i < end; ++i) {
        const ParameterChange change = heldChanges_[i];
        applyParameterChange(change);
    }
    heldApplying_ = applying;
    heldChanges_.erase(heldChanges_.begin() + static_cast<std::ptrdiff_t>(first),
                       heldChanges_.begin() + static_cast<std::ptrdiff_t>(end));
}

bool GenericPluginProcessor::writeProcessorState(std::ostream& stream) {
    processedSamples_.store(0);
    for (IAudioSourceBuffer* source : audioSources_)
        if (source != nullptr) source->lock();
    for (SpectrumSource* source : spectrumSources_)
        if (source != nullptr) source->lock();

    BinaryDataWriter writer(stream);
    for (IAudioSourceBuffer* source : audioSources_) {
        if (source == nullptr) {
            // An empty record, which a reader skips.
            for (int i = 0; i < 3; ++i)
                writer.writeUInt32(0);
            continue;
        }
        const int32_t sourceChannels = std::max(source->channels(), 0);
        const int32_t blocks = std::max(source->available(), 0);
        const int32_t frames = std::max(source->framesPerBlock(), 0);
        writer.writeUInt32(static_cast<uint32_t>(sourceChannels));
        writer.writeUInt32(static_cast<uint32_t>(blocks));
        writer.writeUInt32(static_cast<uint32_t>(frames));
        for (int32_t b = 0; b < blocks; ++b) {
            for (int32_t c = 0; c < sourceChannels; ++c) {
                const float* samples = source->block(b, c);
                for (int32_t i = 0; i < frames; ++i)
                    writer.writeFloat(samples != nullptr ? samples[i] : 0.0f);
            }
        }
        source->markRead();
    }
    for (DisplayLevelSource* source : levelSources_) {
        for (int i = 0; i < 5; ++i)
            writer.writeFloat(source != nullptr ? source->level(i) : 0.0f);
        writer.writeInt32(source != nullptr ? source->info() : 0);
    }
    for (SpectrumSource* source : spectrumSources_) {
        const int32_t count = source != nullptr ? std::max(source->valueCount(), 0) : 0;
        const float* values = source != nullptr ? source->values() : nullptr;
        writer.writeUInt32(static_cast<uint32_t>(source != nullptr ? source->info() : 0));
        writer.writeUInt32(values != nullptr ? static_cast<uint32_t>(count) : 0u);
        if (values != nullptr) {
            for (int32_t i = 0; i < count; ++i)
                writer.writeFloat(values[i]);
        }
    }

    for (SpectrumSource* source : spectrumSources_)
        if (source != nullptr) source->unlock();
    for (IAudioSourceBuffer* source : audioSources_)
        if (source != nullptr) source->unlock();

    writer.writeFloat(getTempo());
    for (const std::atomic<uint64_t>& entry : instanceTracking_) {
        const uint64_t word = entry.load();
        writer.writeUInt32(static_cast<uint32_t>(word));
        writer.writeUInt32(static_cast<uint32_t>(word >> 32));
    }
    if (editorMidiQueue_) {
        MidiEvent event;
        while (editorMidiQueue_->pop(event)) {
            const uint8_t bytes[4] = {1, event.status(), event.data1(), event.data2()};
            writer.writeBytes(bytes, sizeof bytes);
        }
        const uint8_t end = 0;
        writer.writeBytes(&end, 1);
    }
    return writer.isGood();
}

int32_t GenericPluginProcessor::tailLength() {
    return isInstrument() ? kTailNeverSleeps : kTailEndless;
}

void GenericPluginProcessor::midiNoteOff(int32_t, float) {}

void GenericPluginProcessor::midiNoteOn(int32_t, float) {}

void GenericPluginProcessor::midiProgramChange(int32_t bank, int32_t program) {
    if (adapter_ != nullptr) adapter_->programChange(bank, program);
}

void GenericPluginProcessor::setMidiVirtualParameter(int32_t position, float normalised) {
    if (MidiVirtualPluginParameter* parameter = getMidiVirtualParameter(position))
        parameter->setValue(normalised);
}

AbstractPluginParameter* GenericPluginProcessor::getMidiTargetParameter(int32_t index) const {
    return index >= 0 && index < getNumParameters() ? getParameter(index) : nullptr;
}

void GenericPluginProcessor::tempoChanged(float, float) {}

[[gnu::always_inline]] inline void GenericPluginProcessor::positionInputs(int32_t offset) {
    if (!inputsFromHost_ || isInstrument()) return;
    const int32_t layoutChannels = hostLayoutChannels_;
    const int32_t count = std::min(layoutChannels, static_cast<int32_t>(channels_.size()));
    const int32_t remaining = hostFrames_ - offset;
    const int32_t sideChainFirst = sideChainEnabled() ? layoutChannels : 0;
    // Read once: the calls below could, for all the compiler knows, change
    // the members. Nothing remaining reads as no buffer at all.
    const float* const* const inputs = hostInputs_;
    const int32_t inputCount = remaining > 0 ? hostInputCount_ : 0;
    Channel* const* const channels = channels_.data();
    auto source = [&](int32_t i) -> const float* {
        const float* buffer = i < inputCount ? inputs[i] : nullptr;
        return buffer != nullptr ? buffer + offset : nullptr;
    };
    for (int32_t c = 0; c < count; ++c) {
        Channel& channel = *channels[c];
        const float* sideChainSource = source(sideChainFirst + c);
        channel.getInput().setSource(source(c), remaining);
        channel.getSideChainInput().setSource(sideChainSource, remaining);
        channel.getSideChainReader().setSource(sideChainSource, remaining);
    }
}

const float* GenericPluginProcessor::inputAt(int32_t c, int32_t offset) const {
    if (hostInputs_ != nullptr && c >= 0 && c < hostInputCount_ && hostInputs_[c] != nullptr)
        return hostInputs_[c] + offset;
    return environment_.getZeroBlock().data();
}

AbstractMusicEventReceiver* GenericPluginProcessor::createEventReceiver() {
    return new DefaultEventReceiver(*this);
}

void GenericPluginProcessor::transportStarted() {}

bool GenericPluginProcessor::isSilent(const float* const* buffers, int32_t channelCount, int32_t count) {
    for (int32_t c = 0; c < channelCount; ++c) {
        const float* buffer = buffers[c];
        if (buffer == nullptr) continue;
        for (int32_t i = 0; i < count; ++i) {
            if (std::fabs(buffer[i]) > kSilenceThreshold) return false;
        }
    }
    return true;
}

void GenericPluginProcessor::parameterChanged(int32_t index) {
    for (Channel* channel : channels_)
        channel->parameterChanged(index);
    if (IndexedPluginParameter<MidiState>* midiState = getMidiStateParameter();
        midiState && midiState->getIndex() == index) {
        midiStateValue_ = static_cast<int32_t>(midiState->getValue());
        if (midiStateValue_ == 1) midiNoteOff(0, 1.0f);
    }
    if (AbstractPluginParameter* bypass = getBypassParameter(); bypass && bypass->getIndex() == index)
        switchBypass(static_cast<int32_t>(bypass->getValue()) != 0);
}

void GenericPluginProcessor::switchBypass(bool bypassed) {
    if (bypassed == bypassState_) return;
    bypassState_ = bypassed;
    if (bypassProcessor_ && bypassed != bypassProcessor_->getTarget()) bypassProcessor_->setTarget(bypassed);
}

void GenericPluginProcessor::collectChannelOutputs(const float** pointers, int32_t channelCount,
                                                   int32_t count) {
    const float* zero = environment_.getZeroBlock().data();
    for (int32_t c = 0; c < channelCount; ++c) {
        if (c < static_cast<int32_t>(channels_.size()) &&
            channels_[static_cast<size_t>(c)]->getOutput() != nullptr)
            pointers[c] = channels_[static_cast<size_t>(c)]->getOutput()->pull(count).data();
        else
            pointers[c] = zero;
    }
}

void GenericPluginProcessor::notifySampleRateChanged() {
    for (Channel* channel : channels_)
        channel->sampleRateChanged();
}
