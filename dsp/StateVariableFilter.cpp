#include "dsp/StateVariableFilter.h"

#include "dsp/BlockKernels.h"
#include "dsp/PairKernels.h"
#include "dsp/SvfGain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using enum GenericFilter::Response;
using enum GenericFilter::Slope;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
// Damping scale of bell and shelves by slope.
constexpr float kShelfDamping[4] = {0.2125f, 0.425f, 0.6375f, 0.85f};
// log2(44100): the frequency axis position of the rate the cubic term is tuned at.
constexpr float kLog2Of44100 = 15.428491f;
// ln(10) / 20: a level in dB times this is the natural log of its gain.
constexpr double kNepersPerDecibel = 0.1151292546497023;
// ln(10): 10^x = exp(x ln 10).
constexpr double kLn10 = 2.302585092994046;
// 1/40: a moved shelf divides (low) or multiplies (high) its frequency by
// sqrt(10^((L - P) / 40)), L the level and P the range in dB.
constexpr double kShelfMoveExponent = 0.025;
// The frequency coefficient's upper limit, which keeps a section below the
// rate where its recursion turns unstable.
constexpr float kMaxFrequencyCoefficient = 0.95f;
// Two low-pass stages near that limit lift the top of the band (the second
// stage's damping is held down there to keep it stable): up to 3.7 dB near
// Nyquist with the coefficient at 0.95. Up to 0.89 (at 48 kHz a cut-off of
// 21 kHz) they lift no frequency, so their coefficient stops there.
constexpr float kFlatTwoStageLowPass = 0.89f;
// Keeping a lane to its gain ceiling: at most this many designs tried, and
// done when the peak is known this closely or the gain lies this close
// below the ceiling (a log: 0.05 dB).
constexpr int kCeilingSteps = 8;
constexpr float kCeilingPeakTolerance = 0.001f;
constexpr double kCeilingLogTolerance = 0.00575;
// A lane's limit is decided per cell of its controls: 1/32 octave of
// frequency by 1/256 of peak.
constexpr float kCeilingFrequencyCells = 32.0f;
constexpr float kCeilingPeakCells = 256.0f;
// design's resonance peak for the peak's own damping.
constexpr float kOwnResonance = std::numeric_limits<float>::infinity();

// The whole number at or below x, within +-1e6.
std::int32_t cellOf(float x) {
    x = std::clamp(x, -1e6f, 1e6f);
    const auto whole = std::int32_t(x);
    return float(whole) > x ? whole - 1 : whole;
}

bool isBellOrShelf(int response) {
    return response >= kBell && response <= kHighShelfMoved;
}

} // namespace

StateVariableFilter::StateVariableFilter(wave::Environment& environment, const ClipTable* clipTable,
                                         StateVariableFilter* partner)
    : ParallelFilterUnit(environment), bellRange(this, 20.0f), oversampling(this, kOversamplingOff),
      shelfRange(this, 20.0f), tables_(FilterTables::shared()),
      clipTable_(clipTable != nullptr ? clipTable : &tables_.clip),
      maxBlock_(std::max(environment.maxBlockSize(), environment.getMaxChunkSize())) {
    if (partner != nullptr && partner->maxBlock_ >= maxBlock_) {
        work_ = partner->work_;
        maxBlock_ = partner->maxBlock_;
        sharesWork_ = partner->sharesWork_ = true;
    } else {
        ownWork_.resize(kWorkBlockRows * maxBlock_);
        work_ = ownWork_.data();
    }
    band_.resize(kMaxStages * kLanes);
    low_.resize(kMaxStages * kLanes);
    limits_.resize(std::size_t(kLanes * kCeilingSets * kCeilingWays));
    oldestWay_.resize(std::size_t(kLanes * kCeilingSets));
    const int m = maxBlock_;
    float* w = work_;
    arrays_ = Arrays{w,          w + 4 * m,  w + 20 * m, w + 24 * m, w + 28 * m,
                     w + 32 * m, w + 36 * m, w + 40 * m, w + 52 * m, w + 56 * m};
    const Arrays& a = arrays_;
    const std::size_t stride = std::size_t(m * kLanes);
    chain_.stages[0] = OversampledSvfCoefficients{a.f, a.q, a.low, a.band, a.high, a.inputGain, a.cubic};
    for (int st = 1; st < kMaxStages; ++st)
        chain_.stages[st] =
            OversampledSvfCoefficients{a.f, a.q + std::size_t(st) * stride, a.low, a.band, a.high};
    for (int lane = 0; lane < kLanes; ++lane) {
        chain_.clip.scales[lane] = a.clipScale + lane * m;
        chain_.clip.gains[lane] = a.clipLevel + lane * m;
    }
    chain_.lanes = SvfChainLanes{chain_.in, chain_.out, segments(), chain_.stages,
                                 stages_,   &band_[0],  &low_[0],   &chain_.clip};
    setKeepsCoefficients(true);
    setFamily(Family::kStateVariable);
}

