/*
 * Filters a signal either through a FilterUnit of the filter's own or in one lane of a
 * ParallelFilterUnit shared with other filters. In the shared case, the first attached filter
 * pulled in a block runs the whole unit: gatherLanes pulls every lane's input and controls,
 * prepareLanes cuts the block into segments and sets each lane's coefficients, the unit processes
 * all lanes, and finishLanes mixes each lane back into its filter's block. Filters pulled later in
 * that block take the stored mixed block. A settled record lets later blocks skip pulling held
 * controls while the graph and wiring serials still match. Two units wired in series can run in
 * one pass through runTogether and processPair.
 */
#include "dsp/GenericFilter.h"

#include "dsp/PairKernels.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <bit>
#include <cmath>

// -------------------------------------------------------------- FilterUnit

GenericFilter::FilterUnit::FilterUnit(wave::Environment& environment)
    : wave::Component(environment), response(this, kLowPass), slope(this, kSlope12),
      segments_(std::size_t(std::max(environment.maxBlockSize(), environment.getMaxChunkSize())), 0) {}

GenericFilter::FilterUnit::~FilterUnit() = default;

void GenericFilter::FilterUnit::checkContinuity(int count) noexcept {
    const wave::Environment& e = getEnvironment();
    // State is cleared when the environment's reset mark matches, or when this block does not
    // start where the last one ended, as after a skipped block.
    if (endPosition_ == e.getResetMark() || endPosition_ != e.getSamplePosition()) clearState();
    // Example: a block of 256 starting at position 512 stores 768, which the next block must start
    // at to keep the state.
    endPosition_ = e.getSamplePosition() + std::uint64_t(count);
}

// ------------------------------------------------------ ParallelFilterUnit

GenericFilter::ParallelFilterUnit::ParallelFilterUnit(wave::Environment& environment)
    : FilterUnit(environment) {
    // Room for one filter per lane; more can still attach, and finishLanes passes those their
    // input unfiltered.
    filters_.reserve(kLanes);
    for (auto& block : laneOutput_) {
        block = std::make_unique<wave::BasicBlock<float>>(environment);
        // Lane outputs start non-constant; finishLanes marks them non-constant again every block
        // before mixing.
        block->setConstant(false);
    }
    // Until a block gathers its lanes, every lane reads the environment's zero block.
    laneInput_.fill(environment.getZeroBlock().data());
}

GenericFilter::ParallelFilterUnit::~ParallelFilterUnit() {
    // Each attached filter is detached so none keeps a pointer to this unit.
    for (GenericFilter* filter : filters_)
        filter->shared_ = nullptr;
    // Unlinks both directions of a pairing: the unit this one leads, and the unit that leads this
    // one.
    pairWith(nullptr);
    if (first_ != nullptr) first_->pairWith(nullptr);
}

void GenericFilter::ParallelFilterUnit::setCoefficients(int segment, float frequency, float peak,
                                                        float gain) noexcept {
    // Used through the FilterUnit interface as a single filter: only lane 0 takes coefficients.
    laneCount_ = 1;
    coefficientsFor(0, segment, frequency, peak, gain);
}

void GenericFilter::ParallelFilterUnit::computeOrKeep(int lane, int segment, float frequency, float peak,
                                                      float gain, int sameAs) noexcept {
    // Only segment 0 is compared with the kept controls; later segments always compute or copy.
    if (segment == 0 && keepsCoefficients_) {
        keepInLayout();
        const KeptControls now = KeptControls::of(frequency, peak, gain);
        KeptControls& kept = kept_[std::size_t(lane)];
        // The same frequency, peak and gain as last time, with shortcuts allowed: the lane keeps
        // its coefficients and nothing is computed.
        if (kept == now && getEnvironment().areShortcutsAllowed()) return;
        kept = now;
    }
    // A lane copies from an earlier lane with equal controls only while shortcuts are allowed;
    // otherwise it computes its own.
    if (sameAs >= 0 && getEnvironment().areShortcutsAllowed())
        copyCoefficients(sameAs, lane, segment, frequency, peak, gain);
    else
        computeCoefficients(lane, segment, frequency, peak, gain);
}

void GenericFilter::ParallelFilterUnit::pairWith(ParallelFilterUnit* second) noexcept {
    // Noted first; runTogether and gatherSettled compare the wiring serial to decide whether their
    // stored records still hold.
    getEnvironment().noteWiringChange();
    // The unit this one led no longer points back to it.
    if (second_ != nullptr) second_->first_ = nullptr;
    second_ = second;
    if (second_ != nullptr) second_->first_ = this;
}

bool GenericFilter::ParallelFilterUnit::canRunWith(const ParallelFilterUnit&) const noexcept {
    // The base unit never pairs, so runTogether returns at once and processTogether is empty.
    return false;
}

void GenericFilter::ParallelFilterUnit::processTogether(ParallelFilterUnit&, int, int,
                                                        const ChainMix[]) noexcept {}

// ----------------------------------------------------------- GenericFilter

GenericFilter::GenericFilter(wave::Environment& environment)
    : wave::Filter(environment), frequency(environment, 20.0f), gain(environment, 1.0f),
      mix(environment, 1.0f), peak(environment, 0.0f), peakMultiplierEnabled(this, false),
      unityCeiling(this, false), gainCeiling(this, 0.0f), response(this, kLowPass), slope(this, kSlope12) {
    // Limits are set on the parameters; mixInto's blend relies on mix staying between 0 and 1.
    gain.getParameter().setLimits(0.0f, 63.095734f);
    mix.getParameter().setLimits(0.0f, 1.0f);
    peak.getParameter().setLimits(-1.0f, 1.0f);
    registerComponent();
}

