#include "effect/SettledDelayPath.h"

#include "dsp/DelayLine.h"
#include "dsp/MidSideConverter.h"
#include "dsp/VolumeFilter.h"
#include "effect/DelayTimeController.h"
#include "effect/FeedbackLimiter.h"
#include "effect/FilterCombo.h"
#include "effect/FiniteInput.h"

#include <algorithm>
#include <initializer_list>

namespace {
// Arming (about 5,200 instructions: the checks, the record read from the
// block's log, the log itself) costs what 2 settled blocks of 16 frames
// save (a block there costs about 1,600 instead of 4,300): a record that
// stands for fewer blocks did not pay for itself. With moving gains or
// times arming takes a block more, and a settled block saves less: twice
// as many blocks.
constexpr int kPaybackBlocks = 2;
// With filters pulled, arming (some 11,000 instructions besides the pulls
// the graph makes anyway: the checks, the record, the preparation's notes
// and two blocks' logs) costs what 5 settled blocks save (about 2,600
// each, the filters' own work unchanged).
constexpr int kFilteredPaybackBlocks = 5;
// Graph blocks in a row with nothing changed before an arming is tried:
// one at first and after a record that paid for itself, doubled after each
// refusal and each record that did not pay, up to 64 (a graph that changes
// more often than every 64 blocks then costs at most 1/64 of a try a block).
constexpr int kShortestWait = 1;
constexpr int kLongestWait = 64;

// The producer a pull of p reaches through settled forwards.
const wave::Producer* resolve(const wave::Producer* p) {
    while (p != nullptr && p->getForward() != nullptr)
        p = p->getForward();
    return p;
}

// The constant block a held producer hands on, or null.
const wave::BasicBlock<float>* heldBlock(const wave::Producer* p) {
    p = resolve(p);
    if (p == nullptr || !p->isHeld() || !p->getCurrentBlock().isConstant()) return nullptr;
    return &p->getCurrentBlock();
}
} // namespace

SettledDelayPath::SettledDelayPath(wave::Environment& environment, const std::array<Parts, 2>& channels)
    : environment_(environment), record_(environment), wait_(kShortestWait) {
    record_.reserve();
    for (std::size_t c = 0; c < channels_.size(); ++c)
        static_cast<Parts&>(channels_[c]) = channels[c];
    listComputed();
}

void SettledDelayPath::listComputed() noexcept {
    int k = 0;
    for (const Channel& ch : channels_) {
        for (const wave::Producer* p : std::initializer_list<const wave::Producer*>{
                 ch.input, ch.finite, ch.line, ch.lineInput, ch.pan, ch.dry, ch.output})
            computed_[static_cast<std::size_t>(k++)] = p;
        // A feedback gain that reads the filters is pulled (not marked
        // first), but where this path computes their combination.
        if (!ch.feedbackFiltered || ch.feedbackSource != nullptr)
            computed_[static_cast<std::size_t>(k++)] = ch.feedback;
        if (ch.movingTime == nullptr) computed_[static_cast<std::size_t>(k++)] = ch.delayTime;
        if (ch.outputSource != nullptr) computed_[static_cast<std::size_t>(k++)] = ch.outputFilters;
        if (ch.feedbackSource != nullptr) computed_[static_cast<std::size_t>(k++)] = ch.feedbackFilters;
    }
    int m = 0;
    for (const Channel& ch : channels_) {
        if (ch.feedbackSource == nullptr) continue;
        for (const wave::Producer* level :
             {ch.feedback->getNumeratorLevel(), ch.feedback->getDenominatorLevel()})
            if (level != nullptr) selfMarked_[static_cast<std::size_t>(m++)] = level;
    }
    selfMarkedCount_ = m;
    for (MidSideConverter* coder : {channels_[0].inputCoder, channels_[0].outputCoder})
        for (int c = 0; c < 2 && coder != nullptr; ++c)
            computed_[static_cast<std::size_t>(k++)] = &coder->getOutput(c);
    computedCount_ = k;
}

