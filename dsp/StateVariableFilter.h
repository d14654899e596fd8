#pragma once

// StateVariableFilter: the multimode unit behind the product's filters. Up
// to four cascaded two-pole stages (slope 1: one, 2: two, 3: four; bell and
// shelves always one), each iterated three times per sample with its
// frequency coefficient from the Freq table, then a saturating output stage
// (the clip curve, scaled by the clip level). The first stage carries the
// input gain (drive) and the cubic bending term; the states are clamped
// (band to [-1, 1], low to [-10, 10]), which holds self-oscillation.
//
// Coefficients are computed per segment and lane from the process-wide
// function tables (FilterTables); shapeResonance and driveFactor are the
// hooks through which the design filter gives a characteristic. A lane's
// first segment keeps its coefficients while its controls repeat
// (coefficientsFor): a unit whose shaping depends on more than the
// properties, the sample rate and the drive factor calls
// forgetCoefficients when that changes.
//
// The optional oversampled output (never used by the effect): the last stage
// writes its three inner iterations as three sub-samples, and the clip stage
// averages their clipped values into one sample (so the pass band keeps its
// level). Stages before the last run as usual.
//
// The peak of the pass responses fades out over the cut-offs from 20 to
// 22 kHz (GenericFilter::audibleResonance): a filter whose cut-off lies
// above the audible band (the range goes to 75.6 kHz at every rate, past the
// 0.472 fs the recursion reaches) does not resonate, so it never builds
// energy near Nyquist where nobody hears it.
//
// Two low-pass stages (slope 24) keep their frequency coefficient at or
// below 0.89: nearer the coefficient's limit (0.95) they lift the top of the
// band by up to 3.7 dB, which a filter left open would add to every
// frequency there.
//
// A lane whose filter has a gain ceiling (GenericFilter::gainCeiling, a
// filter in an echo loop) gains at no frequency by more than it: when its
// design's largest small-signal gain (SvfGain) is above the ceiling, a
// low-pass or high-pass lane takes the damping of the largest peak below
// its own whose design keeps to it (its pass band stays; the saturation,
// clip level and cubic term, stays its own peak's). A band-pass, whose
// resonance is its pass band, a bell or shelf, and a design that lifts some
// frequency even without resonance keep their shape and bring their output
// level down to the ceiling. The limit is decided per cell of the controls
// (1/32 octave by 1/256 of peak, at the cell's highest peak and middle
// frequency; the cell's corners, and the places within it where the first
// stage's damping meets its stable limit or the resonance fade above
// 20 kHz takes the peak below the limit's, where the top of the band can
// lift more, bring the level further down where they need to) and kept with
// the cell and the ceiling until the lane's gain or the unit's design
// changes (a sweep that comes back to a cell, and a ceiling that moves
// back, find theirs): what a segment gets follows
// from its controls and the ceiling alone, so kept and copied coefficients
// stay what computing them again gives. The clip levels only ever take gain
// away; so does the cubic term, which under a ceiling keeps the band's
// damping with its drain within 1 / f (a band driven hard would otherwise
// be damped past its stable limit and lift the top of the band). The
// lane's largest gain over its cell's checks (an upper bound of it where
// that keeps to the ceiling; 1 without a ceiling) is kept (laneGain).
//
// A gain input at or below 1.1920929e-7 gives clip level and clip scale 0:
// the output is exactly 0 (instead of 0 x infinity).
//
// Two filters may share one work block (partner at construction): the
// coefficients live there only during one process call. Such filters never
// run as a pair (canRunWith), which needs both units' coefficients at once.
//
// Threading: construction on the main thread (it may build the process-wide
// tables); everything else on the audio thread, without allocation.

#include "dsp/BlockKernels.h"
#include "dsp/FunctionTable.h"
#include "dsp/GenericFilter.h"
#include "foundation/AlignedBuffer.h"
#include "foundation/Property.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

class StateVariableFilter : public GenericFilter::ParallelFilterUnit {
public:
    using FreqFunction = ::FreqFunction;
    using PeakLimitFunction = ::PeakLimitFunction;
    using DampLimitFunction = ::DampLimitFunction;
    using DampLimit2Function = ::DampLimit2Function;
    using DampFunction = ::DampFunction;
    using ClipTable = ::ClipTable;

    enum FilterOversampling : std::int32_t { kOversamplingOff = 0, kOversamplingOn = 1 };

