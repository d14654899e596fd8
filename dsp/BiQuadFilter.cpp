/*
 * Designs and runs a cascade of up to four trapezoidal state-variable sections, either for one
 * filter or for up to four lanes at once. For each lane and segment, computeCoefficients turns
 * frequency, peak and gain into analog sections through cached prototype designs. It maps each
 * section with the prewarp t and stores the records in single_, or in that lane's slot of
 * parallel_ when lanes are shared. computeCoefficients reads the sections_ that prepareBlock sets,
 * so prepareBlock comes first in each block. process, processParallel and processTogether then
 * hand those records and the s1_/s2_ state to the kernels, which update the state in place.
 */
#include "dsp/BiQuadFilter.h"

#include "dsp/PairKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using enum GenericFilter::Response;
using enum GenericFilter::Slope;

namespace {

// The prototype kind of each response, in response order.
constexpr int kKinds[10] = {AnalogFilterPrototype::kLowPass,
                            AnalogFilterPrototype::kHighPass,
                            AnalogFilterPrototype::kBandPass,
                            AnalogFilterPrototype::kBandStop,
                            AnalogFilterPrototype::kBell,
                            AnalogFilterPrototype::kLowShelf,
                            AnalogFilterPrototype::kLowShelfCentred,
                            AnalogFilterPrototype::kHighShelf,
                            AnalogFilterPrototype::kHighShelfCentred,
                            AnalogFilterPrototype::kAllPass};
// Quality factor of bell and shelf sections per slope value, indexed in sectionQuality by the
// slope clamped to 0..3.
constexpr float kShelfQuality[4] = {0.5f, 1.0f, 2.0f, 4.0f};

// Relies on the responses from kBell to kHighShelfMoved being contiguous in the Response enum.
bool isBellOrShelf(int response) {
    return response >= kBell && response <= kHighShelfMoved;
}
// Relies on the prototype kinds from kBell to kBandStop being contiguous in the prototype's
// numbering.
bool isBandKind(int kind) {
    return kind >= AnalogFilterPrototype::kBell && kind <= AnalogFilterPrototype::kBandStop;
}

} // namespace

// Both coefficient buffers get maxBlock_ segment slots for each of kMaxStages stages, with
// maxBlock_ the larger of the block and chunk sizes. They are allocated here so the audio-thread
// design never allocates.
BiQuadFilter::BiQuadFilter(wave::Environment& environment)
    : ParallelFilterUnit(environment), peakMode(this, kLimitedPeak),
      maxBlock_(std::max(environment.maxBlockSize(), environment.getMaxChunkSize())),
      single_(std::size_t(kMaxStages * maxBlock_)), parallel_(std::size_t(kMaxStages * maxBlock_)) {
    // Shared by several filters, each lane still computes what its filter
    // computes on a biquad of its own.
    setLaneSegments(LaneSegments::kOwn);
    setKeepsCoefficients(true);
    setFamily(Family::kBiQuad);
}

BiQuadFilter::~BiQuadFilter() = default;

// Responses outside 0..9 are clamped, so a negative response reads as low pass and one above 9 as
// all pass.
int BiQuadFilter::prototypeKind(int response) noexcept {
    return kKinds[std::clamp(response, 0, 9)];
}

// Slope 0 is refused only for a response that is neither bell nor shelf and whose prototype is a
// band kind; computeCoefficients never designs such a kind at first order.
bool BiQuadFilter::supportsSlope(int s) const {
    const int r = response.getValue();
    return s != 0 || isBellOrShelf(r) || !isBandKind(prototypeKind(r));
}

void BiQuadFilter::clearState() noexcept {
    std::fill(std::begin(s1_), std::end(s1_), 0.0f);
    std::fill(std::begin(s2_), std::end(s2_), 0.0f);
}

// State is laid out stage-major, at st * kLanes + lane, the layout process and the four-lane
// kernels read.
void BiQuadFilter::resetLane(int lane) noexcept {
    for (int st = 0; st < kMaxStages; ++st) {
        s1_[st * kLanes + lane] = 0.0f;
        s2_[st * kLanes + lane] = 0.0f;
    }
}