std::array<wave::Producer*, 10> SettledDelayPath::movingSources() const noexcept {
    // A settled combination by the producer it hands on.
    auto feedback = [](const Channel& ch) -> wave::Producer* {
        if (!ch.feedbackFiltered || !ch.feedbackRuns) return nullptr;
        return ch.feedbackSource != nullptr ? ch.feedbackSource : ch.feedback;
    };
    auto output = [](const Channel& ch) -> wave::Producer* {
        return !ch.outputFiltersRun         ? nullptr
               : ch.outputSource != nullptr ? ch.outputSource
                                            : ch.outputFilters;
    };
    const Channel& left = channels_[0];
    const Channel& right = channels_[1];
    return {left.movingGains[0], left.movingGains[1], right.movingGains[0], right.movingGains[1],
            left.movingTime,     right.movingTime,    feedback(left),       feedback(right),
            output(left),        output(right)};
}

void SettledDelayPath::disarm() noexcept {
    endRecord();
    // A graph block noted but not counted yet starts no count either.
    countedWord_ = graphWord_;
    graphBlockSeen_ = false;
    steadyBlocks_ = 0;
}

void SettledDelayPath::waitLonger() noexcept {
    wait_ = std::min(2 * wait_, kLongestWait);
}

void SettledDelayPath::watchedForNothing() noexcept {
    watched_ = false;
    if (++unusedWatches_ < 2) return;
    unusedWatches_ = 0;
    waitLonger();
}

void SettledDelayPath::endRecord() noexcept {
    if (!record_.isTaken()) return;
    record_.clear();
    const int payback = filtered_ ? kFilteredPaybackBlocks : moving_ ? 2 * kPaybackBlocks : kPaybackBlocks;
    if (settledRun_ >= payback)
        wait_ = kShortestWait;
    else
        waitLonger();
    settledRun_ = 0;
}

bool SettledDelayPath::runRecorded(const float** pointers, int channels, int count) noexcept {
    // Both channels' outputs are pulled, or the graph computes.
    if (channels != 2 || !record_.isValidFor(count)) {
        // What the last settled block left waits no longer.
        endRecord();
        if (channels != 2 || !arm(count) || !record_.isValidFor(count)) return false;
    }
    constexpr wave::ProduceMode kPulled = wave::Environment::kPulled;
    if (moving_) {
        if (!startMoving(count)) {
            // A signal spared: the graph computes the rest of the block.
            endRecord();
            return false;
        }
    } else {
        record_.markListed();
        for (Channel& ch : channels_) {
            if (ch.inputRuns) ch.finite->produceUnmarked(*ch.input, count);
        }
    }
    ++settledRun_;
    // Both mid and side at once (their pulls of the inputs find them computed).
    if (codedInputsRun_) channels_[0].inputCoder->getOutput(0).produce(nullptr, count, kPulled);
    for (Channel& ch : channels_) {
        if (ch.movingTime != nullptr)
            ch.line->readPulled(count);
        else
            ch.line->readSettled(ch.delay, count);
    }
    // The filters find what they read computed (and marked): both lines and
    // both pan mixes.
    if (filtered_) {
        for (Channel& ch : channels_)
            ch.pan->produceSettled(ch.panTerms.data(), ch.panTermCount, count);
        pullFilters(count);
    }
    // The feedback gain and the dry gate write their own blocks where their
    // gains scale; at 1 or 0 they hand on the line's block, the input's or
    // the zero block, as in the recorded block (their gains are held).
    for (Channel& ch : channels_)
        if (ch.feedbackScales)
            ch.feedback->process(ch.line->getCurrentBlock(), ch.feedback->getOwnBlock(), count, kPulled);
    for (Channel& ch : channels_) {
        ch.lineInput->produceSettled(ch.lineTerms.data(), ch.lineTermCount, count);
        ch.line->writeSettled(ch.lineInput->getCurrentBlock(), count);
    }
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& ch = channels_[c];
        if (ch.panWithOutput) ch.pan->produceSettled(ch.panTerms.data(), ch.panTermCount, count);
        if (ch.dryScales)
            ch.dry->process(ch.source->getCurrentBlock(), ch.dry->getOwnBlock(), count, kPulled);
        ch.output->produceSettled(ch.outputTerms.data(), ch.outputTermCount, count);
    }
    if (coded_) channels_[0].outputCoder->getOutput(0).produce(nullptr, count, kPulled);
    for (std::size_t c = 0; c < channels_.size(); ++c)
        pointers[c] = channels_[c].result->getCurrentBlock().data();
    // A display samples the graph's marks right after this block.
    if (environment_.isDisplayActive())
        record_.replay(count);
    else
        record_.defer(count);
    // The lines' order-0 work (read, write) is done.
    environment_.markScheduledDone();
    return true;
}

