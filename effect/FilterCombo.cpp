#include "effect/FilterCombo.h"

#include <algorithm>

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
} // namespace

FilterCombo::Output::Output(FilterCombo& owner)
    : wave::Producer(owner.parallelSum_->getEnvironment(), kNoOwnBlock), owner_(owner) {}

// Inline: the output asks it every block.
inline bool FilterCombo::filtersOff(int count) noexcept {
    for (auto& filter : filters_) {
        // The mix is rendered here too, so a filter switched on glides in.
        const wave::BasicBlock<float>& mix = filter->mix.pull(count);
        if (!mix.isConstant() || mix.data()[0] != 0.0f || filter->mix.getParameter().getTarget() != 0.0f)
            return false;
    }
    return true;
}

void FilterCombo::Output::produce(wave::BasicBlock<float>*, int count, wave::ProduceMode) noexcept {
    if (owner_.filtersOff(count)) {
        setCurrentBlock(wave::Producer::pull(owner_.input_, getEnvironment(), count));
        if (owner_.input_ != nullptr && owner_.mixesHeld()) setForward(owner_.input_);
        return;
    }
    if (owner_.filters_[1]->getInput() == owner_.secondInput_.get()) owner_.settleSecondInput();
    // Serial and parallel routings pull both filters: their positions can
    // run in one pass (not while filter 2 reads a crossfade).
    if (owner_.routing.getValue() != FilterRouting::kPerChannel &&
        owner_.filters_[1]->getInput() != owner_.secondInput_.get())
        owner_.filters_[0]->computeTogether(*owner_.filters_[1], count);
    setCurrentBlock(owner_.routedOutput_->pullThrough(count));
}

FilterCombo::FilterCombo(const Controls& controls, int channel)
    : channel_(channel), parallelSum_(std::make_unique<StaticMixer>(controls.units[0]->getEnvironment())),
      secondInput_(std::make_unique<Router>(controls.units[0]->getEnvironment(), 2)),
      routedOutput_(std::make_unique<Router>(controls.units[0]->getEnvironment(), 3)), output_(*this) {
    for (int k = 0; k < kFilters; ++k) {
        MultiDesignFilter::ParallelUnit& unit = *controls.units[static_cast<std::size_t>(k)];
        auto filter = std::make_unique<MultiDesignFilter>(unit);
        // The last slot, after the characteristics: "Clean", the position's
        // shared biquad.
        filter->appendSlot(nullptr, &unit.biquadUnit(), -1);
        filter->setPeakMultiplier(controls.analyzer);
        filter->frequency.setSource(controls.frequency[static_cast<std::size_t>(k)]);
        if (wave::Producer* peak = controls.peak[static_cast<std::size_t>(k)]) filter->peak.setSource(peak);
        if (controls.gain != nullptr) filter->gain.setSource(controls.gain);
        // Disabled until the parameters say otherwise: the input passes.
        filter->mix.getParameter().setValue(0.0f, 0.0f);
        filter->chooseDesign();
        parallelSum_->addPair(0.5f, filter.get());
        filters_[static_cast<std::size_t>(k)] = std::move(filter);
    }
    secondInput_->setInputProducer(kFirstFilterFeeds, filters_[0].get());
    routedOutput_->setInputProducer(kSecondFilterOut, filters_[1].get());
    routedOutput_->setInputProducer(kParallelOut, parallelSum_.get());
    routedOutput_->setInputProducer(kFirstFilterOut, filters_[0].get());
    routingChanged();
}

FilterCombo::~FilterCombo() = default;

void FilterCombo::setInput(wave::Producer* input) {
    input_ = input;
    stopForwarding();
    routingChanged();
}

bool FilterCombo::mixesHeld() const {
    for (const auto& filter : filters_)
        if (filter->mix.getSource() != &filter->mix.getOwnSource() || !filter->mix.getOwnSource().isHeld())
            return false;
    return true;
}