void BiQuadFilter::prepareBlock() noexcept {
    const float rate = getEnvironment().getSampleRate();
    // Exact float comparison: any rate change drops the kept coefficients designed for the old
    // rate, including the first block, when lastSampleRate_ is still 0.
    if (rate != lastSampleRate_) {
        lastSampleRate_ = rate;
        forgetCoefficients();
    }
    // Bell and shelf always use one section, since for them the slope picks the shelf quality
    // instead. Other responses get 1 section up to kSlope12, 2 at kSlope24, and 4 above.
    const int s = slope.getValue();
    if (s <= kSlope12 || isBellOrShelf(response.getValue()))
        sections_ = 1;
    else if (s == kSlope24)
        sections_ = 2;
    else
        sections_ = 4;
}

float BiQuadFilter::sectionQuality(int stage, float p) const noexcept {
    const int r = response.getValue();
    // For bell and shelf the quality comes from the slope alone: slope 0 gives 0.70710677 x 2 x
    // 0.5 = 0.7071, and slope 3 gives 5.657.
    if (isBellOrShelf(r)) return 0.70710677f * 2.0f * kShelfQuality[std::clamp(int(slope.getValue()), 0, 3)];
    const int kind = prototypeKind(r);
    if (kind != AnalogFilterPrototype::kBandPass && kind != AnalogFilterPrototype::kBandStop &&
        kind != AnalogFilterPrototype::kAllPass) {
        // Only stages after the first have their peak reduced; with kScaledPeak, stages 1, 2 and 3
        // keep 0.3, 0.2 and 0.1 of it. kWholeOrder leaves p as it is.
        if (stage > 0) {
            if (peakMode.getValue() == kScaledPeak)
                p *= float(4 - stage) * 0.1f;
            else if (peakMode.getValue() == kLimitedPeak)
                p = std::min(p, 0.8f);
        }
        // Pass quality from the peak: p = 0 gives 1 / 1.4142135 = 0.7071, and p = 0.8 gives 1 /
        // 0.29884 = 3.346.
        return 1.0f / (1.4142135f - 1.3942136f * p);
    }
    // For band-pass, band-stop and all-pass, u runs from 2 at p = 0 to 1 at p = 1. Band-pass
    // quality then goes from 1 to 2, and the other two kinds from 0.5 to 2.
    const float u = 2.0f - p;
    return kind == AnalogFilterPrototype::kBandPass ? 2.0f / u : 2.0f / (u * u);
}

const BiQuadFilter::CachedDesign& BiQuadFilter::design(CachedDesign& cache, int kind, double order, double q,
                                                       double gain) noexcept {
    // The cache is reused only when all four inputs are exactly equal, so a steady peak and
    // response cost no redesign while the frequency moves.
    if (cache.kind == kind && cache.order == order && cache.q == q && cache.gain == gain) return cache;
    // The prototype may return more sections than the arrays hold; only the first kMaxStages are
    // kept.
    const int count = std::min(prototype_.design(kind, order, q, gain), int(kMaxStages));
    cache.kind = kind;
    cache.order = order;
    cache.q = q;
    cache.gain = gain;
    cache.count = count;
    for (int i = 0; i < count; ++i) {
        const auto& s = prototype_.section(i);
        cache.sections[i] = AnalogSection{s.b2, s.b1, s.b0, s.a2, s.a1, s.a0};
        // The gain bound is computed once per design, not per segment, because it does not depend
        // on the cut-off.
        cache.largestGain[i] = largestGain(cache.sections[i]);
    }
    return cache;
}

