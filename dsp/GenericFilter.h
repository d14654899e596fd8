#pragma once

// GenericFilter: the graph element through which every filter is used. It
// has four smoothed control inputs (frequency as log2 Hz, input gain, dry/wet
// mix, peak), an optional producer that multiplies the peak sample by sample,
// a response and a slope. The filtering itself is done by a unit: either one
// the filter uses alone (setUnit) or a ParallelFilterUnit shared by up to four
// filters that are then computed together, one SIMD lane each
// (setParallelUnit). Units are owned by whoever created them.
//
// Two shared units may be paired (the effect's filter positions): when the
// caller is about to pull a filter of each (computeTogether), both run in
// one pass of the eight-lane kernels (dsp/PairKernels.h), the second
// trailing the first by a few samples where its filters read the first's
// (which lanes do is found again only when the environment's wiring serial
// moved). Every filter's output is bit for bit what the units give run one
// after the other.
//
// Per block the controls are cut into segments over which they count as
// constant (at most 32 samples; a new segment when the frequency moves by
// more than 0.1 or the peak by more than 0.0002 from the segment's first
// sample) and the unit computes one coefficient set per segment (a unit
// that keeps them computes a lane's first segment only when its controls or
// what else they follow from changed: coefficientsFor; a lane given the
// same controls as an earlier lane in a segment takes a copy of its set).
// The unit's state is cleared when the environment was reset since its last
// block, or when a block does not continue where the last one ended.
//
// A shared unit whose lanes' controls are held blocks (settled values) keeps
// a record of what its last full gathering found; while nothing that could
// change them moved (the environment's graph and wiring serials: a release,
// a reset, another input, control source, peak multiplier or mute
// controller), later blocks only make the pulls again and keep the lanes'
// coefficients (ParallelFilterUnit::SettledLanes).
//
// Threading: construction, setUnit and setParallelUnit on the main thread or
// between blocks on the audio thread (no allocation: a unit reserves room for
// four filters); process on the audio thread, no allocation, no locks.

#include "dsp/FloatParameter.h"
#include "dsp/KernelArguments.h"
#include "dsp/wave/Producer.h"
#include "foundation/Property.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

class GenericFilter : public wave::Filter, public PropertyOwner {
public:
    enum Response : std::int32_t {
        kLowPass = 0,
        kHighPass = 1,
        kBandPass = 2,
        kNotch = 3,
        kBell = 4,
        kLowShelf = 5,
        kLowShelfMoved = 6, // frequency moved by the gain
        kHighShelf = 7,
        kHighShelfMoved = 8,
        kAllPass = 9,
    };
    // 0: 6 dB/oct (biquad only; others treat it as 1); 1, 2, 3: 12, 24, 48 dB/oct.
    enum Slope : std::int32_t { kSlope6 = 0, kSlope12 = 1, kSlope24 = 2, kSlope48 = 3 };

    static constexpr int kMaxSegmentLength = 32;
    static constexpr float kFrequencyTolerance = 0.1f;
    static constexpr float kPeakTolerance = 0.0002f;
    static constexpr float kEpsilon = 1.1920929e-7f;

    class FilterUnit : public wave::Component, public PropertyOwner {
    public:
        explicit FilterUnit(wave::Environment& environment);
        ~FilterUnit() override;

        Property<Response> response;
        Property<Slope> slope;

        // True for every unit of this library.
        virtual bool isFilterUnit() const { return true; }
        // Whether the unit offers the slope for its current response.
        virtual bool supportsSlope(int slope) const = 0;
        virtual void clearState() noexcept = 0;
        // One coefficient set for a segment, for a single filter.
        virtual void setCoefficients(int segment, float frequency, float peak, float gain) noexcept = 0;
        // Runs the unit over one block using the segment list.
        virtual void process(const float* in, float* out, int count) noexcept = 0;
        // Per-block set-up before any coefficient is computed.
        virtual void prepareBlock() noexcept = 0;

        void propertyChanged(AbstractProperty&) override {}

        // Segment lengths of the current block (summing to its count).
        int* segments() noexcept { return segments_.data(); }
        const int* segments() const noexcept { return segments_.data(); }
        int segmentCount() const noexcept { return segmentCount_; }
        void setSegmentCount(int count) noexcept { segmentCount_ = count; }