GenericFilter::~GenericFilter() {
    // Leaving the shared unit keeps it from holding a pointer to this filter.
    leaveSharedUnit();
}

void GenericFilter::leaveSharedUnit() {
    if (shared_ == nullptr) return;
    auto& list = shared_->filters_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
        // The filters after it move down a lane: their new lanes start clean
        // and compute their coefficients anew (what a unit computes may
        // depend on the filter: unityCeiling).
        const auto from = std::size_t(it - list.begin());
        list.erase(it);
        // Example: four filters attached and the second leaves (from 1); lanes 1 and 2 take the
        // ceilings of the filters that moved into them, and every later lane gets 0.
        for (auto lane = from; lane < ParallelFilterUnit::kLanes; ++lane) {
            shared_->laneWasActive_[lane] = false;
            shared_->laneCeilings_[lane] = lane < list.size() ? list[lane]->gainCeiling.getValue() : 0.0f;
            shared_->forgetCoefficients(int(lane));
        }
    }
    shared_ = nullptr;
    getEnvironment().noteWiringChange();
}

void GenericFilter::setUnit(FilterUnit* unit) {
    // Leaves any shared unit; produce uses shared_ before unit_, so staying attached would bypass
    // the new unit.
    leaveSharedUnit();
    unit_ = unit;
}

void GenericFilter::setParallelUnit(ParallelFilterUnit* shared) {
    // Setting the same unit again keeps the filter's lane; any other unit means leaving the old
    // one first.
    if (shared == shared_) return;
    leaveSharedUnit();
    shared_ = shared;
    if (shared_ != nullptr) {
        // Only a filter that lands within the lanes prepares a lane; the index equals the current
        // size, the slot push_back fills.
        if (shared_->filters_.size() < ParallelFilterUnit::kLanes) {
            shared_->laneWasActive_[shared_->filters_.size()] = false;
            shared_->laneCeilings_[shared_->filters_.size()] = gainCeiling.getValue();
            shared_->forgetCoefficients(int(shared_->filters_.size()));
        }
        shared_->filters_.push_back(this);
        getEnvironment().noteWiringChange();
    }
}

void GenericFilter::propertyChanged(AbstractProperty& property) {
    // Toggling the multiplier changes what gatherControls pulls and what recordSettled records.
    if (&property == &peakMultiplierEnabled) getEnvironment().noteWiringChange();
    if (&property == &unityCeiling) {
        // unityCeiling can change every lane's coefficients, so the whole unit forgets them, not
        // only this filter's lane.
        if (shared_ != nullptr) shared_->forgetCoefficients();
        getEnvironment().noteWiringChange();
    }
    if (&property == &gainCeiling && shared_ != nullptr) {
        const int lane = laneOf(*shared_);
        // A filter listed beyond the lanes has no ceiling slot to update.
        if (lane >= 0 && lane < ParallelFilterUnit::kLanes) {
            shared_->laneCeilings_[std::size_t(lane)] = gainCeiling.getValue();
            shared_->forgetCoefficients(lane);
        }
    }
}

int GenericFilter::laneOf(const ParallelFilterUnit& unit) const noexcept {
    const auto& attached = unit.filters();
    for (std::size_t i = 0; i < attached.size(); ++i)
        if (attached[i] == this) return int(i);
    return -1;
}

float GenericFilter::laneGain() const noexcept {
    const int lane = shared_ != nullptr ? laneOf(*shared_) : -1;
    // 1 when the filter is not in a shared unit or not found in its list.
    return lane >= 0 ? shared_->laneGain(lane) : 1.0f;
}

void GenericFilter::reset() {
    if (shared_ != nullptr) {
        shared_->clearState();
        // A settled block would take the filter's activity as it was.
        shared_->settled_.valid = false;
    } else if (unit_ != nullptr) {
        unit_->clearState();
    }
    // Until a block runs again, the filter reports itself inactive.
    active_ = false;
}

int GenericFilter::Controls::segmentEnd(int start, int limit) const {
    // Frequency and peak that are both constant never move, so the segment runs to limit.
    if (frequencyConstant && peakConstant) return limit;
    const float f0 = frequencyAt(start);
    const float p0 = peakAt(start);
    // Four samples at a time: the first sample whose frequency or peak has
    // moved too far, as the one-by-one test below finds it. The groups start
    // at the segment's first sample, which never counts as moved (its
    // distance from itself is 0, or NaN, which compares false).
    using L = simd::Native;
    const L::F fv = L::splat(f0), pv = L::splat(p0);
    const L::F ft = L::splat(kFrequencyTolerance), pt = L::splat(kPeakTolerance);
    int i = start;
    for (; i + 4 <= limit; i += 4) {
        int moved = 0;
        // bits gives one bit per sample whose distance from the start value exceeds the tolerance,
        // lowest bit first.
        if (!frequencyConstant) moved |= simd::bits(abs(L::load(frequency + i) - fv) > ft);
        if (!peakConstant) moved |= simd::bits(abs(L::load(peak + i) - pv) > pt);
        // Example: moved 0b0100 at i = 8 gives countr_zero 2, so the segment ends at sample 10.
        if (moved != 0) return i + std::countr_zero(unsigned(moved));
    }
    // The samples after the last full group of four are tested one by one.
    for (; i < limit; ++i) {
        if (!frequencyConstant && std::fabs(frequency[i] - f0) > kFrequencyTolerance) return i;
        if (!peakConstant && std::fabs(peak[i] - p0) > kPeakTolerance) return i;
    }
    return limit;
}