double BiQuadFilter::largestGain(const AnalogSection& s) noexcept {
    if (s.a2 == 0.0 && s.b2 == 0.0) {
        // First order: |H|^2 moves monotonically from its value at 0 to its value at infinity.
        if (!(s.a0 > 0.0 && s.a1 > 0.0)) return 1.0;
        return std::max(std::fabs(s.b0 / s.a0), std::fabs(s.b1 / s.a1));
    }
    if (!(s.a0 > 0.0 && s.a2 > 0.0)) return 1.0;
    // In the section's own frequency (as mapSection reads it), with x = w^2:
    // |H|^2 = N(x) / D(x), N = n2 x^2 + n1 x + n0, D = x^2 + d1 x + 1. Its
    // extremes for x > 0 are the roots of N'D - N D' = a x^2 + b x + c.
    const double root = std::sqrt(s.a0 * s.a2);
    const double high = s.b2 / s.a2, band = s.b1 / root, low = s.b0 / s.a0, twoR = s.a1 / root;
    const double n2 = high * high, n1 = band * band - 2.0 * low * high, n0 = low * low;
    const double d1 = twoR * twoR - 2.0;
    auto at = [&](double x) {
        const double d = (x + d1) * x + 1.0;
        // A non-positive D is treated as zero gain, which leaves largest unchanged.
        return d > 0.0 ? ((n2 * x + n1) * x + n0) / d : 0.0;
    };
    // The ends x = 0 and x -> infinity give low^2 and high^2, the candidates before any interior
    // extreme is checked.
    double largest = std::max(n0, n2);
    const double a = n2 * d1 - n1, b = 2.0 * (n2 - n0), c = n1 - n0 * d1;
    // With a = 0 the derivative's numerator is linear, with one root at -c/b. Example: b0 = a0 =
    // a2 = 1, a1 = 0.5, others 0 gives d1 = -1.75, b = -2, c = 1.75 and x = 0.875. Then at(x) = 1
    // / 0.234375 = 4.267, and the result is its root, 2.066.
    if (a == 0.0) {
        if (b != 0.0 && -c / b > 0.0) largest = std::max(largest, at(-c / b));
    } else {
        const double discriminant = b * b - 4.0 * a * c;
        if (discriminant >= 0.0) {
            const double r = std::sqrt(discriminant);
            for (double x : {(-b - r) / (2.0 * a), (-b + r) / (2.0 * a)})
                if (x > 0.0) largest = std::max(largest, at(x));
        }
    }
    // largest holds |H|^2, so its square root is the magnitude.
    return std::sqrt(largest);
}

bool BiQuadFilter::ceilingOf(int lane) const noexcept {
    // A lane at or beyond the number of attached filters reports no ceiling.
    const auto& attached = filters();
    return lane >= 0 && std::size_t(lane) < attached.size() &&
           attached[std::size_t(lane)]->unityCeiling.getValue();
}

TptSection BiQuadFilter::mapSection(const AnalogSection& s, double t) noexcept {
    double w0, twoR, low, band, high;
    if (s.a2 != 0.0 || s.b2 != 0.0) {
        // The square roots need positive a0 and a2; otherwise the fallback record g = 0, k = 2,
        // high = 1 is returned.
        if (!(s.a0 > 0.0 && s.a2 > 0.0)) return TptSection{0.0f, 2.0f, 0.0f, 0.0f, 1.0f};
        const double root = std::sqrt(s.a0 * s.a2);
        w0 = std::sqrt(s.a0 / s.a2);
        twoR = s.a1 / root;
        high = s.b2 / s.a2;
        band = s.b1 / root;
        low = s.b0 / s.a0;
    } else {
        if (!(s.a0 > 0.0 && s.a1 > 0.0)) return TptSection{0.0f, 2.0f, 0.0f, 0.0f, 1.0f};
        w0 = s.a0 / s.a1;
        twoR = 2.0;
        low = s.b0 / s.a0;
        high = s.b1 / s.a1;
        band = low + high;
    }
    // k is stored as 2R + g. Example: a0 = a2 = 1 and a1 = 1.4142 at t = 0.0671 give g = 0.0671
    // and k = 1.4813.
    const double g = t * w0;
    return TptSection{float(g), float(twoR + g), float(low), float(band), float(high)};
}

