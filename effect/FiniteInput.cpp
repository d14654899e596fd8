/*
 * Passes a float block on unchanged when every sample is finite, or else writes a copy with NaN
 * and infinities set to 0. readFrom picks the fast path: produce then has the host input pull and
 * check its samples in one call, and any other case goes through the Filter's pull and process.
 * All paths end in finish.
 */
#include "effect/FiniteInput.h"

#include <cmath>
#include <limits>
#include <typeinfo>

namespace {
// The test is false for NaN, since any comparison with NaN is false, and also for either infinity.
bool isFinite(float x) {
    return std::fabs(x) <= std::numeric_limits<float>::max();
}
} // namespace

void FiniteInput::readFrom(wave::Input* input) {
    setInput(input);
    // typeid matches only the exact type, so an input of a derived type keeps host_ null.
    host_ = input != nullptr && typeid(*input) == typeid(wave::Input) ? input : nullptr;
}

void FiniteInput::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode mode) noexcept {
    wave::Input* host = host_;
    // The shortcut stands only while the input set here is still the one from readFrom.
    if (host == nullptr || host != getInput() || !getEnvironment().areShortcutsAllowed()) {
        wave::Filter::produce(block, count, mode);
        return;
    }
    bool finite = false;
    const wave::BasicBlock<float>& in = host->pullFinite(count, &finite);
    finish(in, block, count, finite);
}

void FiniteInput::process(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                          wave::ProduceMode) noexcept {
    // Blocks hold whole groups of four: the check looks at four at a time.
    // A stale sample past the count only sends the block the slow way,
    // which is exact too.
    finish(in, out, count, wave::Input::isFinite(in, count));
}

void FiniteInput::produceInTurn(wave::Input& input, int count) noexcept {
    constexpr wave::ProduceMode kPulled = wave::Environment::kPulled;
    input.produce(input.getOwnBlock(), count, kPulled);
    process(input.getCurrentBlock(), getOwnBlock(), count, kPulled);
}

void FiniteInput::finish(const wave::BasicBlock<float>& in, wave::BasicBlock<float>* out, int count,
                         bool finite) noexcept {
    if (finite) {
        setCurrentBlock(in);
        return;
    }
    const float* x = in.data();
    float* y = out->data();
    // Rounds count up to a multiple of four: for example, 5 gives 8.
    const int rounded = (count + 3) & ~3;
    for (int i = 0; i < rounded; ++i) {
        // A constant block is read only at index 0, and that value is copied to every output
        // sample.
        float v = x[in.isConstant() ? 0 : i];
        y[i] = isFinite(v) ? v : 0.0f;
    }
    out->setConstant(in.isConstant());
    setCurrentBlock(*out);
}