bool SettledDelayPath::arm(int count) noexcept {
    if (!mayArm()) return false;
    // The block watched for this arming is taken (or a preparation starts).
    watched_ = false;
    // A preparation that a change overtook before its record was taken cost
    // its notes and its log for nothing: the next arming waits longer, as
    // after a record that did not pay (under a host's automation every few
    // blocks, arming with moving gains then stops being tried).
    if (prepared_ && preparedBlock_ != graphBlock()) {
        prepared_ = false;
        waitLonger();
        if (steadyBlocks_ < wait_) {
            watchForNextArming();
            return false;
        }
    }
    const std::uint32_t serial = environment_.getGraphSerial();
    // The wiring first (a look at a few producers), then the record (a read
    // of the block's log), of a block whose moving gains were pulled first.
    bool settled = checkCoding() && checkWiring(0) && checkWiring(1) && checkNeeds();
    // The gains pulled first in the block to record must be the ones that
    // move now (one that came to rest since is held, but its pulls were
    // left out of that record): else a block computes again, with the
    // gains that move now pulled first, or plainly when none moves. (A
    // preparation still standing here is that of the block to record.)
    const bool prepared = prepared_ && preparedSources_ == movingSources();
    const bool pulling = moving_ || filtered_;
    if (settled && !pulling && prepared_) {
        prepared_ = false;
        watchForNextArming();
        return false;
    }
    if (!pulling) record_.forgetPulled();
    if (settled && pulling && !prepared) {
        // The block to record: logged from its start, the pulls first.
        record_.watch();
        const Preparation preparation = prepareMoving(count);
        if (preparation == Preparation::kNoted) return false;
        if (preparation == Preparation::kSpared) {
            // Not for good: the gain moves on.
            waitLonger();
            return false;
        }
        settled = false;
    }
    prepared_ = false;
    if (!settled ||
        !record_.take(graphBlock(), serial, computed_.data(), computedCount_, selfMarked_.data(),
                      selfMarkedCount_) ||
        !checkRecord()) {
        record_.clear();
        refused_ = true;
        refusedSerial_ = serial;
        waitLonger();
        return false;
    }
    refused_ = false;
    settledRun_ = 0;
    unusedWatches_ = 0;
    return true;
}

bool SettledDelayPath::pullMoving(int count) noexcept {
    for (int k = 0; k < movingCount_; ++k) {
        const MovingGain& moving = movingList_[static_cast<std::size_t>(k)];
        const wave::BasicBlock<float>& block = moving.gain->pull(count);
        if (Mixer::sparesSignal(block)) return false;
        moving.term->gain = &block;
    }
    for (const Channel& ch : channels_)
        if (ch.movingTime != nullptr) ch.movingTime->pull(count);
    return true;
}

