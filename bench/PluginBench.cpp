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
// Moving settings ("moving ..." cases, host blocks of 16 and 256): "Sweeping
// Filter Echo" as it ships (its cut-off under a slow XLFO), with that slot
// bypassed, and with its Feedbacks, its Peak or its cut-off moved by a
// second XLFO or a host's lane; the Peak and the fast moves again with both
// Feedbacks at 0, where the echo loop leaves its filters no allowance to
// keep. What a still setting decides once must not be decided again at
// every step of a move: after the usual summary the ratios that say so
// (each case's ns per frame over its reference's, and for the fast moves
// the slowest 0.1 % of calls over the reference's), at each block.
//
// The plug-in file is the product's Linux .clap; VARNEL_BENCH_MODULE names
// another one. Its settings and preset folder go to a folder of their own
// below the temporary folder. --case=TEXT (besides Google Benchmark's
// options) times only the cases whose name contains TEXT, and the copy.
// --blocks=N times exactly N blocks a case and block (after the warm-up),
// once: for counting instructions (callgrind's --toggle-collect on
// HostedPlugin::processHere counts every block the plug-in processes, the
// first and the warm-up ones included).

#include "bench/BenchSupport.h"
#include "tools/testhost/ClapModule.h"
#include "tools/testhost/HostedPlugin.h"
#include "tools/testhost/PresetIndexer.h"
#include "tools/testhost/TestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

// A parameter a case sets in its first block, by the plug-in's own text for
// its value.
struct Setting {
    std::string parameter, text;
};

// A host's automation lane: every `every` blocks a value event at the
// block's start for each parameter, the values a triangle from high down
// to low and back, one step a value: `values` values a period, or as many
// as a period of periodSeconds takes at the case's block.
struct Lane {
    std::vector<std::string> parameters;
    std::string low, high;
    int every = 1;
    int values = 64;
    double periodSeconds = 0.0;
};

// What a case loads before it plays, what it sets in its first block, and
// how a host's lane moves parameters while it is timed.
struct PluginCase {
    std::string name;
    std::string presetLocation; // empty: the start-up preset
    std::string presetLoadKey;
    std::optional<Lane> lane;
    bool everySource = false;
    std::vector<Setting> settings;
};

std::optional<clap_id> parameterId(HostedPlugin& plugin, const std::string& name) {
    for (uint32_t index = 0; index < plugin.paramCount(); ++index)
        if (const auto info = plugin.paramInfo(index); info && name == info->name) return info->id;
    return std::nullopt;
}

// The case's settings as value events; an error names a parameter or text
// the plug-in does not know.
std::string addSettings(HostedPlugin& plugin, const std::vector<Setting>& settings, HostEventList& events) {
    for (const Setting& setting : settings) {
        const auto id = parameterId(plugin, setting.parameter);
        const auto value = id ? plugin.textToValue(*id, setting.text) : std::nullopt;
        if (!value) return "cannot set " + setting.parameter + " to " + setting.text;
        events.addParamValue(0, *id, *value);
    }
    return {};
}

// The lane's value events, one list a value, made before the timed loop;
// empty when a parameter or text is unknown.
std::vector<std::unique_ptr<HostEventList>> laneEvents(HostedPlugin& plugin, const Lane& lane,
                                                       uint32_t frames) {
    std::vector<std::unique_ptr<HostEventList>> lists;
    struct Span {
        clap_id id;
        double low, high;
    };
    std::vector<Span> spans;
    for (const std::string& name : lane.parameters) {
        const auto id = parameterId(plugin, name);
        const auto low = id ? plugin.textToValue(*id, lane.low) : std::nullopt;
        const auto high = id ? plugin.textToValue(*id, lane.high) : std::nullopt;
        if (!low || !high) return lists;
        spans.push_back({*id, *low, *high});
    }
    const int values = lane.periodSeconds > 0.0
                           ? std::max(2, static_cast<int>(lane.periodSeconds * 48000.0 / frames / lane.every))
                           : lane.values;
    for (int i = 0; i < values; ++i) {
        const double phase = 2.0 * std::abs(i / double(values) - 0.5); // 1 .. 0 .. 1
        lists.push_back(std::make_unique<HostEventList>());
        for (const Span& span : spans)
            lists.back()->addParamValue(0, span.id, span.low + phase * (span.high - span.low));
    }
    return lists;
}

