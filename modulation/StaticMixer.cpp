#include "modulation/StaticMixer.h"

#include "dsp/Simd.h"

#include <cmath>

namespace {
constexpr float kEpsilon = 1.1920929e-7f;

int roundUp4(int count) {
    return (count + 3) & ~3;
}

// A sum of constant inputs holds its first sample in all n; the block's
// constant flag set.
void finish(wave::BasicBlock<float>* block, int n, bool constant) {
    if (constant) {
        float* y = block->data();
        for (int i = 1; i < n; ++i)
            y[i] = y[0];
    }
    block->setConstant(constant);
}
} // namespace

void StaticMixer::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept {
    const int n = roundUp4(count);
    float* y = block->data();
    if (pairs_.size() == 2 && pairs_[0].input != nullptr && pairs_[1].input != nullptr) {
        // Two inputs (a parallel pair of filters): whatever the gains, the
        // rules below give y = x0 g0 + x1 g1 sample by sample, here in one pass.
        const wave::BasicBlock<float>& in0 = pairs_[0].input->pull(count);
        const wave::BasicBlock<float>& in1 = pairs_[1].input->pull(count);
        using L = simd::Native;
        const float* x0 = in0.data();
        const float* x1 = in1.data();
        const L::F g0 = L::splat(pairs_[0].gain);
        const L::F g1 = L::splat(pairs_[1].gain);
        for (int i = 0; i < n; i += 4)
            L::store(y + i, L::load(x0 + i) * g0 + L::load(x1 + i) * g1);
        finish(block, n, in0.isConstant() && in1.isConstant());
        return;
    }
    const wave::BasicBlock<float>* referenced = nullptr;
    float referencedGain = 1.0f;
    bool written = false;
    bool constant = true;
    for (const Pair& pair : pairs_) {
        if (pair.input == nullptr) continue;
        const wave::BasicBlock<float>& in = pair.input->pull(count);
        constant = constant && in.isConstant();
        if (referenced == nullptr && !written && std::fabs(pair.gain - 1.0f) <= kEpsilon) {
            // A leading unity pair is only referenced until another one adds.
            referenced = &in;
            referencedGain = pair.gain;
            continue;
        }
        // Four samples at a time (n is a multiple of 4), each as the one
        // sample rule y = r gr + x g, y = x g or y = y + x g gives it.
        using L = simd::Native;
        const float* x = in.data();
        const L::F g = L::splat(pair.gain);
        if (referenced != nullptr) {
            const float* r = referenced->data();
            const L::F gr = L::splat(referencedGain);
            for (int i = 0; i < n; i += 4)
                L::store(y + i, L::load(r + i) * gr + L::load(x + i) * g);
            referenced = nullptr;
        } else if (!written) {
            for (int i = 0; i < n; i += 4)
                L::store(y + i, L::load(x + i) * g);
        } else {
            for (int i = 0; i < n; i += 4)
                L::store(y + i, L::load(y + i) + L::load(x + i) * g);
        }
        written = true;
    }
    if (referenced != nullptr) {
        setCurrentBlock(*referenced);
        return;
    }
    if (!written) {
        setCurrentBlock(getEnvironment().getZeroBlock());
        return;
    }
    finish(block, n, constant);
}