void SettledDelayPath::pullFilters(int count, bool arming) noexcept {
    // (Only the first combination asks the positions' units to run as a pair.)
    const FilterCombo::Unit* offered = nullptr;
    for (int k = 0; k < filterPullCount_; ++k) {
        const FilterPull& f = filterPulls_[static_cast<std::size_t>(k)];
        if (f.combo == nullptr) {
            f.pulled->pull(count);
            continue;
        }
        offered = f.combo->produceSettled(*f.source, count, offered);
        if (f.limiter != nullptr && !arming)
            f.limiter->produceFrom(f.combo->getOutput()->getCurrentBlock(), count);
    }
}

bool SettledDelayPath::prepareFilters(int count) noexcept {
    // What the filters read, through the graph's own pulls: the inputs where
    // they run (a filter's peak may follow them), the lines, the pan mixes.
    for (Channel& ch : channels_)
        if (ch.inputRuns) ch.finite->pull(count);
    for (Channel& ch : channels_)
        ch.line->pull(count);
    for (Channel& ch : channels_)
        if (ch.panRuns) ch.pan->pull(count);
    std::array<bool, std::tuple_size_v<decltype(computed_)>> before{};
    for (int k = 0; k < computedCount_; ++k) {
        const wave::Producer* p = computed_[static_cast<std::size_t>(k)];
        before[static_cast<std::size_t>(k)] = p != nullptr && p->isComputedThisBlock();
    }
    if (!record_.keepComputed()) return false;
    pullFilters(count, true);
    for (int k = 0; k < computedCount_; ++k) {
        const wave::Producer* p = computed_[static_cast<std::size_t>(k)];
        if (p != nullptr && !before[static_cast<std::size_t>(k)] && p->isComputedThisBlock()) return false;
    }
    return record_.notePulledSince();
}

bool SettledDelayPath::startMoving(int count) noexcept {
    // The moving gains first, as the graph's first pulls: they may compute
    // the inputs and their finite checks, which then are not computed again.
    if (!pullMoving(count)) return false;
    std::array<bool, 2> inputPulled{};
    std::array<bool, 2> finitePulled{};
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        inputPulled[c] = channels_[c].input->isComputedThisBlock();
        finitePulled[c] = channels_[c].finite->isComputedThisBlock();
    }
    record_.markListed();
    constexpr wave::ProduceMode kPulled = wave::Environment::kPulled;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& ch = channels_[c];
        if (!ch.inputRuns) continue;
        if (!inputPulled[c] && !finitePulled[c]) {
            ch.finite->produceUnmarked(*ch.input, count);
            continue;
        }
        if (!inputPulled[c]) ch.input->produce(ch.input->getOwnBlock(), count, kPulled);
        if (!finitePulled[c])
            ch.finite->process(ch.input->getCurrentBlock(), ch.finite->getOwnBlock(), count, kPulled);
    }
    return true;
}

SettledDelayPath::Preparation SettledDelayPath::prepareMoving(int count) noexcept {
    const bool spared = !pullMoving(count);
    // Of this path's producers the pulls may have computed only the inputs
    // and their finite checks.
    for (int k = 0; k < computedCount_; ++k) {
        const wave::Producer* p = computed_[static_cast<std::size_t>(k)];
        if (p == nullptr || !p->isComputedThisBlock()) continue;
        bool input = false;
        for (const Channel& ch : channels_)
            input = input || p == ch.input || p == ch.finite;
        if (!input) return Preparation::kRefused;
    }
    if (spared) return Preparation::kSpared;
    if (!record_.notePulled()) return Preparation::kRefused;
    if (filtered_ && !prepareFilters(count)) return Preparation::kRefused;
    prepared_ = true;
    preparedBlock_ = environment_.getBlockCounter();
    preparedSources_ = movingSources();
    return Preparation::kNoted;
}

