// What a user played before leaves no trace in the built plug-in: after any
// factory preset has played (its modulation moving, its lines filled), a
// state or a preset loaded (a preset also while playing, its switch under
// way) and then a reset, or a new activation, give
// exactly what a fresh instance holding the same state or preset gives, bit
// for bit, for an impulse and its echoes and then for noise. The same holds
// for modulation sources that start from their settings: an envelope
// triggered at frame 0 and an XLFO synced to a stopped song position. Runs
// on the Linux .clap natively and on Varnel.clap under Wine.

#include "clap/ClapAbi.h"
#include "effect/tests/ListeningFixture.h"
#include "foundation/Registry.h"
#include "foundation/VersionInfo.h"
#include "foundation/tests/TestFiles.h"
#include "tools/testhost/ClapModule.h"
#include "tools/testhost/HostedPlugin.h"
#include "tools/testhost/PresetIndexer.h"
#include "tools/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef VARNEL_PLUGIN_MODULE
#define VARNEL_PLUGIN_MODULE ""
#endif

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
// How long the history plays noise, taken in turn from row to row so that
// every preset is played for each: one block (its modulation has just begun
// to move), a quarter of a second (the lines fill, the envelope follower
// opens) and 1.25 s (the XLFOs have swung a good part of their cycle).
constexpr uint32_t kHistoryBlocks[] = {1, 24, 117};
// The answer compared: a unit impulse and 1.5 s of its echoes (the start-up
// setting repeats at 375 and 500 ms), then one second of noise.
constexpr uint32_t kImpulseBlocks = 141;
constexpr uint32_t kNoiseBlocks = 94;
// The first echo of the start-up setting's left line: 375 ms at 48 kHz.
constexpr uint32_t kStartUpEchoFrame = 18000;
// How long a preset loaded while playing plays before the restart, taken in
// turn: within its switch's fade out (10.7 ms), and within the fade in.
constexpr uint32_t kSwitchBlocks[] = {1, 2};

// What is loaded after the history: the start-up state; the saved state of a
// modulated preset (an XLFO on both delay times); a preset through
// clap.preset-load (an envelope follower on the wet level), also while
// playing (the switch's fade out under way, or its fade in); and a preset
// chosen by a MIDI program change (the Stretch read style, an XLFO on both
// delay times).
enum class Load { kStartUpState, kPresetState, kPresetLoad, kPresetSwitch, kProgramChange };
constexpr const char* kStateTarget = "Tape Wow";
constexpr const char* kPresetTarget = "Ducked Echo";
constexpr const char* kProgramTarget = "Stretch Drift";

// How playing starts again: a reset, or a deactivation and a new activation
// (each followed by start_processing, as a host does).
enum class Restart { kReset, kReactivate };

struct Row {
    Load load;
    Restart restart;
    const char* name;
};
const Row kRows[] = {
    {Load::kStartUpState, Restart::kReset, "the start-up state, reset"},
    {Load::kStartUpState, Restart::kReactivate, "the start-up state, activated again"},
    {Load::kPresetState, Restart::kReset, "a preset's saved state, reset"},
    {Load::kPresetState, Restart::kReactivate, "a preset's saved state, activated again"},
    {Load::kPresetLoad, Restart::kReset, "a preset through preset-load, reset"},
    {Load::kPresetLoad, Restart::kReactivate, "a preset through preset-load, activated again"},
    {Load::kPresetSwitch, Restart::kReset, "a preset through preset-load while playing, reset"},
    {Load::kPresetSwitch, Restart::kReactivate,
     "a preset through preset-load while playing, activated again"},
    {Load::kProgramChange, Restart::kReset, "a MIDI program change, reset"},
    {Load::kProgramChange, Restart::kReactivate, "a MIDI program change, activated again"},
};

// One instance with a host of its own (so that its main-thread callbacks
// reach it alone).
struct Instance {
    std::unique_ptr<TestHost> host = std::make_unique<TestHost>();
    std::unique_ptr<HostedPlugin> plugin;
};

