#include "dsp/PairKernels.h"

#include "dsp/BlockKernels.h"

#include "dsp/tests/KernelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using test::Lcg;

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The paths this machine runs: SSE2 always, AVX2 where present.
std::vector<simd::Path> paths() {
    std::vector<simd::Path> list{simd::Path::kSse2};
    if (simd::isSupported(simd::Path::kAvx2)) list.push_back(simd::Path::kAvx2);
    return list;
}

// Segment lists of count samples, a different one per filter.
std::vector<int> layout(int count, int which) {
    std::vector<int> s;
    const int pattern[3][4] = {{count, 0, 0, 0}, {5, 32, 1, 1000}, {0, 3, 17, 1000}};
    int left = count;
    for (int length : pattern[which % 3]) {
        const int n = std::min(length, left);
        s.push_back(n);
        left -= n;
        if (left == 0 && length != 0) break;
    }
    if (left > 0) s.push_back(left);
    return s;
}

// One four-lane filter: inputs (with NaN, infinity and subnormal samples),
// per-segment coefficients, states and a clip with an inactive lane.
struct Filter {
    Filter(int count, int stageCount, int which, std::uint32_t seed) : segments(layout(count, which)) {
        Lcg r(seed);
        const std::size_t records = segments.size() * 4;
        for (auto& lane : input) {
            for (int i = 0; i < count; ++i)
                lane.push_back(r.uniform(-2.0f, 2.0f));
            if (count > 20) {
                lane[7] = std::numeric_limits<float>::quiet_NaN();
                lane[9] = std::numeric_limits<float>::infinity();
                lane[11] = 1e-39f;
            }
        }
        for (auto* v : {&f, &low, &band, &high, &gain, &drive})
            for (std::size_t i = 0; i < records; ++i)
                v->push_back(r.uniform(0.0f, 1.0f));
        for (auto& v : q)
            for (std::size_t i = 0; i < records; ++i)
                v.push_back(r.uniform(0.1f, 2.0f));
        for (float& x : f)
            x = 0.05f + 0.9f * x;
        for (float& x : gain)
            x = 0.5f + 3.0f * x;
        for (float& x : drive)
            x *= 0.3f;
        for (int i = 0; i < 8193; ++i)
            table.push_back(std::atan((float(i) - 4096.0f) / (50.0f + 100.0f * float(which))));
        for (int lane = 0; lane < 4; ++lane) {
            for (std::size_t s = 0; s < segments.size(); ++s) {
                scales[lane].push_back(r.uniform(0.1f, 3.0f));
                levels[lane].push_back(r.uniform(0.1f, 2.0f));
            }
        }
        for (int i = 0; i < 16; ++i) {
            bandState[i] = r.uniform(-1.0f, 1.0f);
            lowState[i] = r.uniform(-5.0f, 5.0f);
            s1[i] = r.uniform(-0.5f, 0.5f);
            s2[i] = r.uniform(-0.5f, 0.5f);
        }
        for (int j = 0; j < 4; ++j) {
            for (std::size_t s = 0; s < segments.size(); ++s) {
                TptSection4 c{};
                for (int lane = 0; lane < 4; ++lane) {
                    c.g[lane] = r.uniform(0.01f, 2.0f);
                    c.k[lane] = 2.0f * r.uniform(0.05f, 1.5f) + c.g[lane];
                    c.low[lane] = r.uniform(-1.0f, 1.0f);
                    c.band[lane] = r.uniform(-1.0f, 1.0f);
                    c.high[lane] = r.uniform(-1.0f, 1.0f);
                }
                sections[j].push_back(c);
            }
            sectionList[j] = sections[j].data();
        }
        for (int st = 0; st < 4; ++st)
            stages[st] = {f.data(),    q[st].data(), low.data(),  band.data(),
                          high.data(), gain.data(),  drive.data()};
        clip = {{table.data(), 8191, -4095, 102.375f, 0.0f, nullptr, nullptr}, {}, {}, {}};
        for (int lane = 0; lane < 4; ++lane) {
            clip.scales[lane] = scales[lane].data();
            clip.gains[lane] = levels[lane].data();
            clip.active[lane] = lane != which % 4;
            output[lane].assign(std::size_t(count), 0.0f);
            in[lane] = input[lane].data();
            out[lane] = output[lane].data();
        }
        this->stageCount = stageCount;
    }
    SvfChainLanes svf() { return {in, out, segments.data(), stages, stageCount, bandState, lowState, &clip}; }
    TptCascadeLanes tpt() { return {in, out, segments.data(), sectionList, stageCount, s1, s2}; }
    // Everything a run leaves: outputs and states.
    std::vector<float> result() const {
        std::vector<float> all;
        for (const auto& lane : output)
            all.insert(all.end(), lane.begin(), lane.end());
        all.insert(all.end(), bandState, bandState + 16);
        all.insert(all.end(), lowState, lowState + 16);
        all.insert(all.end(), s1, s1 + 16);
        all.insert(all.end(), s2, s2 + 16);
        return all;
    }