        // Clears the state when the stream did not continue (a reset since
        // the last block, or another position), then records the new end.
        void checkContinuity(int count) noexcept;

    private:
        std::vector<int> segments_;
        int segmentCount_ = 0;
        std::uint64_t endPosition_ = 0;
    };

    class ParallelFilterUnit : public FilterUnit {
    public:
        static constexpr int kLanes = 4;

        // How the lanes' coefficients follow the block's segments.
        enum class LaneSegments {
            // One cut list for all lanes (a cut wherever any active lane
            // cuts, measured from the common segment's start); each lane's
            // coefficients from every segment's first sample.
            kCommon,
            // Each lane keeps the cuts it has alone (the unit's list is the
            // union of them) and its coefficients from the first sample of
            // its own segment, and a lane whose filter nobody pulled in the
            // previous block starts clean (its own unit would not have run):
            // a lane gives bit for bit what its filter gives on a unit of its
            // own. The other filters are not marked computed by the first
            // one's run; each takes its block when it is pulled.
            kOwn,
        };

        explicit ParallelFilterUnit(wave::Environment& environment);
        ~ParallelFilterUnit() override;

        // Sets the lane count to 1 and computes lane 0.
        void setCoefficients(int segment, float frequency, float peak, float gain) noexcept override;

        // Two units that may be computed in one pass (the effect's two
        // filter positions; see GenericFilter::computeTogether): second
        // comes after this unit, and its lanes may read this unit's filters.
        void pairWith(ParallelFilterUnit* second) noexcept;
        // Whether this unit and other can run in one pass now (neither is
        // asked when the answer is false). None can, unless a unit says so.
        virtual bool canRunWith(const ParallelFilterUnit& other) const noexcept;
        // The classes whose units may pair (canRunWith asks it instead of
        // casting): a unit of one of them is an instance of that class.
        enum class Family { kOther, kStateVariable, kBiQuad };
        Family family() const noexcept { return family_; }
        // For a block whose segments and coefficients are computed: runs
        // this unit's lanes and other's in one pass. other's lanes trail by
        // trail samples (0, or PairKernels::kTrail when one of them reads this
        // unit: its lane outputs, or the mixes that mixes[lane] describes,
        // written as the pass goes).
        virtual void processTogether(ParallelFilterUnit& other, int count, int trail,
                                     const ChainMix mixes[kLanes]) noexcept;
        virtual void computeCoefficients(int lane, int segment, float frequency, float peak,
                                         float gain) noexcept = 0;
        // computeCoefficients, except for a segment 0 whose controls are
        // bit for bit those the lane's segment 0 was last computed from, in
        // a unit that keeps them (setKeepsCoefficients) and with the
        // environment's shortcuts allowed: the coefficients in place are
        // then the very ones it would compute again. (A direct
        // computeCoefficients call for segment 0 goes around the record:
        // forgetCoefficients after it.)
        // sameAs >= 0: an earlier lane given bit for bit the same controls
        // for this segment of this block; with the environment's shortcuts
        // allowed the unit then copies that lane's coefficients
        // (copyCoefficients) instead of computing them again.
        void coefficientsFor(int lane, int segment, float frequency, float peak, float gain,
                             int sameAs = -1) noexcept {
            if (segment == 0 && keeps(lane, KeptControls::of(frequency, peak, gain))) return;
            computeOrKeep(lane, segment, frequency, peak, gain, sameAs);
        }
        // Sets lane's coefficients of a segment to those lane from has for
        // it, which follow from the same controls (frequency, peak, gain as
        // given to computeCoefficients); by default computes them. A copy
        // calls no shaping hook, as a kept set does not.
        virtual void copyCoefficients([[maybe_unused]] int from, int lane, int segment, float frequency,
                                      float peak, float gain) noexcept {
            computeCoefficients(lane, segment, frequency, peak, gain);
        }
        // Marks every lane's kept coefficients (or one lane's) as stale:
        // whatever else they follow from may have changed, or the lane's
        // were overwritten.
        void forgetCoefficients() noexcept {
            kept_.fill(KeptControls{});
            settled_.kept = false;
            ++forgetSerial_;
            ++unitForgetSerial_;
        }
        void forgetCoefficients(int lane) noexcept {
            kept_[std::size_t(lane)] = KeptControls{};
            settled_.kept = false;
            ++forgetSerial_;
        }
        // Moves with every forgetCoefficients: what the coefficients follow
        // from besides the controls may have changed.
        std::uint32_t forgetSerial() const noexcept { return forgetSerial_; }
        // Moves with every forgetCoefficients of all lanes at once (not of
        // one lane: its filter, activity or ceiling): what the unit's designs
        // follow from besides the controls may have changed.
        std::uint32_t unitForgetSerial() const noexcept { return unitForgetSerial_; }
        // Runs all four lanes from laneInput(i) into laneOutput(i).
        virtual void processParallel(int count) noexcept = 0;
        virtual void resetLane(int lane) noexcept = 0;
        // The largest gain over all frequencies of lane's coefficients as
        // last computed, where the unit knows it (1 where it does not), and
        // a count that moves whenever one of the lanes' changes.
        virtual float laneGain([[maybe_unused]] int lane) const noexcept { return 1.0f; }
        std::uint32_t laneGainSerial() const noexcept { return laneGainSerial_; }
        // The gain ceiling of lane's filter (GenericFilter::gainCeiling; 0:
        // none, as for a lane without a filter).
        float laneCeiling(int lane) const noexcept { return laneCeilings_[std::size_t(lane & (kLanes - 1))]; }