// Inline: each lane of a shared unit gathers its filter's controls every block.
[[gnu::always_inline]] inline void GenericFilter::gatherControls(int count) {
    Controls& c = controls_;
    const wave::BasicBlock<float>& f = frequency.pull(count);
    const wave::BasicBlock<float>& p = peak.pull(count);
    const wave::BasicBlock<float>& g = gain.pull(count);
    c.frequency = f.data();
    c.peak = p.data();
    c.gain = g.data();
    c.frequencyConstant = f.isConstant();
    c.peakConstant = p.isConstant();
    c.gainConstant = g.isConstant();
    // Without an enabled and connected multiplier, none is read and it counts as constant.
    c.multiplier = nullptr;
    c.multiplierConstant = true;
    if (peakMultiplierEnabled.getValue() && peakMultiplier_ != nullptr) {
        const wave::BasicBlock<float>& m = peakMultiplier_->pull(count);
        c.multiplier = m.data();
        c.multiplierConstant = m.isConstant();
    }
    // Mix is left out of allConstant: it only blends the output and does not enter the
    // coefficients.
    c.allConstant = c.frequencyConstant && c.peakConstant && c.gainConstant && c.multiplierConstant;
    const wave::BasicBlock<float>& m = mix.pull(count);
    c.mix = m.data();
    c.mixConstant = m.isConstant();
    // A constant mix within kEpsilon of 0 makes the filter inactive, and applyMix hands on the
    // input; a varying mix counts as active even if every sample is 0.
    c.active = !(c.mixConstant && std::fabs(c.mix[0]) <= kEpsilon);
    // A constant mix near 1 lets applyMix take the filtered block as it is, without blending.
    c.fullyWet = c.mixConstant && std::fabs(c.mix[0] - 1.0f) <= kEpsilon;
}

// Inline: a settled unit's lanes with live controls take it every block.
[[gnu::always_inline]] inline void GenericFilter::gatherLiveControls(int count, unsigned live) {
    // Only flagged controls are pulled again; the others keep the data pointers and flags from
    // when they were last gathered, which recordSettled allows only for sources held for at least
    // the recorded count.
    Controls& c = controls_;
    if ((live & kLiveFrequency) != 0) {
        const wave::BasicBlock<float>& f = frequency.pull(count);
        c.frequency = f.data();
        c.frequencyConstant = f.isConstant();
    }
    if ((live & kLivePeak) != 0) {
        const wave::BasicBlock<float>& p = peak.pull(count);
        c.peak = p.data();
        c.peakConstant = p.isConstant();
    }
    if ((live & kLiveGain) != 0) {
        const wave::BasicBlock<float>& g = gain.pull(count);
        c.gain = g.data();
        c.gainConstant = g.isConstant();
    }
    if ((live & kLiveMultiplier) != 0) {
        // kLiveMultiplier is only recorded for a lane whose multiplier was enabled and connected.
        const wave::BasicBlock<float>& m = peakMultiplier_->pull(count);
        c.multiplier = m.data();
        c.multiplierConstant = m.isConstant();
    }
    c.allConstant = c.frequencyConstant && c.peakConstant && c.gainConstant && c.multiplierConstant;
}

void GenericFilter::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept {
    if (shared_ != nullptr) {
        const std::uint32_t now = getEnvironment().getBlockCounter();
        // The first filter of the unit pulled in this block runs every lane; the others take the
        // stored block.
        if (!shared_->ranIn(now))
            processShared(count);
        else if (mixed_ != nullptr && mixedBlock_ == now)
            setCurrentBlock(*mixed_); // computed by another filter's pull
        else
            setCurrentBlock(pullInput(count)); // joined after this block's run
        // Marks this filter as pulled in this block; gatherAll reads it a block later to spot a
        // gap in a unit with own lanes.
        pulled_ = true;
        pulledBlock_ = now;
        return;
    }
    // A filter without a shared unit goes through the base Filter, which calls process.
    wave::Filter::produce(block, count, mode);
}

void GenericFilter::process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                            wave::ProduceMode) noexcept {
    processOwn(in, out, count);
}

void GenericFilter::processOwn(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count) {
    gatherControls(count);
    // The filter is active only with a non-zero mix, a unit and an output block.
    active_ = controls_.active && unit_ != nullptr && out != nullptr;
    if (active_) {
        FilterUnit& u = *unit_;
        // The unit takes this filter's slope and response every block, before any coefficients are
        // set.
        u.slope.setValue(slope.getValue());
        u.response.setValue(response.getValue());
        u.checkContinuity(count);
        u.prepareBlock();
        const Controls& c = controls_;
        int* segments = u.segments();
        int n = 0;
        // With every control constant, the whole block is one segment using the first samples.
        if (c.allConstant) {
            segments[n++] = count;
            u.setCoefficients(0, c.frequency[0], c.shapedPeakAt(0), c.gain[0]);
        } else {
            for (int start = 0; start < count; ++n) {
                // Each segment is capped at kMaxSegmentLength and ends early where frequency or
                // peak drift; e.g. with a cap of 32 and 100 samples of barely moving controls, the
                // segments are 32, 32, 32 and 4.
                int end = c.segmentEnd(start, std::min(start + kMaxSegmentLength, count));
                segments[n] = end - start;
                // Each segment's coefficients come from its first sample.
                u.setCoefficients(n, c.frequencyAt(start), c.shapedPeakAt(start), c.gainAt(start));
                start = end;
            }
        }
        u.setSegmentCount(n);
        // segments holds as many entries as the larger of the maximum block and chunk sizes, and
        // every segment holds at least one sample.
        u.process(in.data(), out->data(), count);
        out->setConstant(false);
    }
    // When inactive, the input is what gets mixed; when active, out already holds the filtered
    // samples.
    applyMix(in, active_ ? *out : in, out, count);
}

