/*
 * Maps MIDI data onto modulation values. The Cache keeps the latest value of each cell and pushes
 * every change to each registered source through onMidiValue. A source drops the cells other than
 * the one its midiInput (and, for controllers, its controller number) selects, shapes the value
 * through its response curve and range, and sets its output parameter. produce() advances that
 * output, multiplies it by the gain bus, and holds the block while value and gain stay put.
 * Property changes re-run onMidiValue on the cached cell so that a new curve, range or input acts
 * at once, unless a reset has left the output at zero.
 */
#include "modulation/MidiModSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Key numbers: key / 120, with key 48 at 0.4.
constexpr float kKeyScale = 0.008333334f;
// ln(10) / 20.
constexpr float kDbToExponent = 0.1151292546497023f;
// 1 / ln(11).
constexpr float kInvLn11 = 0.417032390832901f;
// The straight piece of the exponential curve meets the decibel piece at 0.1.
constexpr float kExpLinearSlope = 0.23988324f;
// Output changes of 0.15 and more count as large: the span is 0.5.
constexpr float kOutputSpan = 0.5f;

// The curves map 0..1 onto 0..1. kExp spans 36 dB above 0.1, so 0.5 gives 10^-0.9, about 0.126,
// and it runs straight to 0 below that. kLog and kSine reach 0 and 1 at the ends, and kSine gives
// 0.5 at 0.5. Unknown curves stay linear.
float magnitudeCurve(MidiModSource::ResponseCurve curve, float a) {
    switch (curve) {
    case MidiModSource::ResponseCurve::kExp:
        return a <= 0.1f ? a * kExpLinearSlope : std::exp((a - 1.0f) * 36.0f * kDbToExponent);
    case MidiModSource::ResponseCurve::kLog:
        return std::log(10.0f * a + 1.0f) * kInvLn11;
    case MidiModSource::ResponseCurve::kSqr:
        return a * a;
    case MidiModSource::ResponseCurve::kSqrt:
        return std::sqrt(a);
    case MidiModSource::ResponseCurve::kSine:
        return (std::sin((a - 0.5f) * std::numbers::pi_v<float>) + 1.0f) * 0.5f;
    default:
        return a;
    }
}
} // namespace

// ------------------------------------------------------------------- Cache --

MidiModSource::Cache::Cache() {
    // The first 16 registrations take no reallocation.
    listeners_.reserve(16);
}

void MidiModSource::Cache::addListener(MidiModSource* source) {
    if (source != nullptr) listeners_.push_back(source);
}

void MidiModSource::Cache::removeListener(MidiModSource* source) {
    // Removes every copy of the source, so duplicate registrations all go.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), source), listeners_.end());
}

// Every listener gets every cell and filters on its own input.
void MidiModSource::Cache::notify(std::int32_t c) {
    float value = cells_[std::size_t(c)];
    for (MidiModSource* source : listeners_)
        source->onMidiValue(c, value);
}

void MidiModSource::Cache::channelPressure(float value) {
    cells_[kPressureCell] = value;
    notify(kPressureCell);
}

// Key pressure writes the same cell as channel pressure, but only for keys that pass the filter.
void MidiModSource::Cache::keyPressure(int32_t key, float value) {
    if (!passesFilter(key)) return;
    cells_[kPressureCell] = value;
    notify(kPressureCell);
}

void MidiModSource::Cache::controlChange(int32_t number, int32_t, float normalised) {
    if (number < 0 || number > 127) return;
    cells_[std::size_t(number)] = normalised;
    notify(number);
}

void MidiModSource::Cache::modWheel(float value) {
    cells_[kModWheelCell] = value;
    notify(kModWheelCell);
}

// A filtered key leaves both cells untouched. Velocity is notified before the key, and the key is
// stored as a float.
void MidiModSource::Cache::noteOn(int32_t key, float velocity) {
    if (!passesFilter(key)) return;
    cells_[kVelocityCell] = velocity;
    notify(kVelocityCell);
    cells_[kKeyCell] = float(key);
    notify(kKeyCell);
}

void MidiModSource::Cache::pitchBend(float value) {
    cells_[kPitchBendCell] = value;
    notify(kPitchBendCell);
}

// ------------------------------------------------------------------ Source --

float MidiModSource::curveValue(ResponseCurve curve, float x) {
    // Zero and NaN give 0. The curve acts on the magnitude and the sign is restored, so for kSqr,
    // -0.5 gives -0.25.
    if (x == 0.0f || std::isnan(x)) return 0.0f;
    float g = magnitudeCurve(curve, std::fabs(x));
    return x < 0.0f ? -g : g;
}

MidiModSource::MidiModSource(wave::Environment& environment, Cache& cache)
    : wave::Source(environment), gain(environment, 1.0f), cache_(&cache), output_(environment, 0.0f) {
    output_.setLimits(-1.0f, 1.0f, kOutputSpan);
    gain.setSourceListener(this);
    cache.addListener(this);
    registerComponent();
}

