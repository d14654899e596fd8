#pragma once

// The steps of the state-variable filters and the pipelined filter chains,
// written once over a lane set (dsp/Simd.h; the chains over one or two
// groups of four lanes) and included by the kernel source of each
// instruction set and stage count: BlockKernels.cpp (SSE2 and the scalar
// reference, one group) and PairKernelStages.inc (the SSE2 and AVX2 pairs).
//
// Everything here lies in an unnamed namespace: each source gets a copy of
// its own, compiled for its own instruction set, so the linker can never
// take an AVX2-compiled copy for the SSE2 path. For the same reason nothing
// here instantiates a standard-library template.
//
// A chain runs through the block as one software pipeline, its samples
// transposed four at a time so that one vector holds one sample across the
// lanes (see Pipeline). At step t stage j filters sample t - j from what
// stage j - 1 produced at step t - 1, so the stages' recurrences run side by
// side instead of one after another; the finishing step (the state-variable
// filter's clip) follows one step behind the last stage. Every stage and the
// finishing step keep a segment cursor per group, so each group computes
// exactly what its filter computes alone: the same operations on the same
// coefficients, bit for bit. A group with fewer stages than the chain passes
// its signal through the stages it lacks (their lanes compute on borrowed
// coefficients and states, and the results are discarded, never stored).

#include "dsp/KernelArguments.h"

#include <cstdint>
#include <cstring>

