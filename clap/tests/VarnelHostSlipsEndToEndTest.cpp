// Real hosts' slips replayed by the test host on the built plug-in (the
// Linux .clap natively, Varnel.clap under Wine): a thread check that
// disowns the thread process comes on, process without start_processing,
// deactivate while processing, destroy while processing. Each renders what a
// well-behaved host renders, bit for bit, and each slip is told to the
// host's log once. A state the plug-in refuses leaves it as it was.

#include "clap/ClapAbi.h"
#include "plugin/tests/TestPlugin.h"
#include "tools/testhost/ClapModule.h"
#include "tools/testhost/HostedPlugin.h"
#include "tools/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef VARNEL_PLUGIN_MODULE
#define VARNEL_PLUGIN_MODULE ""
#endif

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
// The answer compared: a unit impulse and 1.1 s of its echoes (the start-up
// setting repeats at 375 and 500 ms, and at their multiples).
constexpr uint32_t kAnswerBlocks = 104;
// The first echo of the start-up setting's left line: 375 ms at 48 kHz.
constexpr uint32_t kStartUpEchoFrame = 18000;
// Noise played before a slip that leaves the instance's history behind.
constexpr uint32_t kHistoryBlocks = 24;

class VarnelHostSlips : public test::PluginTest {
protected:
    void SetUp() override {
        if (std::strlen(VARNEL_PLUGIN_MODULE) == 0) GTEST_SKIP() << "this build has no product plug-in";
        PluginTest::SetUp();
        std::string error;
        module_ = ClapModule::load(VARNEL_PLUGIN_MODULE, error);
        ASSERT_TRUE(module_) << error;
        const clap_plugin_factory_t* factory = module_->pluginFactory();
        ASSERT_TRUE(factory);
        pluginId_ = factory->get_plugin_descriptor(factory, 0)->id;
    }
    void TearDown() override {
        module_.reset();
        if (std::strlen(VARNEL_PLUGIN_MODULE) != 0) PluginTest::TearDown();
    }

    // Created and initialised, not activated.
    std::unique_ptr<HostedPlugin> make(TestHost& host) {
        auto plugin = std::make_unique<HostedPlugin>(host, module_->pluginFactory(), pluginId_);
        EXPECT_TRUE(plugin->plugin() && plugin->init());
        return plugin;
    }

    // One block of the given input on both main channels (the side chain
    // silent), with start_processing left out as `options` say; the
    // outputs, left then right, are appended to out when given.
    static void play(HostedPlugin& plugin, float first, float rest, const ProcessOptions& options,
                     std::vector<float>* out) {
        for (uint32_t port = 0; port < plugin.inputPortCount(); ++port)
            for (uint32_t c = 0; c < plugin.inputChannelCount(port); ++c)
                for (uint32_t i = 0; i < kBlock; ++i)
                    plugin.input(port, c)[i] = port == 0 ? (i == 0 ? first : rest) : 0.0f;
        HostEventList none;
        EXPECT_EQ(plugin.process(kBlock, none, options), CLAP_PROCESS_CONTINUE);
        if (out == nullptr) return;
        out->insert(out->end(), plugin.output(0, 0), plugin.output(0, 0) + kBlock);
        out->insert(out->end(), plugin.output(0, 1), plugin.output(0, 1) + kBlock);
    }

    // The answer to a unit impulse: per block, left then right.
    static std::vector<float> answer(HostedPlugin& plugin, const ProcessOptions& options = {}) {
        std::vector<float> out;
        for (uint32_t b = 0; b < kAnswerBlocks; ++b)
            play(plugin, b == 0 ? 1.0f : 0.0f, 0.0f, options, &out);
        return out;
    }

    static void playNoise(HostedPlugin& plugin) {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (uint32_t b = 0; b < kHistoryBlocks; ++b)
            play(plugin, noise(random), noise(random), {}, nullptr);
    }

    // "" when both are the same bit for bit, else where they first differ.
    static std::string firstDifference(const std::vector<float>& slipped,
                                       const std::vector<float>& expected) {
        if (slipped.size() != expected.size()) return "the answers differ in length";
        for (size_t i = 0; i < slipped.size(); ++i) {
            if (std::memcmp(&slipped[i], &expected[i], sizeof(float)) == 0) continue;
            std::ostringstream text;
            text.precision(9);
            text << "frame " << (i / (2 * kBlock)) * kBlock + i % kBlock
                 << ((i / kBlock) % 2 == 0 ? " left: " : " right: ") << slipped[i]
                 << ", a well-behaved host's " << expected[i];
            return text.str();
        }
        return "";
    }

