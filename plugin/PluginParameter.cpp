/*
 * Implements the parameter classes that turn values between normalized, internal, plain and text
 * forms. AbstractPluginParameter registers itself with its owner on construction and gives
 * identity conversions and refusing or pass-through defaults. FloatPluginParameter chains a curve,
 * a range scale and offset, a unit scale and offset and a display map to get from a normalized
 * value to a plain one, and runs the inverses backward. It formats values through a unit, a
 * formatter or a number format, and it parses typed text with prefixes, suffixes, percentages and
 * note names. IndexedParameterRange maps between stored values, indices and linear positions,
 * using an optional index table and key-bounded sub-ranges.
 */
#include "plugin/PluginParameter.h"

#include "foundation/StringUtils.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// One float step at 1. setValue ignores changes this small, and rescale treats a plain reference
// value within it as zero.
constexpr float kValueEpsilon = 1.1920929e-7f;

// A null map acts as the identity, so an unset curve or display map leaves values as they are.
float applyMap(ValueMapFunction map, float x) {
    return map != nullptr ? map(x) : x;
}

size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && isAsciiSpace(text[pos]))
        ++pos;
    return pos;
}

// Keeps a 64-bit sum in range; tableOffset plus a table position can exceed int32.
int32_t saturateToInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

} // namespace

// AbstractPluginParameter

AbstractPluginParameter::AbstractPluginParameter(GenericParameterOwner* owner, int32_t kind, std::string name)
    : name_(std::move(name)), owner_(owner), kind_(kind) {
    hostName_ = this->name_;
    // The owner records the parameter and returns its index; with no owner, index_ keeps its
    // initial value.
    if (owner != nullptr) index_ = owner->addParameter(this);
}

AbstractPluginParameter::~AbstractPluginParameter() = default;

// In the base class the normalized, plain and internal forms coincide until a derived class
// overrides these.
float AbstractPluginParameter::plainToNormalized(float plain) const {
    return plain;
}

float AbstractPluginParameter::internalToNormalized(float internal) const {
    return internal;
}

float AbstractPluginParameter::normalizedToPlain(float value) const {
    return value;
}

float AbstractPluginParameter::normalizedToInternal(float value) const {
    return value;
}

float AbstractPluginParameter::toLinearNormalizedInRange(float value, int32_t) const {
    return toLinearNormalized(value);
}

// The default refuses all text: value becomes the current value and false is returned.
bool AbstractPluginParameter::textToValue(const std::string&, float& value) const {
    value = getValue();
    return false;
}

bool AbstractPluginParameter::fromLinearNormalizedInRange(float position, int32_t, float& value) const {
    value = fromLinearNormalized(position);
    return true;
}

// A maxLength of 0 or less means no limit; otherwise the text is cut to that many bytes, e.g.
// "12.5 dB" with 4 gives "12.5".
std::string AbstractPluginParameter::valueToText(float value, int32_t maxLength) const {
    std::string text = formatValue(value);
    if (maxLength > 0 && text.size() > static_cast<size_t>(maxLength))
        text.resize(static_cast<size_t>(maxLength));
    return text;
}

int32_t AbstractPluginParameter::rangeBoundForKey(int32_t) const {
    return -1;
}

// Scales the plain value by newReference/oldReference in plain units. With identity conversions,
// value 0.4, old 0.5 and new 0.25 give 0.4*0.25/0.5 = 0.2. A plain old reference near zero cannot
// divide, so the value is shifted by the difference instead.
float AbstractPluginParameter::rescale(float value, float oldReference, float newReference) const {
    const float oldPlain = normalizedToPlain(oldReference);
    if (std::fabs(oldPlain) > kValueEpsilon)
        return plainToNormalized(normalizedToPlain(value) * normalizedToPlain(newReference) / oldPlain);
    return value + newReference - oldReference;
}

bool AbstractPluginParameter::hasValueNames() const {
    return false;
}

void AbstractPluginParameter::applyValue(float) {}

// FloatPluginParameter