namespace {

// The kernels here take four lanes to a group: the records they read
// (TptSection4, ClipLookup4, a stage's arrays of [segment * 4 + lane]) hold
// one group of four, and the pipeline transposes four samples at a time.
// Each kernel over a lane set asserts it.
template <class L> constexpr bool kFourLanesToAGroup = L::kGroupLanes == 4;

// Walks a segment list sample by sample (zero-length segments are skipped).
class SegmentCursor {
public:
    SegmentCursor() : segments_(nullptr) {}
    explicit SegmentCursor(const int* segments) : segments_(segments) {}
    // Moves on by one sample; true when that sample starts a new segment.
    [[gnu::always_inline]] bool next() {
        if (remaining_ > 0) {
            --remaining_;
            return false;
        }
        do {
            ++index_;
            remaining_ = segments_[index_];
        } while (remaining_ <= 0);
        --remaining_;
        return true;
    }
    // Moves on by n samples when they all lie in one segment (index() then
    // names it) and returns true; otherwise moves not at all.
    bool nextRun(int n) {
        if (remaining_ >= n) {
            remaining_ -= n;
            return true;
        }
        if (remaining_ > 0) return false;
        int index = index_;
        int length;
        do {
            ++index;
            length = segments_[index];
        } while (length <= 0);
        if (length < n) return false;
        index_ = index;
        remaining_ = length - n;
        return true;
    }
    int index() const { return index_; }
    // The samples it can move on by without starting a segment, and moving
    // on by n of those.
    int quiet() const { return remaining_; }
    void pass(int n) { remaining_ -= n; }
    // Moves to the first segment that is not empty without taking a sample
    // from it: next() then stays in it and reports no new segment. For a
    // block of at least one sample.
    void enterFirst() {
        do {
            ++index_;
            remaining_ = segments_[index_];
        } while (remaining_ <= 0);
    }

private:
    const int* segments_;
    int index_ = -1;
    int remaining_ = 0;
};

// One value per call: a plain float (one channel) or four lanes. Both run
// the same operations, so one channel and a lane of four agree bit for bit.
struct OneLane {
    using V = float;
    static constexpr int kStride = 1;
    static float splat(float x) { return x; }
    static float load(const float* p) { return *p; }
    static float vmin(float a, float b) { return a < b ? a : b; }
    static float vmax(float a, float b) { return a > b ? a : b; }
};

template <class L> struct FourLanes {
    static_assert(kFourLanesToAGroup<L>);
    using V = typename L::F;
    static constexpr int kStride = 4;
    static V splat(float x) { return L::splat(x); }
    static V load(const float* p) { return L::load(p); }
    static V vmin(V a, V b) { return min(a, b); }
    static V vmax(V a, V b) { return max(a, b); }
};

// ---- The steps of the state-variable filters: one sample of a section or
// stage, with its coefficients and state, for one lane or a lane set.

template <class O> struct TptStep {
    using V = typename O::V;
    const float* c; // TptSection or TptSection4 records as floats
    int recordSize;
    // inv = 1 / (1 + k g) once per segment: the per-sample recurrence then
    // multiplies instead of dividing (a division's latency sits in the loop).
    // Coefficients and states are set before the first sample (left
    // uninitialised here, so a chain of steps costs no clearing per block).
    V g, k, inv, wl, wb, wh;
    V s1, s2;

    void load(int segment) {
        const float* r = c + segment * recordSize;
        set(O::load(r), O::load(r + O::kStride), O::load(r + 2 * O::kStride), O::load(r + 3 * O::kStride),
            O::load(r + 4 * O::kStride));
    }
    struct State {
        V s1, s2;
    };
    State state() const { return {s1, s2}; }
    template <class M> void keep(M mask, const State& saved) {
        s1 = select(mask, s1, saved.s1);
        s2 = select(mask, s2, saved.s2);
    }
    void set(V gain, V damping, V low, V band, V high) {
        g = gain;
        k = damping;
        wl = low;
        wb = band;
        wh = high;
        inv = O::splat(1.0f) / (O::splat(1.0f) + k * g);
    }
    [[gnu::always_inline]] void operator()(V x, V* y) {
        V high = ((x - k * s1) - s2) * inv;
        V band = high * g + s1;
        s1 = band + high * g;
        V low = s2 + band * g;
        s2 = low + band * g;
        y[0] = (wh * high + wb * band) + wl * low;
    }
};

template <class O, bool Saturating, bool Three> struct SvfStep {
    using V = typename O::V;
    static constexpr int kOutputs = Three ? 3 : 1;
    static constexpr bool kSaturating = Saturating;
    const OversampledSvfCoefficients* c;
    // Set before the first sample, as TptStep's (gain and drive only where
    // saturating).
    V f, q, wl, wb, wh, gain, drive;
    V band, low;

    void load(int segment) {
        int i = segment * O::kStride;
        f = O::load(c->f + i);
        q = O::load(c->q + i);
        wl = O::load(c->low + i);
        wb = O::load(c->band + i);
        wh = O::load(c->high + i);
        if constexpr (Saturating) {
            gain = O::load(c->gain + i);
            drive = O::load(c->drive + i);
        }
    }
    struct State {
        V band, low;
    };
    State state() const { return {band, low}; }
    // Keeps the new state in the lanes of mask, the saved one elsewhere.
    template <class M> void keep(M mask, const State& saved) {
        band = select(mask, band, saved.band);
        low = select(mask, low, saved.low);
    }
    // The cubic bending term of the band a step starts from. The sample's
    // own band state lies within its bounds, [-1, 1], where the term is its
    // cube; the two inner bands are clamped only at the sample's end, and a
    // hot input, or a low state near its bound, takes them far beyond 1.
    // There a cube subtracted from the band overshoots once drive b^2
    // passes 2 (b = 6 at a drive of 0.05) and pushes it further out, which
    // with the clamps holds the states at a corner of their bounds for good,
    // a constant output once the input has stopped. So an inner band bends
    // by its cube within the bounds and by itself beyond them (exactly the
    // cube while b * b <= 1): the term only ever takes a share of the band
    // away, at most the drive's.
    [[gnu::always_inline]] static V cube(V b) { return (b * b) * b; }
    [[gnu::always_inline]] static V innerCube(V b) {
        const V square = b * b;
        return O::vmin(square, O::splat(1.0f)) * b;
    }
    [[gnu::always_inline]] V output(V b, V h, V l) const { return (wb * b + wh * h) + wl * l; }

    [[gnu::always_inline]] void operator()(V x, V* y) {
        // Keeps the states away from subnormal numbers: added to the band
        // state after each sample and taken off before the low state reads
        // it, it is far below any audible level (-480 dB) and far above the
        // smallest normal float (about 1e-38).
        const V tiny = O::splat(1e-24f);
        V u = x;
        if constexpr (Saturating) u = x * gain;
        low = low + (band - tiny) * f;
        V h1 = (u - q * band) - low;
        V b1;
        if constexpr (Saturating)
            b1 = (h1 * f - drive * cube(band)) + band;
        else
            b1 = h1 * f + band;
        low = low + f * b1;
        if constexpr (Three) y[0] = output(b1, h1, low);
        V h2 = (u - q * b1) - low;
        V b2;
        if constexpr (Saturating)
            b2 = (h2 * f - drive * innerCube(b1)) + b1;
        else
            b2 = h2 * f + b1;
        low = low + f * b2;
        if constexpr (Three) y[1] = output(b2, h2, low);
        V h3 = (u - q * b2) - low;
        if constexpr (Saturating)
            band = ((b2 + h3 * f) - drive * innerCube(b2)) + tiny;
        else
            band = (b2 + h3 * f) + tiny;
        // The band state stays within full scale, where the cubic drive term
        // saturates it gently instead of running away; the low state, which
        // integrates the band, stays within 20 dB above full scale, so a hot
        // or resonant input cannot make it grow without end.
        band = O::vmin(O::vmax(band, O::splat(-1.0f)), O::splat(1.0f));
        low = O::vmin(O::vmax(low, O::splat(-10.0f)), O::splat(10.0f));
        y[kOutputs - 1] = output(band, h3, low);
    }
};

// The segment cursors of one stage, one per group: tells when any group
// starts a segment (the stage then reloads its coefficients).
template <int G> struct GroupCursors {
    SegmentCursor cursor[G];
    int segment[G] = {};

    // Every group at the start of its segments of a block of count
    // samples; in the first segment already where count > 0.
    void start(const int* const segments[G], int count) {
        for (int g = 0; g < G; ++g) {
            cursor[g] = SegmentCursor(segments[g]);
            if (count > 0) {
                cursor[g].enterFirst();
                segment[g] = cursor[g].index();
            }
        }
    }
    // Every group moves on by a sample (Only < 0), or group Only alone.
    template <int Only> [[gnu::always_inline]] bool next() {
        static_assert(Only < G);
        if constexpr (Only >= 0) {
            if (!cursor[Only].next()) return false;
            segment[Only] = cursor[Only].index();
            return true;
        } else {
            bool moved = false;
            for (int g = 0; g < G; ++g) {
                if (cursor[g].next()) {
                    segment[g] = cursor[g].index();
                    moved = true;
                }
            }
            return moved;
        }
    }
    // The samples every group (Only < 0) or group Only can move on by
    // without starting a segment, and moving them on by n of those.
    template <int Only> int quiet() const {
        if constexpr (Only >= 0) {
            return cursor[Only].quiet();
        } else {
            int n = cursor[0].quiet();
            for (int g = 1; g < G; ++g)
                n = cursor[g].quiet() < n ? cursor[g].quiet() : n;
            return n;
        }
    }
    template <int Only> void pass(int n) {
        for (int g = 0; g < G; ++g)
            if (Only < 0 || g == Only) cursor[g].pass(n);
    }
};

// A step's coefficients for the current segments, per group: from the
// arrays of a stage ([segment * 4 + lane]) or from a section's records.
template <class L, class Step>
[[gnu::always_inline]] inline void loadCoefficients(Step& step, const OversampledSvfCoefficients* const c[],
                                                    const int segment[]) {
    static_assert(kFourLanesToAGroup<L>);
    auto group = [&](const float* const OversampledSvfCoefficients::*array) {
        const float* p[L::kGroups];
        for (int g = 0; g < L::kGroups; ++g)
            p[g] = c[g]->*array + segment[g] * 4;
        return L::loadGroups(p);
    };
    step.f = group(&OversampledSvfCoefficients::f);
    step.q = group(&OversampledSvfCoefficients::q);
    step.wl = group(&OversampledSvfCoefficients::low);
    step.wb = group(&OversampledSvfCoefficients::band);
    step.wh = group(&OversampledSvfCoefficients::high);
    if constexpr (Step::kSaturating) {
        step.gain = group(&OversampledSvfCoefficients::gain);
        step.drive = group(&OversampledSvfCoefficients::drive);
    }
}

template <class L, class Step>
[[gnu::always_inline]] inline void loadCoefficients(Step& step, const TptSection4* const c[],
                                                    const int segment[]) {
    static_assert(kFourLanesToAGroup<L>);
    auto group = [&](const float(TptSection4::*array)[4]) {
        const float* p[L::kGroups];
        for (int g = 0; g < L::kGroups; ++g)
            p[g] = c[g][segment[g]].*array;
        return L::loadGroups(p);
    };
    step.set(group(&TptSection4::g), group(&TptSection4::k), group(&TptSection4::low),
             group(&TptSection4::band), group(&TptSection4::high));
}

// A stage of a chain: a filter step (SvfStep or TptStep over the lane set)
// whose coefficients are loaded per group, from its Record of each group,
// when a segment starts.
template <class L, class Step, class Record> struct ChainStage {
    using F = typename L::F;
    static constexpr int G = L::kGroups;
    using State = typename Step::State;
    const Record* c[G] = {};
    GroupCursors<G> cursors;
    Step step;

    // At the start of a block of count samples (started: cursors at its
    // start, the same for every stage), with the first segments'
    // coefficients (c set).
    [[gnu::always_inline]] void start(const GroupCursors<G>& started, int count) {
        cursors = started;
        if (count > 0) loadCoefficients<L>(step, c, cursors.segment);
    }
    // Moves on by a sample (see GroupCursors::next), reloading the
    // coefficients when a segment starts.
    template <int Only> [[gnu::always_inline]] void next() {
        if (cursors.template next<Only>()) [[unlikely]]
            reload();
    }
    void reload() { loadCoefficients<L>(step, c, cursors.segment); }
    [[gnu::always_inline]] F operator()(F x) {
        F y;
        step(x, &y);
        return y;
    }
    // One sample through the stage for every group (Only < 0) or for group
    // Only alone; a group's lanes outside present (a group without this
    // stage, where the groups' stage counts are Uneven) pass v on. At an edge step the stage moves its
    // cursors on (reloading at a segment start) and the other group keeps its state; elsewhere the caller
    // does both for a stretch of steps at once. Where no cursor can start a
    // segment before the block ends (not Moving), an edge step leaves the
    // cursors alone.
    template <int Only, bool AtEdge, bool Uneven, bool Moving = true>
    [[gnu::always_inline]] F run(F v, const typename L::M groupLanes[], typename L::M present) {
        F out;
        if constexpr (!AtEdge) {
            out = (*this)(v);
        } else if constexpr (Only < 0) {
            if constexpr (Moving) next<Only>();
            out = (*this)(v);
        } else {
            const auto saved = step.state();
            if constexpr (Moving) next<Only>();
            out = (*this)(v);
            step.keep(groupLanes[Only], saved);
        }
        if constexpr (G > 1 && Uneven) out = select(present, out, v);
        return out;
    }
};

// A state-variable stage (the step of svfSaturating4 or svfLinear4) and a
// trapezoidal section (the step of tptSvf4) of a chain.
template <class L, bool Saturating>
using SvfStage = ChainStage<L, SvfStep<FourLanes<L>, Saturating, false>, OversampledSvfCoefficients>;
template <class L> using TptStage = ChainStage<L, TptStep<FourLanes<L>>, TptSection4>;

// The output clip of a state-variable chain (see ClipLookup4): per group one
// table, per lane the segment's scale and gain; lanes not active pass.
template <class L> struct ClipStage {
    static_assert(kFourLanesToAGroup<L>);
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    static constexpr int G = L::kGroups;
    static constexpr int kLanes = 4 * G;
    // Four active flags (true is stored as 1) in one word.
    static constexpr std::uint32_t kEveryLaneActive = 0x01010101u;
    const ClipLookup4* c[G] = {};
    GroupCursors<G> cursors;
    // Set by setUp and reload before the first sample.
    F scale, gain;
    F m, offset, maxIndex;
    I indexOffset, maxIndexInt;
    M active;
    const float* table[G]; // per group

    void setUp(const ClipLookup4* const clips[G]) {
        float ms[G], offsets[G], maxima[G];
        std::int32_t indexOffsets[G], maximaInt[G];
        for (int g = 0; g < G; ++g) {
            c[g] = clips[g];
            const TableLookup& t = c[g]->table;
            table[g] = t.table;
            ms[g] = t.m;
            offsets[g] = t.offset;
            maxima[g] = static_cast<float>(t.maxIndex);
            maximaInt[g] = t.maxIndex;
            // Keeps floor and the index offset inside the int range.
            const int limit = 1 << 29;
            indexOffsets[g] = t.indexOffset < -limit ? -limit : t.indexOffset > limit ? limit : t.indexOffset;
        }
        m = L::setGroups(ms);
        offset = L::setGroups(offsets);
        maxIndex = L::setGroups(maxima);
        maxIndexInt = L::setGroupsInt(maximaInt);
        indexOffset = L::setGroupsInt(indexOffsets);
        // Mostly every lane is active: four true flags read as one word.
        static_assert(sizeof(bool) == 1);
        bool every = true;
        for (int g = 0; g < G; ++g) {
            std::uint32_t flags;
            std::memcpy(&flags, c[g]->active, sizeof flags);
            every = every && flags == kEveryLaneActive;
        }
        if (every) {
            active = L::splat(0.0f) <= L::splat(1.0f);
            return;
        }
        float flags[kLanes];
        for (int g = 0; g < G; ++g)
            for (int lane = 0; lane < 4; ++lane)
                flags[4 * g + lane] = static_cast<float>(c[g]->active[lane]);
        active = L::load(flags) > L::splat(0.0f);
    }
    // At the start of a block of count samples, as ChainStage::start
    // (after setUp).
    void start(const GroupCursors<G>& started, int count) {
        cursors = started;
        if (count > 0) reload();
    }
    template <int Only> [[gnu::always_inline]] void next() {
        if (cursors.template next<Only>()) [[unlikely]]
            reload();
    }
    void reload() {
        float s[kLanes], k[kLanes];
        for (int g = 0; g < G; ++g) {
            const ClipLookup4& r = *c[g];
            const int segment = cursors.segment[g];
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane) {
                s[4 * g + lane] = r.scales[lane][segment];
                k[4 * g + lane] = r.gains[lane][segment];
            }
        }
        scale = L::load(s);
        gain = L::load(k);
    }
    // The table lookup of BlockKernels::lookup, with each group's table.
    [[gnu::always_inline]] F lookup(F x) const {
        F v = (x * m) * scale - offset;
        v = min(max(v, L::splat(-1073741824.0f)), L::splat(1073741824.0f));
        I whole = truncToInt(v);
        whole = whole + asInt(toFloat(whole) > v); // floor: -1 where truncation went up
        F fraction = v - toFloat(whole);
        I index = whole + indexOffset;
        F indexF = toFloat(index);
        M below = indexF < L::splat(0.0f);
        M above = indexF > maxIndex;
        index = select(below, L::splatInt(0), select(above, maxIndexInt, index));
        fraction = select(below | above, L::splat(0.0f), fraction);
        F fa, fb;
        L::gatherPairs(table, index, fa, fb);
        return fa + (fb - fa) * fraction;
    }
    [[gnu::always_inline]] F operator()(F y) const {
        return select(active, gain * lookup(y), y);
    }
};