    std::unique_ptr<ClapModule> module_;
    std::string pluginId_;
};

// Each replay makes a host's calls around the answer to an impulse; the
// well-behaved host activates, starts processing, plays, stops and
// deactivates, and nothing of it is reported.
TEST_F(VarnelHostSlips, EveryReplayedSlipRendersWhatAWellBehavedHostRenders) {
    std::vector<float> expected;
    {
        TestHost host;
        std::unique_ptr<HostedPlugin> plugin = make(host);
        ASSERT_TRUE(plugin->activate(kRate, 1, kBlock));
        ASSERT_TRUE(plugin->startProcessing());
        expected = answer(*plugin);
        plugin->stopProcessing();
        plugin->deactivate();
        plugin.reset();
        EXPECT_EQ(host.violations(), std::vector<std::string>{});
    }
    // The start-up setting's first echo lands whole on its sample.
    ASSERT_EQ(expected.size(), size_t(kAnswerBlocks) * 2 * kBlock);
    const size_t echo = (kStartUpEchoFrame / kBlock) * 2 * kBlock + kStartUpEchoFrame % kBlock;
    EXPECT_EQ(expected[echo - 1], 0.0f);
    EXPECT_EQ(expected[echo], 1.0f);

    ProcessOptions unstarted;
    unstarted.startFirst = false;
    // A render on a thread the host's own check disowns: the calls of a
    // well-behaved host, each reported once.
    auto offlineRender = [&](AudioThreadAnswer threadAnswer) {
        return [&, threadAnswer](TestHost& host, HostedPlugin& plugin) {
            host.setAudioThreadAnswer(threadAnswer);
            EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
            EXPECT_TRUE(plugin.startProcessing());
            std::vector<float> out = answer(plugin);
            plugin.stopProcessing();
            return out;
        };
    };
    const std::vector<std::string> offThreadReports = {"start_processing called off the audio thread",
                                                       "process called off the audio thread",
                                                       "stop_processing called off the audio thread"};
    struct Replay {
        const char* name;
        // The host's calls, the answer among them.
        std::function<std::vector<float>(TestHost&, HostedPlugin&)> calls;
        std::vector<std::string> reports;
    } replays[] = {
        {"an offline render on a thread the host's check calls neither audio nor main",
         offlineRender(AudioThreadAnswer::kNeither), offThreadReports},
        {"an offline render on a thread the host's check calls its main thread",
         offlineRender(AudioThreadAnswer::kMain), offThreadReports},
        {"process without start_processing",
         [&](TestHost&, HostedPlugin& plugin) {
             EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
             return answer(plugin, unstarted);
         },
         {"process called while not processing"}},
        {"undo of a removal: deactivate without stop_processing, activate, process without start_processing",
         [&](TestHost&, HostedPlugin& plugin) {
             EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
             playNoise(plugin);
             plugin.deactivateWhileProcessing();
             EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
             return answer(plugin, unstarted);
         },
         {"deactivate called while processing", "process called while not processing"}},
        {"deactivate while processing, then started as CLAP asks",
         [&](TestHost&, HostedPlugin& plugin) {
             EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
             playNoise(plugin);
             plugin.deactivateWhileProcessing();
             EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
             return answer(plugin);
         },
         {"deactivate called while processing"}},
        {"destroy while processing",
         [&](TestHost&, HostedPlugin& plugin) {
             EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
             std::vector<float> out = answer(plugin);
             plugin.destroyNow();
             return out;
         },
         {"destroy called while active"}},
    };
    for (const Replay& replay : replays) {
        SCOPED_TRACE(replay.name);
        TestHost host;
        std::unique_ptr<HostedPlugin> plugin = make(host);
        EXPECT_EQ(firstDifference(replay.calls(host, *plugin), expected), "");
        plugin.reset();
        std::vector<std::string> logged;
        for (const std::string& report : replay.reports)
            logged.push_back("log: " + report);
        EXPECT_EQ(host.violations(), logged);
    }
}