// Detaches the output from this source before leaving the cache's listeners.
MidiModSource::~MidiModSource() {
    output_.detachHolder(*this);
    cache_->removeListener(this);
}

void MidiModSource::onMidiValue(std::int32_t cell, float v) noexcept {
    // Cells 128 and above give input cell - 128; for example 131 gives 3, aftertouch. Lower cells
    // are controllers and must also match the controller number.
    std::int32_t input = cell >= 128 ? cell - 128 : static_cast<std::int32_t>(MidiInput::kController);
    if (input != static_cast<std::int32_t>(midiInput.getValue())) return;
    if (input == static_cast<std::int32_t>(MidiInput::kController) && cell != controller.getValue()) return;
    // A live value ends a reset, so later property changes refresh the output again.
    resetFlag_ = false;
    Range r = range.getValue();
    float result;
    bool note = false;
    switch (cell) {
    case Cache::kPitchBendCell:
        // Pitch bend is doubled before the curve and ignores the range: 0.25 gives 0.5 under a
        // linear curve.
        result = curve(2.0f * v);
        break;
    case Cache::kVelocityCell:
        result = curve(v);
        result = r == Range::kBipolar ? 2.0f * result - 1.0f : r == Range::kNegative ? result - 1.0f : result;
        note = true;
        break;
    case Cache::kKeyCell:
        // Key 60 gives 0.5 under a linear curve. In bipolar range curve(0.4) is subtracted, so key
        // 48 gives 0 and key 60 gives 0.1.
        result = curve(std::trunc(v) * kKeyScale);
        result = r == Range::kBipolar    ? result - curve(48.0f * kKeyScale)
                 : r == Range::kNegative ? result - 1.0f
                                         : result;
        note = true;
        break;
    default:
        result = curve(v);
        break;
    }
    // Other values ramp automatically (-1). Note values either wait as the pending note value or
    // ramp over the note ramp time.
    if (!note) {
        setOutput(result, -1.0f);
    } else if (cache_->noteValueMode == 1) {
        pendingNoteValue_ = result;
    } else {
        setOutput(result, noteRampTime_);
    }
}

void MidiModSource::propertyChanged(AbstractProperty& property) {
    if (&property == &resetToZero) {
        reset();
    } else if (&property == &responseCurve) {
        auto item = static_cast<std::int32_t>(responseCurve.getValue());
        // Curve values outside 1..5 fall back to linear.
        curve_ = item >= 1 && item <= 5 ? responseCurve.getValue() : ResponseCurve::kLinear;
    } else if (&property == &controller) {
        // Keep the controller inside the cells.
        std::int32_t clamped = std::clamp(controller.getValue(), 0, 127);
        // For example, 200 is rewritten as 127.
        if (clamped != controller.getValue()) {
            controller.setValue(clamped);
            return;
        }
    } else if (&property == &midiInput) {
        auto input = static_cast<std::int32_t>(midiInput.getValue());
        if (input < 0 || input > static_cast<std::int32_t>(MidiInput::kController)) {
            midiInput.setValue(MidiInput::kModWheel);
            return;
        }
    }
    // After a reset to zero, property edits leave the output at 0 until a new MIDI value arrives.
    if (resetFlag_) return;
    std::int32_t cell = midiInput.getValue() == MidiInput::kController
                            ? controller.getValue()
                            : static_cast<std::int32_t>(midiInput.getValue()) + 128;
    onMidiValue(cell, cache_->getCell(cell));
}

float MidiModSource::currentValue() const {
    return output_.getTarget() * gain.getSource()->currentValue();
}

void MidiModSource::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept {
    const wave::BasicBlock<float>& value = output_.advanceBlock(count);
    wave::Producer* gainSource = gain.getSource();
    int samples = count;
    // When applyGain leaves the output block unused, the value block itself is this source's block
    // and may be held for the output's whole fill count.
    if (!gain.applyGain(value.data(), block->data(), count)) {
        setCurrentBlock(value);
        samples = output_.getFillCount();
    } else {
        block->setConstant(value.isConstant() && gainSource->getCurrentBlock().isConstant());
    }
    // A settled value and a held gain keep this block until either moves.
    output_.holdOn(*this, samples, &gainSource, 1);
}

void MidiModSource::reset() {
    MidiInput input = midiInput.getValue();
    // Only note-driven inputs return to zero, and only while resetToZero is set.
    if (resetToZero.getValue() &&
        (input == MidiInput::kVelocity || input == MidiInput::kAftertouch || input == MidiInput::kKeyTrack)) {
        // A set to the value already targeted would leave a running glide
        // alone; passing through another value lands on 0 at once.
        setOutput(1.0f, 0.0f);
        setOutput(0.0f, 0.0f);
        resetFlag_ = true;
    }
}
