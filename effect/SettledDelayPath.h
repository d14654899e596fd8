#pragma once

// SettledDelayPath: the plain stereo delay's blocks computed without pulling
// the graph.
//
// Most of the time nothing in the effect moves: no control glides, no
// modulation reaches the signal path, the switches rest (left/right or
// mid/side coding, no freeze, no audition) and the delay times are settled
// (free, or synced to a steady tempo). Pulled, such a graph still visits
// some fifty producers a block, most of them only to hand on a held block or
// forward a pull, for the work of a few: per channel the host input and its
// finite check, the line's whole-block read, the feedback sign, the line's
// input mix and its write, the pan mix, the dry gate and the output mix (in
// mid/side coding the two converters besides, after the inputs and after
// the output mixes). This path runs those producers' own kernels in a fixed
// order and leaves every other producer as its pulls would
// (wave::PullRecord): the same samples, the same marks, whichever way a
// block was computed.
//
// It arms from a block the graph computed: each channel's wiring is checked
// producer by producer (every switch forwarding to the producer this path
// stands in for, every gain and time held on a constant block, the lines
// reading whole blocks), and the record of that block's pulls must show
// nothing else computed.
//
// The output mixes' gains (the dry and wet levels) may move instead, under a
// modulation or a glide: this path then pulls them first in each block, as
// the graph would, and sums with the blocks they give. Their pulls reach
// the signal path only at the host inputs and their finite checks (the
// level detectors an envelope reads); the owner's wiring promises that
// nothing else of the path is shared with them, and arming refuses a block
// whose gain pulls computed any other producer of this path. Arming then
// takes two blocks: in the first the gains are pulled before the graph
// computes the rest and what their pulls computed is noted, so that the
// record of that block holds only what the rest of the graph computed
// (wave::PullRecord::notePulled). A moving gain that comes to spare its
// signal (a gain of 0: the graph would not pull that signal) gives the
// block back to the graph and ends the record; a moving gain that becomes
// held, or a held one that releases, changes nothing here (the pulls follow
// it, and a release moves the serial).
//
// A line's time may move as well (a modulated or gliding time, read
// sample by sample): its source is pulled first in each block like a moving
// gain (its pulls may compute nothing of this path but the inputs and their
// finite checks; the line's time controller is then theirs), and the line
// reads its block as a pull does, its time pull finding the block computed.
//
// The filters, where they are on, are pulled each block as well, like the
// moving gains, but after the producers they read: per channel the feedback
// gain (it pulls the feedback filters and its two level smoothers) and the
// output filters, whose block the output mix then sums instead of the pan
// mix's. Their pulls run the filters' own code (modulated controls, glides,
// a routing's crossfade), and they must find the lines, the pan mixes and
// the inputs they read computed already: the four filters of a position run
// together and read both lines and both pan mixes, so these are computed
// first (both pan mixes whenever a filter is pulled). Arming then takes two
// blocks too: in the first, after the moving gains and times, the graph's
// own pulls compute the inputs, lines and pan mixes, the record notes what
// the block computed so far, and what the filters' pulls compute after that
// is left out of the record (wave::PullRecord::keepComputed and
// notePulledSince); arming is refused when those pulls computed any other
// producer of this path. The feedback gain is then not on the record's list
// (the level smoothers it runs are not either).
// A combination whose routing and mixes are settled (FilterCombo::
// settledSource: not while it crossfades between its banks of filters) is
// not pulled but computed here: its filters run and the
// producer its output hands on (the routed filter or the parallel sum) is
// pulled, as its output's pull would; the output and the feedback gain that
// reads it are then this path's (the gain computed from the output's block,
// its two level smoothers marking themselves), and the routed output's
// forward and the held mixes are left on the graph by the record. The
// preparation computes such a combination that way too (the graph computes
// its output and feedback gain after it).
//
// A feedback gain that reads the line (its filters off) is computed here
// only once its levels agree (FeedbackLimiter::levelsAgree): until then it
// still scales by them, and arming is refused.
//
// It stays armed while the record stands (the graph
// serial unchanged: any parameter, reset, MIDI event, release or new forward
// ends it; blocks no longer than the held counts); then the graph computes
// again until a settled block arms it anew. Arming is refused without a
// second look until the serial moves, and tried only once the graph has
// computed some blocks in a row with nothing changed: arming costs what a
// few settled blocks save, so after each refusal and each record that ended
// too soon to pay for itself it waits twice as long (a graph that changes
// every few blocks, under a host's automation or a stream of MIDI
// controllers, then computes almost as if this path were not there), and
// after one that paid, a block again.
//
// Threading: construction on the main thread, once the graph is built; run
// and graphRan on the audio thread, without allocation.