    std::vector<int> segments;
    std::vector<float> input[4], output[4];
    std::vector<float> f, low, band, high, gain, drive, q[4];
    std::vector<float> table, scales[4], levels[4];
    std::vector<TptSection4> sections[4];
    const TptSection4* sectionList[4];
    OversampledSvfCoefficients stages[4];
    ClipLookup4 clip;
    float bandState[16], lowState[16], s1[16], s2[16];
    int stageCount;
    const float* in[4];
    float* out[4];
};

// Each path's eight-lane kernels give each filter the bits of the four-lane
// kernel run on it alone: every pair of stage counts (a filter with fewer
// stages than the other passes through the ones it lacks, and keeps its
// unused states untouched), lengths shorter than the pipeline and longer
// than its rings, lengths about the trail (where the steps of one filter
// alone meet those of both), segment lists that differ between the two,
// side by side and with the second trailing by the shortest trail and a
// longer one, with forwarding allowed or not (where the second reads nothing
// of the first, it may then trail by less), under the audio thread's control
// word and under the default one (subnormals computed).
TEST(PairKernels, EachFilterGetsTheBitsOfTheFourLaneKernel) {
    for (unsigned csr : {simd::kAudioThreadCsr, 0x1F80u}) {
        simd::ScopedControlWord word(csr);
        for (simd::Path path : paths()) {
            const PairKernels& kernels = PairKernels::of(path);
            for (int count : {1, 3, 4, 5, 8, 12, 16, 63, 64, 65, 131, 257}) {
                for (int stagesA = 1; stagesA <= 4; ++stagesA) {
                    for (int stagesB = 1; stagesB <= 4; ++stagesB) {
                        for (int trail : {0, PairKernels::kTrail, PairKernels::kTrail + 4})
                            for (bool forward : {false, true}) {
                                SCOPED_TRACE(::testing::Message()
                                             << simd::pathName(path) << " csr 0x" << std::hex << csr
                                             << std::dec << " count " << count << " stages " << stagesA
                                             << " and " << stagesB << " trail " << trail << " forward "
                                             << forward);
                                const auto seed = std::uint32_t(count * 16 + stagesA * 4 + stagesB);
                                Filter aloneA(count, stagesA, 1, seed),
                                    aloneB(count, stagesB, 2, seed + 1000);
                                Filter pairA(count, stagesA, 1, seed), pairB(count, stagesB, 2, seed + 1000);
                                for (Filter* f : {&aloneA, &aloneB}) {
                                    const SvfChainLanes l = f->svf();
                                    Kernels::svfChain4(l.in, l.out, count, l.segments, l.stages, l.stageCount,
                                                       l.band, l.low, *l.clip);
                                }
                                kernels.svfChains(pairA.svf(), pairB.svf(), count, trail, forward);
                                ASSERT_TRUE(sameBits(aloneA.result(), pairA.result()))
                                    << "state-variable, first";
                                ASSERT_TRUE(sameBits(aloneB.result(), pairB.result()))
                                    << "state-variable, second";

                                for (Filter* f : {&aloneA, &aloneB})
                                    Kernels::tptSvfCascade4(f->tpt(), count);
                                kernels.tptCascades(pairA.tpt(), pairB.tpt(), count, trail, forward);
                                ASSERT_TRUE(sameBits(aloneA.result(), pairA.result())) << "cascade, first";
                                ASSERT_TRUE(sameBits(aloneB.result(), pairB.result())) << "cascade, second";
                            }
                    }
                }
            }
        }
    }
}

