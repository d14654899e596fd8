/*
 * Defines the units that float parameters use. Each unit keeps an ordered list of typed suffixes,
 * each with a factor and an optional converter, and its label is always the first entry. Its
 * virtual methods format a plain value, read note names, set a parameter's display fields and
 * rescale a bare typed number. Derived units fill their suffix lists in their constructors and set
 * a formatter, number format, separator or display-map pair in install. readTypedNumber is the
 * shared number reader, which parseNoteName uses for cents after an octave. The singletons are
 * const objects built at static initialization.
 */
#include "plugin/PluginParameterUnit.h"

#include "dsp/ValueMaps.h"
#include "foundation/StringUtils.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Returns the first index at or after pos that is not an ASCII space, or text.size() when only
// blanks remain.
size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && isAsciiSpace(text[pos]))
        ++pos;
    return pos;
}

// The length of "infinity" or "inf" (any case) at the start of the text, else 0.
size_t infinityWordLength(std::string_view text) {
    // "infinity" is tried before "inf" so the whole longer word is consumed; in the other order
    // "infinity" would match as "inf" and leave "inity" unread.
    for (std::string_view word : {std::string_view("infinity"), std::string_view("inf")})
        if (text.size() >= word.size() && equalsNoCase(text.substr(0, word.size()), word)) return word.size();
    return 0;
}

// Whether a decimal number that lies beyond a double's range is too large
// (else too small): the decimal place of its first significant digit plus
// its exponent is positive for the one and far below zero for the other.
bool beyondLargest(std::string_view number) {
    constexpr long long kExponentLimit = 1000000000; // far beyond any double's exponent
    // Counts integer digits from the first significant one, or, below 1, minus the zeros after the
    // point: "1e400" gives 1 + 400 = 401, too large; "0.001e-400" gives -2 - 400 = -402, too
    // small.
    long long place = 0;
    bool point = false;
    bool significant = false;
    size_t i = 0;
    for (; i < number.size() && (isAsciiDigit(number[i]) || number[i] == '.'); ++i) {
        if (number[i] == '.') {
            point = true;
        } else if (!significant && number[i] == '0') {
            if (point) --place;
        } else {
            significant = true;
            // Capping place, like the exponent below, keeps the sum from overflowing on very long
            // digit strings.
            if (!point && place < kExponentLimit) ++place;
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        for (; i < number.size() && isAsciiDigit(number[i]); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), kExponentLimit);
    }
    return place + (negative ? -exponent : exponent) > 0;
}

} // namespace

TypedNumber readTypedNumber(std::string_view text, size_t& pos, double& value) {
    size_t p = pos;
    bool negative = false;
    // from_chars accepts no leading '+', so either sign is consumed here and applied to the
    // magnitude at the end.
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    // "inf" or "infinity" in any case, as the text of a level at its floor
    // reads ("-INF dB").
    if (const size_t length = infinityWordLength(text.substr(p)); length > 0) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        pos = p + length;
        return TypedNumber::kRead;
    }
    // Requiring a digit or '.' keeps from_chars from reading a second sign or "nan", which it
    // would accept; such text gives kNone and leaves pos unchanged.
    if (p >= text.size() || !(isAsciiDigit(text[p]) || text[p] == '.')) return TypedNumber::kNone;
    double parsed = 0.0;
    const auto result =
        std::from_chars(text.data() + p, text.data() + text.size(), parsed, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return TypedNumber::kNone; // a lone "."
    // Beyond a double's range: an infinity, or zero for a number too small.
    if (result.ec == std::errc::result_out_of_range)
        parsed = beyondLargest(text.substr(p, size_t(result.ptr - (text.data() + p))))
                     ? std::numeric_limits<double>::infinity()
                     : 0.0;
    else if (result.ec != std::errc() || !std::isfinite(parsed))
        return TypedNumber::kRefused;
    value = negative ? -parsed : parsed;
    // Even when out of range, result.ptr ends past the whole number, so pos skips it; a '-' turns
    // a too-small number into -0.0 and a too-large one into negative infinity.
    pos = static_cast<size_t>(result.ptr - text.data());
    return TypedNumber::kRead;
}

// Applies only the converter; the factor is not used here.
float FloatPluginParameterUnit::Alternate::convert(float number) const {
    return converter != nullptr ? converter(number) : number;
}

FloatPluginParameterUnit::FloatPluginParameterUnit(std::string label) {
    // The label becomes alternates_[0], which getLabel reads, so no unit has an empty list.
    addAlternate(std::move(label), 1.0f);
}

bool FloatPluginParameterUnit::valueToText(float, std::string&) const {
    return false;
}

bool FloatPluginParameterUnit::textToValue(const std::string&, float&) const {
    return false;
}

void FloatPluginParameterUnit::install(FloatParameterDisplay&) const {}

void FloatPluginParameterUnit::adjustBareNumber(float&, float, float, float) const {}