// Inline: every lane of a shared unit ends with it, mostly at mix 1.
[[gnu::always_inline]] inline void GenericFilter::applyMix(const wave::BasicBlock<float>& in,
                                                           const wave::BasicBlock<float>& filtered,
                                                           wave::BasicBlock<float>* out, int count) {
    const Controls& c = controls_;
    // An inactive filter hands on its input block, and nothing is written.
    if (!active_) {
        setCurrentBlock(in);
        return;
    }
    if (c.fullyWet) {
        setCurrentBlock(filtered);
        return;
    }
    mixInto(in, filtered, out, count);
}

void GenericFilter::mixInto(const wave::BasicBlock<float>& in, const wave::BasicBlock<float>& filtered,
                            wave::BasicBlock<float>* out, int count) {
    const Controls& c = controls_;
    // (The pair kernels compute the same mix as they go: ChainMix.)
    const float* x = in.data();
    const float* y = filtered.data();
    float* o = out->data();
    if (c.mixConstant) {
        const float m = c.mix[0];
        for (int i = 0; i < count; ++i)
            o[i] = (y[i] - x[i]) * m + x[i];
    } else {
        for (int i = 0; i < count; ++i)
            o[i] = (y[i] - x[i]) * c.mix[i] + x[i];
    }
    out->setConstant(false);
    setCurrentBlock(*out);
}

// Inline: every settled block of a shared unit takes it.
[[gnu::always_inline]] inline bool GenericFilter::gatherSettled(ParallelFilterUnit& u, int count,
                                                                LaneInputs& inputs, unsigned fed,
                                                                bool& anyActive) {
    ParallelFilterUnit::SettledLanes& s = u.settled_;
    const wave::Environment& e = u.getEnvironment();
    // The record holds only while this block is no longer than the shortest held span, both
    // serials match, shortcuts are allowed and the same lanes are fed by a paired unit.
    if (count > s.heldFor || e.getGraphSerial() != s.graphSerial || e.getWiringSerial() != s.wiringSerial ||
        !e.areShortcutsAllowed() || fed != s.fed) {
        s.valid = false;
        return false;
    }
    // The lanes' activity and held controls are those of the recorded
    // block: the inputs and live lanes' controls are pulled in lane order
    // as there, and the held controls once each.
    u.setLaneCount(ParallelFilterUnit::kLanes);
    const wave::BasicBlock<float>& zero = e.getZeroBlock();
    const std::size_t attached = u.filters_.size();
    if (s.live == 0) {
        // Only inputs to pull: the lanes that pull one (s.pulled), in lane
        // order; the others read the zero block.
        inputs.fill(&zero);
        for (int lane = 0; lane < ParallelFilterUnit::kLanes; ++lane)
            u.laneInput_[std::size_t(lane)] = zero.data();
        // m &= m − 1 clears the lowest set bit, so pulled 0b101 visits lane 0, then lane 2.
        for (unsigned m = s.pulled; m != 0; m &= m - 1) {
            const auto i = std::size_t(std::countr_zero(m));
            inputs[i] = &u.filters_[i]->pullInput(count);
            u.laneInput_[i] = inputs[i]->data();
        }
        // (Its mix is held: each lane's filter stays as active as the
        // recorded block left it, a reset aside, which drops the record.)
    } else {
        for (int lane = 0; lane < ParallelFilterUnit::kLanes; ++lane) {
            const auto i = std::size_t(lane);
            inputs[i] = &zero;
            if (i < attached) {
                GenericFilter* f = u.filters_[i];
                if ((s.pulled & (1u << lane)) != 0) inputs[i] = &f->pullInput(count);
                if ((s.live & (1u << lane)) != 0) f->gatherLiveControls(count, s.liveControls[i]);
                // The lane's activity is restored from the recorded block rather than recomputed
                // from the mix.
                f->active_ = u.laneActive_[i];
            }
            u.laneInput_[i] = inputs[i]->data();
        }
    }
    // Each held source in the record is pulled once, even when several lanes share it.
    wave::Producer::pullEach(s.sources, s.sourceCount, count);
    // taken tells prepareLanes that this block came from the record.
    s.taken = true;
    anyActive = s.anyActive;
    return true;
}

// Inline: both of a pair's units and every unit pulled alone start with it.
[[gnu::always_inline]] inline bool GenericFilter::gatherLanes(ParallelFilterUnit& u, int count,
                                                              LaneInputs& inputs, const int* feeders,
                                                              unsigned fed) {
    bool settled = false;
    // The settled path returns the recorded activity; when the record fails, gatherAll gathers
    // everything and records again.
    if (u.settled_.valid && gatherSettled(u, count, inputs, fed, settled)) return settled;
    return gatherAll(u, count, inputs, feeders);
}

