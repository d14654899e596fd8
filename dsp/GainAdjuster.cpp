/*
 * Multiplies an input block by a pulled gain block and, when both level producers are set, also by
 * the limited ratio of their blocks through limit. scaleByLevels reaches the same ratio path with
 * level blocks its caller already holds. Without both levels, a constant gain near 1 hands on the
 * input block and writes nothing to out.
 */
#include "dsp/GainAdjuster.h"

#include "dsp/BlockKernels.h"

#include <cmath>

namespace {
constexpr float kEpsilon = 1.1920929e-7f;
} // namespace

GainAdjuster::GainAdjuster(wave::Environment& environment, float initialGain)
    : wave::Filter(environment), gain(environment, initialGain) {}

void GainAdjuster::process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                           wave::ProduceMode) noexcept {
    const wave::BasicBlock<float>& g = gain.pull(count);
    const float* x = in.data();
    float* y = out->data();
    // The ratio path needs both levels; with only one set, that level is ignored and never pulled.
    if (denominator_ == nullptr || numerator_ == nullptr) {
        if (g.isConstant()) {
            float value = g.data()[0];
            // Example: a constant gain of 1.0 differs from 1 by 0, so the input block becomes the
            // current block and out is left unwritten.
            if (std::fabs(value - 1.0f) <= kEpsilon) {
                setCurrentBlock(in);
                return;
            }
            Kernels::scale(x, value, y, count);
        } else {
            Kernels::multiply(x, g.data(), y, count);
        }
        // The result is constant only when input and gain both are; a constant gain over a varying
        // input still varies.
        out->setConstant(in.isConstant() && g.isConstant());
        return;
    }
    const wave::BasicBlock<float>& den = denominator_->pull(count);
    const wave::BasicBlock<float>& num = numerator_->pull(count);
    limit(in, out, count, g, num, den);
}

void GainAdjuster::scaleByLevels(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                                 const wave::BasicBlock<float>& numerator,
                                 const wave::BasicBlock<float>& denominator) noexcept {
    // Pulls the gain itself but takes the two level blocks as given, so their producers are not
    // pulled again.
    limit(in, out, count, gain.pull(count), numerator, denominator);
}

void GainAdjuster::limit(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                         const wave::BasicBlock<float>& g, const wave::BasicBlock<float>& numerator,
                         const wave::BasicBlock<float>& denominator) noexcept {
    Kernels::limitedRatio(numerator.data(), denominator.data(), in.data(), g.data(), out->data(), count);
    // The output counts as constant only when all four blocks it is made from are constant.
    out->setConstant(in.isConstant() && g.isConstant() && denominator.isConstant() && numerator.isConstant());
}