StateVariableFilter::~StateVariableFilter() = default;

void StateVariableFilter::setClipTable(const ClipTable* table) noexcept {
    clipTable_ = table != nullptr ? table : &tables_.clip;
    prepared_ = false;
}

void StateVariableFilter::propertyChanged(AbstractProperty& property) {
    ParallelFilterUnit::propertyChanged(property);
    prepared_ = false;
}

bool StateVariableFilter::supportsSlope(int s) const {
    return s != 0 || isBellOrShelf(response.getValue());
}

void StateVariableFilter::clearState() noexcept {
    band_.clear();
    low_.clear();
    for (int lane = 0; lane < kLanes; ++lane)
        setLaneGain(lane, 1.0f);
}

void StateVariableFilter::resetLane(int lane) noexcept {
    for (int s = 0; s < kMaxStages; ++s) {
        band_[s * kLanes + lane] = 0.0f;
        low_[s * kLanes + lane] = 0.0f;
    }
}

void StateVariableFilter::prepareBlock() noexcept {
    const wave::Environment& e = getEnvironment();
    const float rate = e.getSampleRate();
    // Nothing it follows from moved since the last block (the stage count
    // and the drive factor change only with a property or the clip table).
    if (prepared_ && rate == lastSampleRate_ && !sharesWork_ && e.areShortcutsAllowed()) return;
    prepared_ = true;
    if (rate != lastSampleRate_) {
        lastSampleRate_ = rate;
        log2SampleRate_ = std::log2(rate);
        forgetCoefficients();
    }
    const int s = slope.getValue();
    if (s <= kSlope12 || isBellOrShelf(response.getValue()))
        stages_ = 1;
    else if (s == kSlope24)
        stages_ = 2;
    else
        stages_ = 4;
    const float drive = driveFactor();
    // A work block shared with another filter holds that one's coefficients too.
    if (drive != drive_ || sharesWork_) forgetCoefficients();
    drive_ = drive;
}

void StateVariableFilter::shapeResonance(float, float peak, float& resonance, float& cubic,
                                         float& clipLevel) noexcept {
    resonance = std::min(peak, 0.999f);
    cubic = 0.0f;
    clipLevel = 0.1f;
}

[[gnu::always_inline]] inline float StateVariableFilter::firstDamping(float k, float resonance,
                                                                      float f) const noexcept {
    return std::min(tables_.damp.lookup(k * resonance), tables_.dampLimit.lookup(f));
}

[[gnu::always_inline]] inline float StateVariableFilter::furtherDamping(int stage, float p,
                                                                        float f) const noexcept {
    const float limit = stage == 1 ? tables_.dampLimit2.lookup(f) : tables_.dampLimit.lookup(f);
    return std::min(tables_.damp.lookup(float(4 - stage) * 0.035f * p), limit);
}