bool GenericFilter::gatherAll(ParallelFilterUnit& u, int count, LaneInputs& inputs, const int* feeders) {
    // Cleared so prepareLanes does not take the record path for this block.
    u.settled_.taken = false;
    u.setLaneCount(ParallelFilterUnit::kLanes);
    const wave::BasicBlock<float>& zero = u.getEnvironment().getZeroBlock();
    const std::size_t attached = u.filters_.size();
    // Unsigned arithmetic: at counter 0 this wraps to the largest value, as the counter does
    // itself.
    const std::uint32_t previous = u.getEnvironment().getBlockCounter() - 1u;
    const bool ownLanes = u.laneSegments_ == ParallelFilterUnit::LaneSegments::kOwn;
    bool anyActive = false;
    for (int lane = 0; lane < ParallelFilterUnit::kLanes; ++lane) {
        const auto i = std::size_t(lane);
        GenericFilter* f = i < attached ? u.filters_[i] : nullptr;
        bool active = false;
        inputs[i] = &zero;
        // A muted filter's input is not pulled, and its lane reads zeros.
        if (f != nullptr && !(f->muteController_ != nullptr && f->muteController_->isMuted())) {
            // A lane fed by the paired unit does not pull its input here; processPair points it at
            // the feeder's output.
            if (feeders == nullptr || feeders[i] < 0) inputs[i] = &f->pullInput(count);
            f->gatherControls(count);
            active = f->controls_.active;
        } else if (f != nullptr) {
            // A muted filter's controls count as inactive, so the stale flag from an earlier block
            // is not reused.
            f->controls_.active = false;
        }
        if (f != nullptr) f->active_ = active;
        u.laneInput_[i] = inputs[i]->data();
        u.laneActive_[i] = active;
        bool continued = u.laneWasActive_[i];
        // With own lanes, a filter nobody pulled in the previous block had a gap.
        if (ownLanes && f != nullptr && !(f->pulled_ && f->pulledBlock_ == previous)) continued = false;
        // A lane that becomes active after being idle, or after a gap, starts from cleared state
        // rather than continuing an old tail.
        if (active && !continued) u.resetLane(lane);
        // An idle lane runs on neutral coefficients written over its own.
        if (!active) u.forgetCoefficients(lane);
        u.laneWasActive_[i] = active;
        anyActive = anyActive || active;
    }
    // Every full gather rewrites the record, which recordSettled may leave invalid.
    recordSettled(u, count, feeders, anyActive);
    return anyActive;
}

unsigned GenericFilter::fedLanes(const int* feeders) noexcept {
    unsigned fed = 0;
    if (feeders != nullptr)
        for (int lane = 0; lane < ParallelFilterUnit::kLanes; ++lane)
            if (feeders[lane] >= 0) fed |= 1u << lane;
    return fed;
}

void GenericFilter::recordSettled(ParallelFilterUnit& u, int count, const int* feeders, bool anyActive) {
    ParallelFilterUnit::SettledLanes& s = u.settled_;
    s.valid = false;
    s.constant = false;
    s.kept = false;
    const wave::Environment& e = u.getEnvironment();
    // Only units whose lanes share one segment list, with shortcuts allowed, keep a record.
    if (!e.areShortcutsAllowed() || u.laneSegments_ != ParallelFilterUnit::LaneSegments::kCommon) return;
    const std::size_t attached = std::min(u.filters_.size(), std::size_t(ParallelFilterUnit::kLanes));
    int heldFor = count;
    int n = 0;
    unsigned live = 0;
    for (std::size_t i = 0; i < attached; ++i) {
        GenericFilter* f = u.filters_[i];
        // A filter with a mute controller leaves the record invalid for the whole unit.
        if (f->muteController_ != nullptr) return;
        wave::Producer* mix = f->mix.getSource();
        // The mix must be held for the block: gatherSettled never pulls it again, so the lanes'
        // activity stays as recorded.
        if (!mix->isHeld() || mix->getHeldCount() < count) return;
        wave::Producer* multiplier = f->peakMultiplierEnabled.getValue() && f->peakMultiplier_ != nullptr
                                         ? f->peakMultiplier_
                                         : nullptr;
        wave::Producer* const controls[] = {f->frequency.getSource(), f->peak.getSource(),
                                            f->gain.getSource(), multiplier, mix};
        const unsigned bits[] = {kLiveFrequency, kLivePeak, kLiveGain, kLiveMultiplier, 0};
        s.liveControls[i] = 0;
        for (std::size_t k = 0; k < std::size(controls); ++k) {
            wave::Producer* p = controls[k];
            if (p == nullptr) continue;
            // A control that is not held for the whole block is flagged live and pulled every
            // block through gatherLiveControls.
            if (!p->isHeld() || p->getHeldCount() < count) {
                s.liveControls[i] |= bits[k];
                continue;
            }
            // heldFor is the shortest held span; e.g. sources held for 512 and 128 samples allow
            // later blocks of up to 128.
            heldFor = std::min(heldFor, p->getHeldCount());
            // A source shared by several controls is stored once, so gatherSettled pulls it once.
            if (std::find(s.sources, s.sources + n, p) == s.sources + n) s.sources[n++] = p;
        }
        if (s.liveControls[i] != 0) live |= 1u << i;
    }
    s.sourceCount = n;
    s.live = live;
    s.heldFor = heldFor;
    s.anyActive = anyActive;
    s.fed = fedLanes(feeders);
    // Example: three attached lanes with fed 0b010 give pulled 0b101.
    s.pulled = ((1u << attached) - 1u) & ~s.fed;
    s.graphSerial = e.getGraphSerial();
    s.wiringSerial = e.getWiringSerial();
    s.valid = true;
}

