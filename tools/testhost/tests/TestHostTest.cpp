/*
 * Tests of TestHost, driven through a gain fixture plug-in loaded from a module file. They check
 * four things: callbacks on the wrong thread become violations, clap.thread-check answers for each
 * thread and can replay a slip on the audio thread, main-thread work waits for a pump, and the
 * lifecycle still runs with host extensions switched off. Each test makes a FixtureInstance,
 * drives the plug-in through process, pump, state and preset calls, and then reads the host's
 * CallLog and violation list.
 */
#include "tools/testhost/TestHost.h"

#include "tools/testhost/tests/GainFixtureRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using test::FixtureInstance;
using test::FixtureSource;

// Matches a substring, so an expected text need only be part of the recorded violation message.
bool contains(const std::vector<std::string>& list, const std::string& text) {
    for (const auto& item : list)
        if (item.find(text) != std::string::npos) return true;
    return false;
}

TEST(TestHost, CallbacksFromTheWrongThreadAreViolations) {
    auto module = test::loadFixture(FixtureSource::kModuleFile);
    ASSERT_TRUE(module);
    struct Case {
        uint32_t fault;
        const char* expected;
    };
    // Each fault flag makes the fixture break one threading rule; the expected text is part of the
    // single violation that fault must produce.
    const Case cases[] = {
        {kFaultRequestFlushInProcess, "params.request_flush called on the audio thread"},
        {kFaultRescanInProcess, "params.rescan called off the main thread (on the audio thread)"},
        {kFaultMarkDirtyInProcess, "state.mark_dirty called off the main thread"},
        {kFaultPresetLoadedInProcess, "preset_load.loaded called off the main thread"},
        {kFaultLatencyChangedInDeactivate, "latency.changed called outside activate"},
        {kFaultLogMisbehaving, "log: asked to misbehave"},
    };
    for (const Case& c : cases) {
        // A fresh instance per case keeps one fault's violations out of the next case's count of
        // one.
        FixtureInstance instance(*module);
        instance.control.faults = c.fault;
        HostEventList events;
        events.addParamValue(0, 0, 0.5); // asks for a main-thread callback
        // Processing, pumping and deactivating give each fault its place to fire: in process, in
        // the pumped main-thread callback, or in deactivate.
        instance.plugin->process(32, events);
        instance.plugin->pumpMainThread();
        instance.plugin->deactivate();
        EXPECT_TRUE(contains(instance.host.violations(), c.expected)) << c.expected;
        // Exactly one violation shows that the ordinary lifecycle around the fault adds none of
        // its own.
        EXPECT_EQ(instance.host.violations().size(), 1u) << c.expected;
    }
}

TEST(TestHost, ActivationMayReportLatencyAndThreadCheckAnswersForEachThread) {
    auto module = test::loadFixture(FixtureSource::kModuleFile);
    ASSERT_TRUE(module);
    FixtureInstance instance(*module);
    EXPECT_EQ(instance.host.calls().latencyChanged.load(), 1); // inside activate: no violation
    EXPECT_TRUE(instance.host.violations().empty());

    const clap_host_t* host = instance.host.clapHost();
    const auto* check =
        static_cast<const clap_host_thread_check_t*>(host->get_extension(host, CLAP_EXT_THREAD_CHECK));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->is_main_thread(host));
    EXPECT_FALSE(check->is_audio_thread(host));
    // Seeded with the main thread's answers, so the audio-thread run must change both for the
    // checks below to pass.
    bool main = true, audio = false;
    instance.host.audioThread().run([&] {
        main = check->is_main_thread(host);
        audio = check->is_audio_thread(host);
    });
    EXPECT_FALSE(main);
    EXPECT_TRUE(audio);
    // A plain std::thread is neither the thread that made the host nor its AudioThread, so both
    // answers are false.
    std::thread([&] {
        main = check->is_main_thread(host);
        audio = check->is_audio_thread(host);
    }).join();
    EXPECT_FALSE(main);
    EXPECT_FALSE(audio);
}

// A replayed slip: what the thread check answers on the audio thread
// (main, audio); the main thread's answers and the host's own checks keep
// to the real threads.
TEST(TestHost, TheThreadCheckCanAnswerWrongOnTheAudioThread) {
    TestHost host;
    const clap_host_t* clap = host.clapHost();
    const auto* check =
        static_cast<const clap_host_thread_check_t*>(clap->get_extension(clap, CLAP_EXT_THREAD_CHECK));
    ASSERT_TRUE(check);
    struct Case {
        AudioThreadAnswer answer;
        bool main;
        bool audio;
    } cases[] = {
        {AudioThreadAnswer::kAudio, false, true},
        {AudioThreadAnswer::kNeither, false, false},
        {AudioThreadAnswer::kMain, true, false},
    };
    for (const Case& c : cases) {
        host.setAudioThreadAnswer(c.answer);
        // Seeded opposite to the expected answers, so a run that never sets them fails; `really`
        // reads the host's own audio check, which must stay true whatever answer is replayed.
        bool main = !c.main, audio = !c.audio, really = false;
        host.audioThread().run([&] {
            main = check->is_main_thread(clap);
            audio = check->is_audio_thread(clap);
            really = host.isAudioThread();
        });
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(audio, c.audio);
        EXPECT_TRUE(really);
        // Back on the main thread, the answers stay true and false whatever answer was set for the
        // audio thread.
        EXPECT_TRUE(check->is_main_thread(clap));
        EXPECT_FALSE(check->is_audio_thread(clap));
    }
}

