#include "modulation/XLFOFreqController.h"

#include "modulation/XLFO.h"
#include "modulation/tests/ModulationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
struct XlfoFixture {
    XlfoFixture() {
        e.setSampleRate(48000.0f);
        lfo = std::make_unique<XLFO>(e);
    }
    wave::Environment e;
    std::unique_ptr<XLFO> lfo;
};
} // namespace

// Sync mode 5 (one bar) at 120 beats a minute runs at 0.5 Hz, two beats
// into the song the cycle stands at its middle; free rate mode 2 has its
// straight tail below -3 octaves.
TEST(XLFOFreqController, TempoSyncAndRateModes) {
    XlfoFixture f;
    XLFOFreqController sync(f.e, *f.lfo);
    f.lfo->freq.setSource(&sync);
    sync.syncMode.setValue(5);
    f.lfo->reset();
    sync.setTempo(120.0f, 2.0); // two beats into a one-bar cycle
    auto rate = test::runBlock(f.e, sync, 8);
    EXPECT_FLOAT_EQ(rate[0], 0.5f);
    EXPECT_DOUBLE_EQ(f.lfo->getPhaseNoOffset(), 0.5);
    EXPECT_TRUE(f.lfo->isSecondHalf());
    sync.syncMode.setValue(40);
    EXPECT_EQ(sync.syncMode.getValue(), 11);
    sync.syncMode.setValue(-3);
    EXPECT_EQ(sync.syncMode.getValue(), 0);
    test::ConstantSource octaves(f.e, -4.0f);
    sync.setRateInput(&octaves);
    sync.rateMode.setValue(XLFOFreqController::RateMode::kOctavesWithTail);
    EXPECT_NEAR(test::runBlock(f.e, sync, 4)[0], (-4.0f + 5.643856f) * 0.04727943f, 1e-6f);
}

// Free in Hz, every block is the rate input's, whether the controller
// forwards its pulls or computes; the transport moved meanwhile, a later
// sync takes its latest tempo and position, and rate mode and input changes
// land in the next block.
TEST(XLFOFreqController, FreeRateHandsOnItsInputUntilSomethingChanges) {
    for (bool shortcuts : {true, false}) {
        XlfoFixture f;
        f.e.setShortcutsAllowed(shortcuts);
        XLFOFreqController controller(f.e, *f.lfo);
        f.lfo->freq.setSource(&controller);
        XLFOFreqController::Transport transport;
        controller.followTransport(&transport);
        test::FunctionSource ramp(f.e, [](long i) { return 1.0f + float(i) * 0.125f; });
        controller.setRateInput(&ramp);
        f.lfo->reset();
        for (int block = 0; block < 4; ++block) {
            transport.position = 0.5 * block;
            ++transport.serial;
            const std::vector<float> rate = test::runBlock(f.e, controller, 8);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(rate[size_t(i)], 1.0f + float(8 * block + i) * 0.125f) << shortcuts << block << i;
        }
        transport.tempo = 120.0f;
        transport.position = 2.0; // two beats into a one-bar cycle
        ++transport.serial;
        controller.syncMode.setValue(5);
        EXPECT_FLOAT_EQ(test::runBlock(f.e, controller, 8)[0], 0.5f) << shortcuts;
        EXPECT_DOUBLE_EQ(f.lfo->getPhaseNoOffset(), 0.5) << shortcuts;
        controller.syncMode.setValue(0);
        EXPECT_EQ(test::runBlock(f.e, controller, 8)[0], 1.0f + 40.0f * 0.125f) << shortcuts;
        controller.rateMode.setValue(XLFOFreqController::RateMode::kOctaves);
        EXPECT_EQ(test::runBlock(f.e, controller, 8)[0], std::exp2(1.0f + 48.0f * 0.125f)) << shortcuts;
        controller.rateMode.setValue(XLFOFreqController::RateMode::kHertz);
        test::ConstantSource other(f.e, 3.0f);
        EXPECT_EQ(test::runBlock(f.e, controller, 8)[0], 1.0f + 56.0f * 0.125f) << shortcuts;
        controller.setRateInput(&other);
        EXPECT_EQ(test::runBlock(f.e, controller, 8)[0], 3.0f) << shortcuts;
    }
}