// Inline: asked for every lane of every segment a unit computes.
[[gnu::always_inline]] inline int GenericFilter::sameLane(const Controls* const* controls,
                                                          const ParallelFilterUnit::KeptControls* given,
                                                          int lane) noexcept {
    // Returns the lowest earlier active lane with equal controls, so copies always come from the
    // first match; −1 when there is none.
    for (int other = 0; other < lane; ++other)
        if (controls[other] != nullptr && given[other] == given[lane]) return other;
    return -1;
}

// Inline: every block of a shared unit that runs prepares it.
[[gnu::always_inline]] inline void GenericFilter::prepareLanes(ParallelFilterUnit& u, int count) {
    constexpr int kLanes = ParallelFilterUnit::kLanes;
    ParallelFilterUnit::SettledLanes& settled = u.settled_;
    // The record path applies only with no live lanes and when the recorded block had every
    // control constant.
    if (settled.taken && settled.live == 0 && settled.constant) {
        // Held controls found again from a settled record are those the
        // lanes' coefficients were last computed from, in one segment: a
        // lane whose kept set is still valid keeps it, as the comparison
        // of the general path would find.
        u.segments()[0] = count;
        u.setSegmentCount(1);
        u.checkContinuity(count);
        u.prepareBlock();
        // (The lanes' activity stays as recorded, and shortcuts are allowed.)
        if (settled.kept) return;
        bool kept = u.keepsLanes();
        // Keeping holds only if every active lane still has a valid kept set.
        for (int lane = 0; lane < kLanes; ++lane)
            kept = kept && (!u.laneActive_[std::size_t(lane)] || u.kept_[std::size_t(lane)].valid);
        if (!kept) {
            const Controls* controls[kLanes] = {};
            for (int lane = 0; lane < kLanes; ++lane)
                if (u.laneActive_[std::size_t(lane)])
                    controls[lane] = &u.filters_[std::size_t(lane)]->controls_;
            // Otherwise every active lane is computed, or kept or copied, as in the general
            // constant case.
            computeConstantLanes(u, controls);
            // A unit that keeps its lanes now holds every active lane's set.
            kept = u.keepsLanes();
        }
        settled.kept = kept;
        return;
    }
    prepareAll(u, count);
}

void GenericFilter::prepareAll(ParallelFilterUnit& u, int count) {
    constexpr int kLanes = ParallelFilterUnit::kLanes;
    ParallelFilterUnit::SettledLanes& settled = u.settled_;
    // Stays false unless every active lane's controls turn out constant below.
    settled.constant = false;
    const Controls* controls[kLanes] = {};
    bool allConstant = true;
    for (int lane = 0; lane < kLanes; ++lane) {
        // Inactive lanes take no coefficients here; gatherAll gave them neutral ones.
        if (!u.laneActive_[std::size_t(lane)]) continue;
        controls[lane] = &u.filters_[std::size_t(lane)]->controls_;
        allConstant = allConstant && controls[lane]->allConstant;
    }
    using KeptControls = ParallelFilterUnit::KeptControls;
    int* segments = u.segments();
    int n = 0;
    if (allConstant) {
        // One segment; each lane's controls are their first samples.
        segments[0] = count;
        u.setSegmentCount(1);
        u.checkContinuity(count);
        u.prepareBlock();
        computeConstantLanes(u, controls);
        // Lets the next block that comes from the record take the fast path in prepareLanes.
        settled.constant = true;
        return;
    }
    if (u.laneSegments_ == ParallelFilterUnit::LaneSegments::kCommon) {
        // Lanes that read the same frequency and peak blocks cut alike: one
        // of them is asked (a cut it finds ends the search of the others).
        const Controls* cutters[kLanes];
        int cutterCount = 0;
        for (const Controls* c : controls) {
            // Lanes with constant frequency and peak never cut, so they are not asked.
            if (c == nullptr || (c->frequencyConstant && c->peakConstant)) continue;
            bool seen = false;
            for (int i = 0; i < cutterCount; ++i)
                seen = seen || c->cutsAs(*cutters[i]);
            if (!seen) cutters[cutterCount++] = c;
        }
        for (int start = 0; start < count; ++n) {
            int end = std::min(start + kMaxSegmentLength, count);
            for (int i = 0; i < cutterCount; ++i)
                end = cutters[i]->segmentEnd(start, end);
            segments[n] = end - start;
            start = end;
        }
        u.setSegmentCount(n);
        u.checkContinuity(count);
        u.prepareBlock();
        // computeOrKeep for every lane and segment, with what it asks of the
        // unit (the lane layout, whether it keeps and copies) settled once.
        u.keepInLayout();
        const bool recording = u.keepsCoefficients_;
        const bool keeping = u.keepsLanes();
        const bool copying = u.getEnvironment().areShortcutsAllowed();
        KeptControls given[kLanes];
        for (int s = 0, start = 0; s < n; start += segments[s], ++s) {
            for (int lane = 0; lane < kLanes; ++lane) {
                const Controls* c = controls[lane];
                if (c == nullptr) continue;
                const float frequency = c->frequencyAt(start), peak = c->shapedPeakAt(start),
                            gain = c->gainAt(start);
                given[lane] = KeptControls::of(frequency, peak, gain);
                if (s == 0 && recording) {
                    KeptControls& kept = u.kept_[std::size_t(lane)];
                    // In segment 0, a lane whose kept set already matches keeps its coefficients
                    // and computes nothing.
                    if (keeping && kept == given[lane]) continue;
                    kept = given[lane];
                }
                // Copies come only from a lower active lane with equal controls in the same
                // segment.
                const int sameAs = copying ? sameLane(controls, given, lane) : -1;
                if (sameAs >= 0)
                    u.copyCoefficients(sameAs, lane, s, frequency, peak, gain);
                else
                    u.computeCoefficients(lane, s, frequency, peak, gain);
            }
        }
        return;
    }
    // Each lane's own segments, as processOwn cuts them: its coefficients
    // come from the start of its own segment (ownStart) until its next cut.
    u.checkContinuity(count);
    u.prepareBlock();
    auto ownEnd = [count](const Controls& c, int start) {
        return c.allConstant ? count : c.segmentEnd(start, std::min(start + kMaxSegmentLength, count));
    };
    int ownStart[kLanes] = {};
    int ownStop[kLanes] = {};
    // A lane with all constant controls has one own segment, ending at count.
    for (int lane = 0; lane < kLanes; ++lane)
        if (const Controls* c = controls[lane]) ownStop[lane] = ownEnd(*c, 0);
    // Example: lane 0 constant and lane 1 cutting at 40 give a shared segment ending at 40, after
    // which lane 1 restarts at 40 while lane 0 keeps the values from sample 0.
    for (int start = 0; start < count; ++n) {
        int end = count;
        for (int lane = 0; lane < kLanes; ++lane)
            if (controls[lane] != nullptr) end = std::min(end, ownStop[lane]);
        segments[n] = end - start;
        for (int lane = 0; lane < kLanes; ++lane) {
            const Controls* c = controls[lane];
            if (c == nullptr) continue;
            const int at = ownStart[lane];
            // Every lane gets coefficients in every shared segment, taken from the start of its
            // own current segment even when that segment continues.
            u.coefficientsFor(lane, n, c->frequencyAt(at), c->shapedPeakAt(at), c->gainAt(at));
            // A lane whose own segment ended here moves on to its next one, starting at this end.
            if (ownStop[lane] == end && end < count) {
                ownStart[lane] = end;
                ownStop[lane] = ownEnd(*c, end);
            }
        }
        start = end;
    }
    u.setSegmentCount(n);
}

