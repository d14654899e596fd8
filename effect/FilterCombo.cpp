#include "effect/FilterCombo.h"

#include <algorithm>
#include <cmath>

namespace {
// Filter responses by the "Response" index ("LP,HP,BP").
constexpr GenericFilter::Response kResponses[] = {GenericFilter::kLowPass, GenericFilter::kHighPass,
                                                  GenericFilter::kBandPass};
// The inputs of filter 2's input switch and of the output switch.
constexpr std::int32_t kFirstFilterFeeds = 0;
constexpr std::int32_t kInputFeeds = 1;
constexpr std::int32_t kSecondFilterOut = 0;
constexpr std::int32_t kParallelOut = 1;
constexpr std::int32_t kFirstFilterOut = 2;
// The crossfade of a routing change: that of every switch of the signal path.
constexpr float kRoutingCrossfadeMs = 20.0f;
// Room for the combinations of a stereo processor (two channels, two each).
constexpr std::size_t kReservedCombos = 4;
} // namespace

// ------------------------------------------------------------------ Output --

FilterCombo::Output::Output(FilterCombo& owner, wave::Environment& environment)
    : wave::Producer(environment, kNoOwnBlock), owner_(owner) {}

// Inline: the output asks it every block.
inline bool FilterCombo::filtersOff(Set& s, int count) noexcept {
    for (auto& filter : s.filters) {
        // The mix is rendered here too, so a filter switched on glides in.
        const wave::BasicBlock<float>& mix = filter->mix.pull(count);
        if (!mix.isConstant() || mix.data()[0] != 0.0f || filter->mix.getParameter().getTarget() != 0.0f)
            return false;
    }
    return true;
}

void FilterCombo::Output::produce(wave::BasicBlock<float>*, int count, wave::ProduceMode) noexcept {
    FilterCombo& o = owner_;
    if (o.fading_) [[unlikely]] {
        if (!o.banks_->fadeOver()) {
            setCurrentBlock(o.produceCrossfade(count));
            return;
        }
        o.endCrossfade();
    }
    Set& s = o.sets_[static_cast<std::size_t>(o.live_)];
    if (filtersOff(s, count)) {
        setCurrentBlock(wave::Producer::pull(o.input_, getEnvironment(), count));
        if (o.input_ != nullptr && mixesHeld(s)) setForward(o.input_);
        return;
    }
    setCurrentBlock(o.produceSet(s, count));
}

// Inline: the output's every block takes it.
inline const wave::BasicBlock<float>& FilterCombo::produceSet(Set& s, int count) noexcept {
    if (s.filters[1]->getInput() == s.secondInput.get()) settleSecondInput(s);
    // Serial and parallel routings pull both filters: their positions can
    // run in one pass (not while filter 2 reads a crossfade).
    if (routing.getValue() != FilterRouting::kPerChannel && s.filters[1]->getInput() != s.secondInput.get())
        s.filters[0]->computeTogether(*s.filters[1], count);
    return s.routedOutput->pullThrough(count);
}

const wave::BasicBlock<float>& FilterCombo::produceCrossfade(int count) noexcept {
    wave::Environment& e = output_.getEnvironment();
    auto blockOf = [&](Set& s) -> const wave::BasicBlock<float>& {
        return filtersOff(s, count) ? wave::Producer::pull(input_, e, count) : produceSet(s, count);
    };
    const float* from = blockOf(sets_[static_cast<std::size_t>(1 - live_)]).data();
    const float* to = blockOf(sets_[static_cast<std::size_t>(live_)]).data();
    float* y = fadeBlock_->data();
    const std::uint64_t start = e.getSamplePosition();
    for (int i = 0; i < count; ++i) {
        const float g = banks_->fadeGain(start + static_cast<std::uint64_t>(i));
        y[i] = from[i] + (to[i] - from[i]) * g;
    }
    fadeBlock_->setConstant(false);
    return *fadeBlock_;
}

// ------------------------------------------------------------- FilterCombo --