void BiQuadFilter::store(int lane, int segment, int stage, const TptSection& c) noexcept {
    // Records are stage-major: stage st's segments start at st * maxBlock_, where process and
    // describe point the kernels.
    const std::size_t at = std::size_t(stage * maxBlock_ + segment);
    // A single lane writes the plain record; a shared unit scatters each field into this lane's
    // slot of the four-lane record.
    if (laneCount() == 1) {
        single_[at] = c;
        return;
    }
    TptSection4& p = parallel_[at];
    p.g[lane] = c.g;
    p.k[lane] = c.k;
    p.low[lane] = c.low;
    p.band[lane] = c.band;
    p.high[lane] = c.high;
}

TptSection BiQuadFilter::section(int lane, int segment, int stage) const noexcept {
    const std::size_t at = std::size_t(stage * maxBlock_ + segment);
    if (laneCount() == 1) return single_[at];
    const TptSection4& p = parallel_[at];
    return TptSection{p.g[lane], p.k[lane], p.low[lane], p.band[lane], p.high[lane]};
}

void BiQuadFilter::computeCoefficients(int lane, int segment, float frequency, float peak,
                                       float gain) noexcept {
    const double rate = getEnvironment().getSampleRate();
    const double top = std::log2(0.49 * rate);
    // frequency is read as a base-2 exponent of Hz, held between 1 (2 Hz) and log2 of 0.49 times
    // the rate. Example: at 48 kHz, 10 gives 1024 Hz, w = 0.1340 and t = 0.0671.
    double f = frequency >= 1.0f ? double(frequency) : 1.0;
    if (f > top) f = top;
    // w is also capped just below pi, which keeps tan of its half finite.
    const double w = std::min(2.0 * std::numbers::pi * std::exp2(f) / rate, 3.1315928);
    const double t = std::tan(w * 0.5);

    const int r = response.getValue();
    const int kind = prototypeKind(r);
    if (std::isnan(peak)) peak = 0.0f;
    double sectionGain = 1.0;
    if (isBellOrShelf(r)) {
        // Bell and shelf read the peak as a level: p in [-1, 1] gives 20 p dB, so sectionGain =
        // 10^p, which is 0.1 at p = -1 and 10 at p = 1.
        const float p = std::clamp(peak, -1.0f, 1.0f);
        const double level = (double(p) + 1.0) * 20.0 - 20.0;
        sectionGain = std::pow(10.0, level / 20.0);
    } else {
        peak = std::clamp(peak, 0.0f, 1.0f) * GenericFilter::audibleResonance(frequency);
    }
    // Band kinds are always designed at second order, whatever the slope.
    const bool firstOrder = slope.getValue() == kSlope6 && !isBandKind(kind);
    const double order = firstOrder ? 1.0 : 2.0;

    TptSection mapped[kMaxStages];
    double largest = 1.0; // the cascade's largest gain, as the class comment bounds it
    // Whole order: one low- or high-pass prototype of order 2 x sections_ (8 at four sections) is
    // spread over the stages. If it yields fewer sections than stages, the last one is reused.
    if (peakMode.getValue() == kWholeOrder &&
        (kind == AnalogFilterPrototype::kLowPass || kind == AnalogFilterPrototype::kHighPass)) {
        const CachedDesign& d = design(wholeDesign_, kind, firstOrder ? 1.0 : 2.0 * sections_,
                                       sectionQuality(0, peak), sectionGain);
        for (int st = 0; st < sections_; ++st) {
            const int i = std::min(st, d.count - 1);
            mapped[st] = mapSection(d.sections[i], t);
            largest *= d.largestGain[i];
        }
    } else {
        // Otherwise each stage designs its own section, with its own quality and its own cache,
        // and uses only section 0 of that design.
        for (int st = 0; st < sections_; ++st) {
            const CachedDesign& d =
                design(stageDesigns_[st], kind, order, sectionQuality(st, peak), sectionGain);
            mapped[st] = mapSection(d.sections[0], t);
            largest *= d.largestGain[0];
        }
    }
    // The gain input, as a linear gain on the first section's outputs (and
    // the unity ceiling's scale).
    float g = std::isfinite(gain) ? gain : 0.0f;
    // Example: one section with largest gain 2.066 and gain 1 on a ceiling lane gives g = 0.484. A
    // largest gain of 1 or less leaves g alone.
    if (largest > 1.0 && ceilingOf(lane)) g = float(double(g) / largest);
    // The cascade is linear, so scaling the first section's outputs scales the whole cascade.
    mapped[0].low *= g;
    mapped[0].band *= g;
    mapped[0].high *= g;
    // Only the first sections_ stages are written, and the kernels are run with the same count.
    for (int st = 0; st < sections_; ++st)
        store(lane, segment, st, mapped[st]);
}