// What each case measured at each block (the last run of it): ns per frame
// and the 99.9th percentile of its calls' times (us), for the ratios.
struct Measured {
    double nsPerFrame = 0.0, slowestUs = 0.0;
};
std::map<std::string, Measured>& measured() {
    static std::map<std::string, Measured> figures;
    return figures;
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
    if (const std::string error = addSettings(plugin, c.settings, first); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::unique_ptr<HostEventList>> lane;
    const int every = c.lane ? c.lane->every : 0;
    if (c.lane) {
        lane = laneEvents(plugin, *c.lane, frames);
        if (lane.empty()) {
            state.SkipWithError("no automated parameter");
            return;
        }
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
        if (lane.empty() || n % static_cast<std::uint64_t>(every) != 0) return none;
        return *lane[(n / static_cast<std::uint64_t>(every)) % lane.size()];
    };
    // Each call's time, as far as the room made before the loop goes.
    using Clock = std::chrono::steady_clock;
    std::vector<double> calls;
    calls.reserve(
        static_cast<std::size_t>(std::min<benchmark::IterationCount>(state.max_iterations, 1 << 20)));
    Clock::duration total{};
    host.audioThread().run([&] {
        plugin.processHere(frames, first, checked);
        for (int i = 0; i < kWarmupBlocks; ++i)
            plugin.processHere(frames, eventsFor(block++), checked);
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(plugin.processHere(frames, eventsFor(block++), plain));
            const Clock::duration took = Clock::now() - start;
            total += took;
            if (calls.size() < calls.capacity())
                calls.push_back(std::chrono::duration<double, std::micro>(took).count());
        }
    });
    bench::setFrameCounter(state, static_cast<int>(frames));
    if (!calls.empty()) {
        const std::size_t at = calls.size() - 1 - calls.size() / 1000;
        std::nth_element(calls.begin(), calls.begin() + std::ptrdiff_t(at), calls.end());
        Measured& m = measured()[c.name + "/" + std::to_string(frames)];
        m.nsPerFrame = std::chrono::duration<double, std::nano>(total).count() /
                       (static_cast<double>(state.iterations()) * frames);
        m.slowestUs = calls[at];
        state.counters["slowest_0.1%_us"] = m.slowestUs;
    }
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

// The moving settings, on "Sweeping Filter Echo" (a Zentor Prime low-pass,
// 24 dB/oct, at 1.5 kHz and Peak 0.35 in both lines' echo loop, Feedback
// 0.45; XLFO 1 sweeps its cut-off at 0.2 Hz through slot 1, level 0.6).
// XLFO 2 is a sine of its own; a second or third slot points it at a
// control.
std::vector<Setting> secondXlfo(const std::string& frequency) {
    std::vector<Setting> s = {{"Num Active XLFOs", "2"}, {"XLFO 2 Frequency", frequency}};
    for (const char* step : {"1", "2"}) {
        const std::string name = std::string("XLFO 2 Step ") + step;
        s.push_back({name + " Value", step[0] == '1' ? "-1" : "1"});
        s.push_back({name + " Glide", "1"});
        s.push_back({name + " Glide function", "Sine"});
    }
    return s;
}

std::vector<Setting> slot(int n, const std::string& source, const std::string& target,
                          const std::string& level) {
    const std::string name = "Slot " + std::to_string(n);
    return {{name + " Source", source}, {name + " Target", target}, {name + " Level", level}};
}

std::vector<Setting> operator+(std::vector<Setting> a, const std::vector<Setting>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Setting> kFeedbacksOff = {{"Delay L Feedback", "0"}, {"Delay R Feedback", "0"}};

// A moving case and the one it is measured against.
struct Ratio {
    std::string label, moving, reference;
    bool slowest; // the slowest 0.1 % of calls as well
};

std::vector<PluginCase> movingCases(const DiscoveredPreset& preset, std::vector<Ratio>& ratios) {
    const std::string shipped = "moving: Sweeping Filter Echo as it ships";
    const std::vector<Setting> fastCutoff = {{"XLFO 1 Frequency", "20 Hz"}, {"Slot 1 Level", "1"}};
    const std::vector<Setting> fast =
        fastCutoff + std::vector<Setting>{{"Num Active Slots", "2"}, {"Filter 1 Peak", "0.5"}} +
        secondXlfo("13 Hz") + slot(2, "XLFO 2", "Filter 1 Peak", "1");
    const std::vector<Setting> series =
        std::vector<Setting>{{"Num Active Slots", "4"},       {"Filter 1 Peak", "0.5"},
                             {"Filter 2 Enabled", "Enabled"}, {"Filter 2 Characteristic", "Zentor Prime"},
                             {"Filter 2 Response", "LP"},     {"Filter 2 Slope", "24"},
                             {"Filter 2 Freq", "2000 Hz"},    {"Filter 2 Peak", "0.5"},
                             {"Delay L Feedback", "0.9"},     {"Delay R Feedback", "0.9"}} +
        fastCutoff + secondXlfo("13 Hz") + slot(2, "XLFO 2", "Filter 1 Peak", "1") +
        slot(3, "XLFO 1", "Filter 2 Freq", "1") + slot(4, "XLFO 2", "Filter 2 Peak", "1");
    const std::vector<Setting> peak =
        std::vector<Setting>{{"Num Active Slots", "2"}, {"Filter 1 Peak", "0.4"}} + secondXlfo("0.5 Hz") +
        slot(2, "XLFO 2", "Filter 1 Peak", "0.3");
    std::vector<PluginCase> cases;
    auto add = [&](const std::string& name, std::vector<Setting> settings, std::optional<Lane> lane = {}) {
        cases.push_back({name, preset.location, preset.loadKey, std::move(lane), false, std::move(settings)});
    };
    add(shipped, {});
    add("moving: slot bypassed", {{"Slot 1 Bypassed", "Bypassed"}});
    add("moving: Feedback under an XLFO",
        std::vector<Setting>{{"Num Active Slots", "3"}} + secondXlfo("0.5 Hz") +
            slot(2, "XLFO 2", "Delay 1 Feedback", "0.3") + slot(3, "XLFO 2", "Delay 2 Feedback", "0.3"));
    add("moving: Feedback automated every block", {},
        Lane{{"Delay L Feedback", "Delay R Feedback"}, "0.2", "0.7", 1, 0, 4.0});
    add("moving: Peak under an XLFO", peak);
    add("moving: Peak under an XLFO, Feedbacks 0", peak + kFeedbacksOff);
    add("moving: cut-off at 20 Hz", fastCutoff);
    add("moving: cut-off at 20 Hz, Peak at 13 Hz", fast);
    add("moving: cut-off at 20 Hz, Peak at 13 Hz, Feedbacks 0", fast + kFeedbacksOff);
    add("moving: Filter 2 in series, both fast, Feedback 0.9", series);
    add("moving: Filter 2 in series, both fast, Feedbacks 0", series + kFeedbacksOff);
    ratios = {
        {"Feedback under an XLFO / as it ships", "moving: Feedback under an XLFO", shipped, false},
        {"Feedback automated / as it ships", "moving: Feedback automated every block", shipped, false},
        {"Peak under an XLFO / Feedbacks 0", "moving: Peak under an XLFO",
         "moving: Peak under an XLFO, Feedbacks 0", false},
        {"cut-off and Peak fast / Feedbacks 0", "moving: cut-off at 20 Hz, Peak at 13 Hz",
         "moving: cut-off at 20 Hz, Peak at 13 Hz, Feedbacks 0", true},
        {"Filter 2 in series fast / Feedbacks 0", "moving: Filter 2 in series, both fast, Feedback 0.9",
         "moving: Filter 2 in series, both fast, Feedbacks 0", true},
    };
    return cases;
}

// Each ratio at each block it was measured at.
void printRatios(const std::vector<Ratio>& ratios, const std::vector<std::int64_t>& blocks) {
    bool header = false;
    for (const Ratio& r : ratios)
        for (std::int64_t block : blocks) {
            const auto a = measured().find("plugin " + r.moving + "/" + std::to_string(block));
            const auto b = measured().find("plugin " + r.reference + "/" + std::to_string(block));
            if (a == measured().end() || b == measured().end()) continue;
            if (!header) {
                header = true;
                std::printf(
                    "\nMoving settings: ns per frame, and the 99.9th percentile of a call's time (us), "
                    "as a multiple of the reference's\n%-40s %6s %10s %10s %7s %10s %10s %7s\n",
                    "case / reference", "block", "ns/frame", "ref", "x", "slow us", "ref", "x");
            }
            const Measured& m = a->second;
            const Measured& ref = b->second;
            std::printf("%-40s %6lld %10.1f %10.1f %7.2f", r.label.c_str(), static_cast<long long>(block),
                        m.nsPerFrame, ref.nsPerFrame, m.nsPerFrame / ref.nsPerFrame);
            if (r.slowest)
                std::printf(" %10.1f %10.1f %7.2f", m.slowestUs, ref.slowestUs, m.slowestUs / ref.slowestUs);
            std::printf("\n");
        }
}

} // namespace

int main(int argc, char** argv) {
    bench::useTemporaryFolders("varnel-plugin-bench");
    const std::string only = bench::takeOption(argc, argv, "case");
    const std::string fixedBlocks = bench::takeOption(argc, argv, "blocks");
    static std::vector<PluginCase> cases;
    static std::vector<PluginCase> moving;
    auto add = [&](PluginCase c, std::vector<PluginCase>& to) {
        c.name = "plugin " + c.name;
        if (c.name.find(only) != std::string::npos) to.push_back(std::move(c));
    };
    add({"Default Setting"}, cases);
    const Lane wet{{"Wet Level"}, "-6 dB", "0 dB"};
    add({"Default Setting, Wet Level automated every block", "", "", wet}, cases);
    Lane everySecond = wet;
    everySecond.every = 2;
    add({"Default Setting, Wet Level automated every second block", "", "", everySecond}, cases);
    add({"every modulation source", "", "", {}, true}, cases);
    std::vector<Ratio> ratios;
    for (const DiscoveredPreset& preset : factoryPresets()) {
        if (preset.name != "Default Setting")
            add({"preset " + preset.name, preset.location, preset.loadKey}, cases);
        if (preset.name == "Sweeping Filter Echo")
            for (PluginCase& c : movingCases(preset, ratios))
                add(std::move(c), moving);
    }
    const std::vector<std::int64_t> movingBlocks = {16, 256};
    std::vector<std::int64_t> copyBlocks = bench::kLiveHostBlocks;
    copyBlocks.push_back(256);
    std::sort(copyBlocks.begin(), copyBlocks.end());
    const long iterations = std::strtol(fixedBlocks.c_str(), nullptr, 10);
    auto fix = [iterations](benchmark::internal::Benchmark* b) {
        if (iterations > 0) b->Iterations(iterations);
    };
    fix(bench::registerBlocks("copy", copyCase, {}, copyBlocks));
    for (const PluginCase& c : cases)
        fix(bench::registerBlocks(
                c.name, [&c](benchmark::State& state) { pluginCase(state, c); }, {}, bench::kLiveHostBlocks)
                ->UseRealTime());
    for (const PluginCase& c : moving)
        fix(bench::registerBlocks(
                c.name, [&c](benchmark::State& state) { pluginCase(state, c); }, {}, movingBlocks)
                ->UseRealTime());
    const int code = bench::runAndSummarize(argc, argv, {{"block"}});
    printRatios(ratios, movingBlocks);
    return code;
}