StateVariableFilter::Designed StateVariableFilter::design(int lane, int segment, float frequency, float peak,
                                                          float gain, float resonancePeak) noexcept {
    if (std::isnan(frequency)) frequency = 0.0f;
    if (std::isnan(peak)) peak = 0.0f;
    if (std::isnan(gain)) gain = 0.0f;
    const int r = response.getValue();
    const int lanes = laneCount();
    const std::size_t index = std::size_t(segment * lanes + lane);
    const float x = frequency - log2SampleRate_;
    noteWritten(lane);

    // 0. No resonance above the audible band.
    if (!isBellOrShelf(r)) peak *= GenericFilter::audibleResonance(frequency);

    // 1. Several stages of high-pass or band-pass limit the peak.
    if (stages_ > 1 && (r == kHighPass || r == kBandPass)) peak = std::min(peak, tables_.peakLimit.lookup(x));
    // 2. Bell and shelves: a signed level; others: a resonance from 0.
    float p;
    if (isBellOrShelf(r)) {
        p = peak > -1.0f ? (peak < 1.0f ? peak : 1.0f) : -1.0f;
        peak = p;
        if (r != kBell && peak < 0.0f) peak *= -0.75f;
        if (r == kBell && peak <= 0.1f) peak = 0.1f;
    } else {
        peak = peak > 0.0f ? peak : 0.0f;
        p = peak;
    }
    // 3. The characteristic; a lower resonance peak (a pass response held
    // to a gain ceiling) gives the damping of every stage, the peak itself
    // the saturation.
    const float ownPeak = p;
    float resonance, cubic, clipLevel;
    if (resonancePeak < p) {
        float unusedCubic, unusedClipLevel, unusedResonance;
        p = std::max(resonancePeak, 0.0f);
        shapeResonance(frequency, p, resonance, unusedCubic, unusedClipLevel);
        shapeResonance(frequency, peak, unusedResonance, cubic, clipLevel);
    } else {
        shapeResonance(frequency, peak, resonance, cubic, clipLevel);
    }
    // 4. Damping scale.
    float k = 1.0f;
    if (isBellOrShelf(r))
        k = 0.5f * kShelfDamping[std::clamp(int(slope.getValue()), 0, 3)];
    else if (r == kNotch || r == kAllPass)
        k = 0.25f;
    // 5. Frequency coefficient; the cubic term keeps its 44.1 kHz strength.
    float f = tables_.freq.lookup(x);
    if (lastSampleRate_ > 44100.0f) cubic = cubic * f / tables_.freq.lookup(frequency - kLog2Of44100);
    // 6. Level of bell and shelves.
    float g = 1.0f;
    if (isBellOrShelf(r)) {
        const float range = r == kBell ? bellRange.getValue() : shelfRange.getValue();
        const float level = (p + 1.0f) * range - range;
        g = float(std::exp(double(level) * kNepersPerDecibel));
        if (r == kBell) clipLevel *= 0.9f;
        if (r == kLowShelfMoved || r == kHighShelfMoved) {
            float move = std::sqrt(float(std::exp(double(level - range) * kShelfMoveExponent * kLn10)));
            f = r == kLowShelfMoved ? f / move : f * move;
        }
    }
    // 7. The frequency coefficient stays within its stable range; two
    // low-pass stages stop where they still lift no frequency.
    f = std::min(f, kMaxFrequencyCoefficient);
    if (stages_ == 2 && r == kLowPass) f = std::min(f, kFlatTwoStageLowPass);
    // 8. Input gain and the clip stage.
    const Arrays& a = arrays_;
    const float s = drive_;
    float inputGain = s;
    float scale = 0.0f;
    float level = 0.0f;
    if (gain > kEpsilon) {
        float denominator;
        if (gain <= 1.0f) {
            level = clipLevel * gain;
            denominator = clipLevel * gain * s;
        } else {
            inputGain = gain * s;
            level = clipLevel;
            denominator = clipLevel * ((std::sqrt(gain) - 1.0f) * 2.15f + 1.0f) * s;
        }
        scale = denominator > 0.0f ? 1.0f / denominator : 0.0f;
    }
    a.inputGain[index] = inputGain;
    a.clipScale[std::size_t(lane * maxBlock_ + segment)] = scale;
    a.clipLevel[std::size_t(lane * maxBlock_ + segment)] = level;
    a.f[index] = f;
    // 9. First stage damping.
    const float q = firstDamping(k, resonance, f);
    a.q[index] = q;
    // The cubic term drains the band by up to its drive a step (the band
    // stays within full scale), which adds to the damping the band's update
    // sees. Past 1 / f that damping turns one of the update's poles
    // negative, and more of it lifts the top of the band rather than
    // damping it: a band driven hard then plays the top of the band louder
    // than its small-signal gain. Under a gain ceiling that gain is what
    // keeps the loop falling, so there the drive stays within what keeps
    // the damping with the drain at most 1 / f (none where the damping is
    // there already).
    bool ownDrive = true;
    if (laneCeiling(lane) > 0.0f) {
        const float held = std::max(1.0f - f * q, 0.0f);
        if (held < cubic) {
            cubic = held;
            ownDrive = false;
        }
    }
    a.cubic[index] = cubic;
    // 10. Output weights.
    const float e = q - f;
    float wl = 0.0f, wb = 0.0f, wh = 0.0f;
    switch (r) {
    case kLowPass:
        wl = 1.0f;
        break;
    case kHighPass:
        wh = 1.0f;
        break;
    case kBandPass:
        wb = 1.0f;
        break;
    case kNotch:
        wl = wh = 1.0f;
        break;
    case kBell:
        wl = wh = 1.0f;
        wb = g * e;
        break;
    case kLowShelf:
    case kLowShelfMoved:
        wl = g;
        wb = e;
        wh = 1.0f;
        break;
    case kHighShelf:
    case kHighShelfMoved:
        wl = 1.0f;
        wb = e;
        wh = g;
        break;
    default: // AllPass
        wl = wh = 1.0f;
        wb = 0.0f - e;
        break;
    }
    a.low[index] = wl;
    a.band[index] = wb;
    a.high[index] = wh;
    // 11. Further stages.
    const std::size_t stride = std::size_t(maxBlock_ * lanes);
    for (int st = 1; st < stages_; ++st)
        a.q[std::size_t(st) * stride + index] = furtherDamping(st, p, f);
    return Designed{ownPeak, ownDrive};
}

