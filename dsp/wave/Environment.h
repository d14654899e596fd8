#pragma once

// The signal environment: one per processor. It holds the sample rate, the
// block counter (the cache key of every producer), the running sample
// position and the reset marks, the list of scheduled producers and the list
// of registered components.
//
// One chunk of audio, as the owner runs it:
//   nextBlock();                 // new block number
//   ... pull the outputs ...     // each producer computes once, then caches
//   process(count, flags);       // scheduled producers, then time advances
//
// Threading: building and destroying producers, blocks and environments and
// setSampleRate (whose handlers re-size delay lines) run on the main thread.
// nextBlock, process, reset, pulls and the list changes that setOrder and
// setActive make run on the audio thread and never allocate: every producer
// constructor reserves room in both lists beforehand.
//
// The environment outlives everything registered with it. Its owner calls
// beginTeardown before destroying the graph, so that producers going away do
// not edit lists that are about to go too.

#include "dsp/wave/Block.h"
#include "foundation/NotifyEvent.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace wave {

class Component;
class Producer;

// Marks an owner left for later (see PullRecord): caught up when the
// environment hears of a change.
class DeferredMarks {
public:
    virtual void catchUp() noexcept = 0;

protected:
    ~DeferredMarks() = default;
};

// How a producer is asked for its block (handed to Producer::produce).
enum ProduceMode : int {
    kPulled = 0,        // a consumer pulled the producer
    kScheduled = 1,     // the processing list, order 1 and above
    kScheduledFirst = 2 // the processing list, order 0 (always computed)
};

class Environment {
public:
    // process flags: bit 0 advances time without computing anything.
    static constexpr int kSkipProcessing = 1;

    // reset modes.
    enum ResetMode {
        kResetActive = 0,     // full reset of active components, children too
        kResetAll = 1,        // full reset of every component, children too
        kResetLight = 2,      // only the reset mark moves (parameters jump)
        kResetActiveHere = 3, // as kResetActive, children left alone
        // A switch of the whole state while audio plays: as kResetActive,
        // but the full-reset mark stays, so that values marked to glide
        // across such a switch (FloatParameter::glidesAcrossSwitches) glide
        // to what the new state sets.
        kResetSwitch = 4,
    };

    // The producer modes, also as Environment::kPulled and so on.
    using enum ProduceMode;

    Environment();
    // A child environment running inside parent at rateFactor times its rate.
    // Nothing in the product creates one; the recursion is kept for completeness.
    Environment(Environment& parent, int rateFactor);
    virtual ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Allocation block size of every block (never changes here).
    virtual int maxBlockSize() const;
    virtual void addMaxBlockSizeListener(DynamicMaxBlockSizeListener* listener);
    virtual void removeMaxBlockSizeListener(DynamicMaxBlockSizeListener* listener);

    // Fired with the environment as argument after a real sample-rate change.
    NotifyEvent sampleRateChanged;

    // The largest count a chunk may have (128 unless lowered). A graph with
    // a feedback loop through a delay lowers it when its shortest delay is
    // shorter than 128 samples (a loop closes one chunk later). Never above
    // the allocation block size; no allocation.
    int getMaxChunkSize() const { return maxChunkSize_; }
    void setMaxChunkSize(int count) noexcept {
        maxChunkSize_ = count < 1 ? 1 : (count > allocationBlockSize_ ? allocationBlockSize_ : count);
    }
    float getSampleRate() const { return sampleRate_; }
    void setSampleRate(float rate);

    void nextBlock() noexcept {
        ++counters_.block;
        scheduledDone_ = false;
        logging_ = false;
        if (!children_.empty()) nextBlockOfChildren();
    }
    void process(int count, int flags) noexcept {
        // A block whose scheduled work its owner did only advances time.
        if (scheduledDone_ && children_.empty()) {
            scheduledDone_ = false;
            samplePosition_ += static_cast<std::uint64_t>(count);
            return;
        }
        processScheduled(count, flags);
    }
    void reset(int mode) noexcept;
    bool isIdle() const noexcept;
    void beginTeardown();
    bool isTearingDown() const { return tearingDown_; }
    void setDisplayActive(bool active);
    bool isDisplayActive() const { return displayActive_; }
    // Whether producers may hold blocks and forward pulls (see Producer);
    // off, every pull computes, which gives the same samples. For tests that
    // compare the two; set before processing starts.
    void setShortcutsAllowed(bool allowed) { shortcutsAllowed_ = allowed; }
    bool areShortcutsAllowed() const { return shortcutsAllowed_; }