const FloatPluginParameterUnit::Alternate*
FloatPluginParameterUnit::findAlternate(std::string_view suffix) const {
    // Searches in insertion order, so the label wins over any later equal suffix; equality is
    // whole-text, so "sec" does not match "s".
    for (const Alternate& alternate : alternates_) {
        if (equalsNoCase(alternate.suffix, suffix)) return &alternate;
    }
    return nullptr;
}

void FloatPluginParameterUnit::addAlternate(std::string suffix, float factor, ValueMapFunction converter) {
    alternates_.push_back(Alternate{std::move(suffix), factor, converter});
}

// Frequencies.

FreqParameterUnit::FreqParameterUnit(std::string label) : FloatPluginParameterUnit(std::move(label)) {
    // Both suffixes use factor 1000 and no converter: "2.5 k" reads as 2500.
    addAlternate("kHz", 1000.0f);
    addAlternate("k", 1000.0f);
}

bool FreqParameterUnit::textToValue(const std::string& text, float& value) const {
    return parseNoteName(text, value);
}

void FreqParameterUnit::install(FloatParameterDisplay& display) const {
    display.formatter = formatFrequency;
}

void ExpFreqParameterUnit::install(FloatParameterDisplay& display) const {
    display.formatter = formatFrequency;
    display.displayMap = ratioFromOctavesExp;
    display.inverseDisplayMap = octavesFromRatio;
}

void ExpFreqWithZeroParameterUnit::install(FloatParameterDisplay& display) const {
    display.formatter = formatFrequency;
    display.displayMap = valueFromLog2Tail;
    display.inverseDisplayMap = log2WithLinearTail;
}

// Times.

MsParameterUnit::MsParameterUnit() : FloatPluginParameterUnit("ms") {
    addAlternate("sec", 1000.0f);
    addAlternate("s", 1000.0f);
}

bool MsParameterUnit::valueToText(float plain, std::string& text) const {
    // formatSeconds receives milliseconds here; SecParameterUnit multiplies by 1000 before calling
    // it, so both units share one formatter.
    text = formatSeconds(plain);
    return true;
}

void MsParameterUnit::adjustBareNumber(float& number, float currentPlain, float lowerPlain,
                                       float upperPlain) const {
    // With a range of 1 to 5000 ms, a typed 0.5 becomes 500 ms. With the value shown as seconds, 2
    // becomes 2000 ms, while 10 stays 10 ms because 10000 exceeds 5000. The early return keeps a
    // number from being scaled twice.
    if (number < lowerPlain) {
        number *= 1000.0f;
        return;
    }
    // Where the value reads "1.000 sec", a bare number typed there means
    // seconds, as long as it fits the range as seconds.
    if (formatsAsSeconds(currentPlain) && number * 1000.0f <= upperPlain) number *= 1000.0f;
}

SecParameterUnit::SecParameterUnit() : FloatPluginParameterUnit("sec") {
    addAlternate("s", 1.0f);
    addAlternate("ms", 0.001f);
}

bool SecParameterUnit::valueToText(float plain, std::string& text) const {
    text = formatSeconds(static_cast<double>(plain) * 1000.0);
    return true;
}

void SecParameterUnit::adjustBareNumber(float& number, float currentPlain, float lowerPlain,
                                        float upperPlain) const {
    // With a range of 0.001 to 10 s, a typed 250 becomes 0.25 s. With the value shown in
    // milliseconds, 5 becomes 0.005 s, while 0.0005 stays because 0.0000005 is below 0.001.
    if (number > upperPlain) {
        number *= 0.001f;
        return;
    }
    // Where the value reads "250.0 ms", a bare number typed there means
    // milliseconds, as long as it fits the range as milliseconds.
    if (!formatsAsSeconds(static_cast<double>(currentPlain) * 1000.0) && number * 0.001f >= lowerPlain)
        number *= 0.001f;
}

// Levels.

DBParameterUnitBase::DBParameterUnitBase(std::string label) : FloatPluginParameterUnit(std::move(label)) {
    // Both suffixes keep factor 1 and pass the number through gainToDb, so "2x" is read as a gain
    // rather than a level.
    addAlternate("x", 1.0f, gainToDb);
    addAlternate("*", 1.0f, gainToDb);
}

void DBParameterUnit::install(FloatParameterDisplay& display) const {
    display.formatter = formatDecibels;
}

void DBRangeParameterUnit::install(FloatParameterDisplay& display) const {
    display.numberFormat = "%.2f";
}

// Pitch intervals.

OctavesParameterUnit::OctavesParameterUnit() : FloatPluginParameterUnit("semitones") {
    // Matching is whole-word, so singular and plural forms are each listed; "1.5 oct" gives 18
    // semitones and "50 cents" gives 0.5.
    addAlternate("semitone", 1.0f);
    addAlternate("octaves", 12.0f);
    addAlternate("octave", 12.0f);
    addAlternate("oct", 12.0f);
    addAlternate("notes", 1.0f);
    addAlternate("note", 1.0f);
    addAlternate("cents", 0.01f);
    addAlternate("cent", 0.01f);
}