// Where the n samples from s lie against a block of count samples: all
// inside, all outside, or across one of its ends.
enum class RowSpan { kInside, kOutside, kAcross };
[[gnu::always_inline]] inline RowSpan rowSpan(int s, int n, int count) {
    if (s >= 0 && s + n <= count) return RowSpan::kInside;
    if (s + n <= 0 || s >= count) return RowSpan::kOutside;
    return RowSpan::kAcross;
}

// Four zeros: the row of a group whose four samples lie outside the block.
alignas(16) constexpr float kZeroRow[4] = {};

// The first n of group g's four samples in v to out from s, those inside
// [0, count) only.
template <class L> void storeSamples(float* out, int s, int n, int count, typename L::F v, int g) {
    static_assert(kFourLanesToAGroup<L>);
    float t[4];
    L::storeGroup(t, v, g);
    for (int i = 0; i < n; ++i)
        if (s + i >= 0 && s + i < count) out[s + i] = t[i];
}

// The pipelined run of N stages and an optional finishing step over a
// block. Chain provides stage<Only, AtEdge>(j, v) and finish<Only,
// AtEdge>(v) (Only: -1 for every group, else the one group whose sample is
// inside the block; AtEdge: see ChainStage::run), quiet<Only>() and
// pass<Only>(n) (its cursors, see GroupCursors), states() and
// keep<Only>(saved) (every group's states, and their return in every group
// but Only), and kFinishing.
//
// The pipeline runs on without stopping from the first sample to the last:
// inputs are loaded (and transposed) four samples ahead of stage 0, outputs
// stored four at a time behind the last step, through small rings. Group 1
// may trail group 0 by `trail` samples (a multiple of 4, at least kDepth +
// 3): its samples then enter that many steps later, so it may read what
// group 0 stored (its outputs, and the mixes of ChainMix) in the same pass.
// Forwarding, the lanes of group 1 that read the output of the same lane
// of group 0 take it from the output ring instead, a step after it is
// computed, and the trail shrinks to kForwardTrail (rows of group 1 then
// need not start where group 0's do).
//
// The steps fall into stretches: where every stage works on the same groups
// (all of them in the middle of the block; group 0 alone before group 1
// enters, group 1 alone after group 0 has left) a step runs its stages
// without asking, and only the few steps around the stretches' ends, where
// the stages' samples lie in different groups, ask per stage.
template <class L, int N, class Chain, bool Forward = false, bool Uneven = true> struct Pipeline {
    static_assert(kFourLanesToAGroup<L>);
    using F = typename L::F;
    using M = typename L::M;
    static constexpr int G = L::kGroups;
    static_assert(G == 1 || G == 2);
    static_assert(G == 2 || !Forward);
    static constexpr int kDepth = Chain::kFinishing ? N + 1 : N; // steps from input to output
    // The trail of a forwarding pass: group 1's first stage takes what group
    // 0's last step gave in the step before. Taking it in the same step
    // would chain every stage of both groups into one recurrence, a few
    // stages' latency in every step; one step later the stages of a step
    // overlap as they do without forwarding.
    static constexpr int kForwardTrail = kDepth + 1;
    // The rings hold the four samples loaded ahead of stage 0 and the four
    // waiting to be stored behind the last step.
    static constexpr int kRing = 16;
    static constexpr int kMask = kRing - 1;
    // The steps whose stages work on different groups (see edgeStep).
    static constexpr int kEdge = -2;

    explicit Pipeline(Chain& owner) : chain(owner) {}

    Chain& chain;
    F x[kRing];
    F y[kRing];
    F carry[N];
    int count = 0;
    int offset[G] = {}; // the step at which group g's sample 0 enters
    const float* const* in[G] = {};
    float* const* out[G] = {};
    const ChainMix* mixes = nullptr; // group 0's, or none
    M forwarded{};                   // the lanes of group 1 that take group 0's output (Forward)
    bool takes[4] = {};              // the same, lane by lane

    // Stage j (N: the finishing step) on the sample in ring slot i, for
    // every group (Only < 0) or group Only alone.
    template <int Only, bool AtEdge, bool Moving = true> [[gnu::always_inline]] void at(int j, int i) {
        if (j == N) {
            y[i] = chain.template finish<Only, AtEdge, Moving>(carry[N - 1]);
            return;
        }
        F in = j == 0 ? x[i] : carry[j - 1];
        // Group 1's sample in slot i is group 0's kForwardTrail slots back.
        if constexpr (Forward && Only != 0) {
            if (j == 0) in = L::takeFromFirstGroup(forwarded, y[(i - kForwardTrail) & kMask], in);
        }
        F v = chain.template stage<Only, AtEdge, Uneven, Moving>(j, in);
        if (!Chain::kFinishing && j == N - 1)
            y[i] = v;
        else
            carry[j] = v;
    }
    // A step with every stage on the same groups: all of them (Only < 0)
    // or group Only alone, where no stage starts a segment; the caller
    // moves the cursors on and restores the other groups' states. Stages
    // run last to first, so each reads its predecessor's previous output
    // before that is replaced.
    template <int Only> [[gnu::always_inline]] void step(int t) {
#pragma GCC unroll 8
        for (int j = kDepth - 1; j >= 0; --j)
            at<Only, false>(j, (t - j) & kMask);
    }
    // A step at the ends of a stretch, where a stage's sample may lie
    // outside the block for one group (it then keeps its state) or for
    // every group (nothing runs).
    [[gnu::always_inline]] void edgeStep(int t) {
#pragma GCC unroll 8
        for (int j = kDepth - 1; j >= 0; --j) {
            const int v = t - j;
            const bool first = v >= 0 && v < count;
            if constexpr (G == 1) {
                if (first) [[likely]]
                    at<-1, true>(j, v & kMask);
            } else {
                const bool second = v >= offset[1] && v - offset[1] < count;
                if (first && second)
                    at<-1, true>(j, v & kMask);
                else if (first)
                    at<0, true>(j, v & kMask);
                else if (second)
                    at<1, true>(j, v & kMask);
            }
        }
    }
    // The first and the last kFixedSpan steps of a forwarding pass (group 1
    // trailing by kForwardTrail) over at least kFixedSpan samples: there each
    // stage's groups follow from the step's place alone, so the steps run
    // unrolled and ask nothing. Where no stage starts a segment after its
    // first inside the block, the cursors need not move in them either.
    static constexpr bool kFixedEnds = Forward && kDepth > 1;
    static constexpr int kFixedSpan = kForwardTrail + kDepth - 1;
    // Step K of the first ones (Head), else step count + K.
    template <bool Head, int K> [[gnu::always_inline]] void fixedSteps(int total) {
        if constexpr (K < kFixedSpan) {
            const int t = Head ? K : count + K;
            edges(t, total);
            fixedStages<Head, K, kDepth - 1>(t);
            stores(t, total);
            fixedSteps<Head, K + 1>(total);
        }
    }
    template <bool Head, int K, int J> [[gnu::always_inline]] void fixedStages(int t) {
        if constexpr (J >= 0) {
            constexpr bool first = Head ? K >= J : K < J;
            constexpr bool second = Head ? K >= J + kForwardTrail : K < J + kForwardTrail;
            const int i = (t - J) & kMask;
            if constexpr (first && second)
                at<-1, false>(J, i);
            else if constexpr (first)
                at<0, true, false>(J, i);
            else if constexpr (second)
                at<1, true, false>(J, i);
            fixedStages<Head, K, J - 1>(t);
        }
    }
    // Inputs of the four steps from t (a multiple of 4). A group's four
    // samples inside the block are read in place and those outside read as
    // zeros; only four across the block's end (a count that is not a
    // multiple of 4) are gathered one by one.
    [[gnu::always_inline]] void load(int t) {
        int at[G];
        bool inside = true;
        for (int g = 0; g < G; ++g) {
            at[g] = t - offset[g];
            inside = inside && rowSpan(at[g], 4, count) == RowSpan::kInside;
        }
        const int slot = t & kMask;
        if (inside) {
            for (int lane = 0; lane < 4; ++lane) {
                const float* p[G];
                for (int g = 0; g < G; ++g)
                    p[g] = in[g][lane] + at[g];
                x[slot + lane] = L::loadGroups(p);
            }
        } else {
            loadAtEnds(slot, at);
        }
        L::transpose(x[slot], x[slot + 1], x[slot + 2], x[slot + 3]);
    }
    void loadAtEnds(int slot, const int at[G]) {
        bool inside[G];
        bool whole = true;
        for (int g = 0; g < G; ++g) {
            const RowSpan span = rowSpan(at[g], 4, count);
            inside[g] = span == RowSpan::kInside;
            whole = whole && span != RowSpan::kAcross;
        }
        if (whole) {
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane) {
                const float* p[G];
                for (int g = 0; g < G; ++g)
                    p[g] = inside[g] ? in[g][lane] + at[g] : kZeroRow;
                x[slot + lane] = L::loadGroups(p);
            }
        } else {
            loadAcross(slot, at);
        }
    }
    void loadAcross(int slot, const int at[G]) {
        // Per group and lane the row in place, zeros, or (across an end)
        // the samples inside copied between zeros. A lane that takes group
        // 0's output reads nothing.
        alignas(16) float part[G][4][4];
        const float* p[4][G];
#pragma GCC unroll 2
        for (int g = 0; g < G; ++g) {
            const int s = at[g];
            const RowSpan span = rowSpan(s, 4, count);
            const int first = s < 0 ? -s : 0;
            const int end = count - s < 4 ? count - s : 4;
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane) {
                if (span == RowSpan::kInside) {
                    p[lane][g] = in[g][lane] + s;
                } else if (span == RowSpan::kOutside || (Forward && g == 1 && takes[lane])) {
                    p[lane][g] = kZeroRow;
                } else {
                    // Each sample read from a place inside the block (so
                    // without branches), those outside then zeroed.
                    float* row = part[g][lane];
                    const float* from = in[g][lane];
#pragma GCC unroll 4
                    for (int i = 0; i < 4; ++i) {
                        const int k = s + i < 0 ? 0 : s + i < count ? s + i : count - 1;
                        const float v = from[k];
                        row[i] = i >= first && i < end ? v : 0.0f;
                    }
                    p[lane][g] = row;
                }
            }
        }
        for (int lane = 0; lane < 4; ++lane)
            x[slot + lane] = L::loadGroups(p[lane]);
    }
    // Outputs of the n steps from u (a multiple of 4), and group 0's mixes.
    // A group's four samples inside the block are stored in place, those
    // outside not at all, the rest one by one.
    [[gnu::always_inline]] void store(int u, int n) {
        int at[G];
        bool inside = n == 4;
        for (int g = 0; g < G; ++g) {
            at[g] = u - offset[g];
            inside = inside && rowSpan(at[g], n, count) == RowSpan::kInside;
        }
        const int slot = u & kMask;
        F rows[4] = {y[slot], y[slot + 1], y[slot + 2], y[slot + 3]};
        L::transpose(rows[0], rows[1], rows[2], rows[3]);
        if (inside) {
            for (int lane = 0; lane < 4; ++lane)
                for (int g = 0; g < G; ++g)
                    L::storeGroup(out[g][lane] + at[g], rows[lane], g);
        } else {
            storeAtEnds(at, n, rows);
        }
        if (mixes == nullptr) return;
        mix(at[0] < 0 ? 0 : at[0], at[0] + n < count ? at[0] + n : count);
    }
    // Group 0's mixes of its samples from first up to end.
    void mix(int first, int end) {
        for (int lane = 0; lane < 4; ++lane) {
            const ChainMix& m = mixes[lane];
            if (m.dest == nullptr) continue;
            const float* wet = out[0][lane];
            for (int i = first; i < end; ++i) {
                const float amount = m.amounts != nullptr ? m.amounts[i] : m.amount;
                m.dest[i] = (wet[i] - m.dry[i]) * amount + m.dry[i];
            }
        }
    }
    void storeAtEnds(const int at[G], int n, const F rows[4]) {
        for (int g = 0; g < G; ++g) {
            const RowSpan span = rowSpan(at[g], n, count);
            if (span == RowSpan::kOutside) continue;
            if (n == 4 && span == RowSpan::kInside) {
#pragma GCC unroll 4
                for (int lane = 0; lane < 4; ++lane)
                    L::storeGroup(out[g][lane] + at[g], rows[lane], g);
            } else {
                for (int lane = 0; lane < 4; ++lane)
                    storeSamples<L>(out[g][lane], at[g], n, count, rows[lane], g);
            }
        }
    }
    [[gnu::always_inline]] void edges(int t, int total) {
        if ((t & 3) == 0 && t < total) load(t);
    }
    [[gnu::always_inline]] void stores(int t, int total) {
        const int u = t - (kDepth - 1);
        if (u >= 0 && ((u & 3) == 3 || u == total - 1)) store(u & ~3, (u & 3) + 1);
    }
    // The loads and stores of a step inside a stretch (see stretch). There
    // every step lies after the pass's first output and before its last
    // input, so only the step's place in its row counts (and, in a pipeline
    // one step deep, whether it is the pass's last). And there a group that
    // works (every group, Only < 0, or group Only) has its rows inside the
    // block, but for rows of input across or past its end, and a group that
    // rests has them outside, but for group 0's last row of output where
    // the block ends inside a row, and group 1's first row of input where
    // it enters inside a row of group 0's: those few rows go the general
    // way.
    template <int Only> [[gnu::always_inline]] void innerLoads(int t) {
        if ((t & 3) != 0) return;
        // The group whose rows reach the end first: group 0, or group 1 alone.
        if ((Only == 1 ? t - offset[G - 1] : t) + 4 > count || (Only == 0 && t + 4 > offset[G - 1])) {
            load(t);
            return;
        }
        const int slot = t & kMask;
#pragma GCC unroll 4
        for (int lane = 0; lane < 4; ++lane) {
            const float* p[G];
            for (int g = 0; g < G; ++g)
                p[g] = Only < 0 || g == Only ? in[g][lane] + (t - offset[g]) : kZeroRow;
            x[slot + lane] = L::loadGroups(p);
        }
        L::transpose(x[slot], x[slot + 1], x[slot + 2], x[slot + 3]);
    }
    template <int Only> [[gnu::always_inline]] void innerStores(int t, int total) {
        const int u = t - (kDepth - 1);
        if constexpr (kDepth == 1) {
            if ((u & 3) != 3) {
                if (u == total - 1) store(u & ~3, (u & 3) + 1);
                return;
            }
        }
        if ((u & 3) != 3) return;
        const int s = u - 3;
        // The rows of a group trailing by less than a row may start before
        // the block.
        if ((Only == 1 && s < count) || (Forward && Only < 0 && s < kForwardTrail)) {
            store(s, 4);
            return;
        }
        const int slot = s & kMask;
        F rows[4] = {y[slot], y[slot + 1], y[slot + 2], y[slot + 3]};
        L::transpose(rows[0], rows[1], rows[2], rows[3]);
#pragma GCC unroll 4
        for (int lane = 0; lane < 4; ++lane)
            for (int g = 0; g < G; ++g)
                if (Only < 0 || g == Only) L::storeGroup(out[g][lane] + (s - offset[g]), rows[lane], g);
        if (Only != 1 && mixes != nullptr) mix(s, s + 4);
    }
    // A step inside a stretch where a stage starts a segment: rare, so
    // kept out of the stretch's loop.
    [[gnu::noinline]] void segmentStep(int t, int total) {
        edges(t, total);
        edgeStep(t);
        stores(t, total);
    }
    // The steps from t up to end, of one kind: kEdge, or as step<Only>.
    // Between segment starts a stretch runs its steps without moving the
    // cursors and moves them on at once after; a step where a stage starts
    // a segment runs as an edge step (which finds every stage on the
    // stretch's groups). A stretch of one group alone returns the others'
    // states at its end, not after every stage.
    template <int Only> [[gnu::always_inline]] void stretch(int& t, int end, int total) {
        if constexpr (Only == kEdge) {
            for (; t < end; ++t) {
                edges(t, total);
                edgeStep(t);
                stores(t, total);
            }
        } else {
            if (t >= end) return;
            struct Nothing {};
            const auto saved = [&] {
                if constexpr (Only >= 0)
                    return chain.states();
                else
                    return Nothing{};
            }();
            while (t < end) {
                const int quiet = chain.template quiet<Only>();
                if (quiet == 0) {
                    segmentStep(t, total);
                    ++t;
                    continue;
                }
                const int n = quiet < end - t ? quiet : end - t;
                for (const int stop = t + n; t < stop; ++t) {
                    innerLoads<Only>(t);
                    step<Only>(t);
                    innerStores<Only>(t, total);
                }
                chain.template pass<Only>(n);
            }
            if constexpr (Only >= 0) chain.template keep<Only>(saved);
        }
    }
    void run(const float* const* const inputs[G], float* const* const outputs[G], int samples, int trail,
             const ChainMix* groupMixes) {
        count = samples;
        for (int g = 0; g < G; ++g) {
            in[g] = inputs[g];
            out[g] = outputs[g];
            offset[g] = g == 0 ? 0 : trail;
        }
        // Mixes without a destination are no mixes.
        mixes = nullptr;
        if (groupMixes != nullptr)
            for (int lane = 0; lane < 4; ++lane)
                if (groupMixes[lane].dest != nullptr) mixes = groupMixes;
        const int lag = offset[G - 1];
        const int total = count + lag;
        const int last = total + kDepth - 1;
        auto least = [](int a, int b) { return a < b ? a : b; };
        // Step t runs stage j on sample t - j of group 0 and t - j - lag of
        // group 1. Group 0 alone has every stage's sample from kDepth - 1 up
        // to the first of count and lag; every group from lag + kDepth - 1
        // up to count; group 1 alone from the last of count and lag, plus
        // kDepth - 1, up to total. Any of these may be empty.
        int t = 0;
        if constexpr (kFixedEnds) {
            if (count >= kFixedSpan && chain.template quiet<-1>() >= count) {
                fixedSteps<true, 0>(total);
                t = kFixedSpan;
                stretch<-1>(t, count, total);
                fixedSteps<false, 0>(total);
                return;
            }
        }
        stretch<kEdge>(t, least(kDepth - 1, last), total);
        if constexpr (G > 1) stretch<0>(t, least(count, lag), total);
        stretch<kEdge>(t, least(lag + kDepth - 1, last), total);
        stretch<-1>(t, count, total);
        stretch<kEdge>(t, least((count > lag ? count : lag) + kDepth - 1, last), total);
        if constexpr (G > 1) stretch<1>(t, total, total);
        stretch<kEdge>(t, last, total);
    }
};