FloatPluginParameter::FloatPluginParameter(GenericParameterOwner* owner, std::string name)
    : TypedPluginParameter<float>(owner, 0, std::move(name)) {
    display_.parameter = this;
}

// Normalized to internal: curve first, then the range scale and offset. With rangeScale 2 and
// rangeOffset -1 and no curve, 0.75 gives 0.5.
float FloatPluginParameter::normalizedToInternal(float v) const {
    return applyMap(display_.curve, v) * display_.rangeScale + display_.rangeOffset;
}

float FloatPluginParameter::normalizedToPlain(float v) const {
    return applyMap(display_.displayMap, normalizedToInternal(v) * display_.unitScale + display_.unitOffset);
}

// The exact reverse of normalizedToPlain, which holds only if each inverse map really inverts its
// map.
float FloatPluginParameter::plainToNormalized(float plain) const {
    const float internal =
        (applyMap(display_.inverseDisplayMap, plain) - display_.unitOffset) / display_.unitScale;
    return internalToNormalized(internal);
}

float FloatPluginParameter::internalToNormalized(float internal) const {
    return applyMap(display_.inverseCurve, (internal - display_.rangeOffset) / display_.rangeScale);
}

// A span of zero or NaN gives 0 rather than a division by zero.
float FloatPluginParameter::toLinearNormalized(float v) const {
    const float span = maximum_ - minimum_;
    if (!(span != 0.0f)) return 0.0f;
    return (v - minimum_) / span;
}

// No clamping: positions outside 0..1 give values outside the range.
float FloatPluginParameter::fromLinearNormalized(float position) const {
    return minimum_ + position * (maximum_ - minimum_);
}

// NaN goes to the minimum.
float FloatPluginParameter::clampToRange(float v) const {
    if (std::isnan(v) || v < minimum_) return minimum_;
    return v > maximum_ ? maximum_ : v;
}

// A clamped value within kValueEpsilon of the stored one is dropped, with no store and no owner
// notification.
void FloatPluginParameter::setValue(float newValue, int32_t flags) {
    const float clamped = clampToRange(newValue);
    if (std::fabs(clamped - getValue()) <= kValueEpsilon) return;
    value_.store(clamped, std::memory_order_relaxed);
    notifyOwner(clamped, flags);
}

// Each listener gets the internal form, in the order they were added; a listener added twice
// receives it twice.
void FloatPluginParameter::applyValue(float newValue) {
    const float internal = normalizedToInternal(newValue);
    for (ValueAssignable<float>* listener : valueListeners_)
        listener->setValue(internal);
}

// A unit that formats the value itself wins. Otherwise the formatter or number format is used, and
// the separator and label are appended only when a label exists.
std::string FloatPluginParameter::formatValue(float v) const {
    const float plain = normalizedToPlain(v);
    std::string text;
    if (display_.unit != nullptr && display_.unit->valueToText(plain, text)) return text;
    text = display_.formatter != nullptr ? display_.formatter(plain)
                                         : formatNumber(plain, display_.numberFormat);
    if (!display_.unitLabel.empty()) {
        text += display_.separator.getValue();
        text += display_.unitLabel;
    }
    return text;
}

