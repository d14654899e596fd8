/*
 * Fades a set of gain producers by a half-cosine curve that carries a state switch. fadeOut,
 * fadeIn and turnBack set the running half through begin(), which sets the phase and start, drops
 * the cached gain block and ends the forwards of every registered Gain. gainBlock() computes the
 * fade's gains once per environment block, keyed on the block counter. Each Gain pulls its source
 * and multiplies it by that block, or, once the fade rests, hands on the source's block and
 * forwards to it.
 */
#include "dsp/SwitchFade.h"

#include "dsp/BlockKernels.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

SwitchFade::Gain::Gain(SwitchFade& fade, wave::Producer* source)
    : wave::Producer(fade.getEnvironment()), fade_(fade), source_(source) {
    // Registering lets begin() end this Gain's forward when a fade starts.
    fade.addGain(*this);
}

SwitchFade::Gain::~Gain() {
    fade_.removeGain(*this);
}

void SwitchFade::Gain::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept {
    wave::Environment& e = getEnvironment();
    // The source is pulled on every path, including a constant 0 gain whose result ignores its
    // samples.
    const wave::BasicBlock<float>& in = wave::Producer::pull(source_, e, count);
    if (fade_.isResting()) {
        // No fade: the source's block, and its pulls from now on.
        setCurrentBlock(in);
        // Later pulls go straight to the source until begin() clears the forward.
        setForward(source_);
        return;
    }
    const wave::BasicBlock<float>& gain = fade_.gainBlock(count);
    float* out = block->data();
    if (gain.isConstant() && gain.data()[0] == 0.0f) {
        setCurrentBlock(e.getZeroBlock());
    } else if (gain.isConstant() && in.isConstant()) {
        std::fill(out, out + count, in.data()[0] * gain.data()[0]);
        block->setConstant(true);
    } else if (gain.isConstant()) {
        Kernels::scale(in.data(), gain.data()[0], out, count);
        block->setConstant(false);
    } else if (in.isConstant()) {
        Kernels::scale(gain.data(), in.data()[0], out, count);
        block->setConstant(false);
    } else {
        Kernels::multiply(in.data(), gain.data(), out, count);
        block->setConstant(false);
    }
}

SwitchFade::SwitchFade(wave::Environment& environment) : wave::Component(environment), block_(environment) {
    registerComponent();
}

void SwitchFade::addGain(Gain& gain) {
    if (gainCount_ < kMaxGains) gains_[static_cast<std::size_t>(gainCount_++)] = &gain;
}

int SwitchFade::lengthInSamples() const noexcept {
    const wave::Environment& e = getEnvironment();
    const double samples =
        static_cast<double>(time.getValue()) * 0.001 * static_cast<double>(e.getSampleRate());
    // At least 1 sample keeps through() and gainAt() from dividing by 0; the cap keeps the cast in
    // int range. Example: 15 ms at 48000 Hz gives 720 samples.
    return std::max(static_cast<int>(std::min(samples, 1.0e9)), 1);
}

void SwitchFade::begin(Phase phase, std::uint64_t into) noexcept {
    const std::uint64_t now = getEnvironment().getSamplePosition();
    phase_ = phase;
    // The half is placed `into` samples in the past, so it starts partway; the min keeps the
    // unsigned subtraction from wrapping near position 0.
    start_ = now - std::min(into, now);
    blockValid_ = false;
    for (int k = 0; k < gainCount_; ++k)
        gains_[static_cast<std::size_t>(k)]->setForward(nullptr);
}

void SwitchFade::removeGain(const Gain& gain) noexcept {
    for (int k = 0; k < gainCount_; ++k) {
        if (gains_[static_cast<std::size_t>(k)] != &gain) continue;
        // The last entry fills the gap, so order is not kept.
        gains_[static_cast<std::size_t>(k)] = gains_[static_cast<std::size_t>(--gainCount_)];
        return;
    }
}

double SwitchFade::through() const noexcept {
    const std::uint64_t now = getEnvironment().getSamplePosition();
    // Example: 180 samples into a 720-sample half, 0.25.
    return now < endPosition() ? static_cast<double>(now - start_) / static_cast<double>(length_) : 1.0;
}

void SwitchFade::fadeOut() noexcept {
    if (phase_ == Phase::kOut) return;
    // A fade in that has not ended turns back where the fade out has the
    // gain it came to: t samples into a fade in, the fade out's length - t.
    const double passed = phase_ == Phase::kIn ? through() : 1.0;
    length_ = lengthInSamples();
    begin(Phase::kOut, static_cast<std::uint64_t>(static_cast<double>(length_) * (1.0 - passed)));
}

void SwitchFade::fadeIn() noexcept {
    length_ = lengthInSamples();
    begin(Phase::kIn, 0);
}

void SwitchFade::turnBack() noexcept {
    if (phase_ != Phase::kOut) return;
    // length_ is kept, not recomputed, so the mirrored position matches the curve being left.
    begin(Phase::kIn, static_cast<std::uint64_t>(static_cast<double>(length_) * (1.0 - through())));
}

bool SwitchFade::isFadingOut() const noexcept {
    return phase_ == Phase::kOut && getEnvironment().getSamplePosition() < endPosition();
}

bool SwitchFade::isOut() const noexcept {
    return phase_ == Phase::kOut && getEnvironment().getSamplePosition() >= endPosition();
}

bool SwitchFade::isResting() const noexcept {
    return phase_ == Phase::kIdle ||
           (phase_ == Phase::kIn && getEnvironment().getSamplePosition() >= endPosition());
}

float SwitchFade::gainAt(std::uint64_t position) const noexcept {
    if (phase_ == Phase::kIdle) return 1.0f;
    if (position >= endPosition()) return phase_ == Phase::kOut ? 0.0f : 1.0f;
    const double t = static_cast<double>(position - start_) / static_cast<double>(length_);
    // t = 0.5 gives 0.5 in either direction; the slope is 0 at t = 0 and t = 1.
    const double half = 0.5 * std::cos(kPi * t);
    return static_cast<float>(phase_ == Phase::kOut ? 0.5 + half : 0.5 - half);
}

const wave::BasicBlock<float>& SwitchFade::gainBlock(int count) noexcept {
    const wave::Environment& e = getEnvironment();
    const std::uint32_t number = e.getBlockCounter();
    // begin() and reset() clear blockValid_, so a fade started within a block recomputes here.
    if (blockValid_ && blockNumber_ == number) return block_;
    blockValid_ = true;
    blockNumber_ = number;
    const std::uint64_t now = e.getSamplePosition();
    float* out = block_.data();
    // Idle or past the end, every sample has the same gain, so the block is flagged constant.
    if (phase_ == Phase::kIdle || now >= endPosition()) {
        std::fill(out, out + count, gainAt(now));
        block_.setConstant(true);
        return block_;
    }
    // A half that ends inside the block gives its end value from endPosition on.
    for (int i = 0; i < count; ++i)
        out[i] = gainAt(now + static_cast<std::uint64_t>(i));
    block_.setConstant(false);
    return block_;
}

void SwitchFade::reset() {
    phase_ = Phase::kIdle;
    // The forwards are not restored here; the next Gain::produce sees isResting() and takes them
    // up.
    blockValid_ = false;
}