void StateVariableFilter::computeCoefficients(int lane, int segment, float frequency, float peak,
                                              float gain) noexcept {
    const float ceiling = laneCeiling(lane);
    const CeilingLimit* limit = nullptr;
    if (ceiling > 0.0f) {
        // The limit follows from the controls' cell: decided once for the
        // cell, at its highest peak and its middle frequency.
        if (std::isnan(frequency)) frequency = 0.0f;
        if (std::isnan(peak)) peak = 0.0f;
        const std::int32_t frequencyCell = cellOf(frequency * kCeilingFrequencyCells);
        const std::int32_t peakCell = cellOf(peak * kCeilingPeakCells);
        // Kept limits follow from the gain and what the unit's designs
        // follow from (unitForgetSerial); each is kept with its cell and
        // ceiling, so a ceiling that moves back, and a sweep that comes back
        // to a cell, find theirs.
        CeilingTag& tag = ceilingTags_[std::size_t(lane)];
        if (tag.gain != gain || tag.serial != unitForgetSerial())
            tag = CeilingTag{gain, unitForgetSerial(), std::max(tag.generation + 1, 1u)};
        // A cell's limits lie in the set of its frequency cell (cells 8
        // octaves apart share one), the oldest giving way to a new one.
        const std::size_t set = std::size_t(lane * kCeilingSets + (frequencyCell & (kCeilingSets - 1)));
        CeilingLimit* const ways = &limits_[set * kCeilingWays];
        CeilingLimit* cell = nullptr;
        for (int w = 0; w < kCeilingWays && cell == nullptr; ++w)
            if (ways[w].generation == tag.generation && ways[w].frequencyCell == frequencyCell &&
                ways[w].peakCell == peakCell && ways[w].ceiling == ceiling)
                cell = &ways[w];
        if (cell == nullptr) {
            std::uint8_t& oldest = oldestWay_[set];
            cell = &ways[oldest];
            oldest = std::uint8_t((oldest + 1) & (kCeilingWays - 1));
            decideLimit(lane, segment, frequencyCell, peakCell, gain, *cell);
        }
        limit = cell;
    }
    const Designed designed =
        design(lane, segment, frequency, peak, gain, limit ? limit->resonancePeak : kOwnResonance);
    if (limit == nullptr) {
        designOwn_[std::size_t(lane)] = true;
        setLaneGain(lane, 1.0f);
        return;
    }
    if (limit->level != 1.0f) arrays_.clipLevel[std::size_t(lane * maxBlock_ + segment)] *= limit->level;
    designOwn_[std::size_t(lane)] =
        limit->resonancePeak >= designed.ownPeak && limit->level == 1.0f && designed.ownDrive;
    setLaneGain(lane, limit->largest);
}