template <std::size_t N>
bool SettledDelayPath::settleTerms(Mixer& mixer, const std::array<const wave::Producer*, N>& expected,
                                   std::array<Mixer::SettledTerm, N>& terms, int& used,
                                   std::array<wave::Producer*, N>* moving) const noexcept {
    if (!mixer.isFastSum() || mixer.getNumInputs() != static_cast<std::int32_t>(N)) return false;
    used = 0;
    for (std::size_t i = 0; i < N; ++i) {
        Mixer::Input& input = mixer.getInput(static_cast<std::int32_t>(i));
        wave::Producer* source = input.gain.getSource();
        const wave::BasicBlock<float>* gain = heldBlock(source);
        if (gain == nullptr && (moving == nullptr || source == nullptr)) return false;
        // A signal whose gain is 0 is not pulled (a moving gain's block is
        // pulled and looked at in each block).
        if (gain != nullptr && Mixer::sparesSignal(*gain)) continue;
        if (resolve(input.signal) != expected[i]) return false;
        if (moving != nullptr) (*moving)[static_cast<std::size_t>(used)] = gain == nullptr ? source : nullptr;
        terms[static_cast<std::size_t>(used++)] = {expected[i], gain};
    }
    return true;
}

const wave::BasicBlock<float>* SettledDelayPath::settledTime(const wave::Producer* source) const noexcept {
    if (const wave::BasicBlock<float>* held = heldBlock(source)) return held;
    // A synced time (either line's: linked lines share one) is computed
    // every block from the synced time and the offset; while both are held
    // it computes the same block, which this path leaves as it stands.
    source = resolve(source);
    for (const Channel& ch : channels_) {
        if (source != ch.delayTime) continue;
        if (heldBlock(&ch.delayTime->getSyncedTime()) == nullptr ||
            heldBlock(ch.delayTime->getOffsetInput()) == nullptr || !source->getCurrentBlock().isConstant())
            return nullptr;
        return &source->getCurrentBlock();
    }
    return nullptr;
}

namespace {
template <std::size_t N>
bool uses(const std::array<Mixer::SettledTerm, N>& terms, int used, const wave::Producer* signal) {
    for (int k = 0; k < used; ++k)
        if (terms[static_cast<std::size_t>(k)].signal == signal) return true;
    return false;
}

// Whether coder converts a's and b's blocks the way asked.
bool converts(const MidSideConverter* coder, int conversion, const wave::Producer* a,
              const wave::Producer* b) {
    return coder != nullptr && coder->conversion.getValue() == conversion && coder->getInput(0) == a &&
           coder->getInput(1) == b;
}
} // namespace

bool SettledDelayPath::checkCoding() noexcept {
    // The channels' outputs settled on the output mixes (left/right) or on
    // the converter back from mid and side; the mixes read the inputs or
    // their mid and side accordingly.
    Channel& left = channels_[0];
    Channel& right = channels_[1];
    coded_ = left.outputCoder != nullptr && resolve(left.channelOutput) == &left.outputCoder->getOutput(0);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& ch = channels_[c];
        ch.source = ch.finite;
        ch.result = ch.output;
        if (coded_) {
            ch.source = &ch.inputCoder->getOutput(int(c));
            ch.result = &ch.outputCoder->getOutput(int(c));
        }
    }
    return !coded_ ||
           (converts(left.outputCoder, MidSideConverter::kToLeftRight, left.output, right.output) &&
            converts(left.inputCoder, MidSideConverter::kToMidSide, left.finite, right.finite));
}

