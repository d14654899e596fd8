#pragma once

// FilterCombo: the effect's two filters ("Filter 1" and "Filter 2") as one
// unit of a channel, in series, in parallel (0.5 each) or one per channel.
// Each channel has two: one filters the delay line's output before it is
// fed back, the other the panned delay signal on its way to the output.
//
// Filter k runs on filter-position unit k of a bank (FilterCombo::Banks), so
// the four filters of a position (two channels, two combinations) are
// computed together: on the position's design unit for a characteristic, on
// its biquad for "Clean". In serial and parallel routing, where the output
// pulls both filters, both positions run in one pass
// (GenericFilter::computeTogether). The filters' controls come from the
// modulation matrix (the frequency as this channel's output of the
// frequency/pan pair); the switches (enabled, self-oscillation muting,
// routing) are set by the processor's parameter bindings, the design
// (characteristic, response, slope) through the banks.
//
// Two banks, one design each: a combination keeps a set of filters (with
// their routing) on each bank and plays the live bank's. The filters of a
// position share their unit's design, and a new design changes both the
// coefficients and what the state means, so it cannot take effect in the
// running filters without a click. The banks instead configure the idle
// bank with the whole new design (both positions, state cleared) and make
// it the live one: a combination that plays (its output pulled in the block
// that just ended, some sample passed since the environment's last reset
// mark, and not both filters settled off) crossfades its output from the
// old bank's set to the new one's over 20 ms, as every switch of the signal
// path does; any other switches at once. The crossfade is a smooth step in
// gain (no kink at either end), so the new filters, starting from a cleared
// state, meet it at gain 0 and need no warm-up (resonant and high-pass
// designs measured alike). It runs by the environment's sample position,
// pulled or not, and a reset ends it. The banks take what the parameters
// ask at the start of a piece, so the values of one drain make one change;
// a change that comes while a crossfade runs waits, and when the crossfade
// is over the banks flip again if what is asked differs from the live
// design (the changes that came meanwhile taken as one). When no
// combination plays the live bank's filters take the new design at once,
// as a single bank would (so a preset applied after a reset, or before any
// audio, keeps its samples). Outside a crossfade only the live set is
// computed; the idle one is not pulled, and the live bank's two positions
// still run in one pass.
//
// Its output (getOutput) is one producer whatever the routing: filter 2
// (Serial), the 0.5 + 0.5 sum (Parallel) or this channel's filter (Per
// Channel). A new routing crossfades from the old one over the switches'
// 20 ms: the output from the old routing's to the new one's, and filter 2's
// input, where it changes, from filter 1's output to the input or back, so
// that filter 2 keeps its state and the signal never steps; filter 2 reads
// its input directly again once that fade is over. Both sets follow every
// routing, input and enabled change (the idle one, not rendered, takes it at
// once). While both filters are off (their mix settled at 0) it hands on the
// input block itself and the filters are not run at all; a filter that
// comes back starts from a cleared state, as after any gap. Once the mixes
// hold at 0 the output forwards its pulls to the input (the mixes change
// only through setEnabled, which ends that, as a new input does).
//
// Threading: construction on the main thread; the setters run on the audio
// thread (a parameter change) and never allocate: routing only rewires,
// the filters keep their state.

