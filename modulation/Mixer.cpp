/*
 * Combines the mixer's inputs, each a signal times its gain block, into one output block per call.
 * updateFastSum keeps links_ in step with inputs_ and sets fastSum_, which decides the path
 * produce takes. The summing path pulls every gain first and leaves out inputs whose gain spares
 * the signal. The general path folds each connected input in by the selected operation.
 * produceFastSum and produceSettled both end in finishSum or sumConstantGains, which may hand on
 * the zero block or a lone input's signal instead of writing the block.
 */
#include "modulation/Mixer.h"

#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>

namespace {
// Tolerance within which a constant gain counts as unity in finishSum and produceSettled.
constexpr float kEpsilon = 1.1920929e-7f;
// Floor applied to numerator and divisor in kRatio, and the threshold at or under which kRatioKept
// treats the divisor as vanished.
constexpr float kTiny = 1e-9f;
// The summing kernel serves at most this many inputs.
constexpr std::int32_t kFastSumInputs = 16;

// Adds 3 and clears the two low bits, so 0 stays 0, 5 gives 8 and 8 stays 8. Every loop below
// reads and writes this padded count, so the blocks must have room for it.
int roundUp4(int count) {
    return (count + 3) & ~3;
}

// y = x0 * g0 (+ x1 * g1 (+ x2 * g2)) over n samples (a multiple of 4):
// each sample summed term by term, t0, then + t1, then + t2. x1 and x2 may
// be null where there are fewer terms.
[[gnu::always_inline]] inline void sumConstantGains(const float* x0, float gain0, const float* x1,
                                                    float gain1, const float* x2, float gain2, float* y,
                                                    int n) {
    using V = simd::Native;
    const V::F g0 = V::splat(gain0);
    // A null x1 ends the sum after the first term, and x2 is then not read at all.
    if (x1 == nullptr) {
        for (int i = 0; i < n; i += 4)
            V::store(y + i, V::load(x0 + i) * g0);
        return;
    }
    const V::F g1 = V::splat(gain1);
    // Two terms: x2 is ignored whenever it is null, whatever gain2 holds.
    if (x2 == nullptr) {
        for (int i = 0; i < n; i += 4)
            V::store(y + i, V::load(x0 + i) * g0 + V::load(x1 + i) * g1);
        return;
    }
    const V::F g2 = V::splat(gain2);
    for (int i = 0; i < n; i += 4)
        V::store(y + i, (V::load(x0 + i) * g0 + V::load(x1 + i) * g1) + V::load(x2 + i) * g2);
}
} // namespace

// The gain starts at unity and reports source changes to the mixer, which lands in sourceChanged
// and refreshes links_.
Mixer::Input::Input(Mixer& mixer) : gain(mixer.getEnvironment(), 1.0f), mixer(&mixer) {
    gain.setSourceListener(&mixer);
}

Mixer::Mixer(wave::Environment& environment, std::int32_t count) : wave::Source(environment) {
    // A negative count is stored as zero.
    inputCount.setValue(std::max(count, 0));
    // Rebuilds links_ and fastSum_ from whatever inputs exist at this point.
    updateFastSum();
}

Mixer::~Mixer() = default;

void Mixer::setInputSignal(std::int32_t i, wave::Producer* signal) {
    // Indices outside the inputs change nothing, including fastSum_.
    if (i < 0 || i >= getNumInputs()) return;
    inputs_[static_cast<std::size_t>(i)]->signal = signal;
    // Connecting or disconnecting a signal can switch the path, since the summing kernel needs
    // every input connected.
    updateFastSum();
}

void Mixer::setGainRange(float minimum, float maximum) {
    // Kept so that inputs appended later by propertyChanged get the same limits.
    gainMinimum_ = minimum;
    gainMaximum_ = maximum;
    for (auto& input : inputs_)
        input->gain.getParameter().setLimits(minimum, maximum);
}