        // Any property of the unit (response, slope, and those of the
        // units) may change the coefficients.
        void propertyChanged(AbstractProperty&) override { forgetCoefficients(); }

        int laneCount() const noexcept { return laneCount_; }
        void setLaneCount(int lanes) noexcept { laneCount_ = lanes; }
        LaneSegments laneSegments() const noexcept { return laneSegments_; }
        void setLaneSegments(LaneSegments rule) noexcept { laneSegments_ = rule; }
        bool isLaneActive(int lane) const noexcept { return laneActive_[std::size_t(lane)]; }
        const float* laneInput(int lane) const noexcept { return laneInput_[std::size_t(lane)]; }
        wave::BasicBlock<float>& laneOutput(int lane) noexcept { return *laneOutput_[std::size_t(lane)]; }
        const std::vector<GenericFilter*>& filters() const noexcept { return filters_; }

    protected:
        // For units whose coefficients follow only from a segment's controls
        // and what forgetCoefficients is called for.
        void setKeepsCoefficients(bool keeps) noexcept {
            keepsCoefficients_ = keeps;
            settled_.kept = false;
        }
        void setFamily(Family family) noexcept { family_ = family; }
        void noteLaneGainChange() noexcept { ++laneGainSerial_; }

    private:
        friend class GenericFilter;

        // The controls a lane's segment 0 was last computed from (as bits).
        struct KeptControls {
            std::uint32_t frequency = 0, peak = 0, gain = 0;
            bool valid = false;
            bool operator==(const KeptControls&) const = default;
            static KeptControls of(float frequency, float peak, float gain) noexcept {
                return {std::bit_cast<std::uint32_t>(frequency), std::bit_cast<std::uint32_t>(peak),
                        std::bit_cast<std::uint32_t>(gain), true};
            }
        };
        // Whether the unit keeps its lanes' segment 0 in the current lane
        // layout, and whether lane's still holds the coefficients of these
        // controls (see coefficientsFor).
        bool keepsLanes() const noexcept {
            return keepsCoefficients_ && keptLaneCount_ == laneCount_ &&
                   getEnvironment().areShortcutsAllowed();
        }
        bool keeps(int lane, const KeptControls& now) const noexcept {
            return kept_[std::size_t(lane)] == now && keepsLanes();
        }
        // coefficientsFor past the check of a lane's kept segment 0.
        void computeOrKeep(int lane, int segment, float frequency, float peak, float gain,
                           int sameAs) noexcept;
        // Before a lane's segment 0 is kept or recorded: a record made in
        // another lane layout is forgotten (that layout puts other segments
        // where segment 0 was).
        void keepInLayout() noexcept {
            if (keepsCoefficients_ && keptLaneCount_ != laneCount_) {
                forgetCoefficients();
                keptLaneCount_ = laneCount_;
            }
        }

        std::vector<GenericFilter*> filters_;
        int laneCount_ = 1;
        LaneSegments laneSegments_ = LaneSegments::kCommon;
        bool ran_ = false;           // ranBlock_ is valid
        std::uint32_t ranBlock_ = 0; // the environment block the lanes were last computed for
        ParallelFilterUnit* second_ = nullptr;
        ParallelFilterUnit* first_ = nullptr;

