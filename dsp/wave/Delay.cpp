/*
 * Keeps one signal's recent samples in a power-of-two ring and reads them back at fixed, linearly
 * interpolated or allpass-interpolated delays, and feeds that ring from a graph filter. Sizing
 * code (constructor, setMaxDelay, maxBlockSizeChanged) re-allocates the ring, which clears it, and
 * then recomputes baseOffset_ and fixedReadPosition_ so an active deferral survives. Each read
 * turns a delay into a ring slot as (writePosition_ + baseOffset_ - delay) & mask_, and treats
 * slots at or past filled_ as silence. DelayFilterBase positions the ring for each block: in
 * write-before-read mode it writes the pulled input before reading, and in deferred mode it reads
 * on pull and writes in the order-0 scheduled call.
 */
#include "dsp/wave/Delay.h"

#include "dsp/Simd.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace wave {

// ----------------------------------------------------------------- Delay --

Delay::Delay(Environment& environment, int maxDelay)
    : Component(environment), maxDelay_(std::max(maxDelay, 0)) {
    allocate();
    // A base offset equal to the ring size means a deferral of 0: the input is written before it
    // is read.
    baseOffset_ = size_;
    fixedReadPosition_ = baseOffset_ - fixedReadDelay_ - 1;
    environment.addMaxBlockSizeListener(this);
}

Delay::~Delay() {
    getEnvironment().removeMaxBlockSizeListener(this);
}

void Delay::allocate() {
    // Smallest power of two holding the longest delay plus one block.
    std::int64_t needed = static_cast<std::int64_t>(maxDelay_) + getEnvironment().maxBlockSize();
    int size = 1;
    while (size < needed)
        size <<= 1;
    size_ = size;
    mask_ = size - 1;
    ring_.resize(size);
    clear();
}

void Delay::clear() noexcept {
    filled_ = 0;
    writePosition_ = 0;
    // With filled_ at 0, readAllpass reads ring[min(index, filled_)], which is slot 0, so that
    // slot must hold silence; write keeps slot filled_ at zero the same way until the ring is
    // full.
    if (ring_.size() > 0) ring_[0] = 0.0f;
}

void Delay::setMaxDelay(int maxDelay) {
    maxDelay = std::max(maxDelay, 0);
    if (maxDelay == maxDelay_) return;
    // Taken before allocate, because getDeferral is baseOffset_ - size_ and allocate changes
    // size_.
    int deferral = getDeferral();
    maxDelay_ = maxDelay;
    allocate();
    // A shorter maximum pulls the fixed read delay down with it.
    fixedReadDelay_ = std::min(fixedReadDelay_, maxDelay_);
    baseOffset_ = size_ + deferral;
    fixedReadPosition_ = baseOffset_ - fixedReadDelay_ - 1;
}

void Delay::maxBlockSizeChanged() {
    int deferral = getDeferral();
    allocate();
    baseOffset_ = size_ + deferral;
    fixedReadPosition_ = baseOffset_ - fixedReadDelay_ - 1;
}

void Delay::setFixedReadDelay(int delay) {
    fixedReadDelay_ = std::clamp(delay, 0, maxDelay_);
    fixedReadPosition_ = baseOffset_ - fixedReadDelay_ - 1;
}

float Delay::clampDelay(float delay, float newest) const {
    float longest = static_cast<float>(maxDelay_);
    if (newest > longest) newest = longest;
    // NaN fails every comparison, so it reads at the newest delay.
    if (!(delay >= newest)) return newest;
    return delay > longest ? longest : delay;
}

void Delay::readSplit(int start, float* out, int count) const noexcept {
    const float* ring = ring_.data();
    int first = std::min(count, size_ - start);
    if (start < filled_)
        std::memcpy(out, ring + start, static_cast<std::size_t>(first) * sizeof(float));
    else
        std::memset(out, 0, static_cast<std::size_t>(first) * sizeof(float));
    if (count > first)
        std::memcpy(out + first, ring, static_cast<std::size_t>(count - first) * sizeof(float));
}