void Mixer::propertyChanged(AbstractProperty& property) {
    if (&property == &inputCount) {
        // A negative count is treated as zero inputs.
        auto count = static_cast<std::size_t>(std::max(inputCount.getValue(), 0));
        // Shrinking destroys the inputs at the end; the remaining ones keep their gains and
        // signals.
        if (inputs_.size() > count) inputs_.resize(count);
        // Growing appends inputs with unity gain, no signal and the stored gain range.
        while (inputs_.size() < count) {
            inputs_.push_back(std::make_unique<Input>(*this));
            inputs_.back()->gain.getParameter().setLimits(gainMinimum_, gainMaximum_);
        }
    }
    // Runs for every property, so a change of operation also reselects the path.
    updateFastSum();
}

void Mixer::sourceChanged(FloatParameterBus&) {
    // links_ caches each gain's source producer, so a new source must be copied in.
    updateFastSum();
}

void Mixer::updateFastSum() {
    // Sized with the inputs (on the main thread); an update on the audio
    // thread only rewrites the entries.
    links_.resize(inputs_.size());
    // produceFastSum pulls through these copied pointers, never through inputs_.
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        links_[i] = {inputs_[i]->gain.getSource(), inputs_[i]->signal};
    std::int32_t count = getNumInputs();
    // An empty mixer counts as connected.
    bool connected = std::all_of(inputs_.begin(), inputs_.end(), [](const auto& in) { return in->signal; });
    // Examples: kAdd with 3 connected inputs selects the kernel; kAdd with 17 inputs does not;
    // kMultiply with 2 inputs does not; 0 inputs selects it under any operation and yields the
    // zero block.
    fastSum_ =
        count == 0 || (operation.getValue() == Operation::kAdd && count <= kFastSumInputs && connected);
}

void Mixer::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept {
    if (fastSum_)
        produceFastSum(block, count);
    else
        produceGeneral(block, count);
}

void Mixer::produceGeneral(wave::BasicBlock<float>* block, int count) noexcept {
    const int n = roundUp4(count);
    float* y = block->data();
    // Stays true until a connected input is met; inputs without a signal are skipped entirely,
    // gain included.
    bool first = true;
    const auto op = operation.getValue();
    for (auto& input : inputs_) {
        if (input->signal == nullptr) continue;
        const float* s = input->signal->pull(count).data();
        const float* g = input->gain.pull(count).data();
        using V = simd::Native;
        if (first) {
            // The max-abs and the ratio operations start from the magnitude |s| times g, not from
            // s times g.
            bool absolute = op == Operation::kMaxAbs || op == Operation::kRatioLimited ||
                            op == Operation::kRatio || op == Operation::kRatioKept;
            if (absolute)
                for (int i = 0; i < n; i += 4)
                    V::store(y + i, simd::abs(V::load(s + i)) * V::load(g + i));
            else
                for (int i = 0; i < n; i += 4)
                    V::store(y + i, V::load(s + i) * V::load(g + i));
            first = false;
            continue;
        }
        // Every later input folds into y. With unity gains and signals 2, 3, 1 under kSubtract, y
        // = 2 - 3 - 1 = -2.
        switch (op) {
        case Operation::kAdd:
            for (int i = 0; i < n; ++i)
                y[i] = y[i] + s[i] * g[i];
            break;
        case Operation::kSubtract:
            for (int i = 0; i < n; ++i)
                y[i] = y[i] - s[i] * g[i];
            break;
        case Operation::kMaxAbs:
            // std::max(y, x) keeps y unless y < x: simd::max(x, y).
            for (int i = 0; i < n; i += 4)
                V::store(y + i, simd::max(simd::abs(V::load(s + i)) * V::load(g + i), V::load(y + i)));
            break;
        case Operation::kMultiply:
            for (int i = 0; i < n; ++i)
                y[i] = y[i] * (s[i] * g[i]);
            break;
        case Operation::kRatioLimited:
            for (int i = 0; i < n; ++i) {
                // Example: y = 0.5 and x = 2 gives 0.25; y = 3 and x = 2 is capped at 1; x = 0
                // gives 0. !(q >= 0) also maps a NaN quotient to 0.
                float x = std::fabs(s[i] * g[i]);
                float q = x != 0.0f ? y[i] / x : 0.0f;
                y[i] = (x == 0.0f || !(q >= 0.0f)) ? 0.0f : std::min(q, 1.0f);
            }
            break;
        case Operation::kRatio:
            for (int i = 0; i < n; ++i)
                y[i] = std::max(y[i], kTiny) / std::max(std::fabs(s[i] * g[i]), kTiny);
            break;
        case Operation::kRatioKept:
            // Where the divisor vanishes the ratio of the same lane of the
            // previous group of four stands (the kept ratio for the first).
            for (int i = 0; i < n; ++i) {
                float x = std::fabs(s[i] * g[i]);
                // For i >= 4 this reads y[i - 4] as already rewritten in this pass, so a run of
                // vanishing divisors repeats the last ratio computed in that lane.
                float kept = i >= 4 ? y[i - 4] : keptRatio_;
                y[i] = x > kTiny ? y[i] / std::max(x, kTiny) : kept;
            }
            break;
        case Operation::kMax:
            for (int i = 0; i < n; ++i)
                y[i] = std::max(y[i], s[i] * g[i]);
            break;
        case Operation::kMin:
            for (int i = 0; i < n; ++i)
                y[i] = std::min(y[i], s[i] * g[i]);
            break;
        default:
            break; // the first input's result stands
        }
    }
    // No input was connected. The block is left untouched and the zero block becomes current.
    if (first) {
        setCurrentBlock(getEnvironment().getZeroBlock());
        return;
    }
    // The next block's first four samples fall back on this value wherever their divisor vanishes.
    if (op == Operation::kRatioKept && n > 0) keptRatio_ = y[n - 4];
    block->setConstant(false);
}

