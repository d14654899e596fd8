/*
 * Scales an input by a gain producer and an optional second gain, and gives silence while a mute
 * controller reports muted. produce() handles muting before any pulling; process() picks the zero
 * block, the input block itself, or a kernel multiply by what the gains' blocks allow.
 */
#include "dsp/VolumeFilter.h"

#include "dsp/BlockKernels.h"

VolumeFilter::VolumeFilter(wave::Environment& environment, float initialGain)
    : wave::Filter(environment), ownGain_(environment, initialGain), gain_(&ownGain_) {}

void VolumeFilter::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept {
    // Checked before Filter::produce so neither the input nor the gains are pulled while muted.
    if (mute_ != nullptr && mute_->isMuted()) {
        setCurrentBlock(getEnvironment().getZeroBlock());
        return;
    }
    wave::Filter::produce(block, count, mode);
}

void VolumeFilter::process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                           wave::ProduceMode) noexcept {
    wave::Environment& e = getEnvironment();
    const wave::BasicBlock<float>& gain = gain_->pull(count);
    bool gainConstant = gain.isConstant();
    float g = gain.data()[0];
    if (silences(gain)) {
        setCurrentBlock(e.getZeroBlock());
        return;
    }
    // The second gain is pulled only once the first does not silence the block.
    const wave::BasicBlock<float>* gain2 = secondGain_ != nullptr ? &secondGain_->pull(count) : nullptr;
    if (passesInput(gain)) {
        if (gain2 == nullptr) {
            setCurrentBlock(in);
            return;
        }
        Kernels::multiply(in.data(), gain2->data(), out->data(), count);
        // A 1 gain with a second gain still multiplies, since the second may vary.
        out->setConstant(in.isConstant() && gain2->isConstant());
        return;
    }
    if (gain2 != nullptr)
        Kernels::multiply(in.data(), gain.data(), gain2->data(), out->data(), count);
    else if (gainConstant)
        Kernels::scale(in.data(), g, out->data(), count);
    else
        Kernels::multiply(in.data(), gain.data(), out->data(), count);
    // The result is constant only if the input and every gain used are constant.
    out->setConstant(in.isConstant() && gainConstant && (gain2 == nullptr || gain2->isConstant()));
}