void Delay::readLinear(const float* delays, float* out, int count) noexcept {
    const float* ring = ring_.data();
    // clampDelay with its limits taken once for the block.
    const float longest = static_cast<float>(maxDelay_);
    float newest = static_cast<float>(getDeferral());
    if (newest > longest) newest = longest;
    // Example: writePosition_ 10, size 256, count 4 gives origin 262; at i 3 and d 0 the slot is
    // 265 & 255 = 9, the sample just written.
    std::int64_t origin = static_cast<std::int64_t>(writePosition_) + baseOffset_ - count;
    for (int i = 0; i < count; ++i) {
        float d = delays[i];
        d = !(d >= newest) ? newest : (d > longest ? longest : d);
        double p = static_cast<double>(origin + i) - static_cast<double>(d);
        // floor as truncation corrected downwards: p is finite and far inside
        // the int64 range (d is clamped), so this is exact.
        std::int64_t whole = static_cast<std::int64_t>(p);
        whole -= static_cast<double>(whole) > p ? 1 : 0;
        float f = static_cast<float>(p - static_cast<double>(whole));
        int n = static_cast<int>(whole & mask_);
        int n1 = (n + 1) & mask_;
        // If only n1 lies in the history, slot n counts as zero, so the lerp reduces to f *
        // ring[n1].
        if (n < filled_)
            out[i] = ring[n] + (ring[n1] - ring[n]) * f;
        else if (n1 < filled_)
            out[i] = f * ring[n1];
        else
            out[i] = 0.0f;
    }
}

void Delay::readAllpass(const float* delays, float& state, float* out, int count) noexcept {
    const float* ring = ring_.data();
    int deferral = getDeferral();
    // The allpass also reads one slot newer than n, so with a deferred write its newest delay is
    // count + 1.
    float newest = static_cast<float>(deferral > 0 ? deferral + 1 : 0);
    std::int64_t origin = static_cast<std::int64_t>(writePosition_) + baseOffset_ - count;
    float y = state;
    for (int i = 0; i < count; ++i) {
        float d = clampDelay(delays[i], newest);
        // Delays at or below 0.618 read as 0. The borrow below keeps f in [0.618, 1.618), so a
        // stays within about ±0.236. Example: d 2.3 gives n 1 and f 1.3, so a = -0.3 / 2.3, about
        // -0.13.
        if (!(d > 0.618f)) d = 0.0f;
        int n = static_cast<int>(d);
        float f = d - static_cast<float>(n);
        if (f < 0.618f) {
            f += 1.0f;
            n -= 1;
        }
        float a = (1.0f - f) / (1.0f + f);
        int index = static_cast<int>((origin + i - n) & mask_);
        // Slots beyond the history map to slot filled_, which holds zero while the ring is not
        // full. Once it is full, index is always below filled_.
        float x0 = ring[std::min(index, filled_)];
        float x1 = ring[std::min((index - 1) & mask_, filled_)];
        // This is the first-order allpass recurrence y = a * (x0 - y_prev) + x1.
        y = (x0 - y) * a + x1;
        out[i] = y;
    }
    state = y;
}

// ------------------------------------------------------- DelayFilterBase --

DelayFilterBase::DelayFilterBase(Environment& environment, int maxDelay, int writeMode)
    : FilterBase(environment), delay_(environment, maxDelay), writeMode_(writeMode) {
    registerComponent();
}

void DelayFilterBase::readBlock(BasicBlock<float>& out, int count) {
    // startRead clears the ring after a gap or a full reset. In deferred mode this only reads at
    // deferral count; otherwise the input is written first and read at deferral 0.
    if (startRead(count)) {
        delay_.setDeferral(count);
    } else {
        const BasicBlock<float>& in = pullInput(count);
        delay_.write(in.data(), count);
        delay_.setDeferral(0);
    }
    process(out, count);
}

void DelayFilterBase::produce(BasicBlock<float>* block, int count, ProduceMode mode) noexcept {
    if (mode != Environment::kScheduledFirst) {
        // A deferred write only ever happens in the order-0 call.
        assert(writeMode_ != kWriteDeferred || mode == Environment::kPulled);
        readBlock(*block, count);
        return;
    }
    // A write-before-read filter has nothing left to do in the order-0 call.
    if (writeMode_ != kWriteDeferred) return;
    if (!isComputedThisBlock()) {
        // Nobody pulled the line this block: read exactly as a pull would,
        // before the write, so the output does not depend on listeners.
        readBlock(*block, count);
        markComputed();
    }
    // This runs after every consumer has read this block's output at the deferral set then, so the
    // next block sees this input.
    const BasicBlock<float>& in = pullInput(count);
    delay_.write(in.data(), count);
}

} // namespace wave