        bool ranIn(std::uint32_t block) const noexcept { return ran_ && ranBlock_ == block; }
        // As first unit of a pair: what computeTogether found in the wiring
        // of both units' filters, kept for one wiring serial.
        struct PairWiring {
            std::uint32_t serial = 0;
            bool valid = false;
            bool together = false; // no filter of the second is read by the first
            int feeders[kLanes] = {-1, -1, -1, -1};
            unsigned fed = 0; // the lanes of the second with a feeder (bit per lane)
        };
        PairWiring pairWiring_{};
        // What gatherLanes found in a block in which every lane's mix (and
        // with it the lane's activity) was a held block (kCommon lanes, no
        // mute controller): while the environment's graph and wiring serials
        // stay where they were and a block is no longer than each held
        // control holds, a block pulls the same producers and finds the same
        // held controls, so only their pulls are made again, each distinct
        // producer once (a held pull leaves the same marks however often it
        // is made); a lane with a control that is not held (live) gathers
        // its controls again.
        struct SettledLanes {
            static constexpr int kMaxSources = 5 * kLanes;
            bool valid = false;
            bool taken = false; // the current block's lanes were gathered this way
            bool anyActive = false;
            unsigned fed = 0;    // lanes whose input the caller sets (bit per lane)
            unsigned pulled = 0; // lanes with a filter whose input is pulled
            unsigned live = 0;   // lanes with a control that is not held
            // Per lane, its controls that are not held (GenericFilter::LiveControl bits).
            unsigned liveControls[kLanes] = {};
            // Whether the lanes' coefficients came from one segment of
            // constant controls in the recorded block.
            bool constant = false;
            // Whether a block gathered this way found every active lane's
            // kept set valid in the unit's lane layout (prepareLanes): until
            // a set is forgotten, later such blocks find it so again.
            bool kept = false;
            std::uint32_t graphSerial = 0;
            std::uint32_t wiringSerial = 0;
            int heldFor = 0;
            int sourceCount = 0;
            wave::Producer* sources[kMaxSources] = {};
        };
        SettledLanes settled_{};
        Family family_ = Family::kOther;
        bool keepsCoefficients_ = false;
        std::uint32_t laneGainSerial_ = 0;
        std::uint32_t forgetSerial_ = 0;
        std::uint32_t unitForgetSerial_ = 0;
        int keptLaneCount_ = 0; // the lane layout kept_ was recorded in
        std::array<KeptControls, kLanes> kept_{};
        std::array<float, kLanes> laneCeilings_{};
        std::array<bool, kLanes> laneActive_{};
        std::array<bool, kLanes> laneWasActive_{};
        std::array<const float*, kLanes> laneInput_{};
        std::array<std::unique_ptr<wave::BasicBlock<float>>, kLanes> laneOutput_;
    };

    explicit GenericFilter(wave::Environment& environment);
    ~GenericFilter() override;

    // Above the audible band a resonance is never heard; it only feeds what
    // follows (an echo loop above all) near Nyquist, where a recursion's
    // resonance and its mirror image add up, while the frequency range goes
    // to 75.6 kHz at every rate. So the units fade the peak of a pass
    // response out over the cut-offs from 20 to 22 kHz: the share of it a
    // cut-off (log2 Hz) keeps, 1 up to 20 kHz, 0 from 22 kHz, linear in
    // octaves between.
    static constexpr float kResonanceFadeStart = 14.287712f; // log2(20000)
    static constexpr float kResonanceFadeEnd = 14.425215f;   // log2(22000)
    static float audibleResonance(float frequency) noexcept {
        if (!(frequency > kResonanceFadeStart)) return 1.0f;
        return frequency < kResonanceFadeEnd
                   ? (kResonanceFadeEnd - frequency) / (kResonanceFadeEnd - kResonanceFadeStart)
                   : 0.0f;
    }

    // Control inputs (each replaceable by any producer through its bus).
    FloatParameterBus frequency; // log2 Hz, initial 20
    FloatParameterBus gain;      // [0, 63.095734], initial 1
    FloatParameterBus mix;       // [0, 1], initial 1
    FloatParameterBus peak;      // resonance, or signed gain of bell/shelves; initial 0