#include "dsp/wave/PullRecord.h"
#include "modulation/Mixer.h"

#include <array>
#include <cstdint>

class DelayLine;
class DelayTimeController;
class FeedbackLimiter;
class FilterCombo;
class FiniteInput;
class MidSideConverter;
class VolumeFilter;

namespace wave {
class Input;
} // namespace wave

class SettledDelayPath {
public:
    // The producers of one channel this path computes or checks (owned by
    // the processor's graph).
    struct Parts {
        wave::Input* input = nullptr;
        FiniteInput* finite = nullptr;
        DelayLine* line = nullptr;
        FeedbackLimiter* feedback = nullptr;
        Mixer* lineInput = nullptr;
        Mixer* pan = nullptr;
        VolumeFilter* dry = nullptr;
        Mixer* output = nullptr;
        // The line's time (free: forwarding to its target; synced: the
        // synced time times the offset, computed).
        DelayTimeController* delayTime = nullptr;
        // The freeze switch (the line's input) and the channel's output.
        const wave::Producer* freezeSwitch = nullptr;
        const wave::Producer* channelOutput = nullptr;
        // The converters of mid/side coding (both channels', the same two):
        // the inputs to mid and side, the output mixes back to left and right.
        MidSideConverter* inputCoder = nullptr;
        MidSideConverter* outputCoder = nullptr;
        // The outputs of the feedback filters (the feedback gain's input)
        // and of the output filters (the output mix's second signal); each
        // forwards to the line or the pan mix while its filters are off.
        const wave::Producer* feedbackFilters = nullptr;
        wave::Producer* outputFilters = nullptr;
        // The combinations those outputs belong to.
        FilterCombo* feedbackCombo = nullptr;
        FilterCombo* outputCombo = nullptr;
    };

    SettledDelayPath(wave::Environment& environment, const std::array<Parts, 2>& channels);

    // Computes the block's output of both channels (pointers[0] and [1])
    // when the path is armed or arms now; false leaves the block to the
    // graph. The caller has started the block (nextBlock) and positioned the
    // inputs, and nothing of the graph has computed in the block yet (a
    // block the next one may arm from is logged from here on).
    bool run(const float** pointers, int channels, int count) noexcept {
        if (!record_.isTaken()) {
            // Most blocks end here, on one compare: arming needs the graph
            // to have computed the block before, nothing changed since.
            if (environment_.getBlockAndSerial() != wave::Environment::nextBlockAndSerial(graphWord_))
                return false;
            if (!mayArm()) {
                watchForNextArming();
                return false;
            }
        }
        return runRecorded(pointers, channels, count);
    }
    // The graph has just pulled this block's outputs: noted, and counted
    // when arming is next looked at (mayArm).
    void graphRan() noexcept { graphWord_ = environment_.getBlockAndSerial(); }
    // Whether a record stands (the last block ran here, or the next may).
    bool isArmed() const { return record_.isTaken(); }
    // Leaves what the last settled block deferred on the graph and forgets
    // the record; the path arms again only after graph-computed blocks.
    void disarm() noexcept;

private:
    // What this path computes of one channel, in its order.
    struct Channel : Parts {
        // The line's whole-block delay (its time held, no fade running).
        int delay = -1;
        // What the line's input mix and the dry gate read (the finite input,
        // or its mid or side) and what the channel gives (the output mix, or
        // its left or right).
        const wave::Producer* source = nullptr;
        const wave::Producer* result = nullptr;
        // Which of them the pulls compute (a gain of 0 spares its signal,
        // and the record must agree).
        bool inputRuns = false;
        bool feedbackRuns = false;
        bool panRuns = false;
        // Whether it is computed with the output mix (no filter reads it first).
        bool panWithOutput = false;
        bool dryRuns = false;
        // Whether the feedback gain reads the feedback filters (then it is
        // pulled each block where it runs), and whether the output mix sums
        // the output filters' block (pulled each block) rather than the pan
        // mix's.
        bool feedbackFiltered = false;
        bool outputFiltered = false;
        bool outputFiltersRun = false;
        // Where a combination that runs is settled (FilterCombo::
        // settledSource), the producer its output hands on: the output is
        // then computed here, and the feedback gain from its block.
        wave::Producer* outputSource = nullptr;
        wave::Producer* feedbackSource = nullptr;
        // Whether the feedback gain and the dry gate compute (not 1 or 0).
        bool feedbackScales = false;
        bool dryScales = false;
        std::array<Mixer::SettledTerm, 3> lineTerms{};
        std::array<Mixer::SettledTerm, 2> panTerms{};
        std::array<Mixer::SettledTerm, 2> outputTerms{};
        // The output terms' gains that move (null where held): pulled first
        // in each block.
        std::array<wave::Producer*, 2> movingGains{};
        // The line's time source when the time moves (null when settled):
        // pulled first in each block too, and the line read as a pull reads
        // it.
        wave::Producer* movingTime = nullptr;
        int lineTermCount = 0;
        int panTermCount = 0;
        int outputTermCount = 0;
    };