#include "dsp/MultiDesignFilter.h"
#include "dsp/wave/Producer.h"
#include "effect/VarnelParameterTypes.h"
#include "foundation/Property.h"
#include "modulation/Router.h"
#include "modulation/StaticMixer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class FilterCombo : public PropertyOwner {
public:
    static constexpr int kFilters = 2;
    static constexpr int kBanks = 2;
    // The crossfade of a design change: that of every switch of the signal path.
    static constexpr float kCrossfadeMs = 20.0f;

    class Banks;

    // What a combination is built on: the banks of filter-position units
    // (and the design they play); per filter position, the frequency
    // producer (log2 Hz) and the peak producer (null keeps the filter's own
    // constant); the self-oscillation analyser for all; the input gain of
    // every filter (null keeps each filter's own constant 1: one shared
    // producer is pulled once a block for all of them); whether the
    // combination sits in a loop, so that "Clean" may gain at no frequency
    // (GenericFilter::unityCeiling: it is scaled by its largest gain); the
    // characteristics there keep to the gain ceiling the owner sets before
    // each piece (setGainCeiling).
    struct Controls {
        Banks* banks = nullptr;
        std::array<wave::Producer*, kFilters> frequency{};
        std::array<wave::Producer*, kFilters> peak{};
        wave::Producer* analyzer = nullptr;
        wave::Producer* gain = nullptr;
        bool inLoop = false;
    };

    FilterCombo(const Controls& controls, int channel);
    ~FilterCombo() override;

    Property<FilterRouting> routing{this, FilterRouting::kSerial};

    // The producer feeding both filters (per routing); rewires at once.
    void setInput(wave::Producer* input);
    wave::Producer* getInput() const { return input_; }
    // The combination's output producer (the same one for every routing).
    wave::Producer* getOutput() { return &output_; }
    // Filter 2 (Serial), the 0.5 + 0.5 sum (Parallel) or the filter of
    // this channel's number (Per Channel), of the live bank.
    wave::Producer* getRoutedOutput();

    // Filter k of the live bank, and of a given bank.
    MultiDesignFilter& getFilter(int k) { return bankFilter(live_, k); }
    MultiDesignFilter& bankFilter(int bank, int k) {
        return *sets_[static_cast<std::size_t>(bank)].filters[static_cast<std::size_t>(k)];
    }
    int getChannel() const { return channel_; }
    // The bank whose set the combination plays, and whether its output
    // still crossfades from the other bank's.
    int liveBank() const { return live_; }
    bool isCrossfading() const { return fading_; }

    // Parameter bindings, per filter position k (the design: Banks).
    void setEnabled(int k, bool enabled);
    void setAutoMute(bool on);
    // For a combination in a loop, before each piece: the largest gain it
    // may give at any frequency (GenericFilter::gainCeiling; 0: none). In
    // parallel and per channel each filter may take all of it; in series
    // filter 2 takes what filter 1 leaves (the ceiling over filter 1's
    // largest gain as last computed, when filter 1 ran and lifts some
    // frequency; in steps of 2^(1/128), rounded down, so that a moving
    // filter 1 does not make filter 2 compute again every piece). The live
    // bank's set takes it, and the other bank's while they crossfade.
    void setGainCeiling(float ceiling) noexcept {
        // Nothing the ceilings follow from moved: the usual piece ends here.
        const CeilingInputs& held = ceilingInputs_;
        const MultiDesignFilter& live = *sets_[static_cast<std::size_t>(live_)].filters[0];
        const Unit* liveUnit = live.getParallelUnit();
        if (ceiling == held.ceiling && liveUnit == held.unit &&
            (liveUnit != nullptr ? liveUnit->laneGainSerial() : 0u) == held.gains && live_ == held.live &&
            fading_ == held.fading && live.isActiveThisBlock() == held.firstRuns &&
            (routing.getValue() == FilterRouting::kSerial) == held.serial)
            return;
        applyGainCeiling(ceiling);
    }

    void propertyChanged(AbstractProperty& property) override;

    // For an owner that leaves the output's pulls of held and forwarding
    // producers to a record of them (wave::PullRecord): the producer whose
    // block the output hands on through a settled routing (both mixes
    // held, not both at 0, the routed output forwarding, filter 2 reading
    // its input directly, no crossfade between banks), or null. While none
    // of that changes (each change moves the environment's graph serial),
    // produceSettled() computes what a pull of the output computes but for
    // those pulls: the filters' run and source's pull (the routed filter,
    // or the parallel sum), whose block it hands on. The owner marks the
    // output computed. offered is the unit of filter 1 that an earlier call
    // in this block already asked to run with its pair (null: none), which
    // it returns, or the unit this call asked: the combinations of a
    // channel pair share each position's unit, and asking the same unit
    // again in a block does nothing.
    using Unit = GenericFilter::ParallelFilterUnit;
    wave::Producer* settledSource() const;
    const Unit* produceSettled(wave::Producer& source, int count, const Unit* offered = nullptr) noexcept {
        const Set& s = sets_[static_cast<std::size_t>(live_)];
        const Unit* unit = s.filters[0]->getParallelUnit();
        if (unit != offered && routing.getValue() != FilterRouting::kPerChannel &&
            s.filters[1]->getInput() != s.secondInput.get()) {
            s.filters[0]->computeTogether(*s.filters[1], count);
            offered = unit;
        }
        output_.handOn(source.pull(count));
        return offered;
    }