void StateVariableFilter::decideLimit(int lane, int segment, std::int32_t frequencyCell,
                                      std::int32_t peakCell, float gain, CeilingLimit& limit) noexcept {
    const float cellFrequency = (float(frequencyCell) + 0.5f) / kCeilingFrequencyCells;
    const float cellPeak = float(peakCell + 1) / kCeilingPeakCells;
    limit = CeilingLimit{};
    const float ownPeak = design(lane, segment, cellFrequency, cellPeak, gain, kOwnResonance).ownPeak;
    limit.largest = keepToCeiling(lane, segment, cellFrequency, ownPeak, limit);
    // The gain need not be largest where the cell was designed. Where a low
    // peak's damping meets its stable limit, a design with less resonance
    // lifts the top of the band more than one with a little (at 44.1 kHz a
    // high-pass at 16 kHz and Peak 0 by 3 dB, against -15 dB at Peak
    // 1/256), and most where it just meets it; that limit, and the further
    // stages' own, come down as the frequency rises (four low-pass stages
    // at 44.1 kHz lift nothing at the bottom of the cell from 19.5 kHz and
    // Nyquist by 1.4 dB at its top), while from 20 kHz up the resonance
    // fades, by a quarter within a cell, and the first stage's damping rises
    // with it once it falls below the limit's resonance peak. So the cell's
    // corners, its lowest and highest frequency at its lowest and highest
    // peak, and the places between where the first stage's damping turns
    // (where it meets its stable limit, and where the fade takes the peak
    // below the limit's), keep to the ceiling as well with the limit as
    // decided: where one does not, the level comes down further.
    const float ceiling = laneCeiling(lane);
    const double enough = double(ceiling) / double(limit.level);
    const std::size_t index = std::size_t(segment * laneCount() + lane);
    const float bottom = float(frequencyCell) / kCeilingFrequencyCells,
                top = float(frequencyCell + 1) / kCeilingFrequencyCells;
    double worst = 0.0;
    // Whether the first stage's damping lies below its stable limit, 2 / f
    // - f (the table holds that at 2 and below, within its steps).
    auto check = [&](double frequency, float peak) {
        if (!(frequency >= bottom && frequency <= top)) return false;
        design(lane, segment, float(frequency), peak, gain, limit.resonancePeak);
        const double corner = largestGain(lane, segment, enough);
        if (std::isfinite(corner)) worst = std::max(worst, corner);
        const float f = arrays_.f[index];
        return arrays_.q[index] < (2.0f / f - f) * 0.999f;
    };
    const FunctionTable& dampLimit = tables_.dampLimit;
    for (float peak : {float(peakCell) / kCeilingPeakCells, cellPeak}) {
        const bool belowLimit = check(bottom, peak);
        const float own = arrays_.q[index];
        if (!check(top, peak) && belowLimit) {
            // The limit meets the damping where f^2 + q f = 2, and the
            // table's line from there to its next step; the frequency
            // coefficient is 2 sin(pi / 3 * frequency / rate).
            const double meets = 0.5 * (std::sqrt(double(own) * own + 8.0) - own);
            const double step = (std::ceil(meets * dampLimit.indexScale() - dampLimit.indexOffset()) +
                                 dampLimit.indexOffset()) /
                                dampLimit.indexScale();
            for (double f : {meets, step})
                check(std::log2(3.0 / std::numbers::pi * std::asin(std::min(0.5 * f, 1.0))) +
                          double(log2SampleRate_),
                      peak);
        }
        if (limit.resonancePeak < peak)
            check(GenericFilter::kResonanceFadeEnd -
                      double(limit.resonancePeak) / peak *
                          (GenericFilter::kResonanceFadeEnd - GenericFilter::kResonanceFadeStart),
                  peak);
    }
    worst *= double(limit.level);
    if (worst > ceiling) {
        limit.level = float(double(limit.level) * double(ceiling) / worst);
        limit.largest = ceiling;
    } else {
        limit.largest = std::max(limit.largest, float(worst));
    }
    limit.frequencyCell = frequencyCell;
    limit.peakCell = peakCell;
    limit.ceiling = ceiling;
    limit.generation = ceilingTags_[std::size_t(lane)].generation;
}

