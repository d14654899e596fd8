#pragma once

// SwitchFade: the fade that carries a switch of the whole state (a preset,
// a host's state, A/B, undo) while audio plays. Its owner fades out where
// the switch is asked for; once the fade is out, the owner clears what the
// old state left behind, applies the new state and fades in again. The
// gain follows half a cosine from 1 to 0 over `time` milliseconds, and back
// from 0 to 1: its slope is 0 at both ends, so a tone faded by it never
// kinks, and at 15 ms its own curve bends a 441 Hz tone by less than a tenth
// of the tone's second difference.
//
// A Gain multiplies a gain producer (a level the owner wants faded) by the
// fade. While no fade runs it forwards its pulls to that producer: the same
// blocks, nothing computed, and every shortcut that looks through forwards
// (held blocks, a settled path) sees the producer itself. A fade that starts
// ends the forwards; the first block after the fade in takes them up again.
//
// A reset of the environment that reaches components (a full reset, and a
// switch's own) ends any fade at once: the gain is 1.
//
// Threading: construction on the main thread; everything else on the audio
// thread, without allocation.

#include "dsp/wave/Block.h"
#include "dsp/wave/Producer.h"
#include "foundation/Property.h"

#include <array>
#include <cstdint>

class SwitchFade : public wave::Component {
public:
    class Gain : public wave::Producer {
    public:
        // source: the gain to fade (not owned; none reads as 0).
        Gain(SwitchFade& fade, wave::Producer* source);
        ~Gain() override;
        void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept override;
        wave::Producer* getSource() const { return source_; }

    private:
        SwitchFade& fade_;
        wave::Producer* source_;
    };

    static constexpr int kMaxGains = 8;

    explicit SwitchFade(wave::Environment& environment);

    // Milliseconds of each half (out, in); 0 turns switching fades off.
    Property<float> time{nullptr, 0.0f};
    bool isEnabled() const { return time.getValue() > 0.0f; }

    // Fades out from the environment's sample position; a fade in that has
    // not ended turns back from the gain it came to.
    void fadeOut() noexcept;
    // Fades in from 0 at the environment's sample position.
    void fadeIn() noexcept;
    // A fade out comes back in from the gain it came to (nothing else does).
    void turnBack() noexcept;
    // Fading out, and not yet at 0 by the environment's sample position.
    bool isFadingOut() const noexcept;
    // Faded out: the gain is 0 from the environment's sample position on.
    bool isOut() const noexcept;
    // No fade from the environment's sample position on (a fade in ended).
    bool isResting() const noexcept;

    // The fade's gains for the current block (computed once a block).
    const wave::BasicBlock<float>& gainBlock(int count) noexcept;

    void reset() override;

private:
    enum class Phase : std::uint8_t { kIdle, kOut, kIn };

    // The gain at sample position.
    float gainAt(std::uint64_t position) const noexcept;
    void addGain(Gain& gain);
    void removeGain(const Gain& gain) noexcept;
    int lengthInSamples() const noexcept;
    // Starts a half into samples in (the gains compute again).
    void begin(Phase phase, std::uint64_t into) noexcept;
    std::uint64_t endPosition() const noexcept { return start_ + static_cast<std::uint64_t>(length_); }
    // How far the running half has come at the sample position (1: over).
    double through() const noexcept;

    Phase phase_ = Phase::kIdle;
    // Where the running half started, and its length in samples.
    std::uint64_t start_ = 0;
    int length_ = 1;
    wave::BasicBlock<float> block_;
    std::uint32_t blockNumber_ = 0;
    bool blockValid_ = false;
    std::array<Gain*, kMaxGains> gains_{};
    int gainCount_ = 0;
};
