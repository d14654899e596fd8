#include "plugin/GenericPluginProcessor.h"
#include "plugin/tests/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using test::HostBlock;
using test::TestProcessor;

// Keeps the keys of the notes it receives, in order (audio thread only).
class NoteProcessor : public TestProcessor {
public:
    NoteProcessor(Options options, size_t capacity) : TestProcessor(options) { keys.reserve(capacity); }
    void midiNoteOn(int32_t key, float) override {
        if (keys.size() < keys.capacity()) keys.push_back(key);
    }
    std::vector<int32_t> keys;
};

// The audio thread processes while one thread sets parameter values and
// pushes MIDI, and another takes display snapshots: every note arrives once
// and in order, the last parameter value wins, and the snapshot reads only
// what may be read across threads.
TEST(ProcessorThreads, ParametersMidiAndSnapshotsFromOtherThreads) {
    constexpr int kNotes = 20000;
    TestProcessor::Options options;
    options.flags = GenericPluginInfo::kFlagEditorMidiQueue;
    NoteProcessor processor(options, kNotes + 1);
    processor.activate(48000.0f);
    processor.reset();

    std::atomic<bool> sending{true};
    std::atomic<bool> snapshotting{true};
    std::thread sender([&] {
        for (int i = 0; i < kNotes; ++i) {
            while (!processor.getMidiQueue().push(MidiEvent::make(0x90, uint8_t(i & 0x7F), 1, i % 64)))
                std::this_thread::yield();
            processor.gain.setValue(float(i % 100) * 0.01f, kParameterChangeNotToHost);
            processor.getEditorMidiQueue()->push(MidiEvent::make(0x90, uint8_t(i & 0x7F), 1));
        }
        processor.gain.setValue(0.5f, kParameterChangeNotToHost);
        sending.store(false);
    });
    std::thread snapshots([&] {
        while (snapshotting.load()) {
            std::ostringstream stream;
            processor.writeProcessorState(stream);
        }
    });

    HostBlock block(64);
    block.fillInputs(1.0f);
    int round = 0;
    while (sending.load() || round < 2) {
        processor.setTransport(120.0f, float(round), 0, round % 3 != 0);
        block.run(processor);
        if (!sending.load()) ++round;
    }
    sender.join();
    snapshotting.store(false);
    snapshots.join();

    const std::vector<int32_t>& keys = processor.keys;
    ASSERT_EQ(keys.size(), size_t(kNotes));
    for (int i = 0; i < kNotes; ++i)
        ASSERT_EQ(keys[size_t(i)], i & 0x7F) << i;
    EXPECT_EQ(block.out[0][63], 0.5f);
}

// The audio thread plays (slowly) behind a switch's fade while another
// thread sends whole states, a value and a light reset each, far faster than
// it drains them: the queue fills and drops some, what it dropped comes
// again from the stored value, and the newest state is what plays in the
// end, once its switch is over.
TEST(ProcessorThreads, WholeStatesBeyondWhatTheQueueHoldsFromAnotherThread) {
    constexpr int kStates = 100000;
    TestProcessor processor;
    processor.getSwitchFade().time.setValue(15.0f); // 720 samples
    processor.activate(48000.0f);
    processor.reset();

    std::atomic<bool> sending{true};
    std::thread sender([&] {
        for (int i = 1; i <= kStates; ++i) {
            processor.gain.setValue(float(i % 1000) * 0.001f, kParameterChangeNotToHost);
            processor.requestLightReset();
        }
        processor.gain.setValue(0.625f, kParameterChangeNotToHost);
        processor.requestLightReset();
        sending.store(false);
    });

    HostBlock block(64);
    block.fillInputs(1.0f);
    // After the last state, blocks enough for a fade out and the switch.
    int round = 0;
    while (sending.load() || round < 20) {
        block.run(processor);
        if (sending.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        else
            ++round;
    }
    sender.join();
    EXPECT_FALSE(processor.isHoldingChanges());
    EXPECT_EQ(block.out[0][63], 0.625f);
}

} // namespace