void GenericFilter::computeConstantLanes(ParallelFilterUnit& u, const Controls* const* controls) {
    constexpr int kLanes = ParallelFilterUnit::kLanes;
    using KeptControls = ParallelFilterUnit::KeptControls;
    // (Whether the unit keeps lanes at all does not change in the loop.)
    const bool keeping = u.keepsLanes();
    KeptControls given[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
        const Controls* c = controls[lane];
        if (c == nullptr) continue;
        // The peak is scaled by the multiplier's first sample when a multiplier was gathered.
        const float peak = c->multiplier != nullptr ? c->peak[0] * c->multiplier[0] : c->peak[0];
        given[lane] = KeptControls::of(c->frequency[0], peak, c->gain[0]);
        if (keeping && u.kept_[std::size_t(lane)] == given[lane]) continue;
        u.computeOrKeep(lane, 0, c->frequency[0], peak, c->gain[0], sameLane(controls, given, lane));
    }
}

// Inline: every block of a shared unit ends with it.
[[gnu::always_inline]] inline void GenericFilter::finishLanes(ParallelFilterUnit& u, const LaneInputs& inputs,
                                                              int count) {
    const std::size_t attached = u.filters_.size();
    // With ran_ and ranBlock_ set, later pulls in this block take the stored mixed block instead
    // of running again.
    u.ran_ = true;
    const std::uint32_t now = u.getEnvironment().getBlockCounter();
    u.ranBlock_ = now;
    const bool markAll = u.laneSegments_ == ParallelFilterUnit::LaneSegments::kCommon;
    for (std::size_t i = 0; i < attached; ++i) {
        GenericFilter* f = u.filters_[i];
        if (i >= ParallelFilterUnit::kLanes) {
            // More filters than lanes: the extra ones pass their input.
            f->active_ = false;
            // A filter beyond the lanes is inactive and hands on its input.
            f->setCurrentBlock(f->pullInput(count));
        } else {
            wave::BasicBlock<float>& lane = u.laneOutput(int(i));
            lane.setConstant(false);
            // Each lane's output is mixed with its input into the filter's own block, or handed on
            // as it is at mix 1 or when inactive.
            f->applyMix(*inputs[i], lane, f->getOwnBlock(), count);
        }
        // produce hands this block to a later pull of the filter in the same block.
        f->mixed_ = &f->getCurrentBlock();
        f->mixedBlock_ = now;
        // Only units whose lanes share segments mark every filter as computed in this block.
        if (markAll) f->markComputedIn(now);
    }
}

void GenericFilter::processShared(int count) {
    ParallelFilterUnit& u = *shared_;
    u.slope.setValue(slope.getValue());
    u.response.setValue(response.getValue());
    LaneInputs inputs{};
    // With no active lane, nothing is prepared or processed; finishLanes still hands every filter
    // its input.
    if (gatherLanes(u, count, inputs)) {
        prepareLanes(u, count);
        u.processParallel(count);
    }
    finishLanes(u, inputs, count);
}