class VarnelHistory : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::strlen(VARNEL_PLUGIN_MODULE) == 0) GTEST_SKIP() << "this build has no product plug-in";
        // The stand-ins' settings and documents (Windows keeps its own).
        setEnvironment("XDG_CONFIG_HOME=" + test::fsPath(folder_ / "config").generic_string());
        setEnvironment("XDG_DOCUMENTS_DIR=" + test::fsPath(folder_ / "documents").generic_string());
        std::string error;
        module_ = ClapModule::load(VARNEL_PLUGIN_MODULE, error);
        ASSERT_TRUE(module_) << error;
        const clap_plugin_factory_t* factory = module_->pluginFactory();
        ASSERT_TRUE(factory);
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
        pluginId_ = descriptor->id;
        // MIDI program changes are a setting of the user's (off at first);
        // the Windows registry gets its old value back at the end.
        keyPath_ = VersionInfo("Varnel", descriptor->version, {}, {}, {}).getProductKeyPath();
        uint32_t old = 0;
        if (readRegistryDword(RegistryRoot::kCurrentUser, keyPath_, kProgramChangesValue, old))
            oldProgramChanges_ = old;
        ASSERT_TRUE(writeRegistryDword(RegistryRoot::kCurrentUser, keyPath_, kProgramChangesValue, 1));

        // A first instance sets up the preset folder with the factory presets.
        { Instance first = makeInstance(); }
        PresetIndexer indexer;
        const clap_preset_discovery_factory_t* discovery = module_->presetDiscoveryFactory();
        ASSERT_TRUE(discovery && indexer.open(discovery, discovery->get_descriptor(discovery, 0)->id));
        EXPECT_EQ(indexer.crawl(), 0);
        presets_ = indexer.presets();
        std::sort(presets_.begin(), presets_.end(),
                  [](const DiscoveredPreset& a, const DiscoveredPreset& b) { return a.name < b.name; });
    }

    void TearDown() override {
        module_.reset();
        if (!keyPath_.empty())
            writeRegistryDword(RegistryRoot::kCurrentUser, keyPath_, kProgramChangesValue,
                               oldProgramChanges_);
    }

    // Created, initialised and activated for host blocks of up to maxFrames.
    Instance makeInstance(uint32_t maxFrames = kBlock) {
        Instance instance;
        instance.plugin = std::make_unique<HostedPlugin>(*instance.host, module_->pluginFactory(), pluginId_);
        EXPECT_TRUE(instance.plugin->plugin() && instance.plugin->init());
        EXPECT_TRUE(instance.plugin->activate(kRate, 1, maxFrames));
        return instance;
    }

    const DiscoveredPreset* find(const std::string& name) const {
        for (const DiscoveredPreset& preset : presets_)
            if (preset.name == name) return &preset;
        return nullptr;
    }

    // One block of frames of the given stereo input from frame `from` on
    // (the side chain silent); the outputs, left then right, are appended to
    // out when given.
    static void play(Instance& instance, const std::vector<float>& left, const std::vector<float>& right,
                     const HostEventList& events, std::vector<float>* out,
                     const clap_event_transport_t* transport = nullptr, uint32_t frames = kBlock,
                     std::size_t from = 0) {
        HostedPlugin& plugin = *instance.plugin;
        handOver(plugin, left, right, frames, from);
        ProcessOptions options;
        options.transport = transport;
        EXPECT_EQ(plugin.process(frames, events, options), CLAP_PROCESS_CONTINUE);
        if (out == nullptr) return;
        out->insert(out->end(), plugin.output(0, 0), plugin.output(0, 0) + frames);
        out->insert(out->end(), plugin.output(0, 1), plugin.output(0, 1) + frames);
    }

    // Fills the inputs of the next block: frames of the stereo input from
    // frame `from` on, the side chain silent.
    static void handOver(HostedPlugin& plugin, const std::vector<float>& left,
                         const std::vector<float>& right, uint32_t frames, std::size_t from) {
        for (uint32_t port = 0; port < plugin.inputPortCount(); ++port)
            for (uint32_t c = 0; c < plugin.inputChannelCount(port); ++c) {
                const std::vector<float>* source = port == 0 ? (c == 0 ? &left : &right) : nullptr;
                for (uint32_t i = 0; i < frames; ++i)
                    plugin.input(port, c)[i] = source != nullptr ? (*source)[from + i] : 0.0f;
            }
    }

    static void playNoise(Instance& instance, uint32_t blocks, uint32_t seed, std::vector<float>* out,
                          const clap_event_transport_t* transport = nullptr) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        std::vector<float> left(kBlock), right(kBlock);
        HostEventList none;
        for (uint32_t b = 0; b < blocks; ++b) {
            for (uint32_t i = 0; i < kBlock; ++i) {
                left[i] = noise(random);
                right[i] = noise(random);
            }
            play(instance, left, right, none, out, transport);
        }
    }

    // The answer to a unit impulse, then to noise: per block, left then right.
    static std::vector<float> answer(Instance& instance, const clap_event_transport_t* transport = nullptr) {
        std::vector<float> out;
        std::vector<float> silence(kBlock, 0.0f), impulse(kBlock, 0.0f);
        impulse[0] = 1.0f;
        HostEventList none;
        for (uint32_t b = 0; b < kImpulseBlocks; ++b)
            play(instance, b == 0 ? impulse : silence, b == 0 ? impulse : silence, none, &out, transport);
        playNoise(instance, kNoiseBlocks, 17, &out, transport);
        return out;
    }

    static float leftAt(const std::vector<float>& out, uint32_t frame) {
        return out[(frame / kBlock) * 2 * kBlock + frame % kBlock];
    }

    // "" when both are the same bit for bit, else where they first differ.
    static std::string firstDifference(const std::vector<float>& used, const std::vector<float>& fresh) {
        if (used.size() != fresh.size()) return "the answers differ in length";
        for (size_t i = 0; i < used.size(); ++i) {
            if (std::memcmp(&used[i], &fresh[i], sizeof(float)) == 0) continue;
            const size_t block = i / (2 * kBlock);
            const size_t channel = (i / kBlock) % 2;
            std::ostringstream text;
            text.precision(9);
            text << "frame " << block * kBlock + i % kBlock << (channel == 0 ? " left: " : " right: ")
                 << used[i] << ", a fresh instance " << fresh[i];
            return text.str();
        }
        return "";
    }

    static void pump(Instance& instance) { instance.host->pumpMainThread(); }

    // The outputs, left and right, of a tone into both inputs in host blocks
    // of `block` frames (at and the tone's length whole numbers of them),
    // played on the host's audio thread in two runs of blocks, up to `at`
    // (the last of them with lastEvents) and from it on; between runs on the
    // main thread in between.
    static std::array<std::vector<float>, 2> renderTone(Instance& instance, const std::vector<float>& tone,
                                                        uint32_t block, std::size_t at = 0,
                                                        const std::function<void()>& between = nullptr,
                                                        const HostEventList& lastEvents = HostEventList()) {
        HostedPlugin& plugin = *instance.plugin;
        std::array<std::vector<float>, 2> out;
        const HostEventList none;
        auto run = [&](std::size_t from, std::size_t to, const HostEventList& last) {
            int stopped = 0;
            instance.host->audioThread().run([&] {
                for (std::size_t frame = from; frame + block <= to; frame += block) {
                    handOver(plugin, tone, tone, block, frame);
                    if (plugin.processHere(block, frame + block == to ? last : none, ProcessOptions()) !=
                        CLAP_PROCESS_CONTINUE)
                        ++stopped;
                    for (std::size_t side = 0; side < 2; ++side)
                        out[side].insert(out[side].end(), plugin.output(0, static_cast<uint32_t>(side)),
                                         plugin.output(0, static_cast<uint32_t>(side)) + block);
                }
            });
            EXPECT_EQ(stopped, 0) << "blocks not continued";
        };
        run(0, at, lastEvents);
        if (between) between();
        run(at, tone.size(), none);
        return out;
    }

    // A program change in one block of silence, the preset it chose loaded
    // on the main thread; returns the location the plug-in reports as loaded.
    static std::string changeProgram(Instance& instance, uint8_t program) {
        HostEventList events;
        events.addMidi(0, 0, 0xC0, program, 0);
        std::vector<float> silence(kBlock, 0.0f);
        play(instance, silence, silence, events, nullptr);
        pump(instance);
        const std::vector<std::string>& loaded = instance.host->calls().presetsLoaded;
        return loaded.empty() ? std::string() : loaded.back();
    }

    // The program number whose change loads the preset at location.
    int programOf(const std::string& location) {
        Instance scratch = makeInstance();
        for (size_t program = 0; program < presets_.size() && program < 128; ++program)
            if (changeProgram(scratch, static_cast<uint8_t>(program)) == location) return int(program);
        return -1;
    }

    test::TemporaryFolder folder_{"history"};
    std::unique_ptr<ClapModule> module_;
    std::string pluginId_;
    std::vector<DiscoveredPreset> presets_;