void OctavesParameterUnit::install(FloatParameterDisplay& display) const {
    display.displayMap = semitonesFromOctaves;
    display.inverseDisplayMap = octavesFromSemitones;
}

// Plain numbers with a label.

void PercentParameterUnit::install(FloatParameterDisplay& display) const {
    display.numberFormat = "*2f";
    // An empty separator puts the label right after the number, with no space.
    display.separator.setValue("");
}

void RatioParameterUnit::install(FloatParameterDisplay& display) const {
    display.numberFormat = "%.2f";
    display.separator.setValue("");
}

void SlopeParameterUnit::install(FloatParameterDisplay& display) const {
    display.numberFormat = "%.1f";
}

namespace ParameterUnits {
const HzParameterUnit hz;
const ExpFreqParameterUnit expFreq;
const ExpFreqWithZeroParameterUnit expFreqWithZero;
const MsParameterUnit ms;
const SecParameterUnit sec;
const DBParameterUnit dB("dB");
const DBParameterUnit dBTP("dBTP");
const DBRangeParameterUnit dBRange;
const OctavesParameterUnit semitones;
const PercentParameterUnit percent;
const RatioParameterUnit ratio;
const SlopeParameterUnit slope;
} // namespace ParameterUnits

bool parseNoteName(std::string_view text, float& log2Frequency) {
    // Leading blanks are allowed; empty or all-blank text is no note.
    size_t pos = skipBlanks(text, 0);
    if (pos >= text.size()) return false;
    int semitones = 0;
    // Natural letters map to semitones above C; any other character means the text is no note.
    switch (asciiToUpper(text[pos])) {
    case 'C':
        semitones = 0;
        break;
    case 'D':
        semitones = 2;
        break;
    case 'E':
        semitones = 4;
        break;
    case 'F':
        semitones = 5;
        break;
    case 'G':
        semitones = 7;
        break;
    case 'A':
        semitones = 9;
        break;
    case 'B':
        semitones = 11;
        break;
    default:
        return false;
    }
    ++pos;
    if (pos < text.size()) {
        // 'b' and 'B' both lower by one, so "Bb" and "BB" read alike; "Cb" gives -1, a semitone
        // below C of that octave.
        const char accidental = asciiToUpper(text[pos]);
        if (accidental == '#') {
            ++semitones;
            ++pos;
        } else if (accidental == 'B') {
            --semitones;
            ++pos;
        }
    }

    // Octave: an optional sign and decimal digits right after the name.
    double octave = 4.0;
    double cents = 0.0;
    size_t digits = pos;
    // A sign counts only when digits follow; "C-" keeps octave 4.
    if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) ++digits;
    if (digits < text.size() && isAsciiDigit(text[digits])) {
        int32_t parsedOctave = 0;
        size_t end = digits;
        while (end < text.size() && isAsciiDigit(text[end]))
            ++end;
        const auto result = std::from_chars(text.data() + digits, text.data() + end, parsedOctave);
        if (result.ec != std::errc()) return false; // too large for an int: refused, not wrapped
        // text[pos] is the character before the digits, so it holds any sign: "C-1" gives octave
        // -1.
        octave = text[pos] == '-' ? -static_cast<double>(parsedOctave) : static_cast<double>(parsedOctave);
        pos = end;

        // Cents: an optional decimal number, blanks allowed before it.
        size_t centsPos = skipBlanks(text, pos);
        double parsedCents = 0.0;
        // kNone leaves cents at 0; an infinite cents value makes the result infinite and fails the
        // check below.
        const TypedNumber centsRead = readTypedNumber(text, centsPos, parsedCents);
        if (centsRead == TypedNumber::kRefused) return false;
        if (centsRead == TypedNumber::kRead) cents = parsedCents;
    }

    // A4 gives (4+1)*12+9+0-69 = 0, so the result is the constant term alone; C4 gives 60-69 = -9,
    // and each 12 semitones add about 1.0.
    const double semitonesFromA4 = (octave + 1.0) * 12.0 + semitones + cents * 0.01 - 69.0;
    const double result = semitonesFromA4 * static_cast<double>(0.083333336f) + static_cast<double>(8.78136f);
    // A result that fits a double but not a float is refused: cents of 1e300 give about 1e298.
    if (!std::isfinite(result) || std::fabs(result) > static_cast<double>(FLT_MAX)) return false;
    log2Frequency = static_cast<float>(result);
    return true;
}

std::string formatFrequency(float hz) {
    const char* format = "%.3f";
    // Each threshold is half a last digit below the next power of ten, so a value that would round
    // up drops a decimal: 999.996 with "%.2f" would print "1000.00", but prints "1000.0" here.
    if (hz > 9999.95f)
        format = "%.0f";
    else if (hz > 999.995f)
        format = "%.1f";
    else if (hz > 99.9995f)
        format = "%.2f";
    return formatNumber(hz, format);
}

std::string formatDecibels(float db) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(db >= -179.9f)) return "-INF";
    return formatNumber(db, "%+.2f");
}
