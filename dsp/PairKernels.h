#pragma once

// Eight-lane kernels: two four-lane filters side by side, one per group of
// four lanes (dsp/Simd.h), so that their recurrences run at once. Each filter
// is described as for the four-lane kernel (SvfChainLanes for
// BlockKernels::svfChain4, TptCascadeLanes for tptSvfCascade4) with its own
// inputs, outputs, segments, coefficients and states, and gets exactly the
// bits that kernel gives it alone; the two may have different stage counts.
//
// The second filter may trail the first by trail samples (0, or a multiple
// of 4 from kTrail up): it may then read, as its input, what the first
// writes in the same pass, its outputs and the mixes its lanes describe
// (SvfChainLanes::mixes), which are written as the pass goes. So two
// filters in series run in one pass. With forward, where each lane of the
// second reads no mix and no output of the first but its own lane's, those
// outputs go from one filter to the other inside the pass, and the second
// trails by less (the pipeline's depth and a step); the bits are the same.
//
// Two sets, one per path (dsp/SimdPath.h): SSE2 as two SSE vectors (always
// there) and AVX2 (compiled with -mavx2 and without FMA, run only where the
// processor has it). The AVX2 kernels clear the upper register halves
// (vzeroupper) before they return, so the SSE code that follows runs at full
// speed. Each path's kernels for each stage count are a source of their own
// (dsp/PairKernelStages.inc), so that they compile side by side.
//
// Threading: any thread; no allocation.

#include "dsp/KernelArguments.h"
#include "dsp/SimdPath.h"

struct PairKernels {
    // The shortest trail behind which the second filter reads the first.
    static constexpr int kTrail = 8;
    // The most stages (sections) a filter of a pair has.
    static constexpr int kMostStages = 4;

    // The kernels of one stage count, the larger of the two filters'.
    struct Stages {
        void (*svfChains)(const SvfChainLanes& a, const SvfChainLanes& b, int count, int trail,
                          bool forward) noexcept;
        void (*tptCascades)(const TptCascadeLanes& a, const TptCascadeLanes& b, int count, int trail,
                            bool forward) noexcept;
    };
    const Stages* byStages[kMostStages];

    // A pair with no stage, or more than kMostStages, is left as it is.
    void svfChains(const SvfChainLanes& a, const SvfChainLanes& b, int count, int trail,
                   bool forward) const noexcept {
        if (const Stages* set = withStages(a.stageCount > b.stageCount ? a.stageCount : b.stageCount))
            set->svfChains(a, b, count, trail, forward);
    }
    void tptCascades(const TptCascadeLanes& a, const TptCascadeLanes& b, int count, int trail,
                     bool forward) const noexcept {
        if (const Stages* set = withStages(a.sectionCount > b.sectionCount ? a.sectionCount : b.sectionCount))
            set->tptCascades(a, b, count, trail, forward);
    }

    // The kernels of a path (the SSE2 ones for a path this machine lacks).
    static const PairKernels& of(simd::Path path) noexcept;
    // The kernels of the path in use.
    static const PairKernels& active() noexcept { return of(simd::activePath()); }

private:
    const Stages* withStages(int stages) const noexcept {
        return stages >= 1 && stages <= kMostStages ? byStages[stages - 1] : nullptr;
    }
};

extern const PairKernels kSse2PairKernels;
extern const PairKernels kAvx2PairKernels;

// Each path's kernels by stage count (dsp/PairKernelStages.inc).
extern const PairKernels::Stages kSse2PairStages1, kSse2PairStages2, kSse2PairStages3, kSse2PairStages4;
extern const PairKernels::Stages kAvx2PairStages1, kAvx2PairStages2, kAvx2PairStages3, kAvx2PairStages4;