private:
    static constexpr const char* kProgramChangesValue = "EnableMIDIProgramChanges";

    static void setEnvironment(const std::string& assignment) {
        static std::list<std::string> texts;
        texts.push_back(assignment);
        putenv(texts.back().data());
    }

    std::string keyPath_;
    uint32_t oldProgramChanges_ = 0;
};

TEST_F(VarnelHistory, EveryFactoryPresetPlayedBeforeLeavesNoTrace) {
    ASSERT_GT(presets_.size(), 1u);
    const DiscoveredPreset* stateTarget = find(kStateTarget);
    const DiscoveredPreset* presetTarget = find(kPresetTarget);
    const DiscoveredPreset* programTarget = find(kProgramTarget);
    ASSERT_TRUE(stateTarget && presetTarget && programTarget);
    const int program = programOf(programTarget->location);
    ASSERT_GE(program, 0) << "no program change loads " << kProgramTarget;

    // The states, and what a fresh instance answers after each load (the
    // program change's preset through preset-load).
    std::vector<uint8_t> startUpState;
    std::vector<uint8_t> presetState;
    {
        Instance instance = makeInstance();
        startUpState = instance.plugin->saveState().value_or(std::vector<uint8_t>{});
        ASSERT_TRUE(
            instance.plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, stateTarget->location.c_str()));
        presetState = instance.plugin->saveState().value_or(std::vector<uint8_t>{});
        ASSERT_FALSE(startUpState.empty() || presetState.empty());
    }
    // Main thread, while not processing.
    auto load = [&](Instance& instance, Load kind) {
        HostedPlugin& plugin = *instance.plugin;
        if (kind == Load::kStartUpState) {
            EXPECT_TRUE(plugin.loadState(startUpState));
        }
        if (kind == Load::kPresetState) {
            EXPECT_TRUE(plugin.loadState(presetState));
        }
        const DiscoveredPreset* preset = kind == Load::kPresetLoad || kind == Load::kPresetSwitch
                                             ? presetTarget
                                         : kind == Load::kProgramChange ? programTarget
                                                                        : nullptr;
        if (preset != nullptr) {
            EXPECT_TRUE(plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, preset->location.c_str()));
        }
        pump(instance);
    };
    std::map<Load, std::vector<float>> fresh;
    for (Load kind : {Load::kStartUpState, Load::kPresetState, Load::kPresetLoad, Load::kProgramChange}) {
        Instance instance = makeInstance();
        load(instance, kind);
        fresh[kind] = answer(instance);
        EXPECT_EQ(instance.host->violations(), std::vector<std::string>{});
    }
    // The start-up setting's first echo lands whole on its sample.
    EXPECT_EQ(leftAt(fresh[Load::kStartUpState], kStartUpEchoFrame - 1), 0.0f);
    EXPECT_EQ(leftAt(fresh[Load::kStartUpState], kStartUpEchoFrame), 1.0f);

    size_t turn = 0;
    for (const DiscoveredPreset& history : presets_) {
        for (const Row& row : kRows) {
            const uint32_t historyBlocks = kHistoryBlocks[turn++ % std::size(kHistoryBlocks)];
            Instance instance = makeInstance();
            HostedPlugin& plugin = *instance.plugin;
            ASSERT_TRUE(plugin.startProcessing());
            ASSERT_TRUE(plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, history.location.c_str()));
            pump(instance);
            playNoise(instance, historyBlocks, 5, nullptr);
            if (row.load == Load::kProgramChange) { // while processing, as MIDI comes
                EXPECT_EQ(changeProgram(instance, static_cast<uint8_t>(program)), programTarget->location);
            }
            if (row.load == Load::kPresetSwitch) {
                load(instance, row.load);
                playNoise(instance, kSwitchBlocks[turn % std::size(kSwitchBlocks)], 6, nullptr);
            }
            plugin.stopProcessing();
            if (row.load != Load::kProgramChange && row.load != Load::kPresetSwitch) load(instance, row.load);
            if (row.restart == Restart::kReset) {
                plugin.reset();
            } else {
                plugin.deactivate();
                ASSERT_TRUE(plugin.activate(kRate, 1, kBlock));
            }
            const Load same = row.load == Load::kPresetSwitch ? Load::kPresetLoad : row.load;
            EXPECT_EQ(firstDifference(answer(instance), fresh[same]), "")
                << history.name << " played for " << historyBlocks * kBlock << " frames, then " << row.name;
            EXPECT_EQ(instance.host->violations(), std::vector<std::string>{}) << history.name;
        }
    }
}

} // namespace