FilterCombo::FilterCombo(const Controls& controls, int channel)
    : banks_(controls.banks), channel_(channel),
      fadeBlock_(std::make_unique<wave::BasicBlock<float>>(controls.banks->environment_)),
      output_(*this, controls.banks->environment_) {
    wave::Environment& e = banks_->environment_;
    for (int b = 0; b < kBanks; ++b) {
        Set& s = sets_[static_cast<std::size_t>(b)];
        s.parallelSum = std::make_unique<StaticMixer>(e);
        s.secondInput = std::make_unique<Router>(e, 2);
        s.routedOutput = std::make_unique<Router>(e, 3);
        for (int k = 0; k < kFilters; ++k) {
            const auto i = static_cast<std::size_t>(k);
            MultiDesignFilter::ParallelUnit& unit = banks_->unit(b, k);
            auto filter = std::make_unique<MultiDesignFilter>(unit);
            // The last slot, after the characteristics: "Clean", the position's
            // shared biquad.
            filter->appendSlot(nullptr, &unit.biquadUnit(), -1);
            filter->setPeakMultiplier(controls.analyzer);
            filter->frequency.setSource(controls.frequency[i]);
            if (wave::Producer* peak = controls.peak[i]) filter->peak.setSource(peak);
            if (controls.gain != nullptr) filter->gain.setSource(controls.gain);
            filter->unityCeiling.setValue(controls.inLoop);
            // Disabled until the parameters say otherwise: the input passes.
            filter->mix.getParameter().setValue(0.0f, 0.0f);
            // The design the bank holds.
            const Banks::Design& design = banks_->held_[static_cast<std::size_t>(b)][i];
            filter->characteristicIndex.setValue(design.characteristic);
            filter->response.setValue(design.response);
            filter->slope.setValue(design.slope);
            filter->chooseDesign();
            s.parallelSum->addPair(0.5f, filter.get());
            s.filters[i] = std::move(filter);
        }
        s.secondInput->setInputProducer(kFirstFilterFeeds, s.filters[0].get());
        s.routedOutput->setInputProducer(kSecondFilterOut, s.filters[1].get());
        s.routedOutput->setInputProducer(kParallelOut, s.parallelSum.get());
        s.routedOutput->setInputProducer(kFirstFilterOut, s.filters[0].get());
    }
    live_ = banks_->live_;
    banks_->combos_.push_back(this);
    routingChanged();
}

FilterCombo::~FilterCombo() {
    auto& combos = banks_->combos_;
    combos.erase(std::remove(combos.begin(), combos.end(), this), combos.end());
}

void FilterCombo::setInput(wave::Producer* input) {
    input_ = input;
    stopForwarding();
    routingChanged();
}

bool FilterCombo::mixesHeld(const Set& s) {
    for (const auto& filter : s.filters)
        if (filter->mix.getSource() != &filter->mix.getOwnSource() || !filter->mix.getOwnSource().isHeld())
            return false;
    return true;
}

wave::Producer* FilterCombo::settledSource() const {
    const Set& s = sets_[static_cast<std::size_t>(live_)];
    if (fading_ || output_.getForward() != nullptr || s.filters[1]->getInput() == s.secondInput.get() ||
        !mixesHeld(s))
        return nullptr;
    // What filtersOff asks of the held mixes.
    bool off = true;
    for (const auto& filter : s.filters) {
        const wave::BasicBlock<float>& mix = filter->mix.getOwnSource().getCurrentBlock();
        off = off && mix.isConstant() && mix.data()[0] == 0.0f &&
              filter->mix.getParameter().getTarget() == 0.0f;
    }
    if (off || s.routedOutput->getForward() == nullptr) return nullptr;
    wave::Producer* source = s.routedOutput->getForward();
    while (source->getForward() != nullptr)
        source = source->getForward();
    return source;
}

void FilterCombo::stopForwarding() noexcept {
    if (output_.getForward() == nullptr) return;
    // A forwarded pull renders no mix; the block that just ended counts as
    // rendered for them when the output was pulled in it, so that a filter
    // switched on now glides in as it does after a computed block.
    if (output_.isComputedThisBlock())
        for (auto& filter : sets_[static_cast<std::size_t>(live_)].filters)
            filter->mix.getParameter().noteRenderedUntilNow();
    output_.setForward(nullptr);
}

wave::Producer* FilterCombo::getRoutedOutput() {
    Set& s = sets_[static_cast<std::size_t>(live_)];
    switch (routing.getValue()) {
    case FilterRouting::kParallel:
        return s.parallelSum.get();
    case FilterRouting::kPerChannel:
        return s.filters[channel_ == 0 ? 0 : 1].get();
    default:
        return s.filters[1].get();
    }
}

void FilterCombo::setEnabled(int k, bool enabled) {
    stopForwarding();
    for (Set& s : sets_)
        s.filters[static_cast<std::size_t>(k)]->mix.setValue(enabled ? 1.0f : 0.0f);
}