    Property<bool> peakMultiplierEnabled;
    // The filter in a loop: a shared unit (setParallelUnit) that knows its
    // largest gain over all frequencies from its coefficients (the biquad)
    // scales this filter's lane by its inverse wherever it is above 1, so no
    // frequency gains. The state-variable filter keeps to gainCeiling instead.
    Property<bool> unityCeiling;
    // The largest gain at any frequency a unit that knows its own (the
    // state-variable filter) may give this filter's lane, above 0; 0: none.
    // The effect sets it for the filters in an echo loop from the loop's
    // gain. A change makes the lane compute its coefficients again.
    Property<float> gainCeiling;
    Property<Response> response;
    Property<Slope> slope;

    // Either setter changes what the filter reads (the environment's wiring serial).
    void setPeakMultiplier(wave::Producer* producer) {
        peakMultiplier_ = producer;
        getEnvironment().noteWiringChange();
    }
    wave::Producer* getPeakMultiplier() const { return peakMultiplier_; }
    void setMuteController(wave::MuteController* controller) {
        muteController_ = controller;
        getEnvironment().noteWiringChange();
    }
    wave::MuteController* getMuteController() const { return muteController_; }

    // Leaves the shared unit (the other filters keep their order) and makes
    // unit the own unit.
    void setUnit(FilterUnit* unit);
    // Leaves the previous shared unit and joins shared (appended) when not
    // null. Nothing happens when shared is the unit the filter already has.
    // A lane that gets another filter (joining, or moving down because an
    // earlier filter left) starts from a cleared state.
    void setParallelUnit(ParallelFilterUnit* shared);
    FilterUnit* getUnit() const { return unit_; }
    ParallelFilterUnit* getParallelUnit() const { return shared_; }

    // Whether a unit ran for the current block.
    bool isActiveThisBlock() const { return active_; }
    // The largest gain over all frequencies of this filter's lane on its
    // shared unit as last computed (ParallelFilterUnit::laneGain); 1 without one.
    float laneGain() const noexcept;

    // The caller will pull this filter and next in this block: when their
    // shared units are a pair (this one's unit first) and neither has run
    // yet, both are computed now in one pass. A lane of the second unit
    // whose filter reads a filter of the first takes that filter's output
    // from the pass, a few samples behind it. Otherwise nothing happens
    // (each unit runs when its filter is pulled). The filters' controls must
    // not read either unit's filters.
    void computeTogether(GenericFilter& next, int count) noexcept {
        ParallelFilterUnit* a = shared_;
        ParallelFilterUnit* b = next.shared_;
        if (a == nullptr || b == nullptr || a->second_ != b) return;
        const std::uint32_t now = getEnvironment().getBlockCounter();
        if (a->ranIn(now) || b->ranIn(now)) return;
        runTogether(next, count);
    }

    void reset() override;
    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept override;
    void process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                 wave::ProduceMode mode) noexcept override;

    // peakMultiplierEnabled changes what the filter reads (the wiring serial);
    // unityCeiling what its unit computes from the same controls.
    void propertyChanged(AbstractProperty& property) override;