// A dense controller stream: 5000 MIDI controller messages and a note held
// across them in one 4096-frame block play exactly as the same events in
// four blocks of 1024, noise in, bit for bit: the plug-in cuts the block
// where its MIDI queue is full, at an event's frame, and such a cut changes
// no sample. (That none of them is dropped the instance tests show with a
// controller learnt for a gain.)
TEST_F(VarnelHostSlips, ThousandsOfMidiMessagesInOneBlockPlayAsInFourBlocks) {
    constexpr uint32_t kFrames = 4096;
    constexpr uint32_t kMessages = 5000;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(kFrames);
    for (float& x : input)
        x = noise(random);
    auto render = [&](uint32_t blockFrames) {
        TestHost host;
        std::unique_ptr<HostedPlugin> plugin = make(host);
        EXPECT_TRUE(plugin->activate(kRate, 1, kFrames));
        std::vector<float> out(2 * kFrames);
        for (uint32_t done = 0; done < kFrames; done += blockFrames) {
            HostEventList events;
            if (done == 0) events.addNote(0, true, 0, 0, 60, 0.8);
            for (uint32_t i = 0; i < kMessages; ++i) {
                const uint32_t frame = i * kFrames / kMessages;
                if (frame >= done && frame < done + blockFrames)
                    events.addMidi(frame - done, 0, 0xB0, static_cast<uint8_t>(1 + i % 16),
                                   static_cast<uint8_t>(i % 128));
            }
            if (done + blockFrames == kFrames) events.addNote(blockFrames - 1, false, 0, 0, 60, 0.0);
            for (uint32_t port = 0; port < plugin->inputPortCount(); ++port)
                for (uint32_t c = 0; c < plugin->inputChannelCount(port); ++c)
                    for (uint32_t i = 0; i < blockFrames; ++i)
                        plugin->input(port, c)[i] = port == 0 ? input[done + i] : 0.0f;
            EXPECT_EQ(plugin->process(blockFrames, events), CLAP_PROCESS_CONTINUE);
            for (uint32_t c = 0; c < 2; ++c)
                std::copy(plugin->output(0, c), plugin->output(0, c) + blockFrames,
                          out.begin() + long(c * kFrames + done));
        }
        plugin.reset();
        EXPECT_EQ(host.violations(), std::vector<std::string>{});
        return out;
    };
    const std::vector<float> whole = render(kFrames);
    const std::vector<float> quarters = render(kFrames / 4);
    ASSERT_EQ(whole.size(), quarters.size());
    EXPECT_EQ(std::memcmp(whole.data(), quarters.data(), whole.size() * sizeof(float)), 0);
}

// What a test sees of an instance: every parameter value and its answer.
struct Observed {
    std::vector<double> values;
    std::vector<float> answer;
};

// A state with many parameters changed, cut at every length short of its
// size or read from a stream that fails on the way, is refused and leaves
// every value and the answer to an impulse as they were.
TEST_F(VarnelHostSlips, ARefusedStateChangesNothing) {
    TestHost host;
    std::vector<uint8_t> saved;
    {
        std::unique_ptr<HostedPlugin> source = make(host);
        HostEventList moves;
        for (uint32_t index = 0; index < source->paramCount(); index += 2) {
            const clap_param_info_t info = *source->paramInfo(index);
            double value = info.min_value + 0.37 * (info.max_value - info.min_value);
            if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0) value = std::ceil(value);
            moves.addParamValue(0, info.id, value);
        }
        source->flush(moves);
        saved = source->saveState().value_or(std::vector<uint8_t>{});
    }
    ASSERT_FALSE(saved.empty());
    std::unique_ptr<HostedPlugin> plugin = make(host);
    ASSERT_TRUE(plugin->activate(kRate, 1, kBlock));
    auto observe = [&] {
        Observed seen;
        for (uint32_t index = 0; index < plugin->paramCount(); ++index)
            seen.values.push_back(*plugin->paramValue(plugin->paramInfo(index)->id));
        // start_processing resets: the answer starts from empty lines.
        seen.answer = answer(*plugin);
        plugin->stopProcessing();
        return seen;
    };
    const Observed before = observe();
    const auto* state = plugin->extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    ASSERT_NE(state, nullptr);
    for (size_t length = 0; length < saved.size(); ++length)
        ASSERT_FALSE(plugin->loadState(std::vector<uint8_t>(saved.begin(), saved.begin() + long(length))))
            << length << " of " << saved.size() << " bytes";
    for (uint64_t failAt :
         {uint64_t(0), uint64_t(12), uint64_t(saved.size() / 2), uint64_t(saved.size() - 1)}) {
        HostInputStream stream(saved, 4096);
        stream.failAt(failAt);
        EXPECT_FALSE(state->load(plugin->plugin(), stream.clapStream())) << failAt;
    }
    const Observed after = observe();
    EXPECT_EQ(after.values, before.values);
    EXPECT_EQ(firstDifference(after.answer, before.answer), "");
    // The whole state loads and changes what was asked.
    ASSERT_TRUE(plugin->loadState(saved));
    EXPECT_NE(observe().values, before.values);
    plugin.reset();
    EXPECT_EQ(host.violations(), std::vector<std::string>{});
}

} // namespace