void FilterCombo::applyGainCeiling(float ceiling) noexcept {
    constexpr float kSteps = 128.0f; // per doubling
    const bool serial = routing.getValue() == FilterRouting::kSerial;
    const MultiDesignFilter& live = *sets_[static_cast<std::size_t>(live_)].filters[0];
    const Unit* liveUnit = live.getParallelUnit();
    ceilingInputs_ = CeilingInputs{ceiling, liveUnit, liveUnit != nullptr ? liveUnit->laneGainSerial() : 0,
                                   live_,   serial,   live.isActiveThisBlock(),
                                   fading_};
    for (int b = 0; b < kBanks; ++b) {
        // The idle bank's set runs only while the banks crossfade; a set
        // that becomes live is brought up to date before its first piece.
        if (b != live_ && !fading_) continue;
        Set& s = sets_[static_cast<std::size_t>(b)];
        MultiDesignFilter& first = *s.filters[0];
        const float lift = serial && first.isActiveThisBlock() ? first.laneGain() : 1.0f;
        first.gainCeiling.setValue(ceiling);
        float second = ceiling;
        if (ceiling > 0.0f && lift > 1.0f)
            second = std::exp2(std::floor(std::log2(ceiling / lift) * kSteps) / kSteps);
        s.filters[1]->gainCeiling.setValue(second);
    }
}

void FilterCombo::setAutoMute(bool on) {
    for (Set& s : sets_)
        for (auto& filter : s.filters)
            filter->peakMultiplierEnabled.setValue(on);
}

void FilterCombo::propertyChanged(AbstractProperty&) {
    routingChanged();
}

void FilterCombo::routingChanged() {
    // A combination that plays (its output pulled in the block that just
    // ended) crossfades; one that does not switches at once. (A set that
    // was not rendered switches at once either way.)
    const float time = output_.isComputedThisBlock() ? kRoutingCrossfadeMs : 0.0f;
    for (Set& s : sets_)
        routingChanged(s, time);
}

void FilterCombo::routingChanged(Set& s, float time) {
    s.secondInput->crossfadeTime.setValue(time);
    s.routedOutput->crossfadeTime.setValue(time);
    // Filter 1 reads the input in every routing (where it runs at all).
    s.filters[0]->setInput(input_);
    s.secondInput->setInputProducer(kInputFeeds, input_);
    switch (routing.getValue()) {
    case FilterRouting::kParallel:
        s.secondInput->selectedInput.setValue(kInputFeeds);
        s.routedOutput->selectedInput.setValue(kParallelOut);
        break;
    case FilterRouting::kPerChannel:
        // Only this channel's filter reads the input; the other is left as it was.
        if (channel_ != 0) s.secondInput->selectedInput.setValue(kInputFeeds);
        s.routedOutput->selectedInput.setValue(channel_ == 0 ? kFirstFilterOut : kSecondFilterOut);
        break;
    default:
        s.secondInput->selectedInput.setValue(kFirstFilterFeeds);
        s.routedOutput->selectedInput.setValue(kSecondFilterOut);
        break;
    }
    s.filters[1]->setInput(s.secondInput.get());
    settleSecondInput(s);
}

void FilterCombo::settleSecondInput(Set& s) noexcept {
    if (s.filters[1]->getInput() != s.secondInput.get()) return;
    // A fade that starts before any sample since the last reset is over at
    // its first block.
    const wave::Environment& e = s.secondInput->getEnvironment();
    if (e.getSamplePosition() > e.getResetMark())
        for (std::int32_t i = 0; i < s.secondInput->getNumInputs(); ++i)
            if (s.secondInput->getInput(i).amount.isRamping()) return;
    s.filters[1]->setInput(s.secondInput->getInput(s.secondInput->selectedInput.getValue()).producer);
}

bool FilterCombo::plays(std::uint32_t next) const noexcept {
    if (output_.getLastComputed() + 1u != next) return false;
    // Both filters off and settled there: the output is the input, whatever
    // the design (whether or not the output forwards its pulls yet).
    for (const auto& filter : sets_[static_cast<std::size_t>(live_)].filters) {
        const FloatParameter& mix = filter->mix.getParameter();
        if (mix.getTarget() != 0.0f || mix.isRamping()) return true;
    }
    return false;
}

void FilterCombo::switchTo(int bank, bool fade) noexcept {
    fading_ = fade;
    live_ = bank;
}

void FilterCombo::endCrossfade() noexcept {
    if (!fading_) return;
    fading_ = false;
    // The old bank's set is no longer pulled.
    output_.getEnvironment().noteGraphChange();
}

// ------------------------------------------------------------------- Banks --