float StateVariableFilter::keepToCeiling(int lane, int segment, float frequency, float ownPeak,
                                         CeilingLimit& found) noexcept {
    const float ceiling = laneCeiling(lane);
    // Below the ceiling by the stages' bound, the lane keeps its design
    // (and reports the bound).
    const double largest = largestGain(lane, segment, ceiling);
    if (largest <= ceiling) return float(largest);
    double atZero = largest;
    const int r = response.getValue();
    if ((r == kLowPass || r == kHighPass) && ownPeak > 0.0f) {
        // The gain rises with the resonance: the damping of the largest
        // resonance peak that keeps to the ceiling, by false position on the
        // log of the gain (Illinois), the lower end always one that keeps to
        // it; the saturation stays the peak's own. A trial changes only the
        // stages' damping: the frequency coefficient, the output weights and
        // what surrounds the stages stay the design's.
        const Arrays& a = arrays_;
        const int lanes = laneCount();
        const std::size_t index = std::size_t(segment * lanes + lane);
        const std::size_t clip = std::size_t(lane * maxBlock_ + segment);
        const float f = a.f[index];
        const double scale =
            double(a.inputGain[index]) * double(a.clipScale[clip]) * double(a.clipLevel[clip]);
        auto gainAt = [&](float p) {
            float resonance, unusedCubic, unusedClipLevel;
            shapeResonance(frequency, p, resonance, unusedCubic, unusedClipLevel);
            svf_gain::Stage stages[kMaxStages];
            for (int st = 0; st < stages_; ++st)
                stages[st] =
                    svf_gain::Stage{f, st == 0 ? firstDamping(1.0f, resonance, f) : furtherDamping(st, p, f),
                                    a.low[index], a.band[index], a.high[index]};
            return svf_gain::largest(stages, stages_, scale);
        };
        atZero = gainAt(0.0f);
        if (atZero <= ceiling) {
            const double limit = std::log(double(ceiling));
            float lo = 0.0f, hi = ownPeak;
            double below = std::log(std::max(atZero, 1e-30)) - limit; // <= 0
            double above = std::log(largest) - limit;                 // > 0 (may be infinite)
            double kept = atZero;
            int side = 0;
            for (int step = 0; step < kCeilingSteps && hi - lo > kCeilingPeakTolerance; ++step) {
                float mid = std::isfinite(above) ? lo + float((hi - lo) * (-below / (above - below)))
                                                 : 0.5f * (lo + hi);
                mid = std::clamp(mid, lo + 0.0625f * (hi - lo), hi - 0.0625f * (hi - lo));
                const double g = gainAt(mid);
                const double v = std::log(std::max(g, 1e-30)) - limit;
                if (v <= 0.0) {
                    lo = mid;
                    below = v;
                    kept = g;
                    if (side == -1) above *= 0.5;
                    side = -1;
                    if (v > -kCeilingLogTolerance) break;
                } else {
                    hi = mid;
                    above = v;
                    if (side == 1) below *= 0.5;
                    side = 1;
                }
            }
            found.resonancePeak = lo;
            return float(kept);
        }
        found.resonancePeak = 0.0f;
    }
    // A band-pass, whose resonance is its pass band, a bell or shelf, or a
    // design that lifts some frequency even without resonance: its output
    // level comes down to the ceiling, its shape stays.
    found.level = float(double(ceiling) / atZero);
    return ceiling;
}

double StateVariableFilter::largestGain(int lane, int segment, double enough) const noexcept {
    const Arrays& a = arrays_;
    const std::size_t index = std::size_t(segment * laneCount() + lane);
    const std::size_t clip = std::size_t(lane * maxBlock_ + segment);
    const std::size_t stride = std::size_t(maxBlock_ * laneCount());
    svf_gain::Stage stages[kMaxStages];
    for (int st = 0; st < stages_; ++st)
        stages[st] = svf_gain::Stage{a.f[index], a.q[std::size_t(st) * stride + index], a.low[index],
                                     a.band[index], a.high[index]};
    // The clip curve's slope at 0 is 1: the input gain, clip scale and clip
    // level multiply the small signal.
    const double scale = double(a.inputGain[index]) * double(a.clipScale[clip]) * double(a.clipLevel[clip]);
    return scale != 0.0 ? svf_gain::largest(stages, stages_, scale, enough) : 0.0;
}

void StateVariableFilter::copyCoefficients(int from, int lane, int segment, float frequency, float peak,
                                           float gain) noexcept {
    // A lane under another ceiling computes its own, unless it has none and
    // from's ceiling left from's design for this segment as it was.
    const float ceiling = laneCeiling(lane);
    if (laneCeiling(from) != ceiling) {
        if (ceiling > 0.0f || !designOwn_[std::size_t(from)]) {
            computeCoefficients(lane, segment, frequency, peak, gain);
            return;
        }
        setLaneGain(lane, 1.0f);
        designOwn_[std::size_t(lane)] = true;
    } else {
        setLaneGain(lane, laneGains_[std::size_t(from)]);
        designOwn_[std::size_t(lane)] = designOwn_[std::size_t(from)];
    }
    // Every value computeCoefficients writes for a lane and segment.
    const Arrays& a = arrays_;
    const int lanes = laneCount();
    const std::size_t to = std::size_t(segment * lanes + lane);
    const std::size_t source = std::size_t(segment * lanes + from);
    noteWritten(lane);
    a.inputGain[to] = a.inputGain[source];
    a.cubic[to] = a.cubic[source];
    a.f[to] = a.f[source];
    a.low[to] = a.low[source];
    a.band[to] = a.band[source];
    a.high[to] = a.high[source];
    const std::size_t stride = std::size_t(maxBlock_ * lanes);
    for (int st = 0; st < stages_; ++st)
        a.q[std::size_t(st) * stride + to] = a.q[std::size_t(st) * stride + source];
    const std::size_t clipTo = std::size_t(lane * maxBlock_ + segment);
    const std::size_t clipSource = std::size_t(from * maxBlock_ + segment);
    a.clipScale[clipTo] = a.clipScale[clipSource];
    a.clipLevel[clipTo] = a.clipLevel[clipSource];
}