// result starts at the current value, so every false return leaves the current value. Commas
// become dots, so "1,5" reads 1.5, and an optional prefix after leading blanks is skipped.
bool FloatPluginParameter::textToValue(const std::string& typed, float& result) const {
    const float current = getValue();
    result = current;

    const std::string text = replaceAll(typed, ",", ".");
    size_t pos = skipBlanks(text, 0);
    const std::string& prefix = display_.prefix.getValue();
    if (!prefix.empty() && text.compare(pos, prefix.size(), prefix) == 0)
        pos = skipBlanks(text, pos + prefix.size());

    double parsed = 0.0;
    const TypedNumber read = readTypedNumber(text, pos, parsed);
    if (read == TypedNumber::kRefused) return false;
    if (read == TypedNumber::kNone) {
        // A note name: the unit gives the base-2 logarithm of a frequency.
        // The value is left unclamped (setValue clamps it), but must be a
        // number.
        float log2Frequency = 0.0f;
        if (display_.unit == nullptr || !display_.unit->textToValue(text.substr(pos), log2Frequency))
            return false;
        // The unit gives log2 of a frequency. For example, 8 becomes 256 in plain units before
        // normalizing.
        const float v = plainToNormalized(std::exp2(log2Frequency));
        if (!std::isfinite(v)) return false;
        result = v;
        return true;
    }
    // The value is a float: a number beyond a float's range becomes an
    // infinity of its sign, which is clamped to the end of the range below.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr double kLargest = FLT_MAX;
    float number = parsed > kLargest    ? kInfinity
                   : parsed < -kLargest ? -kInfinity
                                        : static_cast<float>(parsed);

    // The suffix is the next blank-delimited word; anything after it is ignored.
    pos = skipBlanks(text, pos);
    size_t wordEnd = pos;
    while (wordEnd < text.size() && !isAsciiSpace(text[wordEnd]))
        ++wordEnd;
    const std::string_view suffix = std::string_view(text).substr(pos, wordEnd - pos);

    // The plain bounds come from both range ends; fmin and fmax order them, since a display map
    // may run downward.
    const float plainAtMin = normalizedToPlain(minimum_);
    const float plainAtMax = normalizedToPlain(maximum_);
    const float lower = std::fmin(plainAtMin, plainAtMax);
    const float upper = std::fmax(plainAtMin, plainAtMax);

    // When the label is not itself "%", the number is a percentage of the linear range with no
    // plain conversion: range 0..2 and "25 %" give 0.5.
    if (suffix == "%" && display_.unitLabel != "%") {
        // A percentage of the range.
        result = clampToRange(fromLinearNormalized(number * 0.01f));
        return true;
    }
    if (suffix.empty()) {
        if (display_.unit != nullptr)
            display_.unit->adjustBareNumber(number, normalizedToPlain(current), lower, upper);
    } else if (display_.unit != nullptr) {
        const FloatPluginParameterUnit::Alternate* alternate = display_.unit->findAlternate(suffix);
        if (alternate == nullptr) return false;
        number = alternate->convert(number * alternate->factor);
    } else if (!equalsNoCase(suffix, display_.unitLabel)) {
        return false;
    }

    // A range of negative plain values (decibels at or below 0): 12 means -12.
    if (!(upper > 0.0f)) number = -std::fabs(number);
    // Clamped in plain units (NaN to the lower bound), then clamped again after normalizing.
    if (std::isnan(number) || number < lower)
        number = lower;
    else if (number > upper)
        number = upper;
    result = clampToRange(plainToNormalized(number));
    return true;
}

// Re-clamps the stored value into the new range without notifying the owner.
void FloatPluginParameter::setRange(float newMinimum, float newMaximum) {
    minimum_ = newMinimum;
    maximum_ = newMaximum;
    initValue(getValue());
}

// Stores without the epsilon check or notification, unlike setValue.
void FloatPluginParameter::initValue(float newValue) {
    value_.store(clampToRange(newValue), std::memory_order_relaxed);
}

// Maps [minimum, maximum] linearly onto [low, high] and clears the unit scaling. Range 0..1 with
// low 20 and high 20000 gives scale 19980 and offset 20.
void FloatPluginParameter::setDisplayRange(float low, float high) {
    const float span = maximum_ - minimum_;
    // An empty range has no scale; keep it and map its one value to low.
    display_.rangeScale = span != 0.0f ? (high - low) / span : 1.0f;
    display_.rangeOffset = low - minimum_ * display_.rangeScale;
    display_.unitOffset = 0.0f;
    display_.unitScale = 1.0f;
}

// A null unit leaves the label and whatever an earlier unit installed in place; a non-null unit
// sets the label before installing.
void FloatPluginParameter::setUnit(const FloatPluginParameterUnit* newUnit) {
    display_.unit = newUnit;
    if (newUnit != nullptr) {
        display_.unitLabel = newUnit->getLabel();
        newUnit->install(display_);
    }
}

