// The whole plug-in as a host runs it: the plug-in file loaded by the test
// host, one instance activated at 48 kHz, stereo noise through its main
// input, host blocks of 16, 32, 64, 128 and 512 frames processed on the
// host's audio thread. The warm-up blocks go through the test host's checks
// (output sentinels and guards); the timed ones are handed over as a plain
// host hands them, so the times are the plug-in's own. The summary splits each case's time per call into a
// fixed part and a part per frame. Cases: the start-up preset ("Default Setting"); every factory preset
// that the plug-in's preset discovery finds, loaded through its preset-load
// extension; "Default Setting" with Wet Level moved by a host's automation
// lane every block and every second block (a value event at the block's
// start, the lane's values a slow triangle); and the start-up preset with
// every modulation source active (each source list at its largest count,
// every modulation slot in use). Beside them a plain copy of the same
// audio on the calling thread; the plug-in's times are wall-clock, since it
// runs on the host's audio thread.
//
// The plug-in file is the product's Linux .clap; VARNEL_BENCH_MODULE names
// another one. Its settings and preset folder go to a folder of their own
// below the temporary folder. --case=TEXT (besides Google Benchmark's
// options) times only the cases whose name contains TEXT, and the copy.

#include "bench/BenchSupport.h"
#include "tools/testhost/ClapModule.h"
#include "tools/testhost/HostedPlugin.h"
#include "tools/testhost/PresetIndexer.h"
#include "tools/testhost/TestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::Stereo;

constexpr bench::Mixture kMixture{0.5f, 0.25f, 0.1f};
constexpr int kWarmupBlocks = 64;

std::string modulePath() {
    const char* path = std::getenv("VARNEL_BENCH_MODULE");
    return path && *path ? path : VARNEL_BENCH_PLUGIN_MODULE;
}

const ClapModule* module() {
    static std::unique_ptr<ClapModule> loaded = [] {
        std::string error;
        auto result = ClapModule::load(modulePath(), error);
        if (!result) std::fprintf(stderr, "cannot load %s: %s\n", modulePath().c_str(), error.c_str());
        return result;
    }();
    return loaded.get();
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every list of sets at its largest count ("Num Active ..." parameters),
// and each modulation slot ("Slot N ...") given a source and a target of its
// own (0 is "none" for both) and a level.
void activateEveryModulationSource(HostedPlugin& plugin, HostEventList& events) {
    uint32_t slot = 0;
    for (uint32_t index = 0; index < plugin.paramCount(); ++index) {
        const auto info = plugin.paramInfo(index);
        if (!info) continue;
        const std::string name = info->name;
        const double span = info->max_value - info->min_value;
        if (startsWith(info->name, "Num Active ")) {
            events.addParamValue(0, info->id, info->max_value);
        } else if (startsWith(info->name, "Slot ") && span >= 1.0) {
            if (endsWith(name, " Source")) {
                events.addParamValue(0, info->id, info->min_value + 1.0 + std::fmod(slot, span));
            } else if (endsWith(name, " Target")) {
                events.addParamValue(0, info->id, info->min_value + 1.0 + std::fmod(slot * 7.0, span));
                ++slot;
            }
        } else if (startsWith(info->name, "Slot ") && endsWith(name, " Level")) {
            events.addParamValue(0, info->id, info->min_value + 0.75 * span);
        }
    }
}

// What a case loads before it plays, and how often a host's lane moves a
// parameter while it is timed.
struct PluginCase {
    std::string name;
    std::string presetLocation; // empty: the start-up preset
    std::string presetLoadKey;
    int automateEvery = 0; // blocks between automation values; 0: none
    bool everySource = false;
};

// The automated parameter and the lane's values: a triangle between -6 dB
// and 0 dB of Wet Level, one step a value, kLaneValues values a period.
constexpr const char* kAutomatedParameter = "Wet Level";
constexpr int kLaneValues = 64;

std::optional<clap_id> parameterId(HostedPlugin& plugin, const std::string& name) {
    for (uint32_t index = 0; index < plugin.paramCount(); ++index)
        if (const auto info = plugin.paramInfo(index); info && name == info->name) return info->id;
    return std::nullopt;
}

// The lane's value events, one list a value, made before the timed loop.
std::vector<std::unique_ptr<HostEventList>> laneEvents(HostedPlugin& plugin, clap_id id) {
    std::vector<std::unique_ptr<HostEventList>> lists;
    const auto low = plugin.textToValue(id, "-6 dB");
    const auto high = plugin.textToValue(id, "0 dB");
    for (int i = 0; i < kLaneValues; ++i) {
        const double phase = 2.0 * std::abs(i / double(kLaneValues) - 0.5); // 1 .. 0 .. 1
        lists.push_back(std::make_unique<HostEventList>());
        lists.back()->addParamValue(0, id,
                                    low.value_or(0.0) + phase * (high.value_or(1.0) - low.value_or(0.0)));
    }
    return lists;
}

void copyCase(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    Stereo audio(frames, kMixture);
    for (auto _ : state) {
        bench::copyStereo(audio, 0, frames);
        bench::keepOutput(audio);
    }
    bench::setFrameCounter(state, frames);
}

void pluginCase(benchmark::State& state, const PluginCase& c) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    const ClapModule* loaded = module();
    const clap_plugin_factory_t* factory = loaded ? loaded->pluginFactory() : nullptr;
    if (!factory || factory->get_plugin_count(factory) == 0) {
        state.SkipWithError("no plug-in module");
        return;
    }
    TestHost host;
    HostedPlugin plugin(host, factory, factory->get_plugin_descriptor(factory, 0)->id);
    if (!plugin.plugin() || !plugin.init()) {
        state.SkipWithError("the plug-in does not start");
        return;
    }
    if (!c.presetLocation.empty()) {
        if (!plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, c.presetLocation.c_str(),
                               c.presetLoadKey.c_str())) {
            state.SkipWithError("the preset does not load");
            return;
        }
        plugin.pumpMainThread();
    }
    if (!plugin.activate(48000.0, 1, frames) || plugin.inputPortCount() == 0 ||
        plugin.inputChannelCount(0) < 2) {
        state.SkipWithError("the plug-in does not activate");
        return;
    }
    HostEventList first;
    if (c.everySource) activateEveryModulationSource(plugin, first);
    std::vector<std::unique_ptr<HostEventList>> lane;
    if (c.automateEvery > 0) {
        const auto id = parameterId(plugin, kAutomatedParameter);
        if (!id) {
            state.SkipWithError("no automated parameter");
            return;
        }
        lane = laneEvents(plugin, *id);
    }
    Stereo audio(static_cast<int>(frames), kMixture);
    std::memcpy(plugin.input(0, 0), audio.left.data(), frames * sizeof(float));
    std::memcpy(plugin.input(0, 1), audio.right.data(), frames * sizeof(float));
    if (!plugin.startProcessing()) {
        state.SkipWithError("start_processing failed");
        return;
    }
    HostEventList none;
    const ProcessOptions checked;
    ProcessOptions plain;
    plain.guarded = false;
    std::uint64_t block = 0;
    auto eventsFor = [&](std::uint64_t n) -> const HostEventList& {
        if (lane.empty() || n % static_cast<std::uint64_t>(c.automateEvery) != 0) return none;
        return *lane[(n / static_cast<std::uint64_t>(c.automateEvery)) % lane.size()];
    };
    host.audioThread().run([&] {
        plugin.processHere(frames, first, checked);
        for (int i = 0; i < kWarmupBlocks; ++i)
            plugin.processHere(frames, eventsFor(block++), checked);
        for (auto _ : state)
            benchmark::DoNotOptimize(plugin.processHere(frames, eventsFor(block++), plain));
    });
    bench::setFrameCounter(state, static_cast<int>(frames));
    if (!host.violations().empty()) state.SkipWithError(host.violations().front().c_str());
}