// In series: the second filter trails the first and reads, in the same
// pass, the first's outputs and mixes of them with a dry signal (a constant
// amount, and an amount per sample), as the two run one after the other
// with the mix computed in between. Wirings: another lane's output and the
// mixes (which no forwarding takes), and each lane's own output beside a
// mix that nobody reads (which forwarding takes straight from the pass, at
// the trail the stage count sets); each with forward off and on.
// The two filters have different stage counts, or the same (where the pass
// forwards at short lengths), and several segments in the block, or one
// each (where a pass need not watch for segment starts).
TEST(PairKernels, TheSecondFilterReadsTheFirstInTheSamePass) {
    enum class Wiring { kOtherLanesAndMixes, kOwnLanes };
    struct Shape {
        bool sameStages;
        int firstLayout, secondLayout; // Filter's which: 1 and 2 segmented, 3 and 6 one segment
    };
    const Shape shapes[] = {{false, 1, 2}, {true, 1, 2}, {true, 3, 6}, {false, 3, 6}};
    simd::ScopedControlWord word;
    for (simd::Path path : paths()) {
        for (Wiring wiring : {Wiring::kOtherLanesAndMixes, Wiring::kOwnLanes}) {
            for (bool forward : {false, true}) {
                for (int count : {1, 4, 6, 9, 16, 64, 131}) {
                    for (int stages : {1, 2, 3, 4}) {
                        for (const Shape& shape : shapes) {
                            const int secondStages = shape.sameStages ? stages : 5 - stages;
                            SCOPED_TRACE(::testing::Message()
                                         << simd::pathName(path) << " wiring " << int(wiring) << " forward "
                                         << forward << " count " << count << " stages " << stages << " and "
                                         << secondStages << " layouts " << shape.firstLayout << " and "
                                         << shape.secondLayout);
                            std::vector<float> amounts(static_cast<std::size_t>(count));
                            for (int i = 0; i < count; ++i)
                                amounts[std::size_t(i)] = float(i) / float(count);
                            const bool own = wiring == Wiring::kOwnLanes;
                            // Where each lane of the second reads: an output of the
                            // first (its lane), a mix (0 constant, 1 varying) or its own.
                            const int fromOutput[4] = {own ? 0 : 2, own ? 1 : -1, -1, own ? 3 : -1};
                            const int fromMix[4] = {-1, own ? -1 : 0, own ? -1 : 1, -1};
                            const int mixLane[2] = {own ? 2 : 0, 3};
                            const float constantAmount = 0.3f;
                            for (bool cascade : {false, true}) {
                                SCOPED_TRACE(cascade ? "cascade" : "state-variable");
                                auto runAlone = [&](Filter& f) {
                                    if (cascade) {
                                        Kernels::tptSvfCascade4(f.tpt(), count);
                                    } else {
                                        const SvfChainLanes l = f.svf();
                                        Kernels::svfChain4(l.in, l.out, count, l.segments, l.stages,
                                                           l.stageCount, l.band, l.low, *l.clip);
                                    }
                                };
                                // Reference: the first alone, the mixes, then the second alone.
                                Filter firstAlone(count, stages, shape.firstLayout, 7u),
                                    secondAlone(count, secondStages, shape.secondLayout, 8u);
                                runAlone(firstAlone);
                                std::vector<float> mixed[2];
                                for (int m = 0; m < 2; ++m) {
                                    const float* wet = firstAlone.out[mixLane[m]];
                                    const float* dry = firstAlone.in[mixLane[m]];
                                    for (int i = 0; i < count; ++i) {
                                        const float amount =
                                            m == 0 ? constantAmount : amounts[std::size_t(i)];
                                        mixed[m].push_back((wet[i] - dry[i]) * amount + dry[i]);
                                    }
                                }
                                for (int lane = 0; lane < 4; ++lane) {
                                    if (fromOutput[lane] >= 0)
                                        secondAlone.in[lane] = firstAlone.out[fromOutput[lane]];
                                    if (fromMix[lane] >= 0)
                                        secondAlone.in[lane] = mixed[fromMix[lane]].data();
                                }
                                runAlone(secondAlone);

                                Filter first(count, stages, shape.firstLayout, 7u),
                                    second(count, secondStages, shape.secondLayout, 8u);
                                std::vector<float> dest[2] = {std::vector<float>(std::size_t(count)),
                                                              std::vector<float>(std::size_t(count))};
                                ChainMix mixes[4] = {};
                                mixes[mixLane[0]] = {dest[0].data(), first.in[mixLane[0]], nullptr,
                                                     constantAmount};
                                mixes[mixLane[1]] = {dest[1].data(), first.in[mixLane[1]], amounts.data(),
                                                     0.0f};
                                for (int lane = 0; lane < 4; ++lane) {
                                    if (fromOutput[lane] >= 0) second.in[lane] = first.out[fromOutput[lane]];
                                    if (fromMix[lane] >= 0) second.in[lane] = dest[fromMix[lane]].data();
                                }
                                const PairKernels& kernels = PairKernels::of(path);
                                if (cascade) {
                                    TptCascadeLanes lanesA = first.tpt();
                                    lanesA.mixes = mixes;
                                    kernels.tptCascades(lanesA, second.tpt(), count, PairKernels::kTrail,
                                                        forward);
                                } else {
                                    SvfChainLanes lanesA = first.svf();
                                    lanesA.mixes = mixes;
                                    kernels.svfChains(lanesA, second.svf(), count, PairKernels::kTrail,
                                                      forward);
                                }

                                ASSERT_TRUE(sameBits(firstAlone.result(), first.result())) << "first";
                                ASSERT_TRUE(sameBits(secondAlone.result(), second.result())) << "second";
                                ASSERT_TRUE(sameBits(mixed[0], dest[0])) << "constant mix";
                                ASSERT_TRUE(sameBits(mixed[1], dest[1])) << "varying mix";
                            }
                        }
                    }
                }
            }
        }
    }
}

// The path is chosen once, can be forced to any supported one, and never to
// one the machine lacks.
TEST(PairKernels, PathsAreChosenByTheProcessor) {
    const simd::Path chosen = simd::activePath();
    EXPECT_EQ(chosen, simd::isSupported(simd::Path::kAvx2) ? simd::Path::kAvx2 : simd::Path::kSse2);
    EXPECT_TRUE(simd::forcePath(simd::Path::kSse2));
    EXPECT_EQ(&PairKernels::active(), &kSse2PairKernels);
    EXPECT_EQ(simd::forcePath(simd::Path::kAvx2), simd::isSupported(simd::Path::kAvx2));
    EXPECT_EQ(&PairKernels::of(simd::Path::kAvx2),
              simd::isSupported(simd::Path::kAvx2) ? &kAvx2PairKernels : &kSse2PairKernels);
    simd::forcePath(chosen);
    EXPECT_EQ(simd::activePath(), chosen);
}

} // namespace