namespace {
// A setting made by hand on the start-up state, and where the host stands
// (stopped) while it plays.
struct SourceSetting {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;
    double stoppedAtBeat;
};
} // namespace

// Modulation sources start from their settings in a fresh instance, and so
// they do after a reset or a new activation of a used one: an envelope
// triggered by the input level on the input level (a 200 ms attack, an
// impulse at frame 0 starts it), and an XLFO synced to half a bar on the
// left delay time with the host stopped at beat 9. The used instance played
// the same setting at the same song position before (its envelope
// triggered, its XLFO running), then gives exactly what the fresh one gives.
TEST_F(VarnelHistory, SourcesStartFromTheirSettingsAfterAResetOrANewActivation) {
    const SourceSetting settings[] = {
        {"an envelope on the input level",
         {{"Num Active EGs", "1"},
          {"EG 1 Attack", "0.2 s"},
          {"Num Active Slots", "1"},
          {"Slot 1 Source", "EG 1"},
          {"Slot 1 Target", "Input Level"},
          {"Slot 1 Level", "1"}},
         0.0},
        {"a synced XLFO on the left delay time",
         {{"Num Active XLFOs", "1"},
          {"XLFO 1 Sync Mode", "1/2"},
          {"XLFO 1 Step 1 Value", "0.9"},
          {"XLFO 1 Step 2 Value", "-0.6"},
          {"Num Active Slots", "1"},
          {"Slot 1 Source", "XLFO 1"},
          {"Slot 1 Target", "Delay 1 Time"},
          {"Slot 1 Level", "0.3"}},
         9.0},
    };
    for (const SourceSetting& setting : settings) {
        SCOPED_TRACE(setting.name);
        clap_event_transport_t transport{};
        transport.header = {sizeof transport, 0, 0, CLAP_EVENT_TRANSPORT, 0};
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
        transport.tempo = 120.0;
        transport.song_pos_beats =
            static_cast<clap_beattime>(setting.stoppedAtBeat * static_cast<double>(CLAP_BEATTIME_FACTOR));
        std::vector<uint8_t> state;
        {
            Instance instance = makeInstance();
            HostedPlugin& plugin = *instance.plugin;
            std::map<std::string, clap_id> ids;
            for (uint32_t i = 0; i < plugin.paramCount(); ++i)
                ids[plugin.paramInfo(i)->name] = plugin.paramInfo(i)->id;
            HostEventList values;
            for (const auto& [name, text] : setting.values) {
                ASSERT_EQ(ids.count(name), 1u) << name;
                const std::optional<double> value = plugin.textToValue(ids.at(name), text);
                ASSERT_TRUE(value) << name << " = " << text;
                values.addParamValue(0, ids.at(name), *value);
            }
            plugin.flush(values);
            pump(instance);
            state = plugin.saveState().value_or(std::vector<uint8_t>{});
            ASSERT_FALSE(state.empty());
        }
        Instance freshInstance = makeInstance();
        ASSERT_TRUE(freshInstance.plugin->loadState(state));
        pump(freshInstance);
        const std::vector<float> fresh = answer(freshInstance, &transport);
        // The envelope is at the start of its attack when the impulse passes:
        // the impulse comes out at the start-up input level.
        if (setting.stoppedAtBeat == 0.0) {
            EXPECT_NEAR(leftAt(fresh, kStartUpEchoFrame), 1.0f, 0.01f);
        }
        for (Restart restart : {Restart::kReset, Restart::kReactivate}) {
            Instance instance = makeInstance();
            HostedPlugin& plugin = *instance.plugin;
            ASSERT_TRUE(plugin.loadState(state));
            pump(instance);
            ASSERT_TRUE(plugin.startProcessing());
            answer(instance, &transport);
            plugin.stopProcessing();
            if (restart == Restart::kReset) {
                plugin.reset();
            } else {
                plugin.deactivate();
                ASSERT_TRUE(plugin.activate(kRate, 1, kBlock));
            }
            EXPECT_EQ(firstDifference(answer(instance, &transport), fresh), "")
                << (restart == Restart::kReset ? "reset" : "activated again");
            EXPECT_EQ(instance.host->violations(), std::vector<std::string>{});
        }
    }
}