    static constexpr int kMaxStages = 4;
    static constexpr int kWorkBlockRows = 60;

    // clipTable: the output clip curve (null: the process-wide one with
    // a = 1); not owned. partner: a filter whose work block this one borrows.
    explicit StateVariableFilter(wave::Environment& environment, const ClipTable* clipTable = nullptr,
                                 StateVariableFilter* partner = nullptr);
    ~StateVariableFilter() override;

    Property<float> bellRange; // dB, 20
    Property<FilterOversampling> oversampling;
    Property<float> shelfRange; // dB, 20

    void setClipTable(const ClipTable* table) noexcept;
    const ClipTable& clipTable() const noexcept { return *clipTable_; }

    bool supportsSlope(int slope) const override;
    void clearState() noexcept override;
    void process(const float* in, float* out, int count) noexcept override;
    void prepareBlock() noexcept override;
    void computeCoefficients(int lane, int segment, float frequency, float peak,
                             float gain) noexcept override;
    void copyCoefficients(int from, int lane, int segment, float frequency, float peak,
                          float gain) noexcept override;
    void processParallel(int count) noexcept override;
    void resetLane(int lane) noexcept override;
    float laneGain(int lane) const noexcept override { return laneGains_[std::size_t(lane & (kLanes - 1))]; }
    // The largest small-signal gain over all frequencies of a lane's
    // coefficients for a segment, as computed last (infinite where the
    // design self-oscillates); an upper bound of it where that is at most
    // enough (svf_gain::largest).
    double largestGain(int lane, int segment, double enough = 0.0) const noexcept;
    // Any property may change the stage count (prepareBlock) as well.
    void propertyChanged(AbstractProperty& property) override;
    // Two state-variable filters without oversampling, each with a work
    // block of its own, run in one pass (PairKernels).
    bool canRunWith(const ParallelFilterUnit& other) const noexcept override;
    void processTogether(ParallelFilterUnit& other, int count, int trail,
                         const ChainMix mixes[kLanes]) noexcept override;

    // Resonance, cubic coefficient and clip level for a frequency (log2 Hz)
    // and a peak: here min(peak, 0.999), 0 and 0.1.
    virtual void shapeResonance(float frequency, float peak, float& resonance, float& cubic,
                                float& clipLevel) noexcept;
    // Follows from the properties and the clip table alone (prepareBlock
    // asks again only when one of them changed).
    virtual float driveFactor() const noexcept { return 1.0f; }

    int stageCount() const noexcept { return stages_; }
    float currentDriveFactor() const noexcept { return drive_; }

    // Coefficients of one segment and lane, as last computed (for tests and
    // response displays).
    struct Coefficients {
        float f, q[kMaxStages], low, band, high, cubic, inputGain, clipScale, clipLevel;
    };
    Coefficients coefficients(int lane, int segment) const noexcept;

    // Filter state of a stage and lane.
    float bandState(int stage, int lane) const noexcept { return band_[std::size_t(stage * 4 + lane)]; }
    float lowState(int stage, int lane) const noexcept { return low_[std::size_t(stage * 4 + lane)]; }

private:
    struct Arrays {
        float* f;
        float* q; // stage s at s x M x lanes
        float* low;
        float* band;
        float* high;
        float* cubic;
        float* inputGain;
        float* oversampled; // four buffers of 3 x M
        float* clipScale;   // [lane x M + segment]
        float* clipLevel;
    };
    // The lanes as a chain kernel takes them; the arrays live in this
    // record, so it stays where it is made.
    struct ChainLanes {
        const float* in[kLanes];
        float* out[kLanes];
        OversampledSvfCoefficients stages[kMaxStages];
        ClipLookup4 clip;
        SvfChainLanes lanes;
    };