// Whether stage j exists in each group's lanes (a group with fewer stages
// passes its signal through the others).
template <class L> typename L::M stagePresent(const int counts[], int j) {
    static_assert(kFourLanesToAGroup<L>);
    float flags[L::kGroups];
    for (int g = 0; g < L::kGroups; ++g)
        flags[g] = j < counts[g] ? 1.0f : 0.0f;
    return L::setGroups(flags) > L::splat(0.0f);
}

// The lanes of group g.
template <class L> typename L::M groupMask(int g) {
    static_assert(kFourLanesToAGroup<L>);
    float flags[L::kGroups];
    for (int h = 0; h < L::kGroups; ++h)
        flags[h] = h == g ? 1.0f : 0.0f;
    return L::setGroups(flags) > L::splat(0.0f);
}

// Whether group 1 (inputs in1) can take what it reads of group 0's writes
// (outputs out0, mixes) from the pass: it reads no mix and no output of
// another lane. forwarded and takes then hold the lanes of group 1 that
// read the output of their own lane of group 0.
template <class L>
bool forwardable(const float* const* in1, float* const* out0, const ChainMix* mixes, typename L::M& forwarded,
                 bool takes[4]) {
    static_assert(kFourLanesToAGroup<L> && L::kGroups == 2);
    float flags[8] = {};
    for (int lane = 0; lane < 4; ++lane) {
        const float* p = in1[lane];
        takes[lane] = p == out0[lane];
        if (takes[lane]) {
            flags[4 + lane] = 1.0f;
            continue;
        }
        if (p == out0[0] || p == out0[1] || p == out0[2] || p == out0[3]) return false;
        if (mixes != nullptr)
            for (int from = 0; from < 4; ++from)
                if (p == mixes[from].dest && p != nullptr) return false;
    }
    forwarded = L::load(flags) > L::splat(0.0f);
    return true;
}