    // A count that moves whenever the graph may start to compute otherwise:
    // a held block released, a forward set or ended, a reset, a new sample
    // rate or display state, and whatever an owner reports (noteGraphChange)
    // for changes the producers cannot see (a parameter applied, a rewiring,
    // a MIDI event). A record of one block's pulls (PullRecord) stands only
    // while it stays the same.
    std::uint32_t getGraphSerial() const { return counters_.serial; }
    void noteGraphChange() noexcept {
        ++counters_.serial;
        if (deferredMarks_ != nullptr) catchUpMarks();
    }
    // A count that moves whenever a one-input producer gets another input
    // (FilterBase::setInput) and whatever an owner reports (noteWiringChange)
    // for other changes of who reads whom. What follows from the wiring
    // alone may be kept while it stays the same.
    std::uint32_t getWiringSerial() const { return wiringSerial_; }
    void noteWiringChange() noexcept { ++wiringSerial_; }
    // Marks that wait: caught up at the next change (before the change
    // itself looks at them). One owner at a time.
    void deferMarks(DeferredMarks* record) noexcept { deferredMarks_ = record; }
    void cancelDeferredMarks(const DeferredMarks* record) noexcept {
        if (deferredMarks_ == record) deferredMarks_ = nullptr;
    }
    // A log of the producers computed in one block, each once, in the
    // order they come to count as computed (for a record of the block's
    // pulls, see PullRecord). startComputedLog() starts it for the current
    // block, before anything of the block computes (again in the same
    // block: nothing changes); the next block ends it, and the log stays
    // until the next start. Room for every producer is reserved with the
    // producers: no allocation.
    void startComputedLog() noexcept {
        if (logging_) return;
        logSize_ = 0;
        loggedBlock_ = counters_.block;
        logKept_ = true;
        logging_ = true;
    }
    bool isLoggingComputed() const { return logging_; }
    // The log of block in *log; false when there is none (not started for
    // it, or out of room).
    bool getComputedLog(std::uint32_t block, std::span<Producer* const>* log) const {
        if (!logKept_ || loggedBlock_ != block) return false;
        *log = {computedLog_.data(), logSize_};
        return true;
    }
    // Producer's note, while logging, that producer comes to count as
    // computed in the current block (and did not so far). Inline, without
    // a call: a pull that notes it stays as cheap where it is inlined.
    void logComputed(Producer* producer) noexcept {
        if (logSize_ < computedLog_.size()) [[likely]] {
            computedLog_[logSize_++] = producer;
        } else {
            logKept_ = false;
            logging_ = false;
        }
    }

    // The owner did the processing list's work of this block itself (see
    // PullRecord): this block's process() only advances time.
    void markScheduledDone() noexcept { scheduledDone_ = true; }

    std::uint32_t getBlockCounter() const { return counters_.block; }
    // The block counter (low half) and the graph serial (high half) as one
    // word, read at once: a compare of two blocks' words tells whether the
    // second is the block straight after the first with nothing changed.
    std::uint64_t getBlockAndSerial() const {
        return std::uint64_t(counters_.serial) << 32 | counters_.block;
    }
    // The word of the block after `word`'s, at the same serial.
    static std::uint64_t nextBlockAndSerial(std::uint64_t word) {
        return (word & ~std::uint64_t(0xFFFFFFFFu)) | static_cast<std::uint32_t>(word + 1);
    }
    std::uint64_t getSamplePosition() const { return samplePosition_; }
    std::uint64_t getResetMark() const { return resetMark_; }
    std::uint64_t getFullResetMark() const { return fullResetMark_; }

    BasicBlock<float>& getScratchBlock(int index) { return index == 0 ? *scratch0_ : *scratch1_; }
    const ConstValueBlock& getZeroBlock() const { return *zeroBlock_; }

    Environment* getParent() const { return parent_; }
    int getRateFactor() const { return rateFactor_; }

    // Bookkeeping used by components and producers.
    void addProducer();
    void insertProducer(Producer& producer, std::uint32_t order) noexcept;
    void removeProducer(Producer& producer) noexcept;
    void registerComponent(Component& component);
    void unregisterComponent(Component& component);
    const std::vector<Producer*>& getProcessingList() const { return processing_; }
    int getOrderZeroCount() const { return orderZeroCount_; }
    // Every producer of the environment (construction order; main thread
    // changes it, with the graph).
    void addToProducerList(Producer& producer);
    void removeFromProducerList(Producer& producer);
    const std::vector<Producer*>& getProducerList() const { return producers_; }

private:
    void reserveLists();
    void catchUpMarks() noexcept;
    void nextBlockOfChildren() noexcept;
    void processScheduled(int count, int flags) noexcept;

    int maxChunkSize_ = 128;
    std::vector<Producer*> processing_;
    bool tearingDown_ = false;
    bool displayActive_ = false;
    bool shortcutsAllowed_ = true;
    bool scheduledDone_ = false;
    // Whether the current block's computed producers are logged.
    bool logging_ = false;
    // Side by side, as getBlockAndSerial reads them.
    struct alignas(8) Counters {
        std::uint32_t block = 0;
        std::uint32_t serial = 0;
    };
    Counters counters_;
    std::uint32_t wiringSerial_ = 0;
    DeferredMarks* deferredMarks_ = nullptr;
    int allocationBlockSize_ = 128;
    int producerCount_ = 0;
    int orderZeroCount_ = 0;
    std::uint64_t resetMark_ = 0;
    std::vector<Component*> components_;
    std::vector<Producer*> producers_;
    // The computed log (its room, the first logSize_ entries used), its
    // block, and whether it is whole so far.
    std::vector<Producer*> computedLog_;
    std::size_t logSize_ = 0;
    std::uint32_t loggedBlock_ = 0;
    bool logKept_ = false;
    std::uint64_t fullResetMark_ = 0;
    std::uint64_t samplePosition_ = 0;
    float sampleRate_ = 44100.0f;
    std::vector<Environment*> children_;
    Environment* parent_ = nullptr;
    int rateFactor_ = 1;
    std::unique_ptr<BasicBlock<float>> scratch0_;
    std::unique_ptr<BasicBlock<float>> scratch1_;
    std::unique_ptr<ConstValueBlock> zeroBlock_;
};

} // namespace wave