TEST(TestHost, MainThreadWorkRunsWhenTheHostPumps) {
    auto module = test::loadFixture(FixtureSource::kModuleFile);
    ASSERT_TRUE(module);
    FixtureInstance instance(*module);
    HostEventList events;
    events.addParamValue(5, 0, 0.75);
    instance.plugin->process(64, events);
    instance.plugin->process(64, events); // a second request before the pump coalesces
    // Both requests are counted, but no rescan happens until the host pumps.
    EXPECT_EQ(instance.host.calls().requestCallback.load(), 2);
    EXPECT_TRUE(instance.host.calls().paramsRescan.empty());

    // One pump runs on_main_thread once for the two requests, and the values rescan happens inside
    // it.
    EXPECT_EQ(instance.plugin->pumpMainThread(), 1);
    EXPECT_EQ(instance.host.calls().onMainThread.load(), 1);
    EXPECT_EQ(instance.host.calls().paramsRescan, std::vector<uint32_t>{CLAP_PARAM_RESCAN_VALUES});
    // Nothing is left queued, so a second pump runs nothing.
    EXPECT_EQ(instance.plugin->pumpMainThread(), 0);
    EXPECT_TRUE(instance.host.violations().empty());
}

// The whole lifecycle with the host's extensions switched off one by one,
// down to none: the plug-in must work and the host sees only what it offers.
TEST(TestHost, ExtensionsSwitchOffOneByOneDownToNone) {
    auto module = test::loadFixture(FixtureSource::kModuleFile);
    ASSERT_TRUE(module);
    auto folder = std::filesystem::temp_directory_path() / "varnel-testhost-extensions";
    std::filesystem::create_directories(folder);
    // The preset sets gain 0.125, which later shows up as the first output sample after the load.
    std::ofstream(folder / "Quiet.vgp") << "gain=0.125\n";
    std::string preset = (folder / "Quiet.vgp").string();

    // `off` runs from 0 to kHostExtensionCount inclusive: 0 leaves every extension on, 11 switches
    // all off, and switching goes in enum order.
    for (uint32_t off = 0; off <= kHostExtensionCount; ++off) {
        SCOPED_TRACE(off);
        FixtureInstance instance(*module, 1024, [off](TestHost& host) {
            for (uint32_t e = 0; e < off; ++e)
                host.offer(static_cast<HostExtension>(e), false);
        });
        const clap_host_t* host = instance.host.clapHost();
        for (uint32_t e = 0; e < kHostExtensionCount; ++e) {
            const char* id = hostExtensionId(static_cast<HostExtension>(e));
            // Extension e is answered exactly when it was left on, that is when its index is at or
            // above `off`.
            EXPECT_EQ(host->get_extension(host, id) != nullptr, e >= off) << id;
        }
        HostedPlugin& plugin = *instance.plugin;
        for (uint32_t frame = 0; frame < 128; ++frame)
            plugin.input(0, 0)[frame] = 1.0f;
        HostEventList events;
        events.addParamValue(64, 0, 0.5);
        plugin.process(128, events);
        // With a unit input and gain 0.5 set at frame 64, frame 0 still has the starting gain 1.0
        // and frame 127 has 0.5.
        EXPECT_EQ(plugin.output(0, 0)[0], 1.0f);
        EXPECT_EQ(plugin.output(0, 0)[127], 0.5f);
        plugin.pumpMainThread();
        auto state = plugin.saveState();
        ASSERT_TRUE(state);
        EXPECT_TRUE(plugin.loadState(*state));
        EXPECT_TRUE(plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, preset.c_str()));
        plugin.process(128, events);
        // After the preset load, frame 0 comes before the 0.5 event again, so it shows the
        // preset's 0.125.
        EXPECT_EQ(plugin.output(0, 0)[0], 0.125f);

        bool params = instance.host.offers(HostExtension::kParams);
        bool presetLoad = instance.host.offers(HostExtension::kPresetLoad);
        // Rescans, loaded presets, latency changes and dirty marks are recorded only when the
        // matching extension is offered; with none offered they stay zero and no violation is
        // raised.
        EXPECT_EQ(instance.host.calls().paramsRescan.size(), params ? 2u : 0u);
        EXPECT_EQ(instance.host.calls().presetsLoaded.size(), presetLoad ? 1u : 0u);
        EXPECT_EQ(instance.host.calls().latencyChanged.load(),
                  instance.host.offers(HostExtension::kLatency) ? 1 : 0);
        EXPECT_EQ(instance.host.calls().markDirty.load(),
                  instance.host.offers(HostExtension::kState) ? 1 : 0);
        EXPECT_TRUE(instance.host.violations().empty());
    }
    std::filesystem::remove_all(folder);
}

} // namespace