// Forwarding costs a few instructions in every step and saves a few steps
// in every pass: it pays for blocks shorter than this.
constexpr int kForwardBelow = 64;

// Runs a chain's pipeline (counts: each group's stage count): forwarding
// (see Pipeline) where group 1 trails, forward allows it, the block is
// short, group 1's lanes permit it and the groups have every stage, else
// as given.
template <class L, int N, class Chain>
[[gnu::always_inline]] inline void runPipeline(Chain& chain, const float* const* const in[],
                                               float* const* const out[], int count, int trail, bool forward,
                                               const int counts[], const ChainMix* mixes) {
    if constexpr (L::kGroups == 2) {
        if (counts[0] == N && counts[1] == N) {
            using Forwarding = Pipeline<L, N, Chain, true, false>;
            Forwarding forwarding(chain);
            if (trail > 0 && forward && count < kForwardBelow &&
                forwardable<L>(in[1], out[0], mixes, forwarding.forwarded, forwarding.takes)) {
                forwarding.run(in, out, count, Forwarding::kForwardTrail, mixes);
                return;
            }
            Pipeline<L, N, Chain, false, false> even(chain);
            even.run(in, out, count, trail, mixes);
            return;
        }
    }
    Pipeline<L, N, Chain> pipeline(chain);
    pipeline.run(in, out, count, trail, mixes);
}