StateVariableFilter::Coefficients StateVariableFilter::coefficients(int lane, int segment) const noexcept {
    const Arrays& a = arrays_;
    const int lanes = laneCount();
    const std::size_t index = std::size_t(segment * lanes + lane);
    Coefficients c{};
    c.f = a.f[index];
    for (int st = 0; st < kMaxStages; ++st)
        c.q[st] = a.q[std::size_t(st * maxBlock_ * lanes) + index];
    c.low = a.low[index];
    c.band = a.band[index];
    c.high = a.high[index];
    c.cubic = a.cubic[index];
    c.inputGain = a.inputGain[index];
    c.clipScale = a.clipScale[std::size_t(lane * maxBlock_ + segment)];
    c.clipLevel = a.clipLevel[std::size_t(lane * maxBlock_ + segment)];
    return c;
}

void StateVariableFilter::clipLane(int lane, const float* in, float* out, int count,
                                   bool threefold) noexcept {
    const Arrays& a = arrays_;
    const FunctionTable& t = clipTable_->table();
    TableLookup lookup{t.values(),
                       t.size() - 1,
                       0 - t.indexOffsetWhole(),
                       t.indexScale(),
                       t.indexOffsetFraction(),
                       a.clipScale + lane * maxBlock_,
                       a.clipLevel + lane * maxBlock_};
    if (threefold)
        Kernels::lookupDecimate3(in, out, count, segments(), lookup);
    else
        Kernels::lookup(in, out, count, segments(), lookup);
}

void StateVariableFilter::process(const float* in, float* out, int count) noexcept {
    const Arrays& a = arrays_;
    const int* seg = segments();
    const bool over = oversampling.getValue() != kOversamplingOff;
    float* threefold = a.oversampled;
    OversampledSvfCoefficients c{a.f, a.q, a.low, a.band, a.high, a.inputGain, a.cubic};
    if (over && stages_ == 1)
        Kernels::svfSaturating3(in, threefold, count, seg, c, band_[0], low_[0]);
    else
        Kernels::svfSaturating(in, out, count, seg, c, band_[0], low_[0]);
    for (int st = 1; st < stages_; ++st) {
        OversampledSvfCoefficients cs{a.f, a.q + st * maxBlock_, a.low, a.band, a.high};
        if (over && st == stages_ - 1)
            Kernels::svfLinear3(out, threefold, count, seg, cs, band_[st * kLanes], low_[st * kLanes]);
        else
            Kernels::svfLinear(out, out, count, seg, cs, band_[st * kLanes], low_[st * kLanes]);
    }
    clipLane(0, over ? threefold : out, out, count, over);
}

// Inline: every chain pass of one unit or of a pair describes its lanes.
[[gnu::always_inline]] inline StateVariableFilter::ChainLanes& StateVariableFilter::describe() noexcept {
    ChainLanes& r = chain_;
    const FunctionTable& t = clipTable_->table();
    // Every clip table has the same size and range: its lookup changes only
    // with the table, or with its values when it is built again.
    if (clipTable_ != describedClip_ || t.values() != r.clip.table.table) {
        r.clip.table = TableLookup{
            t.values(), t.size() - 1, 0 - t.indexOffsetWhole(), t.indexScale(), t.indexOffsetFraction(),
            nullptr,    nullptr};
        describedClip_ = clipTable_;
    }
    for (int lane = 0; lane < kLanes; ++lane) {
        r.in[lane] = laneInput(lane);
        r.out[lane] = laneOutput(lane).data();
        r.clip.active[lane] = isLaneActive(lane);
    }
    r.lanes.segments = segments();
    r.lanes.stageCount = stages_;
    r.lanes.mixes = nullptr;
    return r;
}