    // computeCoefficients before the gain ceiling; the damping of a pass
    // response follows resonancePeak where that is below the peak.
    // Returns the pass response's own peak (after the fade, the limit of
    // several stages and the clamp; a bell's or shelf's level), and whether
    // the cubic term keeps its own drive (under a gain ceiling it may not).
    struct Designed {
        float ownPeak;
        bool ownDrive;
    };
    Designed design(int lane, int segment, float frequency, float peak, float gain,
                    float resonancePeak) noexcept;
    // The first stage's damping for a damping scale, a resonance and a
    // frequency coefficient; a further stage's for the peak.
    float firstDamping(float k, float resonance, float f) const noexcept;
    float furtherDamping(int stage, float p, float f) const noexcept;
    // How a lane keeps to its ceiling for a cell of its controls: the
    // resonance peak its damping follows (infinite: its own), the factor of
    // its output level, and its largest gain then; the cell and ceiling it
    // was decided for, and the lane's generation of limits (CeilingTag) it
    // belongs to.
    struct CeilingLimit {
        float resonancePeak = std::numeric_limits<float>::infinity();
        float level = 1.0f;
        float largest = 1.0f;
        float ceiling = 0.0f;
        std::int32_t frequencyCell = 0, peakCell = 0;
        std::uint32_t generation = 0;
    };
    // What a lane's limits follow from besides the cell and the ceiling:
    // its gain and what the unit's designs follow from (its
    // unitForgetSerial), and their generation, which moves whenever one of
    // these does: older limits are void.
    struct CeilingTag {
        float gain = 0.0f;
        std::uint32_t serial = 0;
        std::uint32_t generation = 0;
    };
    // Limits kept per lane: a set for each frequency cell (cells 8 octaves
    // apart share one) of a few cells of peak and ceilings.
    static constexpr int kCeilingSets = 256;
    static constexpr int kCeilingWays = 8;
    // The limit of a lane's cell for its ceiling and tag's generation, into limit:
    // design at the cell's middle frequency and highest peak, then
    // keepToCeiling, then the level its lowest frequency needs. Its segment's
    // coefficients are written over after.
    [[gnu::cold]] void decideLimit(int lane, int segment, std::int32_t frequencyCell, std::int32_t peakCell,
                                   float gain, CeilingLimit& limit) noexcept;
    // After design with the lane's own resonance (ownPeak, design's
    // return): how it keeps to its ceiling (see the class comment), into
    // found; its largest gain then.
    float keepToCeiling(int lane, int segment, float frequency, float ownPeak, CeilingLimit& found) noexcept;
    void setLaneGain(int lane, float gain) noexcept {
        float& held = laneGains_[std::size_t(lane)];
        if (held == gain) return;
        held = gain;
        noteLaneGainChange();
    }
    void clipLane(int lane, const float* in, float* out, int count, bool threefold) noexcept;
    // Before a lane's coefficients are written: in another lane layout, or
    // into a lane that was idle, they may cover idle lanes' neutral ones.
    void noteWritten(int lane) noexcept {
        if (laneCount() != kLanes || (neutralLanes_ & (1u << lane)) != 0) neutralSegments_ = 0;
    }
    // Lanes without a filter run on silence with neutral coefficients.
    void neutralizeInactiveLanes() noexcept;
    // neutralizeInactiveLanes for the idle lanes inactive (bits), not none.
    void neutralizeLanes(unsigned inactive) noexcept;
    // The lanes of this block as a chain kernel takes them (chain_, whose
    // fixed parts the constructor set, brought up to date; no mixes).
    ChainLanes& describe() noexcept;

    const FilterTables& tables_;
    const ClipTable* clipTable_;
    AlignedBuffer<float> ownWork_;
    float* work_;
    int maxBlock_;
    Arrays arrays_{}; // where the coefficient arrays lie in the work block
    ChainLanes chain_{};
    const ClipTable* describedClip_ = nullptr; // the table chain_'s clip lookup was made from
    AlignedBuffer<float> band_;
    AlignedBuffer<float> low_;
    float log2SampleRate_ = 0.0f;
    float lastSampleRate_ = 0.0f;
    float drive_ = 1.0f;
    int stages_ = 1;
    std::array<float, kLanes> laneGains_{1.0f, 1.0f, 1.0f, 1.0f};
    // Whether a lane's last computed segment is its design as its controls
    // give it (no ceiling brought it down), so that a lane without one may
    // copy it.
    std::array<bool, kLanes> designOwn_{};
    std::array<CeilingTag, kLanes> ceilingTags_{};
    std::vector<CeilingLimit> limits_;    // kLanes x kCeilingSets x kCeilingWays
    std::vector<std::uint8_t> oldestWay_; // per lane and set: the way a new limit takes
    bool sharesWork_ = false;             // lent to a partner or borrowed from one
    bool prepared_ = false;               // prepareBlock ran since the last property or clip table change
    // The idle lanes (bits) last seen by neutralizeInactiveLanes, and how
    // many segments of them hold neutral coefficients.
    unsigned neutralLanes_ = 0;
    int neutralSegments_ = 0;
};