// A saturating stage, N - 1 linear stages and the clip, per group as
// svfChain4 (SvfChainLanes).
template <class L, int N> struct SvfChain {
    static_assert(kFourLanesToAGroup<L>);
    using F = typename L::F;
    using M = typename L::M;
    static constexpr int G = L::kGroups;
    static constexpr bool kFinishing = true;

    SvfStage<L, true> first;
    SvfStage<L, false> rest[N > 1 ? N - 1 : 1];
    ClipStage<L> clip;
    M present[N];

    M groupLanes[G];

    template <int Only, bool AtEdge, bool Uneven, bool Moving = true>
    [[gnu::always_inline]] F stage(int j, F v) {
        return j == 0 ? first.template run<Only, AtEdge, Uneven, Moving>(v, groupLanes, present[0])
                      : rest[j - 1].template run<Only, AtEdge, Uneven, Moving>(v, groupLanes, present[j]);
    }
    // The samples every stage and the clip can move on by without starting
    // a segment (see GroupCursors), and moving them on by n of those.
    template <int Only> int quiet() const {
        int n = first.cursors.template quiet<Only>();
        for (int j = 1; j < N; ++j) {
            const int q = rest[j - 1].cursors.template quiet<Only>();
            n = q < n ? q : n;
        }
        const int q = clip.cursors.template quiet<Only>();
        return q < n ? q : n;
    }
    template <int Only> void pass(int n) {
        first.cursors.template pass<Only>(n);
        for (int j = 1; j < N; ++j)
            rest[j - 1].cursors.template pass<Only>(n);
        clip.cursors.template pass<Only>(n);
    }
    // The stages' states, and their return in every group but Only.
    struct States {
        typename SvfStage<L, true>::State first;
        typename SvfStage<L, false>::State rest[N > 1 ? N - 1 : 1];
    };
    States states() const {
        States s;
        s.first = first.step.state();
        for (int j = 1; j < N; ++j)
            s.rest[j - 1] = rest[j - 1].step.state();
        return s;
    }
    template <int Only> void keep(const States& saved) {
        first.step.keep(groupLanes[Only], saved.first);
        for (int j = 1; j < N; ++j)
            rest[j - 1].step.keep(groupLanes[Only], saved.rest[j - 1]);
    }
    template <int Only, bool AtEdge, bool Moving = true> [[gnu::always_inline]] F finish(F v) {
        if constexpr (AtEdge && Moving) clip.template next<Only>();
        return clip(v);
    }

    void run(const SvfChainLanes* const lanes[G], int count, int trail, bool forward) {
        const int* segments[G];
        const ClipLookup4* clips[G];
        const float* const* in[G];
        float* const* out[G];
        int counts[G];
        for (int g = 0; g < G; ++g) {
            segments[g] = lanes[g]->segments;
            clips[g] = lanes[g]->clip;
            in[g] = lanes[g]->in;
            out[g] = lanes[g]->out;
            // A single group's stage count is the chain's (see runChain).
            counts[g] = G == 1 ? N : lanes[g]->stageCount;
        }
        // Only a pipeline over groups of uneven stage counts asks which
        // stages a group has (see runPipeline).
        [[maybe_unused]] const bool uneven = G > 1 && (counts[0] != N || counts[G - 1] != N);
        // A stage a group lacks reads its last stage's coefficients and
        // first stage's state: finite numbers whose results are discarded.
        auto stageOf = [&](int g, int j) { return j < counts[g] ? j : counts[g] - 1; };
        const float* band[G];
        const float* low[G];
        for (int g = 0; g < G; ++g) {
            first.c[g] = &lanes[g]->stages[0];
            band[g] = lanes[g]->band;
            low[g] = lanes[g]->low;
        }
        GroupCursors<G> started;
        started.start(segments, count);
        first.start(started, count);
        first.step.band = L::loadGroups(band);
        first.step.low = L::loadGroups(low);
        if constexpr (G > 1)
            if (uneven) present[0] = L::splat(0.0f) <= L::splat(1.0f);
        for (int j = 1; j < N; ++j) {
            for (int g = 0; g < G; ++g) {
                rest[j - 1].c[g] = &lanes[g]->stages[stageOf(g, j)];
                band[g] = lanes[g]->band + 4 * (j < counts[g] ? j : 0);
                low[g] = lanes[g]->low + 4 * (j < counts[g] ? j : 0);
            }
            rest[j - 1].start(started, count);
            rest[j - 1].step.band = L::loadGroups(band);
            rest[j - 1].step.low = L::loadGroups(low);
            if constexpr (G > 1)
                if (uneven) present[j] = stagePresent<L>(counts, j);
        }
        clip.setUp(clips);
        clip.start(started, count);
        // A single group's stages always work on all of it.
        if constexpr (G > 1)
            for (int g = 0; g < G; ++g)
                groupLanes[g] = groupMask<L>(g);

        runPipeline<L, N>(*this, in, out, count, trail, forward, counts, lanes[0]->mixes);

        for (int g = 0; g < G; ++g) {
            L::storeGroup(lanes[g]->band, first.step.band, g);
            L::storeGroup(lanes[g]->low, first.step.low, g);
            for (int j = 1; j < counts[g] && j < N; ++j) {
                L::storeGroup(lanes[g]->band + 4 * j, rest[j - 1].step.band, g);
                L::storeGroup(lanes[g]->low + 4 * j, rest[j - 1].step.low, g);
            }
        }
    }
};