    // Whether arming may be tried now: straight after a block the graph
    // computed, after the wait, nothing changed since and no refusal for
    // the serial. Counts the graph block noted last first.
    bool mayArm() noexcept {
        countGraphBlock();
        const std::uint64_t word = environment_.getBlockAndSerial();
        // A block watched for a record that the next block did not try to
        // take (a change came first) was logged for nothing: after two such
        // since the last arming (changes every other block, say) the next
        // arming waits longer, as after a refusal.
        if (watched_ && static_cast<std::uint32_t>(word) != watchedBlock_ + 1) [[unlikely]]
            watchedForNothing();
        return graphBlockSeen_ && word == wave::Environment::nextBlockAndSerial(countedWord_) &&
               steadyBlocks_ >= wait_ && environment_.areShortcutsAllowed() &&
               !(refused_ && static_cast<std::uint32_t>(word >> 32) == refusedSerial_);
    }
    // Where mayArm() said no in a block the graph now computes: whether the
    // next block may try arming (this one steady, the wait then over, no
    // refusal for the serial), and then this block watched for its record.
    void watchForNextArming() noexcept {
        if (steadyBlocks_ + 1 >= wait_ && environment_.areShortcutsAllowed() &&
            !(refused_ && environment_.getGraphSerial() == refusedSerial_)) {
            record_.watch();
            watched_ = true;
            watchedBlock_ = environment_.getBlockCounter();
        }
    }
    // Takes the graph block noted last into the count, once: steady when it
    // came straight after the one counted before, at the same serial. A
    // block left uncounted (the next block's compare in run failed) was
    // followed by no steady one: the next graph block's word has a later
    // serial or a block not the next. The count starts again at it either way.
    void countGraphBlock() noexcept {
        if (graphWord_ == countedWord_) return;
        const bool steady =
            graphBlockSeen_ && graphWord_ == wave::Environment::nextBlockAndSerial(countedWord_);
        steadyBlocks_ = steady ? steadyBlocks_ + 1 : 0;
        graphBlockSeen_ = true;
        countedWord_ = graphWord_;
    }
    bool runRecorded(const float** pointers, int channels, int count) noexcept;
    bool arm(int count) noexcept;
    // Doubles the wait before the next arming (up to the longest).
    void waitLonger() noexcept;
    void watchedForNothing() noexcept;
    // Forgets a standing record, and how long the next arming waits by
    // whether it paid for itself.
    void endRecord() noexcept;
    // Channel c's switches, gains and line as this path needs them (without
    // the record): the terms of its mixes and its line's delay.
    bool checkWiring(int c) noexcept;
    // The coding both channels' switches settled on (coded_).
    bool checkCoding() noexcept;
    // Which optional producers the terms pull, and their wiring.
    bool checkNeeds() noexcept;
    // The record computed what this path computes, and nothing else.
    bool checkRecord() const noexcept;
    // The constant block a line's time source hands on: a held one, or a
    // synced time controller's whose inputs are held (its block then stays
    // what it computed); null for any other.
    const wave::BasicBlock<float>* settledTime(const wave::Producer* source) const noexcept;
    // The terms of mixer's inputs whose gain is not (nearly) 0; false when
    // a gain is not held on a constant block or a signal does not lead to
    // the producer expected of it.
    // moving, where given, takes the producers of the gains that move (not
    // held on a constant block) instead of refusing them.
    template <std::size_t N>
    bool settleTerms(Mixer& mixer, const std::array<const wave::Producer*, N>& expected,
                     std::array<Mixer::SettledTerm, N>& terms, int& used,
                     std::array<wave::Producer*, N>* moving = nullptr) const noexcept;
    // Pulls the moving gains of the current block into the output terms,
    // then the moving times; false when a gain spares its signal.
    bool pullMoving(int count) noexcept;
    // Computes or pulls the filters that run (the output filters, then the
    // feedback gains), once the lines and pan mixes are computed: a settled
    // combination through FilterCombo::produceSettled (and its feedback gain
    // from its block, but when arming: the graph computes it then), any
    // other by a pull.
    void pullFilters(int count, bool arming = false) noexcept;
    // The preparation's pulls of what the filters read, the note of them,
    // the filters' pulls and the note of what those computed; false when
    // the filters' pulls computed a producer of this path.
    bool prepareFilters(int count) noexcept;
    // A settled block's start with moving gains or times: their pulls, the record's
    // marks, and the inputs their pulls did not compute; false (marking
    // nothing) when a gain spares its signal.
    [[gnu::noinline]] bool startMoving(int count) noexcept;
    // The first block of an arming with moving gains or times: their pulls, and the
    // note of what they computed.
    enum class Preparation { kNoted, kSpared, kRefused };
    Preparation prepareMoving(int count) noexcept;