// Nor does what a preset left in the lines come back when the user goes on
// while it plays: "Driven Resonance" (+12 dB into the lines under a low wet
// level) plays a steady tone, then the start-up setting comes as a saved
// state or through preset-load, and the outputs change without a click and
// without a burst of the old lines at the new levels (before, some 9 dB
// above either setting on its own): against a fresh instance given the
// start-up state, the tone faded in and starting at once.
TEST_F(VarnelHistory, AStateOrAPresetLoadedWhileATonePlaysSwitchesWithoutAClickOrABurst) {
    const DiscoveredPreset* driven = find("Driven Resonance");
    const DiscoveredPreset* startUp = find("Default Setting");
    ASSERT_TRUE(driven && startUp);
    std::vector<uint8_t> startUpState;
    {
        Instance instance = makeInstance();
        startUpState = instance.plugin->saveState().value_or(std::vector<uint8_t>{});
        ASSERT_FALSE(startUpState.empty());
    }
    const uint32_t switchBlock = 141; // about 1.5 s
    const std::size_t at = switchBlock * kBlock;
    const std::size_t window = test::framesOf(1.5);
    const uint32_t blocks = switchBlock + static_cast<uint32_t>((window + test::framesOf(0.1)) / kBlock);
    const std::size_t frames = std::size_t(blocks) * kBlock;
    // The outputs of the tone, left and right; load runs before the block
    // at switchBlock.
    auto render = [&](Instance& instance, const std::vector<float>& tone, const std::function<void()>& load) {
        return renderTone(instance, tone, kBlock, at, load);
    };
    const std::vector<float> tone = test::listeningSine(frames);
    const std::vector<float> atOnce = test::listeningSine(frames, test::kListeningFrequency,
                                                          test::kListeningPeak, test::kListeningRate, 0.0);
    std::array<std::vector<float>, 2> alone, aloneAtOnce;
    for (bool fadedIn : {true, false}) {
        Instance fresh = makeInstance();
        ASSERT_TRUE(fresh.plugin->loadState(startUpState));
        pump(fresh);
        ASSERT_TRUE(fresh.plugin->startProcessing());
        (fadedIn ? alone : aloneAtOnce) = render(fresh, fadedIn ? tone : atOnce, nullptr);
    }
    for (bool asState : {true, false}) {
        SCOPED_TRACE(asState ? "a saved state" : "preset-load");
        Instance instance = makeInstance();
        HostedPlugin& plugin = *instance.plugin;
        ASSERT_TRUE(plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, driven->location.c_str()));
        pump(instance);
        ASSERT_TRUE(plugin.startProcessing());
        const std::array<std::vector<float>, 2> out = render(instance, tone, [&] {
            if (asState) {
                EXPECT_TRUE(plugin.loadState(startUpState));
            } else {
                EXPECT_TRUE(
                    plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, startUp->location.c_str()));
            }
            pump(instance);
        });
        for (std::size_t side = 0; side < 2; ++side) {
            const test::HeardSwitch heard =
                test::heardSwitch(out[side], alone[side], aloneAtOnce[side], at, window);
            EXPECT_LE(heard.ratio, 2.0) << "output " << side;
            EXPECT_LE(heard.overshootDb, 1.0) << "output " << side;
        }
        EXPECT_EQ(instance.host->violations(), std::vector<std::string>{});
    }
}