// Inline: both the pass of one unit and that of a pair start with it.
[[gnu::always_inline]] inline void StateVariableFilter::neutralizeInactiveLanes() noexcept {
    unsigned active = 0;
    for (int lane = 0; lane < kLanes; ++lane)
        active |= unsigned(isLaneActive(lane)) << lane;
    const unsigned inactive = ~active & ((1u << kLanes) - 1u);
    if (inactive == 0) {
        neutralLanes_ = 0;
        return;
    }
    neutralizeLanes(inactive);
}

void StateVariableFilter::neutralizeLanes(unsigned inactive) noexcept {
    const Arrays& a = arrays_;
    const int segmentsInBlock = segmentCount();
    // The same idle lanes over no more segments than they were neutralized
    // for still hold those coefficients (only their own lanes' are computed
    // in between, and nobody else's where the work block is shared).
    const bool kept = inactive == neutralLanes_ && segmentsInBlock <= neutralSegments_ && !sharesWork_ &&
                      getEnvironment().areShortcutsAllowed();
    neutralLanes_ = inactive;
    if (kept) return;
    neutralSegments_ = segmentsInBlock;
    for (int lane = 0; lane < kLanes; ++lane) {
        if (isLaneActive(lane)) continue;
        for (int s = 0; s < segmentsInBlock; ++s) {
            const std::size_t index = std::size_t(s * kLanes + lane);
            a.f[index] = 0.0f;
            a.low[index] = a.band[index] = a.high[index] = 0.0f;
            a.cubic[index] = 0.0f;
            a.inputGain[index] = 0.0f;
            for (int st = 0; st < kMaxStages; ++st)
                a.q[std::size_t(st * maxBlock_ * kLanes) + index] = 2.0f;
        }
    }
}

void StateVariableFilter::processParallel(int count) noexcept {
    const Arrays& a = arrays_;
    const int* seg = segments();
    neutralizeInactiveLanes();
    const bool over = oversampling.getValue() != kOversamplingOff;
    if (!over) {
        // Every stage and the clip in one pass over the block (a single
        // stage too: its clip then follows it one step behind, on all four
        // lanes at once, instead of a pass of its own per lane).
        ChainLanes& r = describe();
        Kernels::svfChain4(r.in, r.out, count, seg, r.stages, stages_, &band_[0], &low_[0], r.clip);
        return;
    }
    const float* in[kLanes];
    float* out[kLanes];
    float* threefold[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
        in[lane] = laneInput(lane);
        out[lane] = laneOutput(lane).data();
        threefold[lane] = a.oversampled + lane * 3 * maxBlock_;
    }
    OversampledSvfCoefficients c{a.f, a.q, a.low, a.band, a.high, a.inputGain, a.cubic};
    if (over && stages_ == 1)
        Kernels::svfSaturating3x4(in, threefold, count, seg, c, &band_[0], &low_[0]);
    else
        Kernels::svfSaturating4(in, out, count, seg, c, &band_[0], &low_[0]);
    for (int st = 1; st < stages_; ++st) {
        OversampledSvfCoefficients cs{a.f, a.q + st * maxBlock_ * kLanes, a.low, a.band, a.high};
        const float* const* stageIn = out;
        if (over && st == stages_ - 1)
            Kernels::svfLinear3x4(stageIn, threefold, count, seg, cs, &band_[st * kLanes],
                                  &low_[st * kLanes]);
        else
            Kernels::svfLinear4(stageIn, out, count, seg, cs, &band_[st * kLanes], &low_[st * kLanes]);
    }
    for (int lane = 0; lane < kLanes; ++lane) {
        if (isLaneActive(lane)) clipLane(lane, over ? threefold[lane] : out[lane], out[lane], count, over);
    }
}

bool StateVariableFilter::canRunWith(const ParallelFilterUnit& other) const noexcept {
    if (other.family() != Family::kStateVariable || &other == this) return false;
    const auto& partner = static_cast<const StateVariableFilter&>(other);
    return partner.work_ != work_ && oversampling.getValue() == kOversamplingOff &&
           partner.oversampling.getValue() == kOversamplingOff;
}

void StateVariableFilter::processTogether(ParallelFilterUnit& other, int count, int trail,
                                          const ChainMix mixes[kLanes]) noexcept {
    auto& partner = static_cast<StateVariableFilter&>(other);
    neutralizeInactiveLanes();
    partner.neutralizeInactiveLanes();
    ChainLanes& mine = describe();
    partner.describe();
    mine.lanes.mixes = mixes;
    PairKernels::active().svfChains(mine.lanes, partner.chain_.lanes, count, trail,
                                    getEnvironment().areShortcutsAllowed());
}
