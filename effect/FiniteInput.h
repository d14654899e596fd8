#pragma once

// FiniteInput: hands on its input block when every sample is finite, and
// otherwise a copy in which NaN and infinities read as 0. The effect puts
// one behind every host input, so a broken host buffer can never reach a
// feedback loop (a non-finite sample would circulate in the delay forever).
//
// Behind a host input (readFrom) it reads the host's samples once: the
// input's copy into its block and the check are one pass, the input marked
// and positioned as its own pull would leave it.
//
// Threading: process on the audio thread, no allocation.

#include "dsp/wave/Producer.h"

class FiniteInput : public wave::Filter {
public:
    explicit FiniteInput(wave::Environment& environment) : wave::Filter(environment) {}
    // Reads input, a plain host input (its produce() not overridden; any
    // other producer is read through setInput's way).
    void readFrom(wave::Input* input);
    void produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept override;
    void process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                 wave::ProduceMode mode) noexcept override;
    // Computes the host input's block and then this one's without pulling
    // or marking either (for a caller that marks them), as their produce()
    // calls in turn would.
    void produceUnmarked(wave::Input& input, int count) noexcept {
        if (&input != host_ || !getEnvironment().areShortcutsAllowed()) [[unlikely]] {
            produceInTurn(input, count);
            return;
        }
        if (input.produceFinite(count)) [[likely]] {
            setCurrentBlock(input.getCurrentBlock());
            return;
        }
        finish(input.getCurrentBlock(), getOwnBlock(), count, false);
    }

private:
    void produceInTurn(wave::Input& input, int count) noexcept;
    void finish(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                bool finite) noexcept;

    wave::Input* host_ = nullptr;
};