private:
    struct Controls {
        const float* frequency;
        const float* peak;
        const float* gain;
        const float* multiplier; // null: none
        const float* mix;
        bool frequencyConstant, peakConstant, gainConstant, multiplierConstant, mixConstant;
        bool allConstant; // frequency, peak, gain and the multiplier (if any) constant
        bool active;
        bool fullyWet; // the mix a constant 1 (within kEpsilon): the output is the unit's

        float frequencyAt(int i) const { return frequencyConstant ? frequency[0] : frequency[i]; }
        float peakAt(int i) const { return peakConstant ? peak[0] : peak[i]; }
        float gainAt(int i) const { return gainConstant ? gain[0] : gain[i]; }
        float shapedPeakAt(int i) const { return multiplier ? peakAt(i) * multiplier[i] : peakAt(i); }
        // Where the segment starting at start ends (exclusive), at most limit.
        int segmentEnd(int start, int limit) const;
        // Whether segmentEnd gives what other's gives for every start and limit.
        bool cutsAs(const Controls& other) const {
            return frequency == other.frequency && peak == other.peak &&
                   frequencyConstant == other.frequencyConstant && peakConstant == other.peakConstant;
        }
    };

    // The inputs of a shared unit's lanes for one block.
    using LaneInputs = std::array<const wave::BasicBlock<float>*, ParallelFilterUnit::kLanes>;

    // computeTogether for two units that have not run in this block.
    void runTogether(GenericFilter& next, int count) noexcept;
    void gatherControls(int count);
    // The controls gatherControls pulls but the mix, as bits.
    enum LiveControl : unsigned { kLiveFrequency = 1, kLivePeak = 2, kLiveGain = 4, kLiveMultiplier = 8 };
    // gatherControls for the controls in live alone (the others' blocks as
    // the last gathering found them).
    void gatherLiveControls(int count, unsigned live);
    void leaveSharedUnit();
    // This filter's lane on unit (-1: not attached).
    int laneOf(const ParallelFilterUnit& unit) const noexcept;
    void processOwn(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count);
    void processShared(int count);
    // The steps of a shared unit's block: pull the attached filters' inputs
    // and controls and set the lanes' activity (true when any lane runs);
    // cut the segments, check continuity, prepare and compute every active
    // lane's coefficients; after the unit ran, mix each filter and mark it
    // computed.
    // feeders[i] >= 0: lane i's filter reads lane feeders[i] of the unit
    // that runs before (its input is set by the caller, not pulled).
    // fed: the lanes of feeders that have one, as bits.
    static bool gatherLanes(ParallelFilterUnit& u, int count, LaneInputs& inputs,
                            const int* feeders = nullptr, unsigned fed = 0);
    // gatherLanes past the settled record.
    static bool gatherAll(ParallelFilterUnit& u, int count, LaneInputs& inputs, const int* feeders);
    // gatherLanes by the unit's settled record: false (nothing pulled) when
    // it does not stand for this block.
    static bool gatherSettled(ParallelFilterUnit& u, int count, LaneInputs& inputs, unsigned fed,
                              bool& anyActive);
    // After a block's gathering: records it when every lane's mix is held.
    static void recordSettled(ParallelFilterUnit& u, int count, const int* feeders, bool anyActive);
    // The fed lanes of feeders as bits.
    static unsigned fedLanes(const int* feeders) noexcept;
    // The lanes' coefficients of a block whose controls are all constant
    // (one segment; continuity checked and the unit prepared).
    static void computeConstantLanes(ParallelFilterUnit& u, const Controls* const* controls);
    static void prepareLanes(ParallelFilterUnit& u, int count);
    // prepareLanes past the settled record's shortcut.
    static void prepareAll(ParallelFilterUnit& u, int count);
    // The first active lane before lane given the same controls (-1: none).
    static int sameLane(const Controls* const* controls, const ParallelFilterUnit::KeptControls* given,
                        int lane) noexcept;
    static void finishLanes(ParallelFilterUnit& u, const LaneInputs& inputs, int count);
    // Both units of a pair for one block; feeders as for gatherLanes.
    static void processPair(ParallelFilterUnit& a, ParallelFilterUnit& b,
                            const ParallelFilterUnit::PairWiring& wiring, int count);
    // Which lanes of b read a filter of a (feeders) and whether the two may
    // run in one pass at all, from the filters' inputs.
    static void scanPair(const ParallelFilterUnit& a, const ParallelFilterUnit& b,
                         ParallelFilterUnit::PairWiring& wiring) noexcept;
    // The mix step: sets the current block from in and the unit's output.
    void applyMix(const wave::BasicBlock<float>& in, const wave::BasicBlock<float>& filtered,
                  wave::BasicBlock<float>* out, int count);
    // applyMix past its shortcuts (active, mix not 1): out = in + (filtered - in) mix.
    void mixInto(const wave::BasicBlock<float>& in, const wave::BasicBlock<float>& filtered,
                 wave::BasicBlock<float>* out, int count);

    Controls controls_{};
    bool active_ = false;
    // On a shared unit: the block the last run gave this filter (for
    // environment block mixedBlock_), and the environment block in which it
    // was last pulled (pulled_: ever).
    const wave::BasicBlock<float>* mixed_ = nullptr;
    std::uint32_t mixedBlock_ = 0;
    bool pulled_ = false;
    std::uint32_t pulledBlock_ = 0;
    wave::Producer* peakMultiplier_ = nullptr;
    wave::MuteController* muteController_ = nullptr;
    FilterUnit* unit_ = nullptr;
    ParallelFilterUnit* shared_ = nullptr;
};