bool SettledDelayPath::checkWiring(int c) noexcept {
    Channel& ch = channels_[static_cast<std::size_t>(c)];
    const Channel& other = channels_[static_cast<std::size_t>(1 - c)];
    // The coding's converters in place, no freeze, no audition.
    if (ch.line->getInput() != ch.freezeSwitch || resolve(ch.freezeSwitch) != ch.lineInput ||
        resolve(ch.channelOutput) != ch.result || ch.finite->getInput() != ch.input)
        return false;
    wave::Producer* timeSource = ch.line->timeInput.getSource();
    const wave::BasicBlock<float>* time = settledTime(timeSource);
    ch.delay = time != nullptr ? ch.line->settledDelay(*time) : -1;
    // A time that moves is pulled first and read as a pull reads it; a
    // settled one must let the line read whole blocks (no glide or fade
    // running).
    ch.movingTime = time == nullptr ? timeSource : nullptr;
    if (ch.delay < 0 && ch.movingTime == nullptr) return false;
    // The output mix's second signal: the pan mix while the output filters
    // are off (forwarding to it), else their output.
    ch.outputFiltered = resolve(ch.outputFilters) == ch.outputFilters;
    const std::array<const wave::Producer*, 3> lineSignals = {ch.source, ch.feedback, other.feedback};
    const std::array<const wave::Producer*, 2> outputSignals = {
        ch.dry, ch.outputFiltered ? static_cast<const wave::Producer*>(ch.outputFilters) : ch.pan};
    ch.movingGains = {};
    if (!settleTerms(*ch.lineInput, lineSignals, ch.lineTerms, ch.lineTermCount) ||
        !settleTerms(*ch.output, outputSignals, ch.outputTerms, ch.outputTermCount, &ch.movingGains))
        return false;
    ch.outputFiltersRun = ch.outputFiltered && uses(ch.outputTerms, ch.outputTermCount, ch.outputFilters);
    return true;
}