// The factory presets that preset discovery finds (section presets aside),
// by name. A first instance sets the preset folder up.
std::vector<DiscoveredPreset> factoryPresets() {
    const ClapModule* loaded = module();
    if (!loaded || !loaded->pluginFactory() ||
        loaded->pluginFactory()->get_plugin_count(loaded->pluginFactory()) == 0)
        return {};
    {
        TestHost host;
        const clap_plugin_factory_t* factory = loaded->pluginFactory();
        HostedPlugin plugin(host, factory, factory->get_plugin_descriptor(factory, 0)->id);
        if (!plugin.plugin() || !plugin.init()) return {};
    }
    const clap_preset_discovery_factory_t* discovery = loaded->presetDiscoveryFactory();
    const auto* provider =
        discovery && discovery->count(discovery) > 0 ? discovery->get_descriptor(discovery, 0) : nullptr;
    PresetIndexer indexer;
    if (!provider || !indexer.open(discovery, provider->id)) return {};
    indexer.crawl();
    std::vector<DiscoveredPreset> found;
    for (const DiscoveredPreset& preset : indexer.presets())
        if (preset.location.find("Component Presets") == std::string::npos) found.push_back(preset);
    std::sort(found.begin(), found.end(),
              [](const DiscoveredPreset& a, const DiscoveredPreset& b) { return a.name < b.name; });
    return found;
}

} // namespace

int main(int argc, char** argv) {
    bench::useTemporaryFolders("varnel-plugin-bench");
    const std::string only = bench::takeOption(argc, argv, "case");
    static std::vector<PluginCase> cases;
    auto add = [&](PluginCase c) {
        c.name = "plugin " + c.name;
        if (c.name.find(only) != std::string::npos) cases.push_back(std::move(c));
    };
    add({"Default Setting"});
    add({"Default Setting, " + std::string(kAutomatedParameter) + " automated every block", "", "", 1});
    add({"Default Setting, " + std::string(kAutomatedParameter) + " automated every second block", "", "",
         2});
    add({"every modulation source", "", "", 0, true});
    for (const DiscoveredPreset& preset : factoryPresets())
        if (preset.name != "Default Setting") add({"preset " + preset.name, preset.location, preset.loadKey});
    bench::registerBlocks("copy", copyCase, {}, bench::kLiveHostBlocks);
    for (const PluginCase& c : cases)
        bench::registerBlocks(
            c.name, [&c](benchmark::State& state) { pluginCase(state, c); }, {}, bench::kLiveHostBlocks)
            ->UseRealTime();
    return bench::runAndSummarize(argc, argv, {{"block"}});
}