    wave::Environment& environment_;
    wave::PullRecord record_;
    std::array<Channel, 2> channels_;
    // Whether an output gain or a time moves, and whether a filter is
    // pulled; the block in which they were pulled first (and what they
    // computed noted), and which they were.
    bool moving_ = false;
    bool filtered_ = false;
    // The filters run in each block, in the graph's order: a producer
    // pulled, or a settled combination computed (and the feedback gain that
    // reads it, if any).
    struct FilterPull {
        wave::Producer* pulled = nullptr;
        FilterCombo* combo = nullptr;
        wave::Producer* source = nullptr;
        FeedbackLimiter* limiter = nullptr;
    };
    std::array<FilterPull, 4> filterPulls_{};
    int filterPullCount_ = 0;
    // The moving gains in the order the graph pulls them, and the terms
    // their blocks go to.
    struct MovingGain {
        wave::Producer* gain;
        Mixer::SettledTerm* term;
    };
    std::array<MovingGain, 4> movingList_{};
    int movingCount_ = 0;
    bool prepared_ = false;
    std::uint32_t preparedBlock_ = 0;
    std::array<wave::Producer*, 10> preparedSources_{};
    // The gains and times that move now and the filters that are pulled,
    // as preparedSources_ holds them.
    std::array<wave::Producer*, 10> movingSources() const noexcept;
    // Mid/side coding; and whether the inputs are pulled (then both).
    bool coded_ = false;
    bool codedInputsRun_ = false;
    // The producers this path computes (the record's list; a line's time
    // controller only while the time is settled).
    std::array<const wave::Producer*, 30> computed_{};
    int computedCount_ = 0;
    // The level smoothers of the feedback gains computed here, which mark
    // themselves computed.
    std::array<const wave::Producer*, 4> selfMarked_{};
    int selfMarkedCount_ = 0;
    // Lists computed_ for the channels' times as checkWiring found them.
    void listComputed() noexcept;
    // The environment's word (getBlockAndSerial) after the graph's last
    // pulls as graphRan noted it, and the last one counted.
    std::uint64_t graphWord_ = 0;
    std::uint64_t countedWord_ = 0;
    // The block of the graph block counted last.
    std::uint32_t graphBlock() const { return static_cast<std::uint32_t>(countedWord_); }
    bool graphBlockSeen_ = false;
    // Graph-computed blocks in a row before graphBlock() with the serial
    // unchanged; arming waits for wait_ of them.
    int steadyBlocks_ = 0;
    int wait_;
    // Blocks computed here on the standing record.
    int settledRun_ = 0;
    // Whether a block was watched for the next block's arming, and which;
    // the watches for nothing since the last arming.
    bool watched_ = false;
    std::uint32_t watchedBlock_ = 0;
    int unusedWatches_ = 0;
    // The serial at which arming was last refused.
    std::uint32_t refusedSerial_ = 0;
    bool refused_ = false;
};