inline void Mixer::finishSum(const Term* terms, int used, wave::BasicBlock<float>* block,
                             int count) noexcept {
    // No term survived, because every gain spared its signal or there are no inputs.
    if (used == 0) {
        setCurrentBlock(getEnvironment().getZeroBlock());
        return;
    }
    if (used == 1) {
        const wave::BasicBlock<float>& gain = *terms[0].gain;
        // Example: a constant gain of 1.0000001 hands the signal's own block on, with no copy; a
        // gain of 0.999 is summed normally.
        if (gain.isConstant() && std::fabs(gain.data()[0] - 1.0f) <= kEpsilon) {
            setCurrentBlock(*terms[0].signal);
            return;
        }
    }
    using V = simd::Native;
    const int n = roundUp4(count);
    float* y = block->data();
    bool constant = true;
    bool gainsConstant = true;
    for (int k = 0; k < used; ++k) {
        // The result is constant only if every signal and every gain is constant; gainsConstant
        // looks at the gains alone.
        constant = constant && terms[k].signal->isConstant() && terms[k].gain->isConstant();
        gainsConstant = gainsConstant && terms[k].gain->isConstant();
    }
    if (gainsConstant && used <= 3) {
        // Up to three constant gains (every mix of the delay): one pass, each
        // sample summed term by term as below.
        auto term = [&](int k) { return k < used ? terms[k].signal->data() : nullptr; };
        auto gain = [&](int k) { return k < used ? terms[k].gain->data()[0] : 0.0f; };
        sumConstantGains(term(0), gain(0), term(1), gain(1), term(2), gain(2), y, n);
        setCurrentBlock(*block);
        block->setConstant(constant);
        return;
    }
    // With a varying gain or more than three terms, each term is handled on its own: term 0 writes
    // y and later terms add to it.
    for (int k = 0; k < used; ++k) {
        const float* x = terms[k].signal->data();
        const wave::BasicBlock<float>& gain = *terms[k].gain;
        if (gain.isConstant()) {
            // A constant block holds its value in every sample.
            const V::F g = V::splat(gain.data()[0]);
            if (k == 0)
                for (int i = 0; i < n; i += 4)
                    V::store(y + i, V::load(x + i) * g);
            else
                for (int i = 0; i < n; i += 4)
                    V::store(y + i, V::load(y + i) + V::load(x + i) * g);
        } else {
            const float* g = gain.data();
            // A varying gain is multiplied sample by sample.
            if (k == 0)
                for (int i = 0; i < n; i += 4)
                    V::store(y + i, V::load(x + i) * V::load(g + i));
            else
                for (int i = 0; i < n; i += 4)
                    V::store(y + i, V::load(y + i) + V::load(x + i) * V::load(g + i));
        }
    }
    setCurrentBlock(*block);
    block->setConstant(constant);
}