namespace {

// How the whole states of a burst arrive between two process calls: loaded
// through preset-load, as saved states, chosen by MIDI program changes all
// in one block, or loaded through preset-load while processing is stopped
// (start_processing follows).
enum class Burst { kPresetLoads, kStates, kProgramChanges, kWhileStopped };

struct BurstCase {
    Burst way;
    int loads;
    uint32_t block;
    const char* from;
};

// "5StatesFromDrivenResonanceInBlocksOf256": the test's name and what
// GoogleTest prints of its case.
std::string burstText(const BurstCase& c) {
    const char* way = c.way == Burst::kPresetLoads      ? "PresetLoads"
                      : c.way == Burst::kStates         ? "States"
                      : c.way == Burst::kProgramChanges ? "ProgramChanges"
                                                        : "PresetLoadsWhileStopped";
    std::string from = c.from;
    from.erase(std::remove(from.begin(), from.end(), ' '), from.end());
    return std::to_string(c.loads) + way + "From" + from + "InBlocksOf" + std::to_string(c.block);
}

std::string burstName(const ::testing::TestParamInfo<BurstCase>& info) {
    return burstText(info.param);
}

void PrintTo(const BurstCase& c, std::ostream* stream) {
    *stream << burstText(c);
}

std::vector<BurstCase> burstCases() {
    std::vector<BurstCase> cases;
    for (Burst way : {Burst::kPresetLoads, Burst::kStates, Burst::kProgramChanges, Burst::kWhileStopped})
        for (int loads : {2, 5, 20, 100})
            for (uint32_t block : {16u, 256u, 2048u})
                for (const char* from : {"Driven Resonance", "Default Setting"})
                    cases.push_back({way, loads, block, from});
    return cases;
}

// What a preset plays on its own: both outputs of the tone starting at once
// and (when asked for) of the tone faded in, through a fresh instance that
// loaded it.
struct PresetAlone {
    std::array<std::vector<float>, 2> atOnce, fadedIn;
};

class VarnelBurst : public VarnelHistory, public ::testing::WithParamInterface<BurstCase> {
protected:
    // The burst arrives before the block at kAt (1.54 s of the tone, a whole
    // number of every block size); what follows is heard for 1.5 s, and
    // 0.1 s more gives the levelled measure its look ahead.
    static constexpr std::size_t kAt = 36 * 2048;
    static constexpr std::size_t kFrames = 74 * 2048;
    static constexpr double kHeardSeconds = 1.5;
    // From 50 ms after a burst with the input silent from it on: nothing
    // above -60 dBFS (the old lines cleared, the new state hearing silence).
    static constexpr double kQuietAfterSeconds = 0.05;
    static constexpr double kQuietLevel = 0.001;