wave::Producer* FilterCombo::settledSource() const {
    if (output_.getForward() != nullptr || filters_[1]->getInput() == secondInput_.get() || !mixesHeld())
        return nullptr;
    // What filtersOff asks of the held mixes.
    bool off = true;
    for (const auto& filter : filters_) {
        const wave::BasicBlock<float>& mix = filter->mix.getOwnSource().getCurrentBlock();
        off = off && mix.isConstant() && mix.data()[0] == 0.0f &&
              filter->mix.getParameter().getTarget() == 0.0f;
    }
    if (off || routedOutput_->getForward() == nullptr) return nullptr;
    wave::Producer* source = routedOutput_->getForward();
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
        for (auto& filter : filters_)
            filter->mix.getParameter().noteRenderedUntilNow();
    output_.setForward(nullptr);
}

wave::Producer* FilterCombo::getRoutedOutput() {
    switch (routing.getValue()) {
    case FilterRouting::kParallel:
        return parallelSum_.get();
    case FilterRouting::kPerChannel:
        return filters_[channel_ == 0 ? 0 : 1].get();
    default:
        return filters_[1].get();
    }
}

void FilterCombo::setEnabled(int k, bool enabled) {
    stopForwarding();
    getFilter(k).mix.setValue(enabled ? 1.0f : 0.0f);
}

void FilterCombo::setCharacteristic(int k, int index) {
    getFilter(k).characteristicIndex.setValue(index);
}

void FilterCombo::setResponse(int k, int index) {
    getFilter(k).response.setValue(kResponses[std::clamp(index, 0, 2)]);
}

void FilterCombo::setSlope(int k, int index) {
    getFilter(k).slope.setValue(static_cast<GenericFilter::Slope>(std::clamp(index, 0, 2) + 1));
}

void FilterCombo::setAutoMute(bool on) {
    for (auto& filter : filters_)
        filter->peakMultiplierEnabled.setValue(on);
}

void FilterCombo::propertyChanged(AbstractProperty&) {
    routingChanged();
}

void FilterCombo::routingChanged() {
    // A combination that plays (its output pulled in the block that just
    // ended) crossfades; one that does not switches at once.
    const float time = output_.isComputedThisBlock() ? kRoutingCrossfadeMs : 0.0f;
    secondInput_->crossfadeTime.setValue(time);
    routedOutput_->crossfadeTime.setValue(time);
    // Filter 1 reads the input in every routing (where it runs at all).
    filters_[0]->setInput(input_);
    secondInput_->setInputProducer(kInputFeeds, input_);
    switch (routing.getValue()) {
    case FilterRouting::kParallel:
        secondInput_->selectedInput.setValue(kInputFeeds);
        routedOutput_->selectedInput.setValue(kParallelOut);
        break;
    case FilterRouting::kPerChannel:
        // Only this channel's filter reads the input; the other is left as it was.
        if (channel_ != 0) secondInput_->selectedInput.setValue(kInputFeeds);
        routedOutput_->selectedInput.setValue(channel_ == 0 ? kFirstFilterOut : kSecondFilterOut);
        break;
    default:
        secondInput_->selectedInput.setValue(kFirstFilterFeeds);
        routedOutput_->selectedInput.setValue(kSecondFilterOut);
        break;
    }
    filters_[1]->setInput(secondInput_.get());
    settleSecondInput();
}

void FilterCombo::settleSecondInput() noexcept {
    if (filters_[1]->getInput() != secondInput_.get()) return;
    // A fade that starts before any sample since the last reset is over at
    // its first block.
    const wave::Environment& e = secondInput_->getEnvironment();
    if (e.getSamplePosition() > e.getResetMark())
        for (std::int32_t i = 0; i < secondInput_->getNumInputs(); ++i)
            if (secondInput_->getInput(i).amount.isRamping()) return;
    filters_[1]->setInput(secondInput_->getInput(secondInput_->selectedInput.getValue()).producer);
}