// Inline: runTogether is its one caller.
[[gnu::always_inline]] inline void GenericFilter::processPair(ParallelFilterUnit& a, ParallelFilterUnit& b,
                                                              const ParallelFilterUnit::PairWiring& wiring,
                                                              int count) {
    constexpr int kLanes = ParallelFilterUnit::kLanes;
    const int* feeders = wiring.feeders;
    LaneInputs inputsA, inputsB; // gatherLanes sets all four
    // a is gathered before b, so a's inputs and activity are known when b's fed lanes are wired.
    const bool runA = gatherLanes(a, count, inputsA);
    const bool runB = gatherLanes(b, count, inputsB, feeders, wiring.fed);
    // A lane of b fed by a filter of a reads that filter's output: its input
    // while it does not run, its lane output at mix 1, else its mix, which
    // the pass writes into the filter's own block as it goes. (Lanes of a b
    // that does not run read nothing.)
    bool trailing = false;
    ChainMix mixes[kLanes] = {};
    // Only when b runs are its fed lanes pointed at a's outputs.
    for (int i = 0; i < kLanes && runB; ++i) {
        const int j = feeders[i];
        if (j < 0) continue;
        GenericFilter& g = *a.filters_[std::size_t(j)];
        const Controls& c = g.controls_;
        const float* input = inputsA[std::size_t(j)]->data();
        if (g.active_) {
            // trailing is set when an active lane of b reads an active filter of a.
            trailing = trailing || b.laneActive_[std::size_t(i)];
            if (c.fullyWet) {
                input = a.laneOutput(j).data();
            } else {
                input = g.getOwnBlock()->data();
                // The pass blends this filter's output into its own block as it goes, with a
                // per-sample mix or the constant first sample.
                mixes[j] = ChainMix{g.getOwnBlock()->data(), inputsA[std::size_t(j)]->data(),
                                    c.mixConstant ? nullptr : c.mix, c.mix[0]};
            }
        }
        b.laneInput_[std::size_t(i)] = input;
    }
    if (runA) prepareLanes(a, count);
    if (runB) prepareLanes(b, count);
    // Both units run in one pass; otherwise whichever runs goes alone.
    if (runA && runB)
        a.processTogether(b, count, trailing ? PairKernels::kTrail : 0, mixes);
    else if (runA)
        a.processParallel(count);
    else if (runB)
        b.processParallel(count);
    // a finishes first, so each feeder's mixed_ is set before b's lanes read it as their input.
    finishLanes(a, inputsA, count);
    const std::uint32_t now = a.getEnvironment().getBlockCounter();
    for (int i = 0; i < kLanes; ++i) {
        const int j = feeders[i];
        if (j < 0) continue;
        GenericFilter& g = *a.filters_[std::size_t(j)];
        // b's dry input for the mix is the feeder's mixed output, the block its lane read.
        inputsB[std::size_t(i)] = g.mixed_;
        // Its reader would have pulled it (see gatherLanes).
        const GenericFilter& reader = *b.filters_[std::size_t(i)];
        if (!(reader.muteController_ != nullptr && reader.muteController_->isMuted())) {
            g.pulled_ = true;
            g.pulledBlock_ = now;
        }
    }
    finishLanes(b, inputsB, count);
}

void GenericFilter::runTogether(GenericFilter& next, int count) noexcept {
    ParallelFilterUnit* a = shared_;
    ParallelFilterUnit* b = next.shared_;
    // Units that cannot run together return without doing anything, and each filter runs on its
    // own pull.
    if (!a->canRunWith(*b)) return;
    ParallelFilterUnit::PairWiring& wiring = a->pairWiring_;
    const wave::Environment& e = getEnvironment();
    // The wiring is scanned again when unset, when the wiring serial changed, or without
    // shortcuts.
    if (!wiring.valid || wiring.serial != e.getWiringSerial() || !e.areShortcutsAllowed()) {
        scanPair(*a, *b, wiring);
        wiring.serial = e.getWiringSerial();
        wiring.valid = true;
    }
    // When the pair cannot run together, nothing runs here.
    if (!wiring.together) return;
    a->slope.setValue(slope.getValue());
    a->response.setValue(response.getValue());
    b->slope.setValue(next.slope.getValue());
    b->response.setValue(next.response.getValue());
    processPair(*a, *b, wiring, count);
}

void GenericFilter::scanPair(const ParallelFilterUnit& a, const ParallelFilterUnit& b,
                             ParallelFilterUnit::PairWiring& wiring) noexcept {
    // Which lanes of b read a filter of a; a's lanes must not read b.
    wiring.together = false;
    std::fill(std::begin(wiring.feeders), std::end(wiring.feeders), -1);
    for (std::size_t i = 0; i < b.filters_.size(); ++i) {
        const wave::Producer* input = b.filters_[i]->getInput();
        for (std::size_t j = 0; j < a.filters_.size(); ++j) {
            if (input != a.filters_[j]) continue;
            // A feed that involves a filter beyond the lanes leaves together false.
            if (i >= ParallelFilterUnit::kLanes || j >= ParallelFilterUnit::kLanes) return;
            wiring.feeders[i] = int(j);
        }
    }
    wiring.fed = fedLanes(wiring.feeders);
    for (const GenericFilter* f : a.filters_)
        for (const GenericFilter* g : b.filters_)
            if (f->getInput() == g) return;
    wiring.together = true;
}