void BiQuadFilter::process(const float* in, float* out, int count) noexcept {
    static_assert(kMaxStages <= Kernels::kMaxCascade);
    const TptSection* c[kMaxStages];
    float s1[kMaxStages], s2[kMaxStages];
    // On the single-lane path, lane 0's state is at st * kLanes. It is copied into local arrays
    // for the kernel and written back after it.
    for (int st = 0; st < sections_; ++st) {
        c[st] = &single_[std::size_t(st * maxBlock_)];
        s1[st] = s1_[st * kLanes];
        s2[st] = s2_[st * kLanes];
    }
    Kernels::tptSvfCascade(in, out, count, segments(), c, sections_, s1, s2);
    for (int st = 0; st < sections_; ++st) {
        s1_[st * kLanes] = s1[st];
        s2_[st * kLanes] = s2[st];
    }
}

// Only this block's segments are overwritten, so an inactive lane never runs on records left from
// an earlier block.
void BiQuadFilter::neutralizeInactiveLanes() noexcept {
    const int segmentsInBlock = segmentCount();
    for (int lane = 0; lane < kLanes; ++lane) {
        if (isLaneActive(lane)) continue;
        for (int st = 0; st < sections_; ++st) {
            for (int s = 0; s < segmentsInBlock; ++s) {
                TptSection4& p = parallel_[std::size_t(st * maxBlock_ + s)];
                p.g[lane] = 0.0f;
                p.k[lane] = 2.0f;
                p.low[lane] = p.band[lane] = p.high[lane] = 0.0f;
            }
        }
    }
}

// r.lanes points into r's own arrays and at s1_ and s2_, so the kernel updates this unit's state
// in place.
void BiQuadFilter::describe(CascadeLanes& r) noexcept {
    for (int lane = 0; lane < kLanes; ++lane) {
        r.in[lane] = laneInput(lane);
        r.out[lane] = laneOutput(lane).data();
    }
    for (int st = 0; st < sections_; ++st)
        r.sections[st] = &parallel_[std::size_t(st * maxBlock_)];
    r.lanes = TptCascadeLanes{r.in, r.out, segments(), r.sections, sections_, s1_, s2_};
}

void BiQuadFilter::processParallel(int count) noexcept {
    // Inactive lanes are neutralized before describe hands the records to the kernel.
    neutralizeInactiveLanes();
    CascadeLanes r;
    describe(r);
    Kernels::tptSvfCascade4(r.lanes, count);
}

bool BiQuadFilter::canRunWith(const ParallelFilterUnit& other) const noexcept {
    // Pairs only with another biquad and never with itself, since processTogether casts the
    // partner to BiQuadFilter.
    return other.family() == Family::kBiQuad && &other != this;
}

void BiQuadFilter::processTogether(ParallelFilterUnit& other, int count, int trail,
                                   const ChainMix mixes[kLanes]) noexcept {
    // Each unit neutralizes and describes its own lanes; only this unit's lane record carries the
    // chain mixes.
    auto& partner = static_cast<BiQuadFilter&>(other);
    neutralizeInactiveLanes();
    partner.neutralizeInactiveLanes();
    CascadeLanes mine, theirs;
    describe(mine);
    partner.describe(theirs);
    mine.lanes.mixes = mixes;
    PairKernels::active().tptCascades(mine.lanes, theirs.lanes, count, trail,
                                      getEnvironment().areShortcutsAllowed());
}
