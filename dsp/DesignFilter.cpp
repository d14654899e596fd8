/*
 * Supplies the resonance, cubic and clip level for a state-variable filter in one of three ways.
 * In the manual state they come from the three manual properties. Without a style the base
 * filter's own shaping is used. Otherwise they are looked up in the style's three tables, at a
 * column taken from the frequency and a row taken from the peak. setStyle swaps the clip table,
 * and a change of the manual values or the state clears the filter's state.
 */
#include "dsp/DesignFilter.h"

#include <cmath>

DesignFilter::DesignFilter(wave::Environment& environment, const Style* style, StateVariableFilter* partner)
    : StateVariableFilter(environment, style != nullptr ? &style->clipTable() : nullptr, partner),
      manualClipLevel(this, 0.1f, 10.0f, 0.1f), manualCubic(this, 0.0f, 0.1f, 0.0f),
      manualResonance(this, 0.0f, 5.0f, 0.0f), state(this, kCharacteristic), style_(style) {}

DesignFilter::~DesignFilter() = default;

void DesignFilter::setStyle(const Style* style) noexcept {
    // Coefficients are forgotten only when the style really changes, but the clip table is set
    // again either way.
    if (style != style_) forgetCoefficients();
    style_ = style;
    setClipTable(style != nullptr ? &style->clipTable() : nullptr);
}

void DesignFilter::propertyChanged(AbstractProperty& property) {
    StateVariableFilter::propertyChanged(property);
    // The base class handles the change first; only the manual values and the state also clear the
    // filter state.
    if (&property == &manualClipLevel || &property == &manualCubic || &property == &manualResonance ||
        &property == &state)
        clearState();
}

void DesignFilter::shapeResonance(float frequency, float peak, float& resonance, float& cubic,
                                  float& clipLevel) noexcept {
    // Frequency and peak are recorded before any early return, so the manual and style-less paths
    // record them too.
    lastFrequency_ = frequency;
    lastPeak_ = peak;
    if (state.getValue() == kManual) {
        clipLevel = manualClipLevel.getValue();
        resonance = manualResonance.getValue();
        // A manual resonance below 0.1 forces the cubic term to 0.
        cubic = resonance >= 0.1f ? manualCubic.getValue() : 0.0f;
        return;
    }
    if (style_ == nullptr) {
        StateVariableFilter::shapeResonance(frequency, peak, resonance, cubic, clipLevel);
        return;
    }
    const Style& s = *style_;
    const float last = float(s.size.getValue() - 1);
    float column = (frequency - s.low.getValue()) * s.indexScale();
    // The column is clamped into [0, size - 1]; a NaN fails the > 0 test and gives 0.
    column = column > 0.0f ? (column < last ? column : last) : 0.0f;
    // The peak scales the last row index, so with size 9 a peak of 0.5 gives row 4.
    float row = last * peak;
    row = row > 0.0f ? (row < last ? row : last) : 0.0f;
    const FilterSettingTable& levels = s.clipLevelTable();
    const FilterSettingTable& cubics = s.cubicTable();
    const FilterSettingTable& resonances = s.resonanceTable();
    float level;
    // When all three tables share n, the position is computed once and reused; otherwise each
    // table interpolates on its own.
    if (levels.n() == cubics.n() && levels.n() == resonances.n()) {
        const FilterSettingTable::Position at = FilterSettingTable::position(column, row, levels.n());
        level = levels.value(at);
        cubic = cubics.value(at);
        resonance = resonances.value(at);
    } else {
        level = levels.value(column, row);
        cubic = cubics.value(column, row);
        resonance = resonances.value(column, row);
    }
    // The looked-up clip level never falls below 0.1.
    clipLevel = level > 0.1f ? level : 0.1f;
}