private:
    // Hands on the routed output, or the input while both filters are off,
    // or the crossfade between the banks' sets.
    class Output : public wave::Producer {
    public:
        explicit Output(FilterCombo& owner, wave::Environment& environment);
        void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept override;
        void handOn(const wave::BasicBlock<float>& block) { setCurrentBlock(block); }

    private:
        FilterCombo& owner_;
    };

    // The filters and routing of one bank. Filter 2's input (filter 1, or
    // the input) and the routed output (filter 2, the sum, or filter 1),
    // each crossfading to a new choice.
    struct Set {
        std::array<std::unique_ptr<MultiDesignFilter>, kFilters> filters;
        std::unique_ptr<StaticMixer> parallelSum;
        std::unique_ptr<Router> secondInput;
        std::unique_ptr<Router> routedOutput;
    };

    void routingChanged();
    void routingChanged(Set& s, float time);
    // Filter 2 reads its input directly once its input's crossfade is over.
    static void settleSecondInput(Set& s) noexcept;
    static bool filtersOff(Set& s, int count) noexcept;
    static bool mixesHeld(const Set& s);
    void stopForwarding() noexcept;
    // A set's block as the output hands it on (the input while both its
    // filters are off), computed for this block.
    const wave::BasicBlock<float>& produceSet(Set& s, int count) noexcept;
    // The crossfade's block: the old bank's set faded out, the live one's in.
    const wave::BasicBlock<float>& produceCrossfade(int count) noexcept;

    // For the banks: whether a design change crossfades this combination
    // in block next (its output pulled in the block before, not both
    // filters settled off); switching to bank (fading from the live one, or
    // at once); the end of the crossfade.
    bool plays(std::uint32_t next) const noexcept;
    void switchTo(int bank, bool fade) noexcept;
    void endCrossfade() noexcept;

    // What setGainCeiling last looked at: the ceilings change only with it.
    struct CeilingInputs {
        float ceiling = -1.0f;
        const Unit* unit = nullptr;
        std::uint32_t gains = 0;
        int live = -1;
        bool serial = false, firstRuns = false, fading = false;
    };
    CeilingInputs ceilingInputs_;
    void applyGainCeiling(float ceiling) noexcept;

    Banks* banks_;
    int channel_;
    wave::Producer* input_ = nullptr;
    std::array<Set, kBanks> sets_;
    int live_ = 0;
    bool fading_ = false;
    std::unique_ptr<wave::BasicBlock<float>> fadeBlock_;
    Output output_;
};

// The filter positions' units of the combinations built on them, in two
// banks (each a pair of MultiDesignFilter::ParallelUnit, position 0 paired
// with position 1 as GenericFilter::computeTogether pairs them), and the
// design of each position as the parameters ask it and as each bank holds
// it. Made by the owner of the combinations (the processor), which gives it
// the design's parameter values and calls update() before each piece
// (nothing changes before that); the combinations register themselves at
// construction. See FilterCombo for how a design change moves between the
// banks.
//
// Threading: construction on the main thread; the setters and update on
// the audio thread, without allocation (room for four combinations is
// reserved).
class FilterCombo::Banks {
public:
    Banks(wave::Environment& environment, const MultiDesignFilter::Style& styles);
    ~Banks();
    Banks(const Banks&) = delete;
    Banks& operator=(const Banks&) = delete;

    MultiDesignFilter::ParallelUnit& unit(int bank, int k) {
        return *units_[static_cast<std::size_t>(bank)][static_cast<std::size_t>(k)];
    }
    // The bank the combinations play (once a crossfade started: the new one).
    int liveBank() const { return live_; }
    // Whether a crossfade between the banks runs (a change waits for its end).
    bool isCrossfading() const { return fading_ && !fadeOver(); }

    // Parameter bindings, per filter position k: characteristic index
    // ("Clean" the slot after the characteristics), "Response" index
    // ("LP,HP,BP"), "Slope" index i ("12,24,48") for GenericFilter::Slope
    // i + 1. Each is taken by the next update(), so the values that one
    // drain of the parameters brings make one change.
    void setCharacteristic(int k, int index) noexcept;
    void setResponse(int k, int index) noexcept;
    void setSlope(int k, int index) noexcept;

    // Before each piece, after the parameters, while nothing of its block
    // has computed yet: a crossfade whose time is over ends, and what the
    // parameters ask (since then, or while it ran) takes effect.
    void update() noexcept {
        if (fading_ || waiting_) [[unlikely]]
            catchUp();
    }
    // Whether one of the filter positions in positions (bit k for position
    // k) has a characteristic rather than "Clean" in the live bank, or in
    // either bank while they crossfade.
    bool runsCharacteristic(unsigned positions) const noexcept;

private:
    friend class FilterCombo;

    struct Design {
        int characteristic = 0;
        GenericFilter::Response response = GenericFilter::kLowPass;
        GenericFilter::Slope slope = GenericFilter::kSlope12;
        bool operator==(const Design&) const = default;
    };
    using Designs = std::array<Design, kFilters>;

    // The crossfade's place in the environment's time: over at its end, or
    // after a reset since its start.
    bool fadeOver() const noexcept;
    float fadeGain(std::uint64_t at) const noexcept;
    void catchUp() noexcept;
    // Takes what the parameters ask, unless a crossfade runs.
    void apply() noexcept;
    void finishCrossfade() noexcept;
    // Sets every combination's filters of bank to the asked design.
    void configure(int bank) noexcept;

    wave::Environment& environment_;
    std::array<std::array<std::unique_ptr<MultiDesignFilter::ParallelUnit>, kFilters>, kBanks> units_;
    std::vector<FilterCombo*> combos_;
    Designs asked_{};
    std::array<Designs, kBanks> held_{};
    int live_ = 0;
    bool fading_ = false;
    bool waiting_ = false;
    std::uint64_t fadeStart_ = 0;
    std::uint64_t fadeLength_ = 1;
};