bool SettledDelayPath::checkNeeds() noexcept {
    for (Channel& ch : channels_) {
        // A signal is pulled where a gain other than 0 asks for it (the dry
        // gate pulls its input whatever its own gain).
        ch.feedbackRuns = uses(channels_[0].lineTerms, channels_[0].lineTermCount, ch.feedback) ||
                          uses(channels_[1].lineTerms, channels_[1].lineTermCount, ch.feedback);
        ch.dryRuns = uses(ch.outputTerms, ch.outputTermCount, ch.dry);
        ch.inputRuns = ch.dryRuns || uses(ch.lineTerms, ch.lineTermCount, ch.source);
        // The feedback gain reads the line (the feedback filters off) or the
        // feedback filters' output.
        const wave::Producer* feedbackInput = resolve(ch.feedback->getInput());
        ch.feedbackFiltered = feedbackInput == ch.feedbackFilters;
        if (ch.feedbackRuns && feedbackInput != ch.line && !ch.feedbackFiltered) return false;
        if (ch.dryRuns && (resolve(ch.dry->getInput()) != ch.source ||
                           ch.dry->getMuteController() != nullptr || ch.dry->getSecondGain() != nullptr))
            return false;
        // Gains of 1 hand their input's block on (the feedback gain always
        // the line's own block; the dry gate the input's, which the output
        // mix then reads itself), a dry gain of 0 the zero block: the
        // kernels' own rules.
        const wave::BasicBlock<float>* feedbackGain = heldBlock(ch.feedback->gain.getSource());
        const wave::BasicBlock<float>* dryGain = heldBlock(ch.dry->getGain());
        const bool feedbackComputed = ch.feedbackRuns && !ch.feedbackFiltered;
        // (A feedback gain whose levels still run on the line's block is
        // not the kernel's rule.)
        if ((feedbackComputed && (feedbackGain == nullptr || !ch.feedback->levelsAgree())) ||
            (ch.dryRuns && dryGain == nullptr))
            return false;
        ch.feedbackScales = feedbackComputed && !FeedbackLimiter::passesInput(*feedbackGain);
        const bool dryUnity = ch.dryRuns && VolumeFilter::passesInput(*dryGain);
        ch.dryScales = ch.dryRuns && !dryUnity && !VolumeFilter::silences(*dryGain);
        if (ch.dryRuns && dryUnity) {
            for (int k = 0; k < ch.outputTermCount; ++k) {
                Mixer::SettledTerm& term = ch.outputTerms[static_cast<std::size_t>(k)];
                if (term.signal == ch.dry) term.signal = ch.source;
            }
        }
    }
    movingCount_ = 0;
    for (Channel& ch : channels_)
        for (int k = 0; k < ch.outputTermCount; ++k)
            if (wave::Producer* gain = ch.movingGains[static_cast<std::size_t>(k)])
                movingList_[static_cast<std::size_t>(movingCount_++)] = {
                    gain, &ch.outputTerms[static_cast<std::size_t>(k)]};
    moving_ = movingCount_ > 0 || channels_[0].movingTime != nullptr || channels_[1].movingTime != nullptr;
    // The filters that run, pulled as the graph pulls them: the channels'
    // outputs first, then the lines' inputs.
    filterPullCount_ = 0;
    for (Channel& ch : channels_) {
        ch.outputSource =
            ch.outputFiltersRun && ch.outputCombo != nullptr ? ch.outputCombo->settledSource() : nullptr;
        FilterPull& f = filterPulls_[static_cast<std::size_t>(filterPullCount_)];
        if (ch.outputFiltersRun) {
            f = {ch.outputFilters, ch.outputSource != nullptr ? ch.outputCombo : nullptr, ch.outputSource,
                 nullptr};
            ++filterPullCount_;
        }
    }
    for (Channel& ch : channels_) {
        const bool runs = ch.feedbackFiltered && ch.feedbackRuns;
        ch.feedbackSource = runs && ch.feedbackCombo != nullptr ? ch.feedbackCombo->settledSource() : nullptr;
        FilterPull& f = filterPulls_[static_cast<std::size_t>(filterPullCount_)];
        if (runs) {
            const bool settled = ch.feedbackSource != nullptr;
            f = {ch.feedback, settled ? ch.feedbackCombo : nullptr, ch.feedbackSource,
                 settled ? ch.feedback : nullptr};
            ++filterPullCount_;
        }
    }
    filtered_ = filterPullCount_ > 0;
    // The four filters of a position run together and read both lines and
    // both pan mixes: a pull of any filter computes both pan mixes.
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& ch = channels_[c];
        ch.panRuns = filtered_ || uses(ch.outputTerms, ch.outputTermCount, ch.pan);
        ch.panWithOutput = ch.panRuns && !filtered_;
        const std::array<const wave::Producer*, 2> panSignals = {ch.line, channels_[1 - c].line};
        if (ch.panRuns && !settleTerms(*ch.pan, panSignals, ch.panTerms, ch.panTermCount)) return false;
    }
    listComputed();
    // Mid and side each follow from both inputs: a pull of either computes
    // both converters' outputs and pulls both inputs.
    codedInputsRun_ = coded_ && (channels_[0].inputRuns || channels_[1].inputRuns);
    if (codedInputsRun_)
        for (Channel& ch : channels_)
            ch.inputRuns = true;
    return true;
}

bool SettledDelayPath::checkRecord() const noexcept {
    // The recorded pulls computed exactly what this path computes: the line,
    // its input mix and the output mix every block, the rest as needed.
    for (const Channel& ch : channels_) {
        if (!record_.contains(*ch.line) || !record_.contains(*ch.lineInput) ||
            !record_.contains(*ch.output) || record_.contains(*ch.input) != ch.inputRuns ||
            record_.contains(*ch.finite) != ch.inputRuns ||
            record_.contains(*ch.feedback) !=
                (ch.feedbackRuns && (!ch.feedbackFiltered || ch.feedbackSource != nullptr)) ||
            (ch.outputSource != nullptr && !record_.contains(*ch.outputFilters)) ||
            (ch.feedbackSource != nullptr && !record_.contains(*ch.feedbackFilters)) ||
            record_.contains(*ch.pan) != ch.panRuns || record_.contains(*ch.dry) != ch.dryRuns ||
            (ch.source != ch.finite && record_.contains(*ch.source) != codedInputsRun_) ||
            (ch.result != ch.output && !record_.contains(*ch.result)))
            return false;
    }
    return true;
}