    // By name (each test case has a preset folder of its own), kept for the
    // whole program: Windows runs every case in one.
    const PresetAlone& alone(const std::string& name, bool withFadedIn) {
        static std::map<std::string, PresetAlone> renders;
        PresetAlone& r = renders[name];
        const std::size_t frames = 160 * kBlock; // 1.7 s
        for (bool fadedIn : {false, true}) {
            if ((fadedIn ? r.fadedIn : r.atOnce)[0].size() == frames || (fadedIn && !withFadedIn)) continue;
            Instance fresh = makeInstance();
            const DiscoveredPreset* preset = find(name);
            EXPECT_TRUE(preset && fresh.plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                           preset->location.c_str()))
                << name;
            pump(fresh);
            EXPECT_TRUE(fresh.plugin->startProcessing());
            const std::vector<float> tone =
                test::listeningSine(frames, test::kListeningFrequency, test::kListeningPeak,
                                    test::kListeningRate, fadedIn ? test::kFadeInSeconds : 0.0);
            (fadedIn ? r.fadedIn : r.atOnce) = renderTone(fresh, tone, kBlock);
        }
        return r;
    }

    // A preset's saved state, by name.
    const std::vector<uint8_t>& savedState(const std::string& name) {
        static std::map<std::string, std::vector<uint8_t>> states;
        std::vector<uint8_t>& state = states[name];
        if (state.empty()) {
            Instance scratch = makeInstance();
            const DiscoveredPreset* preset = find(name);
            EXPECT_TRUE(preset && scratch.plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                             preset->location.c_str()))
                << name;
            state = scratch.plugin->saveState().value_or(std::vector<uint8_t>{});
            EXPECT_FALSE(state.empty()) << name;
        }
        return state;
    }

    const DiscoveredPreset* byLocation(const std::string& location) const {
        for (const DiscoveredPreset& preset : presets_)
            if (preset.location == location) return &preset;
        return nullptr;
    }
};