FilterCombo::Banks::Banks(wave::Environment& environment, const MultiDesignFilter::Style& styles)
    : environment_(environment) {
    for (auto& bank : units_) {
        for (auto& unit : bank)
            unit = std::make_unique<MultiDesignFilter::ParallelUnit>(environment, styles);
        bank[0]->pairWith(*bank[1]);
    }
    combos_.reserve(kReservedCombos);
}

FilterCombo::Banks::~Banks() = default;

bool FilterCombo::Banks::runsCharacteristic(unsigned positions) const noexcept {
    for (int b = 0; b < kBanks; ++b) {
        if (b != live_ && !fading_) continue;
        for (int k = 0; k < kFilters; ++k) {
            const auto bank = static_cast<std::size_t>(b), position = static_cast<std::size_t>(k);
            if ((positions & (1u << k)) != 0 &&
                held_[bank][position].characteristic < units_[bank][position]->styles().size())
                return true;
        }
    }
    return false;
}

void FilterCombo::Banks::setCharacteristic(int k, int index) noexcept {
    asked_[static_cast<std::size_t>(k)].characteristic = index;
    waiting_ = true;
}

void FilterCombo::Banks::setResponse(int k, int index) noexcept {
    asked_[static_cast<std::size_t>(k)].response = kResponses[std::clamp(index, 0, 2)];
    waiting_ = true;
}

void FilterCombo::Banks::setSlope(int k, int index) noexcept {
    asked_[static_cast<std::size_t>(k)].slope =
        static_cast<GenericFilter::Slope>(std::clamp(index, 0, 2) + 1);
    waiting_ = true;
}

bool FilterCombo::Banks::fadeOver() const noexcept {
    const wave::Environment& e = environment_;
    return e.getSamplePosition() >= fadeStart_ + fadeLength_ || e.getResetMark() >= fadeStart_;
}

float FilterCombo::Banks::fadeGain(std::uint64_t at) const noexcept {
    if (at <= fadeStart_) return 0.0f;
    if (at >= fadeStart_ + fadeLength_) return 1.0f;
    // A smooth step: its slope is 0 at both ends, so the gain never bends
    // the signal with a kink.
    const float t = static_cast<float>(at - fadeStart_) / static_cast<float>(fadeLength_);
    return t * t * (3.0f - 2.0f * t);
}

void FilterCombo::Banks::catchUp() noexcept {
    if (fading_ && fadeOver()) finishCrossfade();
    if (waiting_) apply();
}

void FilterCombo::Banks::finishCrossfade() noexcept {
    fading_ = false;
    for (FilterCombo* combo : combos_)
        combo->endCrossfade();
}

void FilterCombo::Banks::apply() noexcept {
    if (fading_) return;
    waiting_ = false;
    // Nothing of this block has computed yet: the block that just ended is
    // the one before it.
    const std::uint32_t next = environment_.getBlockCounter();
    const std::size_t live = static_cast<std::size_t>(live_);
    if (held_[live] == asked_) return;
    const wave::Environment& e = environment_;
    const bool sounding = e.getSamplePosition() > e.getResetMark();
    bool fades = false;
    for (const FilterCombo* combo : combos_)
        fades = fades || (sounding && combo->plays(next));
    if (!fades) {
        // Nothing to hear: the live filters take the new design at once.
        configure(live_);
        environment_.noteGraphChange();
        return;
    }
    const int idle = 1 - live_;
    configure(idle);
    // The new filters start from a cleared state (the idle bank may have
    // run until a moment ago), which meets the crossfade at gain 0.
    for (FilterCombo* combo : combos_)
        for (auto& filter : combo->sets_[static_cast<std::size_t>(idle)].filters)
            filter->reset();
    fadeStart_ = e.getSamplePosition();
    fadeLength_ = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::lround(kCrossfadeMs * 0.001f * e.getSampleRate())));
    for (FilterCombo* combo : combos_)
        combo->switchTo(idle, sounding && combo->plays(next));
    live_ = idle;
    fading_ = true;
    environment_.noteGraphChange();
}

void FilterCombo::Banks::configure(int bank) noexcept {
    const auto b = static_cast<std::size_t>(bank);
    for (int k = 0; k < kFilters; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const Design& design = asked_[i];
        for (FilterCombo* combo : combos_) {
            MultiDesignFilter& filter = *combo->sets_[b].filters[i];
            filter.characteristicIndex.setValue(design.characteristic);
            filter.response.setValue(design.response);
            filter.slope.setValue(design.slope);
        }
    }
    held_[b] = asked_;
}
