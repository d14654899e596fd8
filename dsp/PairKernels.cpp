/*
 * Defines the SSE2 and AVX2 kernel tables by stage count; AVX2 is used only when requested and
 * supported.
 */
#include "dsp/PairKernels.h"

constinit const PairKernels kSse2PairKernels{
    {&kSse2PairStages1, &kSse2PairStages2, &kSse2PairStages3, &kSse2PairStages4}};
constinit const PairKernels kAvx2PairKernels{
    {&kAvx2PairStages1, &kAvx2PairStages2, &kAvx2PairStages3, &kAvx2PairStages4}};

const PairKernels& PairKernels::of(simd::Path path) noexcept {
    return path == simd::Path::kAvx2 && simd::isSupported(path) ? kAvx2PairKernels : kSse2PairKernels;
}