// N trapezoidal sections in cascade, per group as tptSvfCascade4
// (TptCascadeLanes).
template <class L, int N> struct TptChain {
    static_assert(kFourLanesToAGroup<L>);
    using F = typename L::F;
    using M = typename L::M;
    static constexpr int G = L::kGroups;
    static constexpr bool kFinishing = false;

    TptStage<L> sections[N];
    M present[N];

    M groupLanes[G];

    template <int Only, bool AtEdge, bool Uneven, bool Moving = true>
    [[gnu::always_inline]] F stage(int j, F v) {
        return sections[j].template run<Only, AtEdge, Uneven, Moving>(v, groupLanes, present[j]);
    }
    // The samples every section can move on by without starting a segment
    // (see GroupCursors), and moving them on by n of those.
    template <int Only> int quiet() const {
        int n = sections[0].cursors.template quiet<Only>();
        for (int j = 1; j < N; ++j) {
            const int q = sections[j].cursors.template quiet<Only>();
            n = q < n ? q : n;
        }
        return n;
    }
    template <int Only> void pass(int n) {
        for (int j = 0; j < N; ++j)
            sections[j].cursors.template pass<Only>(n);
    }
    // The sections' states, and their return in every group but Only.
    struct States {
        typename TptStage<L>::State sections[N];
    };
    States states() const {
        States s;
        for (int j = 0; j < N; ++j)
            s.sections[j] = sections[j].step.state();
        return s;
    }
    template <int Only> void keep(const States& saved) {
        for (int j = 0; j < N; ++j)
            sections[j].step.keep(groupLanes[Only], saved.sections[j]);
    }
    template <int Only, bool AtEdge, bool Moving = true> [[gnu::always_inline]] F finish(F v) { return v; }

    void run(const TptCascadeLanes* const lanes[G], int count, int trail, bool forward) {
        const int* segments[G];
        const float* const* in[G];
        float* const* out[G];
        int counts[G];
        for (int g = 0; g < G; ++g) {
            segments[g] = lanes[g]->segments;
            in[g] = lanes[g]->in;
            out[g] = lanes[g]->out;
            // A single group's section count is the chain's (see runChain).
            counts[g] = G == 1 ? N : lanes[g]->sectionCount;
        }
        // Only a pipeline over groups of uneven section counts asks which
        // sections a group has (see runPipeline).
        [[maybe_unused]] const bool uneven = G > 1 && (counts[0] != N || counts[G - 1] != N);
        GroupCursors<G> started;
        started.start(segments, count);
        for (int j = 0; j < N; ++j) {
            const float* s1[G];
            const float* s2[G];
            for (int g = 0; g < G; ++g) {
                const int own = j < counts[g] ? j : counts[g] - 1;
                sections[j].c[g] = lanes[g]->sections[own];
                s1[g] = lanes[g]->s1 + 4 * own;
                s2[g] = lanes[g]->s2 + 4 * own;
            }
            sections[j].start(started, count);
            sections[j].step.s1 = L::loadGroups(s1);
            sections[j].step.s2 = L::loadGroups(s2);
            if constexpr (G > 1)
                if (uneven) present[j] = stagePresent<L>(counts, j);
        }

        // A single group's stages always work on all of it.
        if constexpr (G > 1)
            for (int g = 0; g < G; ++g)
                groupLanes[g] = groupMask<L>(g);

        runPipeline<L, N>(*this, in, out, count, trail, forward, counts, lanes[0]->mixes);

        for (int g = 0; g < G; ++g) {
            for (int j = 0; j < counts[g] && j < N; ++j) {
                L::storeGroup(lanes[g]->s1 + 4 * j, sections[j].step.s1, g);
                L::storeGroup(lanes[g]->s2 + 4 * j, sections[j].step.s2, g);
            }
        }
    }
};

// Runs a single group's chain with the stage count as a constant (1 to 4).
template <template <class, int> class Chain, class L, class Lanes>
void runChain(const Lanes* const lanes[1], int stages, int count) {
    switch (stages) {
    case 1: {
        Chain<L, 1> chain;
        chain.run(lanes, count, 0, false);
        break;
    }
    case 2: {
        Chain<L, 2> chain;
        chain.run(lanes, count, 0, false);
        break;
    }
    case 3: {
        Chain<L, 3> chain;
        chain.run(lanes, count, 0, false);
        break;
    }
    case 4: {
        Chain<L, 4> chain;
        chain.run(lanes, count, 0, false);
        break;
    }
    default:
        break;
    }
}

} // namespace