void Mixer::produceFastSum(wave::BasicBlock<float>* block, int count) noexcept {
    // Every block is pulled first (in input order), then the sum is taken
    // term by term: y = t0, then y = y + tk, which is the order of the
    // written-out sum t0 + t1 + t2 + ...
    Term terms[kFastSumInputs];
    int used = 0;
    // Walks links_, so its size must match the inputs (updateFastSum). At most kFastSumInputs
    // entries fit terms, which fastSum_ only allows when the count is at most 16.
    for (const Link& link : links_) {
        // The gain is pulled before the signal, so a spared input's signal is never pulled this
        // block.
        const wave::BasicBlock<float>& g = link.gain->pull(count);
        if (sparesSignal(g)) continue;
        // The signal is non-null here because the kernel is only chosen with every input
        // connected.
        terms[used++] = {&link.signal->pull(count), &g};
    }
    finishSum(terms, used, block, count);
}

void Mixer::produceSettled(const SettledTerm* settled, int used, int count) noexcept {
    // The settled delay's mixes at rest: two or three constant gains, the sum
    // straight from the terms, or a lone unity gain handing its signal on, as
    // finishSum gives them; anything else goes the general way.
    auto sum = [&](const wave::BasicBlock<float>& x0, float g0, const wave::BasicBlock<float>& x1, float g1,
                   const wave::BasicBlock<float>* x2, float g2) {
        // The mixer writes into its own block, since produceSettled receives none.
        wave::BasicBlock<float>* block = getOwnBlock();
        sumConstantGains(x0.data(), g0, x1.data(), g1, x2 != nullptr ? x2->data() : nullptr, g2,
                         block->data(), roundUp4(count));
        setCurrentBlock(*block);
        // Only the signals decide constancy here, because these branches are reached only with
        // constant gains.
        block->setConstant(x0.isConstant() && x1.isConstant() && (x2 == nullptr || x2->isConstant()));
    };
    if (used == 2) {
        const wave::BasicBlock<float>& g0 = *settled[0].gain;
        const wave::BasicBlock<float>& g1 = *settled[1].gain;
        if (g0.isConstant() && g1.isConstant()) {
            sum(settled[0].signal->getCurrentBlock(), g0.data()[0], settled[1].signal->getCurrentBlock(),
                g1.data()[0], nullptr, 0.0f);
            return;
        }
    } else if (used == 3) {
        const wave::BasicBlock<float>& g0 = *settled[0].gain;
        const wave::BasicBlock<float>& g1 = *settled[1].gain;
        const wave::BasicBlock<float>& g2 = *settled[2].gain;
        if (g0.isConstant() && g1.isConstant() && g2.isConstant()) {
            sum(settled[0].signal->getCurrentBlock(), g0.data()[0], settled[1].signal->getCurrentBlock(),
                g1.data()[0], &settled[2].signal->getCurrentBlock(), g2.data()[0]);
            return;
        }
    } else if (used == 1) {
        const wave::BasicBlock<float>& gain = *settled[0].gain;
        if (gain.isConstant() && std::fabs(gain.data()[0] - 1.0f) <= kEpsilon) {
            setCurrentBlock(settled[0].signal->getCurrentBlock());
            return;
        }
    }
    // Examples that take this route: two terms with one varying gain, a lone term with gain 0.5,
    // or four terms.
    produceSettledGeneral(settled, used, count);
}

void Mixer::produceSettledGeneral(const SettledTerm* settled, int used, int count) noexcept {
    Term terms[kFastSumInputs];
    // Counts above kFastSumInputs are cut to fit terms, dropping the later ones; a negative count
    // becomes 0 and gives the zero block.
    used = std::clamp(used, 0, kFastSumInputs);
    for (int k = 0; k < used; ++k)
        terms[k] = {&settled[k].signal->getCurrentBlock(), settled[k].gain};
    finishSum(terms, used, getOwnBlock(), count);
}