void FloatPluginParameter::setCurve(ValueMapFunction curve, ValueMapFunction inverseCurve) {
    display_.curve = curve;
    display_.inverseCurve = inverseCurve;
}

void FloatPluginParameter::setDisplayMap(ValueMapFunction map, ValueMapFunction inverseMap) {
    display_.displayMap = map;
    display_.inverseDisplayMap = inverseMap;
}

// Nulls are ignored; duplicates are not checked.
void FloatPluginParameter::addValueListener(ValueAssignable<float>* listener) {
    if (listener != nullptr) valueListeners_.push_back(listener);
}

// Removes every copy of the listener.
void FloatPluginParameter::removeValueListener(ValueAssignable<float>* listener) {
    valueListeners_.erase(std::remove(valueListeners_.begin(), valueListeners_.end(), listener),
                          valueListeners_.end());
}

// IndexedParameterRange

int32_t IndexedParameterRange::clampIndex(double value) const {
    // NaN goes to minimum; values in range are truncated toward zero.
    if (std::isnan(value) || value < minimum) return minimum;
    if (value > maximum) return maximum;
    return static_cast<int32_t>(value); // within [minimum, maximum]: fits
}

// Without a table, stored values are indices. With the table {10,20,30} and offset 1, stored 20
// gives 2, and an unlisted 25 gives the offset 1.
int32_t IndexedParameterRange::indexOfStored(int32_t stored) const {
    if (indexTable.empty()) return stored;
    for (size_t position = 0; position < indexTable.size(); ++position) {
        if (indexTable[position] == stored)
            return saturateToInt32(static_cast<int64_t>(tableOffset) + static_cast<int64_t>(position));
    }
    return tableOffset;
}

// The reverse of indexOfStored, with the table position clamped: with the table above, index 5
// reaches position 4 and is clamped to 2, giving 30. The empty check comes first so last is never
// -1.
int32_t IndexedParameterRange::storedOfIndex(int32_t index) const {
    if (indexTable.empty()) return index;
    int64_t position = static_cast<int64_t>(index) - tableOffset;
    const int64_t last = static_cast<int64_t>(indexTable.size()) - 1;
    position = std::clamp<int64_t>(position, 0, last);
    return indexTable[static_cast<size_t>(position)];
}

// Out-of-range doubles are clamped to int32 before the cast; the result is not clamped to
// [minimum, maximum].
int32_t IndexedParameterRange::indexOfInternal(double internal) const {
    if (std::isnan(internal)) return minimum;
    const double limited = std::clamp(internal, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return indexOfStored(static_cast<int32_t>(limited));
}

// The span is computed in 64 bits so that extreme bounds cannot overflow.
float IndexedParameterRange::toLinearNormalized(double value) const {
    const int64_t span = static_cast<int64_t>(maximum) - minimum;
    if (span <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(clampIndex(value)) - minimum) /
                              static_cast<double>(span));
}

float IndexedParameterRange::fromLinearNormalized(double position) const {
    const int64_t span = static_cast<int64_t>(maximum) - minimum;
    if (span <= 0) return static_cast<float>(minimum);
    const double r = static_cast<double>(span);
    // The half step makes truncation round to nearest. For range 0..4, position 0.6 gives 2.9,
    // which is index 2, and 0.65 gives 3.1, which is index 3.
    double steps = (0.5 / r + position) * r;
    if (std::isnan(steps) || steps < 0.0)
        steps = 0.0;
    else if (steps > r)
        steps = r;
    return static_cast<float>(minimum + static_cast<int64_t>(steps));
}

// ranges holds (bound, key) pairs walked in order. The first pair whose key is at least key gives
// the upper bound, and the previous pair's bound, or minimum, gives the lower. With
// {(10,60),(20,72)}, key 64 gives 10..20 with passedPair set.
void IndexedParameterRange::limitsForKey(int32_t key, int32_t& lower, int32_t& upper,
                                         bool& passedPair) const {
    lower = minimum;
    passedPair = false;
    for (const auto& [bound, pairKey] : ranges) {
        if (pairKey >= key) {
            upper = bound;
            return;
        }
        lower = bound;
        passedPair = true;
    }
    upper = maximum;
}

