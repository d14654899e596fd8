/*
 * Computes the XLFO's rate block each time it is pulled. In free mode it pulls the rate input,
 * passing Hz straight through (then forwarding) or converting octaves with exp2 or
 * valueFromLog2Tail. In synced mode it turns the tempo into Hz through the bars per cycle and
 * scales that by the frequency offset. A pending tempo, from setTempo or from a transport record
 * whose serial moved on, is applied on the next synced block. That block also places the XLFO's
 * cycle on the song position and sets its beats per sample.
 */
#include "modulation/XLFOFreqController.h"

#include "dsp/ValueMaps.h"
#include "modulation/XLFO.h"

#include <algorithm>
#include <cmath>

namespace {
// Bars per cycle of sync modes 1..11: 16 bars down to 1/64 bar.
constexpr float kBars[] = {16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};
// Hz per (beat per minute) for one bar of four beats: 1 / 240.
constexpr float kBarRate = 1.0f / 240.0f;
} // namespace

XLFOFreqController::XLFOFreqController(wave::Environment& environment, XLFO& xlfo)
    : wave::Source(environment), frequencyOffset(environment, 1.0f), syncedRate_(environment, 0.0f),
      xlfo_(&xlfo) {
    FloatParameter& offset = frequencyOffset.getParameter();
    offset.setLimits(0.5f, 2.0f);
    offset.smallChangeTime.setValue(1.0f);
    offset.largeChangeTime.setValue(1.0f);
    syncedRate_.setLimits(0.0f, 1000.0f);
}

float XLFOFreqController::barsOf(std::int32_t mode) {
    // Modes below 1 read as 1 and above 11 as 11, so the index stays inside kBars; mode 5 gives
    // kBars[4], one bar.
    return kBars[std::clamp(mode, 1, kMaxSyncMode) - 1];
}

void XLFOFreqController::propertyChanged(AbstractProperty& property) {
    if (&property == &syncMode) {
        std::int32_t clamped = std::clamp(syncMode.getValue(), 0, kMaxSyncMode);
        if (clamped != syncMode.getValue()) syncMode.setValue(clamped);
        tempoPending_ = true;
        // Dropping the forward makes produce run again and see the new mode.
        setForward(nullptr);
    } else if (&property == &rateMode) {
        setForward(nullptr);
    }
}

void XLFOFreqController::setTempo(float tempo, double position) {
    // A tempo that is not finite or not above 0 falls back to 120 bpm.
    tempo_ = tempo > 0.0f && std::isfinite(tempo) ? tempo : 120.0f;
    position_ = position;
    tempoPending_ = true;
}

void XLFOFreqController::produce(wave::BasicBlock<float>* block, int count, wave::ProduceMode) noexcept {
    if (transport_ != nullptr && transport_->serial != seenSerial_) {
        seenSerial_ = transport_->serial;
        setTempo(transport_->tempo, transport_->position);
    }
    // The count is rounded up to a multiple of four, e.g. 10 gives 12, so the loops fill whole
    // groups of four.
    const int n = (count + 3) & ~3;
    std::int32_t mode = syncMode.getValue();
    float* out = block->data();
    if (mode <= 0) {
        tempoMark_ = -1000.0;
        const wave::BasicBlock<float>& in = wave::Producer::pull(rateInput_, getEnvironment(), count);
        RateMode rate = rateMode.getValue();
        if (rate == RateMode::kHertz) {
            setCurrentBlock(in);
            // Until the mode or the input changes, every block is the input's.
            if (rateInput_ != nullptr) setForward(rateInput_);
            return;
        }
        // For a constant input only the first sample is converted, then copied across the block.
        int m = in.isConstant() ? 1 : n;
        for (int i = 0; i < m; ++i)
            out[i] = rate == RateMode::kOctaves ? std::exp2(in.data()[i]) : valueFromLog2Tail(in.data()[i]);
        if (in.isConstant()) std::fill(out, out + n, out[0]);
        block->setConstant(in.isConstant());
        return;
    }
    const float bars = barsOf(mode);
    // Rate in Hz is tempo / 240 / bars; 120 bpm at one bar gives 0.5 Hz.
    if (tempoPending_) syncedRate_.setValue(kBarRate / bars * tempo_);
    const wave::BasicBlock<float>& synced = syncedRate_.advanceBlock(count);
    const wave::BasicBlock<float>& offset = frequencyOffset.pull(count);
    const bool hertz = rateMode.getValue() == RateMode::kHertz;
    for (int i = 0; i < n; ++i) {
        float o = offset.data()[offset.isConstant() ? 0 : i];
        out[i] = synced.data()[synced.isConstant() ? 0 : i] * (hertz ? o : std::exp2(o));
    }
    block->setConstant(synced.isConstant() && offset.isConstant());
    if (tempoPending_) {
        float o = offset.data()[0];
        float factor = hertz ? o : std::exp2(o);
        // The cycle length in bars is divided by the offset's first-sample factor; one bar with
        // factor 2 gives a half-bar cycle.
        xlfo_->placeOnSongPosition(position_, double(bars) / double(factor));
        float rate = getEnvironment().getSampleRate();
        // At 120 bpm and 48000 Hz this is 2 / 48000 beats per sample.
        xlfo_->setBeatsPerSample(rate > 0.0f ? double(tempo_) / 60.0 / double(rate) : 0.0);
        tempoMark_ = position_;
        tempoPending_ = false;
    }
}