// However many whole states arrive between two process calls, the output
// moves from the old sound to the newest state as one switch does: against
// every preset involved playing the tone on its own from its start, the
// 1.5 s after the burst peak at most 1 dB over the loudest of them, the
// levelled second difference stays within twice what the old or the new
// setting gives on its own, and with the input silent from the burst on,
// nothing of the old lines plays on from 50 ms after it (before, from five
// states on, the old echoes came back at the new gains: up to 12 dB over
// the loudest, 250 times the levelled measure, and +7 dBFS with the input
// silent).
TEST_P(VarnelBurst, AnyNumberOfWholeStatesBetweenTwoBlocksSwitchAsOne) {
    const BurstCase& c = GetParam();
    ASSERT_GT(presets_.size(), 2u);
    ASSERT_TRUE(find(c.from));
    // The presets loaded in turn: every other one, over and over.
    std::vector<std::string> others;
    for (const DiscoveredPreset& preset : presets_)
        if (preset.name != c.from) others.push_back(preset.name);
    std::vector<std::string> burst;
    for (int k = 0; k < c.loads; ++k)
        burst.push_back(others[static_cast<std::size_t>(k) % others.size()]);
    for (const std::string& name : burst)
        if (c.way == Burst::kStates) savedState(name);
    // The program changes: programs 0, 1, ... skipping the one that loads the
    // preset played before (the presets they load are heard from the host's
    // record of loads).
    std::vector<uint8_t> programs;
    if (c.way == Burst::kProgramChanges) {
        const int skipped = programOf(find(c.from)->location);
        for (int k = 0; programs.size() < static_cast<std::size_t>(c.loads); ++k) {
            const int program = k % static_cast<int>(std::min<std::size_t>(presets_.size(), 128));
            if (program != skipped) programs.push_back(static_cast<uint8_t>(program));
        }
    }

    for (bool silentAfter : {false, true}) {
        SCOPED_TRACE(silentAfter ? "the input silent from the burst on" : "the tone going on");
        Instance instance = makeInstance(c.block);
        HostedPlugin& plugin = *instance.plugin;
        ASSERT_TRUE(plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, find(c.from)->location.c_str()));
        pump(instance);
        ASSERT_TRUE(plugin.startProcessing());
        const std::size_t loadedBefore = instance.host->calls().presetsLoaded.size();
        // Processing stopped ends the stream: the one that starts after it
        // is the tone from its start, faded in.
        std::vector<float> tone = test::listeningSine(kFrames);
        if (c.way == Burst::kWhileStopped) {
            const std::vector<float> restart = test::listeningSine(kFrames - kAt);
            std::copy(restart.begin(), restart.end(), tone.begin() + kAt);
        }
        if (silentAfter) std::fill(tone.begin() + kAt, tone.end(), 0.0f);
        // The program changes go with the last block before kAt, and the
        // main thread serves them after it.
        HostEventList changes;
        for (uint8_t program : programs)
            changes.addMidi(0, 0, 0xC0, program, 0);
        auto loadBurst = [&] {
            if (c.way == Burst::kWhileStopped) plugin.stopProcessing();
            for (const std::string& name :
                 c.way == Burst::kProgramChanges ? std::vector<std::string>{} : burst) {
                if (c.way == Burst::kStates) {
                    EXPECT_TRUE(plugin.loadState(savedState(name))) << name;
                } else {
                    EXPECT_TRUE(
                        plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, find(name)->location.c_str()))
                        << name;
                }
            }
            pump(instance);
            if (c.way == Burst::kWhileStopped) {
                EXPECT_TRUE(plugin.startProcessing());
            }
        };
        const std::array<std::vector<float>, 2> out =
            renderTone(instance, tone, c.block, kAt, loadBurst, changes);
        ASSERT_EQ(out[0].size(), kFrames);

        // The presets involved, and the newest.
        std::vector<std::string> involved = {c.from};
        if (c.way == Burst::kProgramChanges) {
            const std::vector<std::string>& loaded = instance.host->calls().presetsLoaded;
            ASSERT_EQ(loaded.size(), loadedBefore + programs.size());
            for (std::size_t k = loadedBefore; k < loaded.size(); ++k) {
                const DiscoveredPreset* preset = byLocation(loaded[k]);
                ASSERT_TRUE(preset) << loaded[k];
                involved.push_back(preset->name);
            }
        } else {
            involved.insert(involved.end(), burst.begin(), burst.end());
        }
        const PresetAlone& newest = alone(involved.back(), true);
        double loudest = 0.0;
        for (const std::string& name : involved)
            for (const std::vector<float>& side : alone(name, false).atOnce)
                loudest = std::max(loudest, test::peakIn(side, 0, side.size()));

        for (std::size_t side = 0; side < 2; ++side) {
            SCOPED_TRACE("output " + std::to_string(side) + ", the newest " + involved.back());
            const std::vector<float>& x = out[side];
            if (silentAfter) {
                EXPECT_LE(test::peakIn(x, kAt + test::framesOf(kQuietAfterSeconds), x.size()), kQuietLevel);
                continue;
            }
            const double before = test::peakIn(x, 0, kAt);
            const double after = test::peakIn(x, kAt, kAt + test::framesOf(kHeardSeconds));
            EXPECT_LE(20.0 * std::log10(after / std::max(loudest, before)), 1.0);
            // After a stop the second differences that reach back into the
            // old stream are not heard as one sound.
            const std::size_t from = c.way == Burst::kWhileStopped ? kAt + 2 : kAt;
            const test::HeardSwitch heard = test::heardSwitch(x, newest.fadedIn[side], newest.atOnce[side],
                                                              from, test::framesOf(kHeardSeconds));
            EXPECT_LE(heard.ratio, 2.0);
        }
        EXPECT_EQ(instance.host->violations(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Bursts, VarnelBurst, ::testing::ValuesIn(burstCases()), burstName);

} // namespace