float IndexedParameterRange::toLinearNormalizedInRange(double value, int32_t key) const {
    int32_t lower = 0;
    int32_t upper = 0;
    bool passed = false;
    limitsForKey(key, lower, upper, passed);
    // Only values in (lower, upper] map, so upper - lower is never zero at the division.
    if (std::isnan(value) || value <= lower || value > upper) return 0.0f;
    return static_cast<float>((value - lower) / (static_cast<double>(upper) - lower));
}

bool IndexedParameterRange::fromLinearNormalizedInRange(double position, int32_t key, float& value) const {
    int32_t lower = 0;
    int32_t upper = 0;
    bool passed = false;
    limitsForKey(key, lower, upper, passed);
    const int64_t span = static_cast<int64_t>(upper) - lower;
    int64_t steps = 0;
    if (span > 0) {
        const double r = static_cast<double>(span);
        // Rounds like fromLinearNormalized, but x between -1 and 0 counts as 0 steps and lower
        // values as -1, both giving lower. The result is false only when a pair was passed and no
        // step taken: in the example above, position 0 gives 10 and false.
        const double x = (0.5 / r + position) * r;
        if (std::isnan(x))
            steps = 0;
        else if (x < 0.0)
            steps = x > -1.0 ? 0 : -1; // truncation toward zero
        else
            steps = x > r ? span : static_cast<int64_t>(x);
    }
    value = static_cast<float>(steps < 0 ? static_cast<int64_t>(lower) : lower + steps);
    return !passed || steps > 0;
}

// The bound of the first pair whose key matches exactly, or -1 if none does.
int32_t IndexedParameterRange::rangeBoundForKey(int32_t key) const {
    for (const auto& [bound, pairKey] : ranges) {
        if (pairKey == key) return bound;
    }
    return -1;
}

std::string IndexedParameterRange::formatIndex(int32_t index) const {
    // valueNames must point to a list. Names are indexed from minimum; indices outside the list
    // show their stored value in decimal.
    const std::vector<std::string>& names = *valueNames;
    const int64_t position = static_cast<int64_t>(index) - minimum;
    if (position >= 0 && position < static_cast<int64_t>(names.size()))
        return names[static_cast<size_t>(position)];
    return std::to_string(storedOfIndex(index));
}

bool IndexedParameterRange::textToIndex(const std::string& text, int32_t& index) const {
    const std::vector<std::string>& names = *valueNames;
    auto acceptPosition = [&](size_t position) {
        const int64_t candidate = static_cast<int64_t>(minimum) + static_cast<int64_t>(position);
        if (candidate > maximum) return false;
        index = static_cast<int32_t>(candidate);
        return true;
    };
    // An exact match is searched first, then a case-insensitive one, so an exact name wins over an
    // earlier name that differs only in case. Names whose index would exceed maximum are skipped.
    for (size_t position = 0; position < names.size(); ++position) {
        if (names[position] == text && acceptPosition(position)) return true;
    }
    for (size_t position = 0; position < names.size(); ++position) {
        if (compareNoCase(names[position], text) == 0 && acceptPosition(position)) return true;
    }

    // A stored value, read as "%d" reads it (blanks, a sign, digits; the
    // rest is ignored), without the C locale. Too large: refused.
    size_t pos = skipBlanks(text, 0);
    // from_chars rejects a leading '+', so it is skipped only when a digit follows. A '-' is read
    // directly, and overflow makes read.ec non-zero.
    if (pos < text.size() && text[pos] == '+' && pos + 1 < text.size() && isAsciiDigit(text[pos + 1])) ++pos;
    int32_t stored = 0;
    const auto read = std::from_chars(text.data() + pos, text.data() + text.size(), stored);
    if (read.ec != std::errc()) return false;
    const int32_t candidate = indexOfStored(stored);
    if (candidate < minimum || candidate > maximum) return false;
    index = candidate;
    return true;
}
