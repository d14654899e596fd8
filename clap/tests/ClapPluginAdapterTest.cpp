/*
 * Tests for the CLAP adapter, run through a test host against a test product whose processor logs
 * what it hears. The `ClapInstanceTest` fixture builds one hosted instance per `start()` call: it
 * creates it with `makeInstance` on `host_`, initialises it and, unless told not to, activates it
 * at 48 kHz. Tests then query extensions, send `HostEventList` events through `process` or
 * `flush`, read output port 0, save and load state bytes, and run calls on the host's audio
 * thread. `start()` must come before `adapter()`, `fillInputs()` or `output()`, since all of them
 * go through `plugin_`. `TearDown` destroys the instance before it checks that the host recorded
 * no misbehaviour, so every expected report has to be consumed with `expectReported`.
 */
#include "clap/ClapPluginAdapter.h"
#include "clap/HostPath.h"

#include "clap/tests/ClapTestProduct.h"
#include "dsp/Simd.h"
#include "foundation/tests/AllocationCounter.h"
#include "plugin/tests/FileBytes.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

namespace {

using test::ClapProductTest;

// Parameter ids the tests address directly. Valid ids run from 0 to kParameters - 1, so
// kParameters itself is the first id the instance must refuse.
constexpr clap_id kGain = 0;
constexpr clap_id kPan = 1;
constexpr clap_id kReceiveMidi = 2;
// The parameter count the product is expected to report; the state layout checks also use it to
// find where the host-state chunk starts.
constexpr uint32_t kParameters = 3;

// Fixture shared by every test here: one test host and at most one current instance, plus helpers
// for buffers and for misbehaviour reports.
class ClapInstanceTest : public ClapProductTest {
protected:
    // Creates and initialises the instance; activates it unless told not to.
    HostedPlugin& start(bool activate = true, uint32_t maxFrames = 512) {
        // The new instance exists before the old one goes, because unique_ptr assignment destroys
        // the previous object only after it stores the new one; a test that needs the old instance
        // alive moves it out first.
        plugin_ = makeInstance(host_);
        EXPECT_NE(plugin_->plugin(), nullptr);
        EXPECT_TRUE(plugin_->init());
        if (activate) {
            // One channel of audio at 48 kHz with room for maxFrames per block; fillInputs and
            // output must not be asked for more frames than this.
            EXPECT_TRUE(plugin_->activate(48000.0, 1, maxFrames));
        }
        return *plugin_;
    }
    // Recovers the adapter behind the raw clap_plugin_t, so tests can reach the product's model
    // and its adapter to the host; valid only after start().
    ClapPluginAdapter& adapter() { return *ClapPluginAdapter::from(plugin_->plugin()); }
    // The instance is destroyed first so that anything reported while it tears down reaches the
    // violation check below.
    void TearDown() override {
        plugin_.reset();
        // Any report not cleared by expectReported fails the test here.
        EXPECT_EQ(host_.violations(), std::vector<std::string>{});
        ClapProductTest::TearDown();
    }
    // A constant input on every channel of every port.
    void fillInputs(float value, uint32_t frames) {
        // Walks every input port the instance reports, sidechain included, so every channel the
        // processor can read holds the same value.
        for (uint32_t port = 0; port < plugin_->inputPortCount(); ++port)
            for (uint32_t c = 0; c < plugin_->inputChannelCount(port); ++c)
                std::fill(plugin_->input(port, c), plugin_->input(port, c) + frames, value);
    }
    // Copies frames from output port 0 only; the product has no other output port.
    std::vector<float> output(uint32_t channel, uint32_t frames) const {
        return std::vector<float>(plugin_->output(0, channel), plugin_->output(0, channel) + frames);
    }
    // The host's misbehaviour reported so far: `reports` where the checks are
    // built in, else nothing. Clears the list.
    void expectReported(const std::vector<std::string>& reports) {
        // Without the built-in checks nothing is reported, so the expected list stays empty and
        // the same test passes in both builds.
        std::vector<std::string> expected;
        if (ClapThreadCheck::kEnforced)
            for (const std::string& report : reports)
                expected.push_back("log: " + report);
        EXPECT_EQ(host_.violations(), expected);
        // Cleared so the same reports are not counted again by a later call or by TearDown.
        host_.clearViolations();
    }

    ::TestHost host_;
    std::unique_ptr<HostedPlugin> plugin_;
};

// --- Ports

TEST_F(ClapInstanceTest, PortsOfTheProduct) {
    // Left inactive, because port queries are answered before activation.
    HostedPlugin& plugin = start(false);
    const auto* ports = plugin.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    ASSERT_EQ(ports->count(plugin.plugin(), true), 2u);
    ASSERT_EQ(ports->count(plugin.plugin(), false), 1u);
    clap_audio_port_info_t info;
    ASSERT_TRUE(ports->get(plugin.plugin(), 0, true, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Main In");
    // The main input and the sidechain differ only in this flags word (1 against 0) and in their
    // name and id.
    EXPECT_EQ(info.flags, 1u);
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, "stereo");
    EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
    ASSERT_TRUE(ports->get(plugin.plugin(), 1, true, &info));
    EXPECT_EQ(info.id, 1u);
    EXPECT_STREQ(info.name, "Sidechain In");
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.channel_count, 2u);
    ASSERT_TRUE(ports->get(plugin.plugin(), 0, false, &info));
    EXPECT_STREQ(info.name, "Main Out");
    EXPECT_EQ(info.flags, 1u);
    EXPECT_EQ(info.channel_count, 2u);
    // Indexes past the count and a null info pointer are refused rather than written through.
    EXPECT_FALSE(ports->get(plugin.plugin(), 1, false, &info));
    EXPECT_FALSE(ports->get(plugin.plugin(), 2, true, &info));
    EXPECT_FALSE(ports->get(plugin.plugin(), 0, true, nullptr));

    const auto* notes = plugin.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    // One note input and no note output.
    EXPECT_EQ(notes->count(plugin.plugin(), true), 1u);
    EXPECT_EQ(notes->count(plugin.plugin(), false), 0u);
    clap_note_port_info_t note;
    ASSERT_TRUE(notes->get(plugin.plugin(), 0, true, &note));
    EXPECT_EQ(note.id, 0u);
    // The dialect words are compared as whole values, exactly as the instance reports them.
    EXPECT_EQ(note.supported_dialects, 3u);
    EXPECT_EQ(note.preferred_dialect, 2u);
    EXPECT_STREQ(note.name, "Note Port");
    EXPECT_FALSE(notes->get(plugin.plugin(), 1, true, &note));
    EXPECT_FALSE(notes->get(plugin.plugin(), 0, false, &note));
}

// The only offered layout carries id 1, not its index 0, and select accepts ids only.
TEST_F(ClapInstanceTest, TheOneConfigurationIsTheStereoLayoutUnderItsOwnId) {
    HostedPlugin& plugin = start(false);
    const auto* configs = plugin.extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE(configs, nullptr);
    ASSERT_EQ(configs->count(plugin.plugin()), 1u);
    clap_audio_ports_config_t config;
    ASSERT_TRUE(configs->get(plugin.plugin(), 0, &config));
    EXPECT_EQ(config.id, 1u);
    EXPECT_STREQ(config.name, "Stereo");
    EXPECT_EQ(config.input_port_count, 2u);
    EXPECT_EQ(config.output_port_count, 1u);
    EXPECT_TRUE(config.has_main_input);
    EXPECT_EQ(config.main_input_channel_count, 2u);
    EXPECT_STREQ(config.main_input_port_type, "stereo");
    EXPECT_TRUE(config.has_main_output);
    EXPECT_EQ(config.main_output_channel_count, 2u);
    EXPECT_FALSE(configs->get(plugin.plugin(), 1, &config));

    // select takes the id as the layout; only offered layouts.
    EXPECT_TRUE(configs->select(plugin.plugin(), 1));
    // Index 0, neighbouring ids, large ids and CLAP_INVALID_ID are all refused, because only an
    // offered id is a layout.
    for (clap_id other : {0u, 2u, 28u, 29u, CLAP_INVALID_ID})
        EXPECT_FALSE(configs->select(plugin.plugin(), other)) << other;
    ASSERT_TRUE(plugin.activate(48000.0, 1, 256));
    // While active, select is refused and reported once; after deactivate the same id is accepted
    // again.
    EXPECT_FALSE(configs->select(plugin.plugin(), 1));
    expectReported({"clap.audio-ports-config select called while active"});
    plugin.deactivate();
    EXPECT_TRUE(configs->select(plugin.plugin(), 1));
}

TEST_F(ClapInstanceTest, ConfigurationInfoIsServedWithItsOwnSignatureUnderBothIds) {
    HostedPlugin& plugin = start(false);
    const auto* info =
        plugin.extension<clap_plugin_audio_ports_config_info_t>(CLAP_EXT_AUDIO_PORTS_CONFIG_INFO);
    ASSERT_NE(info, nullptr);
    // The info extension is served under the current id and the compat id with the same pointer,
    // and that pointer differs from the plain config extension.
    EXPECT_EQ(plugin.plugin()->get_extension(plugin.plugin(), CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT), info);
    EXPECT_NE(plugin.plugin()->get_extension(plugin.plugin(), CLAP_EXT_AUDIO_PORTS_CONFIG),
              static_cast<const void*>(info));
    EXPECT_EQ(info->current_config(plugin.plugin()), 1u);
    clap_audio_port_info_t port;
    // The arguments are the config id, the port index, the direction and the out record; config 1
    // has two inputs and one output, so input 1 exists and output 1 does not.
    ASSERT_TRUE(info->get(plugin.plugin(), 1, 1, true, &port));
    EXPECT_STREQ(port.name, "Sidechain In");
    ASSERT_TRUE(info->get(plugin.plugin(), 1, 0, false, &port));
    EXPECT_STREQ(port.name, "Main Out");
    EXPECT_FALSE(info->get(plugin.plugin(), 1, 1, false, &port));
    // Config ids 0 and 29 are not offered, so no port of them can be fetched.
    EXPECT_FALSE(info->get(plugin.plugin(), 0, 0, true, &port));
    EXPECT_FALSE(info->get(plugin.plugin(), 29, 0, true, &port));
}

// One parameterised case. flags and kind go into the test product before the module is rebuilt;
// configs, firstId and inputPorts are what the layout extension must then report; channelsThere is
// the main output's channel count after selecting `selectable`.
struct FlagCase {
    uint32_t flags;
    uint32_t kind;
    uint32_t configs;
    clap_id firstId;
    uint32_t inputPorts;
    clap_id selectable; // a further layout select accepts (CLAP_INVALID_ID: none)
    uint32_t channelsThere;
};

class ClapFlagTest : public ClapInstanceTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ClapFlagTest, FlagWordsSteerTheOfferedLayouts) {
    const FlagCase& c = GetParam();
    // The product's flags are read when the module is created, so the module is rebuilt after they
    // are changed.
    test::clapTestProduct().flags = c.flags;
    test::clapTestProduct().kind = c.kind;
    // The old module goes first, so the new module is built from the changed product rather than
    // sharing the old one.
    module_.reset();
    std::string error;
    module_ = ClapModule::fromEntry(&clapEntryRecord(), executablePath(), error);
    // The instance is built from the rebuilt factory; with no descriptor the id is empty and the
    // plugin pointer check below fails.
    plugin_ = std::make_unique<HostedPlugin>(host_, module_->pluginFactory(),
                                             clapPluginDescriptor() ? clapPluginDescriptor()->id : "");
    ASSERT_NE(plugin_->plugin(), nullptr);
    ASSERT_TRUE(plugin_->init());
    const auto* configs = plugin_->extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* ports = plugin_->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    EXPECT_EQ(configs->count(plugin_->plugin()), c.configs);
    clap_audio_ports_config_t config;
    ASSERT_TRUE(configs->get(plugin_->plugin(), 0, &config));
    EXPECT_EQ(config.id, c.firstId);
    EXPECT_EQ(config.input_port_count, c.inputPorts);
    // The index equal to the count is the first one refused.
    EXPECT_FALSE(configs->get(plugin_->plugin(), c.configs, &config));
    // The audio-ports extension agrees with the first offered layout's input port count.
    EXPECT_EQ(ports->count(plugin_->plugin(), true), c.inputPorts);
    if (c.selectable != CLAP_INVALID_ID) {
        ASSERT_TRUE(configs->select(plugin_->plugin(), c.selectable));
        clap_audio_port_info_t out;
        ASSERT_TRUE(ports->get(plugin_->plugin(), 0, false, &out));
        EXPECT_EQ(out.channel_count, c.channelsThere);
        // Activating and running one block checks that the selected layout can actually process,
        // not just be described.
        ASSERT_TRUE(plugin_->activate(44100.0, 1, 64));
        HostEventList none;
        plugin_->process(64, none);
    }
}

// For example, flags 4 on a delay offer 28 layouts starting at id 1, and selecting id 5 gives a
// main output of 5 channels; flags 8 on an instrument leave one layout and nothing to select.
INSTANTIATE_TEST_SUITE_P(
    Flags, ClapFlagTest,
    ::testing::Values(FlagCase{0, GenericPluginInfo::kDelay, 1, 1, 1, CLAP_INVALID_ID, 0},
                      FlagCase{2, GenericPluginInfo::kDelay, 2, 0, 1, 0, 1},
                      FlagCase{4, GenericPluginInfo::kDelay, 28, 1, 1, 5, 5},
                      FlagCase{6 | 8, GenericPluginInfo::kDelay, 29, 0, 2, 28, 16},
                      FlagCase{8, GenericPluginInfo::kInstrument, 1, 1, 1, CLAP_INVALID_ID, 0}));

TEST_F(ClapInstanceTest, ExtensionsOfferedAndNot) {
    HostedPlugin& plugin = start(false);
    const clap_plugin_t* p = plugin.plugin();
    // Each of these extensions must be offered once the instance is initialised.
    for (const char* id :
         {CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_NOTE_PORTS})
        EXPECT_NE(p->get_extension(p, id), nullptr) << id;
    // Near misses (a trailing space, a cut name), the empty id and extensions the product lacks
    // all return null; only exact ids match.
    for (const char* id : {CLAP_EXT_GUI, "clap.params ", "clap.param", "", CLAP_EXT_GAIN_ADJUSTMENT_METERING})
        EXPECT_EQ(p->get_extension(p, id), nullptr) << id;
    // A null id is answered with null rather than compared as a string.
    EXPECT_EQ(p->get_extension(p, nullptr), nullptr);
}

// Before init no extension is served and activate is refused.
TEST_F(ClapInstanceTest, CallsBeforeInitAndBadArgumentsAreRefused) {
    plugin_ = makeInstance(host_);
    const clap_plugin_t* p = plugin_->plugin();
    EXPECT_EQ(p->get_extension(p, CLAP_EXT_PARAMS), nullptr);
    EXPECT_FALSE(p->activate(p, 48000.0, 1, 64));
    ASSERT_TRUE(plugin_->init());
    // Zero, negative, NaN and infinite sample rates are refused, as is a maximum block of 0 frames
    // below.
    for (double rate : {0.0, -48000.0, std::nan(""), double(INFINITY)})
        EXPECT_FALSE(p->activate(p, rate, 1, 64)) << rate;
    EXPECT_FALSE(p->activate(p, 48000.0, 1, 0));
    clap_process_status status = CLAP_PROCESS_CONTINUE;
    // Run on the audio thread so that the only report is the lifecycle slip, not a wrong-thread
    // call as well.
    host_.audioThread().run([&] { status = p->process(p, nullptr); });
    EXPECT_EQ(status, CLAP_PROCESS_ERROR);
    expectReported({"process called while not active"});
    const auto* params = plugin_->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // Every parameter query with a null out pointer or null text returns false rather than writing
    // through it.
    EXPECT_FALSE(params->get_info(p, 0, nullptr));
    EXPECT_FALSE(params->get_value(p, 0, nullptr));
    EXPECT_FALSE(params->value_to_text(p, 0, 0.5, nullptr, 10));
    double value = 0;
    EXPECT_FALSE(params->text_to_value(p, 0, nullptr, &value));
    // Flush with no event lists has nothing to check; it only has to return.
    params->flush(p, nullptr, nullptr);
    const auto* state = plugin_->extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // Save and load with null streams fail.
    EXPECT_FALSE(state->save(p, nullptr));
    EXPECT_FALSE(state->load(p, nullptr));
    // None of the refused calls above left the instance unable to activate.
    EXPECT_TRUE(plugin_->activate(48000.0, 1, 64));
    // Processing, a block with no process record is refused as bad input.
    plugin_->startProcessing();
    status = CLAP_PROCESS_CONTINUE;
    // A null process record while processing is refused as bad input and, unlike the earlier call,
    // is not reported: TearDown would fail on any report left over.
    host_.audioThread().run([&] { status = p->process(p, nullptr); });
    EXPECT_EQ(status, CLAP_PROCESS_ERROR);
}

// --- Parameters

TEST_F(ClapInstanceTest, ParameterInfosAreSoundAndIdsBeyondTheCountAreRefused) {
    HostedPlugin& plugin = start(false);
    ASSERT_EQ(plugin.paramCount(), kParameters);
    // Each parameter's info has its own index as its id, a default inside its range and the
    // automatable flag.
    for (uint32_t i = 0; i < kParameters; ++i) {
        const std::optional<clap_param_info_t> info = plugin.paramInfo(i);
        ASSERT_TRUE(info) << i;
        EXPECT_EQ(info->id, i);
        EXPECT_LE(info->min_value, info->default_value);
        EXPECT_LE(info->default_value, info->max_value);
        EXPECT_NE(info->flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        // A stepped parameter must have whole-number bounds.
        if ((info->flags & CLAP_PARAM_IS_STEPPED) != 0) {
            EXPECT_EQ(info->min_value, std::round(info->min_value));
            EXPECT_EQ(info->max_value, std::round(info->max_value));
        }
        // A fresh instance holds every default.
        EXPECT_EQ(plugin.paramValue(i), info->default_value);
    }
    EXPECT_STREQ(plugin.paramInfo(kGain)->name, "Gain");
    EXPECT_EQ(plugin.paramInfo(kGain)->flags & CLAP_PARAM_IS_STEPPED, 0u);
    EXPECT_NE(plugin.paramInfo(kReceiveMidi)->flags & CLAP_PARAM_IS_STEPPED, 0u);
    // Ids at or past the count, and CLAP_INVALID_ID, are refused by all four parameter queries.
    for (clap_id bad : {kParameters, kParameters + 1, CLAP_INVALID_ID}) {
        EXPECT_FALSE(plugin.paramInfo(bad)) << bad;
        EXPECT_FALSE(plugin.paramValue(bad)) << bad;
        EXPECT_FALSE(plugin.valueToText(bad, 0.5)) << bad;
        EXPECT_FALSE(plugin.textToValue(bad, "0.5")) << bad;
    }
}

TEST_F(ClapInstanceTest, TextToValueToTextIsStable) {
    HostedPlugin& plugin = start(false);
    for (clap_id id = 0; id < kParameters; ++id) {
        const clap_param_info_t info = *plugin.paramInfo(id);
        for (int step = 0; step <= 10; ++step) {
            // Eleven evenly spaced values across each range; on a range of 0 to 1, step 5 gives
            // 0.5.
            const double value = info.min_value + (info.max_value - info.min_value) * step / 10.0;
            const std::optional<std::string> text = plugin.valueToText(id, value);
            ASSERT_TRUE(text);
            const std::optional<double> parsed = plugin.textToValue(id, *text);
            ASSERT_TRUE(parsed) << *text;
            // Text is compared after a round trip, not the value, because the text may round the
            // value; once rounded, it must not drift further.
            EXPECT_EQ(plugin.valueToText(id, *parsed), text) << id << " " << value;
        }
    }
    // A short array gets a terminated prefix.
    const std::optional<std::string> cut = plugin.valueToText(kGain, 0.5, 2);
    ASSERT_TRUE(cut);
    EXPECT_LE(cut->size(), 1u);
}

// --- Audio and events

TEST_F(ClapInstanceTest, AValueAtFrameKActsFromKAsIfTheHostSplitTheBlock) {
    // The value arrives at frame 100 of a 256-frame block.
    constexpr uint32_t kFrames = 256;
    constexpr uint32_t kAt = 100;
    HostedPlugin& plugin = start();
    fillInputs(1.0f, kFrames);
    HostEventList events;
    events.addParamValue(kAt, kGain, 0.9);
    plugin.process(kFrames, events);
    const std::vector<float> whole = output(0, kFrames);
    // The reported value equals 0.9f, the float nearest 0.9, not the double 0.9.
    EXPECT_EQ(*plugin.paramValue(kGain), 0.9f);

    // The same through a second instance, split by the host at k.
    std::unique_ptr<HostedPlugin> first = std::move(plugin_);
    start();
    fillInputs(1.0f, kFrames);
    HostEventList none;
    // The host's split: 100 frames with no events, then the rest with the value at frame 0.
    plugin_->process(kAt, none);
    std::vector<float> split = output(0, kAt);
    HostEventList atStart;
    atStart.addParamValue(0, kGain, 0.9);
    // The second block reads its input from the start of the buffers again, so it stands for
    // frames 100 to 255 of the single block.
    fillInputs(1.0f, kFrames);
    plugin_->process(kFrames - kAt, atStart);
    const std::vector<float> rest = output(0, kFrames - kAt);
    split.insert(split.end(), rest.begin(), rest.end());
    // Sample for sample, within 1e-6, the single block with the event at frame 100 must equal the
    // two split blocks.
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_NEAR(whole[i], split[i], 1e-6f) << i;
    EXPECT_NEAR(whole[kAt - 1], 0.5f, 1e-6f); // nothing changes before k
    first.reset();
}

TEST_F(ClapInstanceTest, LateValuesForeignSpacesAndUnknownIds) {
    constexpr uint32_t kFrames = 64;
    HostedPlugin& plugin = start();
    fillInputs(1.0f, kFrames);
    HostEventList events;
    // Frame 64 of a 64-frame block is already past its end.
    events.addParamValue(kFrames, kGain, 0.8);      // at frames_count
    events.addParamValue(kFrames + 50, kPan, 0.75); // beyond it
    clap_event_param_value_t foreign{};
    // The header fields are size, time, space id, type and flags; space id 1 is not the core
    // space, so this pan value of 0.1 is ignored.
    foreign.header = {sizeof foreign, 3, 1, CLAP_EVENT_PARAM_VALUE, 0};
    foreign.param_id = kPan;
    foreign.value = 0.1;
    events.addRaw(&foreign.header);
    // The first id past the count and CLAP_INVALID_ID name no parameter and are skipped.
    events.addParamValue(5, kParameters, 0.3);
    events.addParamValue(6, CLAP_INVALID_ID, 0.3);
    clap_event_param_value_t shortEvent = foreign;
    // This header is shorter than a parameter-value event, so the event is skipped and pan keeps
    // 0.75.
    shortEvent.header = {sizeof(clap_event_header_t) + 4, 7, 0, CLAP_EVENT_PARAM_VALUE, 0};
    events.addRaw(&shortEvent.header);
    plugin.process(kFrames, events);
    // The block ran on the old gain throughout; the late values count afterwards.
    for (float sample : output(0, kFrames))
        ASSERT_NEAR(sample, 0.5f, 1e-6f);
    // Values timed at or past the end of the block are applied once the block has run.
    EXPECT_EQ(*plugin.paramValue(kGain), 0.8f);
    EXPECT_EQ(*plugin.paramValue(kPan), 0.75);
    HostEventList none;
    // The next block plays the late values from its very first frame.
    plugin.process(kFrames, none);
    EXPECT_NEAR(output(1, kFrames)[0], 0.8f, 1e-6f);
}

// Flush ignores event times: every value is applied, and for one parameter the later value in the
// list wins, so gain ends at 0.3 rather than 0.2.
TEST_F(ClapInstanceTest, FlushAppliesEveryValueWhateverItsTime) {
    HostedPlugin& plugin = start();
    HostEventList events;
    events.addParamValue(0, kGain, 0.2);
    events.addParamValue(10, kPan, 0.6);
    events.addParamValue(500, kGain, 0.3);
    plugin.flush(events);
    EXPECT_EQ(*plugin.paramValue(kGain), 0.3f);
    EXPECT_EQ(*plugin.paramValue(kPan), 0.6f);
    // Flush and process leave equal values behind.
    start();
    plugin_->process(256, events);
    EXPECT_EQ(*plugin_->paramValue(kGain), 0.3f);
    EXPECT_EQ(*plugin_->paramValue(kPan), 0.6f);
}

// Notes and raw MIDI reach the processor as MIDI bytes. The log stores velocity as a fraction of
// 127, so multiplying by 127 and rounding gives the byte back.
TEST_F(ClapInstanceTest, NotesAndMidiBecomeCheckedMidiBytes) {
    HostedPlugin& plugin = start();
    HostEventList events;
    events.addNote(0, true, 0, 0, 60, 0.0);          // velocity 0 arrives as 1
    events.addNote(1, true, 0, 0, 61, 0.5);          // 63
    events.addNote(2, false, 0, 0, 60, 1.0);         // 127
    events.addNote(3, true, 0, 0, 62, std::nan("")); // NaN as 0: 1
    events.addNote(4, true, 0, 0, 63, 7.0);          // clamped: 127
    events.addNote(5, false, 0, 0, 64, -1.0);        // 0
    events.addNote(6, true, 0, 0, -1, 0.5);          // wildcard key: skipped
    events.addNote(7, true, 0, 0, 128, 0.5);         // skipped
    events.addMidi(8, 0, 0x90, 0xC1, 0xFF);          // bytes masked: key 65, velocity 127
    clap_event_note_t shortNote{};
    shortNote.header = {sizeof(clap_event_header_t) + 8, 9, 0, CLAP_EVENT_NOTE_ON, 0};
    shortNote.key = 70;
    shortNote.velocity = 1.0;
    // Built by hand with a short size, so the adapter must check event sizes before reading the
    // key.
    events.addRaw(&shortNote.header); // shorter than a note: skipped
    plugin.process(64, events);

    const test::ProcessorLog& log = test::lastTestProcessor()->log;
    struct Seen {
        test::ProcessorLog::Kind kind;
        int key;
        int velocity;
    };
    std::vector<Seen> seen;
    // Each log entry becomes kind, key in `a`, and velocity byte from `b`.
    for (const auto& entry : log.entries)
        seen.push_back(
            {entry.kind, static_cast<int>(entry.a), static_cast<int>(std::lround(entry.b * 127.0f))});
    // Seven entries: the wildcard key, key 128 and the short event leave none.
    const std::vector<Seen> expected = {
        {test::ProcessorLog::kNoteOn, 60, 1},    {test::ProcessorLog::kNoteOn, 61, 63},
        {test::ProcessorLog::kNoteOff, 60, 127}, {test::ProcessorLog::kNoteOn, 62, 1},
        {test::ProcessorLog::kNoteOn, 63, 127},  {test::ProcessorLog::kNoteOff, 64, 0},
        {test::ProcessorLog::kNoteOn, 65, 127}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, expected[i].kind) << i;
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_EQ(seen[i].velocity, expected[i].velocity) << i;
    }
}

TEST_F(ClapInstanceTest, AFloodOfNotesNeverGrowsTheMidiQueueOnTheAudioThread) {
    HostedPlugin& plugin = start();
    // The pool's node count before the flood; if it is unchanged afterwards, the queue took no new
    // nodes on the audio thread.
    const uint32_t nodes = test::lastTestProcessor()->getMidiQueue().getPool().getNodeCount();
    HostEventList events;
    for (uint32_t i = 0; i < 3000; ++i)
        events.addNote(i % 64, true, 0, 0, 60, 0.5);
    plugin.process(64, events);
    EXPECT_EQ(test::lastTestProcessor()->getMidiQueue().getPool().getNodeCount(), nodes);
    // None is dropped: the block is cut where the queue is full.
    EXPECT_EQ(test::lastTestProcessor()->log.entries.size(), 3000u);
}

// A note event as CLAP sends it, a choke included.
void addNoteEvent(HostEventList& events, uint32_t time, uint16_t type, int16_t port, int16_t channel,
                  int16_t key, int32_t noteId, double velocity = 0.5) {
    clap_event_note_t note{};
    note.header = {sizeof note, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    note.note_id = noteId;
    note.port_index = port;
    note.channel = channel;
    note.key = key;
    note.velocity = velocity;
    events.addRaw(&note.header);
}

// The keys the processor heard end (note-offs) from the log's entry `from` on.
std::vector<int> endedKeys(size_t from) {
    // Reads the current test processor's log, so it applies to the most recently created instance.
    std::vector<int> keys;
    const std::vector<test::ProcessorLog::Entry>& entries = test::lastTestProcessor()->log.entries;
    for (size_t i = from; i < entries.size(); ++i)
        if (entries[i].kind == test::ProcessorLog::kNoteOff) keys.push_back(static_cast<int>(entries[i].a));
    // Sorted so cases can be compared without depending on the order the notes were ended in.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// CLAP's wildcards: a note-off or choke with -1 in its port, channel, key or
// note id ends every held note it matches, and only those (what is left
// held ends at a later note-off that matches everything); a note-on with a
// wildcard is ignored.
TEST_F(ClapInstanceTest, WildcardNoteOffsAndChokesEndEveryHeldNoteTheyMatch) {
    // CLAP's wildcard for port, channel, key and note id.
    constexpr int16_t kAll = -1;
    struct Held {
        int16_t channel;
        int16_t key;
        int32_t noteId;
    };
    // On port 0; the keys tell the notes apart in the processor's log.
    const Held held[] = {{0, 60, 7}, {0, 62, 8}, {1, 64, 9}};
    // One ending event and the keys it must end. For example, "any key" on port 0, channel 0 ends
    // 60 and 62 but not 64, which is on channel 1; "another note id" names id 9 but channel 0,
    // while id 9 is held on channel 1, so nothing ends.
    struct Case {
        const char* name;
        uint16_t type;
        int16_t port;
        int16_t channel;
        int16_t key;
        int32_t noteId;
        std::vector<int> ended;
    } cases[] = {
        {"exact", CLAP_EVENT_NOTE_OFF, 0, 0, 60, kAll, {60}},
        {"any port", CLAP_EVENT_NOTE_OFF, kAll, 0, 60, kAll, {60}},
        {"any channel", CLAP_EVENT_NOTE_OFF, 0, kAll, 64, kAll, {64}},
        {"any key", CLAP_EVENT_NOTE_OFF, 0, 0, kAll, kAll, {60, 62}},
        {"a note id alone", CLAP_EVENT_NOTE_OFF, kAll, kAll, kAll, 8, {62}},
        {"everything", CLAP_EVENT_NOTE_OFF, kAll, kAll, kAll, kAll, {60, 62, 64}},
        {"another port", CLAP_EVENT_NOTE_OFF, 1, kAll, kAll, kAll, {}},
        {"another note id", CLAP_EVENT_NOTE_OFF, kAll, 0, kAll, 9, {}},
        {"choke, exact", CLAP_EVENT_NOTE_CHOKE, 0, 1, 64, kAll, {64}},
        {"choke, any channel and key", CLAP_EVENT_NOTE_CHOKE, 0, kAll, kAll, kAll, {60, 62, 64}},
        {"choke of a note not held", CLAP_EVENT_NOTE_CHOKE, 0, 0, 61, kAll, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instance per case, so no note is left held from the case before.
        HostedPlugin& plugin = start();
        HostEventList events;
        for (const Held& note : held)
            addNoteEvent(events, 0, CLAP_EVENT_NOTE_ON, 0, note.channel, note.key, note.noteId);
        // Note-ons with a wildcard name no note: ignored.
        addNoteEvent(events, 0, CLAP_EVENT_NOTE_ON, kAll, 0, 70, kAll);
        addNoteEvent(events, 0, CLAP_EVENT_NOTE_ON, 0, kAll, 71, kAll);
        addNoteEvent(events, 0, CLAP_EVENT_NOTE_ON, 0, 0, kAll, kAll);
        // At frame 1, after all the note-ons at frame 0.
        addNoteEvent(events, 1, c.type, c.port, c.channel, c.key, c.noteId);
        plugin.process(64, events);
        const std::vector<std::string> log = test::lastTestProcessor()->log.text();
        // Log lines starting with "noteOn" are counted to confirm that the wildcard note-ons
        // produced nothing.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& line) { return line.rfind("noteOn", 0) == 0; }),
                  3);
        const std::vector<int> ended = endedKeys(0);
        EXPECT_EQ(ended, c.ended);
        // The rest is still held, and only the rest.
        const size_t before = test::lastTestProcessor()->log.entries.size();
        HostEventList rest;
        // Ends whatever is still held.
        addNoteEvent(rest, 0, CLAP_EVENT_NOTE_OFF, kAll, kAll, kAll, kAll);
        plugin.process(64, rest);
        std::vector<int> all = endedKeys(before);
        all.insert(all.end(), ended.begin(), ended.end());
        std::sort(all.begin(), all.end());
        // The two blocks together end each held key exactly once: a key ended twice, or never,
        // changes the sorted list.
        EXPECT_EQ(all, (std::vector<int>{60, 62, 64}));
    }
}

// 5000 MIDI controller messages and a note-off in one block: none is dropped
// (the block is cut where the processor's MIDI queue is full), each lands on
// its frame (a controller learnt for the gain), and the output is what the
// same events give in four blocks.
TEST_F(ClapInstanceTest, ThousandsOfMidiMessagesInOneBlockLoseNothing) {
    // 4096 frames and 5000 messages, so frame = i * 4096 / 5000 gives several messages per frame;
    // i = 4999 lands on frame 4095.
    constexpr uint32_t kFrames = 4096;
    constexpr uint32_t kMessages = 5000;
    constexpr uint32_t kQuarter = kFrames / 4;
    constexpr uint8_t kController = 7;
    // Renders the same events either as one block or cut into host blocks of blockFrames each;
    // maxFrames is 4096, so the single block fits.
    auto render = [&](uint32_t blockFrames, size_t& noteOffs) {
        HostedPlugin& plugin = start(true, kFrames);
        // Controller 7 is mapped to gain, and the adapter is told so the processor follows the
        // mapping.
        GenericPlugin::getControllerMapping()->assign(kController, kGain);
        adapter().getModel().getAdapter()->controllerMappingChanged();
        std::vector<float> out;
        for (uint32_t done = 0; done < kFrames; done += blockFrames) {
            HostEventList events;
            // The note starts in the first block only and ends on the last frame of the last
            // block, so each run has one note-off.
            if (done == 0) events.addNote(0, true, 0, 0, 60, 0.8);
            for (uint32_t i = 0; i < kMessages; ++i) {
                const uint32_t frame = i * kFrames / kMessages;
                // Only this block's messages, with times made relative to its start.
                if (frame >= done && frame < done + blockFrames)
                    events.addMidi(frame - done, 0, 0xB0, kController, static_cast<uint8_t>(i % 128));
            }
            if (done + blockFrames == kFrames) events.addNote(blockFrames - 1, false, 0, 0, 60, 0.0);
            fillInputs(1.0f, blockFrames);
            EXPECT_EQ(plugin.process(blockFrames, events), CLAP_PROCESS_CONTINUE);
            // Channel 0 of each block is appended, so both runs yield 4096 samples.
            out.insert(out.end(), plugin_->output(0, 0), plugin_->output(0, 0) + blockFrames);
        }
        noteOffs = endedKeys(0).size();
        // The mapping is reached through a static accessor and outlives the instance, so it is set
        // back to none before the next render or test.
        GenericPlugin::getControllerMapping()->assign(kController, ControllerMapping::none);
        return out;
    };
    size_t wholeOffs = 0;
    size_t quarterOffs = 0;
    const std::vector<float> whole = render(kFrames, wholeOffs);
    const std::vector<float> quarters = render(kQuarter, quarterOffs);
    EXPECT_EQ(wholeOffs, 1u);
    EXPECT_EQ(quarterOffs, 1u);
    // Exact equality: cutting the block inside the adapter must not change a single sample.
    EXPECT_EQ(whole, quarters);
    // The last controller (value 4999 % 128) set the gain of the last frames.
    EXPECT_NE(whole.front(), whole.back());
}

TEST_F(ClapInstanceTest, HostileBufferLayoutsAreServedSafely) {
    constexpr uint32_t kFrames = 128;
    HostedPlugin& plugin = start();
    HostEventList none;
    // The fields are handed to ProcessOptions unchanged. Each row differs from the all -1, all
    // false pattern in one field, apart from the row with 0 inputs and 0 outputs.
    struct Layout {
        int32_t inputPorts;
        int32_t outputPorts;
        int32_t channelsPerPort;
        bool nullInputs;
        bool nullOutputs;
        bool inPlace;
    };
    const Layout layouts[] = {
        {0, -1, -1, false, false, false}, {-1, 0, -1, false, false, false}, {0, 0, -1, false, false, false},
        {-1, -1, 1, false, false, false}, {-1, -1, 0, false, false, false}, {-1, -1, -1, true, false, false},
        {-1, -1, -1, false, true, false}, {-1, -1, -1, false, false, true}, {1, -1, -1, false, false, false}};
    for (const Layout& layout : layouts) {
        fillInputs(0.25f, kFrames);
        ProcessOptions options;
        options.inputPorts = layout.inputPorts;
        options.outputPorts = layout.outputPorts;
        options.channelsPerPort = layout.channelsPerPort;
        options.nullInputChannels = layout.nullInputs;
        options.nullOutputChannels = layout.nullOutputs;
        options.inPlace = layout.inPlace;
        // Every layout, including null channel arrays and missing ports, must still return
        // CONTINUE.
        EXPECT_EQ(plugin.process(kFrames, none, options), CLAP_PROCESS_CONTINUE);
    }
    // Zero frames only drain events.
    HostEventList events;
    events.addParamValue(0, kGain, 0.7);
    // With zero frames no audio runs, but the event is still applied.
    EXPECT_EQ(plugin.process(0, events), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(*plugin.paramValue(kGain), 0.7f);
}

TEST_F(ClapInstanceTest, TheOutputsConstantMaskTellsASilentBlock) {
    HostedPlugin& plugin = start();
    HostEventList none;
    ProcessOptions quiet;
    // Marks input channels 0 and 1 as constant.
    quiet.inputConstantMask = 0x3;
    // After three silent blocks the instance reports every output channel constant; one block with
    // signal clears the mask.
    for (int block = 0; block < 3; ++block) {
        fillInputs(0.0f, 128);
        plugin.process(128, none, quiet);
    }
    EXPECT_EQ(plugin.outputConstantMask(0), 0xFFFFFFFFu);
    fillInputs(0.5f, 128);
    plugin.process(128, none);
    EXPECT_EQ(plugin.outputConstantMask(0), 0u);
}

TEST_F(ClapInstanceTest, InPlaceGivesTheSameOutputAsSeparateBuffers) {
    constexpr uint32_t kFrames = 200;
    std::vector<std::vector<float>> results;
    for (bool inPlace : {false, true}) {
        start();
        // Seeded again on each pass so both runs get identical noise.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kFrames; ++i)
                plugin_->input(0, c)[i] = noise(random);
        ProcessOptions options;
        options.inPlace = inPlace;
        HostEventList events;
        // The same gain change at frame 50 in both runs, so in-place handling of the change is
        // compared too.
        events.addParamValue(50, kGain, 0.9);
        plugin_->process(kFrames, events, options);
        results.push_back(output(0, kFrames));
    }
    EXPECT_EQ(results[0], results[1]);
}

// The graph runs with flush-to-zero, denormals-are-zero and round to
// nearest whatever word the caller holds, and the caller gets its own back.
TEST_F(ClapInstanceTest, TheCallersControlWordComesBack) {
    HostedPlugin& plugin = start();
    HostEventList events;
    events.addParamValue(3, kGain, 0.4);
    events.addNote(4, true, 0, 0, 60, 0.5);
    // Keeps the caller's bits other than FTZ (0x8000), rounding control (0x6000) and DAZ (0x40),
    // so each case sets those three fields itself.
    const unsigned masks = _mm_getcsr() & ~0xE040u;
    const unsigned cases[] = {
        masks | 0x6000u,          // round toward zero, no FTZ/DAZ
        simd::kAudioThreadCsr,    // the audio thread's word already
        masks | 0x8040u | 0x6000u // FTZ and DAZ, round toward zero
    };
    for (unsigned callers : cases) {
        unsigned afterProcess = 0;
        unsigned afterFlush = 0;
        unsigned afterStart = 0;
        host_.audioThread().run([&] {
            // The audio thread's own word is restored at the end, so later work on that thread
            // runs as before.
            const unsigned saved = _mm_getcsr();
            _mm_setcsr(callers);
            // The word is checked after each of the three entry points, since each must hand the
            // caller's word back.
            plugin.startProcessingHere();
            afterStart = _mm_getcsr();
            plugin.processHere(64, events, {});
            afterProcess = _mm_getcsr();
            plugin.flushHere(events);
            afterFlush = _mm_getcsr();
            _mm_setcsr(saved);
        });
        plugin.stopProcessing();
        // The word the graph's producer saw while it ran.
        const unsigned inside = test::lastTestProcessor()->testChannels[0]->producer.lastControlWord;
        // Inside, FTZ and DAZ are both set and the rounding bits are clear whatever the caller
        // held.
        EXPECT_EQ(inside & 0x8040u, 0x8040u) << std::hex << callers;
        EXPECT_EQ(inside & 0x6000u, 0u) << "round to nearest " << std::hex << callers;
        // A word equal to the audio thread's is never written back, so the
        // exception flags (bits 0-5) that the arithmetic raised stay set.
        const unsigned flags = callers == simd::kAudioThreadCsr ? 0x3Fu : 0u;
        // Outside, the caller gets back exactly what it set, apart from the flags allowed above.
        EXPECT_EQ(afterStart & ~flags, callers);
        EXPECT_EQ(afterProcess & ~flags, callers);
        EXPECT_EQ(afterFlush & ~flags, callers);
    }
}

// After activation, starting, eight blocks, a MIDI flood with a wildcard note-off, and a flush on
// the audio thread must allocate nothing.
TEST_F(ClapInstanceTest, NothingAllocatesOnTheAudioThreadAfterActivation) {
    HostedPlugin& plugin = start();
    HostEventList events;
    for (uint32_t t = 0; t < 64; t += 8) {
        // A gain value every 8 frames (0.1, 0.18, ... 0.66) with a note-on one frame after each;
        // the pan value at frame 1000 lies past every block.
        events.addParamValue(t, kGain, 0.1 + t / 100.0);
        events.addNote(t + 1, true, 0, 0, 60, 0.5);
    }
    events.addParamValue(1000, kPan, 0.6);
    // More MIDI than the queue takes at once (the block is cut), and notes
    // ended by a wildcard.
    HostEventList flood;
    // 2000 controller messages in one 64-frame block, more than the queue takes at once.
    for (uint32_t i = 0; i < 2000; ++i)
        flood.addMidi(i % 64, 0, 0xB0, 7, static_cast<uint8_t>(i % 128));
    addNoteEvent(flood, 63, CLAP_EVENT_NOTE_OFF, -1, -1, -1, -1);
    // A gesture queued from the main thread is drained in the block.
    adapter().getModel().getAdapter()->beginGesture(0);
    // Starts non-zero so that a lambda which never ran cannot pass.
    size_t allocations = 99;
    host_.audioThread().run([&] {
        // Counts only inside this lambda, on the audio thread.
        test::AllocationCounter counter;
        plugin.startProcessingHere();
        for (int block = 0; block < 8; ++block)
            plugin.processHere(64, events, {});
        plugin.processHere(64, flood, {});
        plugin.flushHere(events);
        allocations = counter.allocations();
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(plugin.outputEvents().size(), 0u); // the flush's drain found nothing left
}

// --- The framework's reports to the host

TEST_F(ClapInstanceTest, GesturesAndValuesReachTheHostInOrder) {
    // Begin, value and end for pan are reported, then a gesture on an unknown id and a value for
    // id -1, both of which are ignored.
    HostedPlugin& plugin = start();
    GenericPlugin::Adapter& toHost = *adapter().getModel().getAdapter();
    toHost.beginGesture(1);
    toHost.sendParameterValue(1, 0.125f);
    toHost.endGesture(1);
    toHost.beginGesture(static_cast<int32_t>(kParameters)); // unknown: ignored
    toHost.sendParameterValue(-1, 0.5f);
    // Two flush requests are expected for these calls.
    EXPECT_EQ(host_.calls().requestFlush.load(), 2);
    // The main-thread value changes at once, before any flush.
    EXPECT_EQ(*plugin.paramValue(kPan), 0.125);
    HostEventList none;
    plugin.flush(none);
    const HostEventCollector& out = plugin.outputEvents();
    // Exactly the three events for pan, in the order they were reported.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.get(0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.get(1)->type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(out.get(2)->type, CLAP_EVENT_PARAM_GESTURE_END);
    const auto* value = reinterpret_cast<const clap_event_param_value_t*>(out.get(1));
    // Written as a full-size param-value event with note id and key both -1.
    EXPECT_EQ(value->header.size, sizeof(clap_event_param_value_t));
    EXPECT_EQ(value->param_id, kPan);
    EXPECT_EQ(value->value, 0.125);
    EXPECT_EQ(value->note_id, -1);
    EXPECT_EQ(value->key, -1);
    EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture_t*>(out.get(0))->param_id, kPan);
    // Queued events are handed over once; a second flush finds none.
    plugin.flush(none);
    EXPECT_EQ(plugin.outputEvents().size(), 0u);
}

TEST_F(ClapInstanceTest, WithoutHostParamsTheProcessorStillFollowsAndStateIsMarkedDirty) {
    // The host offers only its state extension, so nothing can be sent through host params.
    host_.offerAll(false);
    host_.offer(HostExtension::kState, true);
    HostedPlugin& plugin = start();
    GenericPlugin& model = adapter().getModel();
    // Set without telling the host, then a resync of every parameter; the processor must still
    // play the new gain.
    model.getParameter(kGain)->setValue(0.75f, kParameterChangeNotToHost);
    model.getAdapter()->parameterChanged(GenericPlugin::kResyncAll);
    HostEventList none;
    fillInputs(1.0f, 64);
    plugin.process(64, none);
    EXPECT_NEAR(output(0, 64)[10], 0.75f, 1e-6f);

    // Each state change marks the project dirty; with no host params there is never a rescan.
    model.getAdapter()->stateChanged(0);
    model.getAdapter()->stateChanged(1);
    EXPECT_EQ(host_.calls().markDirty.load(), 2);
    EXPECT_TRUE(host_.calls().paramsRescan.empty());
}

// Only a state change on a preset that has a path reports a preset load; both changes mark the
// project dirty.
TEST_F(ClapInstanceTest, PresetChangesReportLoadedOnlyWithAPath) {
    HostedPlugin& plugin = start(false);
    GenericPlugin& model = adapter().getModel();
    model.getAdapter()->stateChanged(0);
    EXPECT_TRUE(host_.calls().presetsLoaded.empty());
    model.getCurrentPreset().setPath(folder_.path() + "/A preset.ztp");
    model.getAdapter()->stateChanged(0);
    ASSERT_EQ(host_.calls().presetsLoaded.size(), 1u);
    // The reported path is the preset's path passed through toHostPath.
    EXPECT_EQ(host_.calls().presetsLoaded[0], toHostPath(folder_.path() + "/A preset.ztp"));
    EXPECT_EQ(host_.calls().markDirty.load(), 2);
    model.getAdapter()->parameterChanged(GenericPlugin::kResyncAll);
    // A resync of every parameter asks the host to rescan values only.
    EXPECT_EQ(host_.calls().paramsRescan, std::vector<uint32_t>{CLAP_PARAM_RESCAN_VALUES});
    (void)plugin;
}

TEST_F(ClapInstanceTest, ARestartAskedForWhileInactiveIsReportedByTheNextActivate) {
    HostedPlugin& plugin = start(false);
    GenericPlugin::Adapter& toHost = *adapter().getModel().getAdapter();
    // While inactive, the request is not forwarded; the next activate reports it as a latency
    // change instead.
    toHost.requestRestart();
    EXPECT_EQ(host_.calls().requestRestart.load(), 0);
    ASSERT_TRUE(plugin.activate(48000.0, 1, 128));
    EXPECT_EQ(host_.calls().latencyChanged.load(), 1);
    // While active, the host is asked to restart, and the request is also held for the next
    // activate, which reports the second latency change.
    toHost.requestRestart(); // while active: the host is asked
    EXPECT_EQ(host_.calls().requestRestart.load(), 1);
    plugin.deactivate();
    ASSERT_TRUE(plugin.activate(48000.0, 1, 128));
    EXPECT_EQ(host_.calls().latencyChanged.load(), 2);
    plugin.deactivate();
    // Nothing is pending, so the count stays at 2.
    ASSERT_TRUE(plugin.activate(44100.0, 1, 128)); // nothing pending
    EXPECT_EQ(host_.calls().latencyChanged.load(), 2);
    // Called on the raw plugin, since the wrapper would not attempt a second activate.
    EXPECT_FALSE(plugin.plugin()->activate(plugin.plugin(), 48000.0, 1, 128)); // already active
    expectReported({"activate called while active"});
}

// --- State

std::vector<uint8_t> savedState(HostedPlugin& plugin) {
    // An empty vector is returned on failure, after the expectation has already failed.
    std::optional<std::vector<uint8_t>> bytes = plugin.saveState();
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

// Reads a 32-bit word in host byte order; `at` + 4 must not pass the end.
uint32_t word(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST_F(ClapInstanceTest, StateRoundTripsByteForByteThroughShortSteps) {
    start(false);
    HostEventList events;
    events.addParamValue(0, kGain, 0.3);
    events.addParamValue(0, kPan, 0.9);
    plugin_->flush(events);
    const std::vector<uint8_t> first = savedState(*plugin_);
    // A 12-byte header, 4 bytes per parameter, and at least the host chunk's tag and version.
    ASSERT_GE(first.size(), 12u + 4 * kParameters + 8);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "ZTBS");
    EXPECT_EQ(word(first, 4), 1u);
    // The header is tag, version 1, then the parameter count; the values follow as floats, gain
    // first.
    EXPECT_EQ(word(first, 8), kParameters);
    float gain = 0;
    std::memcpy(&gain, first.data() + 12, 4);
    EXPECT_EQ(gain, 0.3f);
    // With 3 parameters the host chunk starts at byte 24; its version word is 3.
    const size_t chunk = 12 + 4 * kParameters;
    EXPECT_EQ(std::string(first.begin() + chunk, first.begin() + chunk + 4), "TsPl");
    EXPECT_EQ(word(first, chunk + 4), 3u);

    plugin_.reset(); // the saving instance goes first, as when a project reopens
    start();
    ASSERT_TRUE(plugin_->loadState(first));
    EXPECT_EQ(*plugin_->paramValue(kPan), 0.9f);
    // Saving right after loading gives the same bytes.
    EXPECT_EQ(savedState(*plugin_), first);
    // The processor heard the loaded values.
    fillInputs(1.0f, 32);
    HostEventList none;
    plugin_->process(32, none);
    EXPECT_NEAR(output(0, 32)[0], 0.3f, 1e-6f);
    // Also in single bytes and large pieces.
    EXPECT_TRUE(plugin_->loadState(first, 1));
    EXPECT_TRUE(plugin_->loadState(first, 4096));
    EXPECT_EQ(plugin_->saveState(1), first);
}

// A stream that never ends.
int64_t endlessRead(const clap_istream_t*, void* buffer, uint64_t size) {
    // Zero bytes forever; load has to stop on its own size limit.
    std::memset(buffer, 0, size);
    return static_cast<int64_t>(size);
}

int64_t brokenRead(const clap_istream_t* stream, void*, uint64_t) {
    // Returns whatever int64 the stream's context points to, so each case picks the result.
    return *static_cast<const int64_t*>(stream->ctx);
}

int64_t refusingWrite(const clap_ostream_t*, const void*, uint64_t) {
    // Reports no bytes written.
    return 0;
}

TEST_F(ClapInstanceTest, BadStateInputFailsWithoutHarm) {
    HostedPlugin& plugin = start(false);
    const std::vector<uint8_t> good = savedState(plugin);
    // An empty stream is refused.
    EXPECT_FALSE(plugin.loadState({}));
    // Cuts inside the tag, inside the count, in the middle of the values, and one byte short.
    for (size_t cut : {size_t(3), size_t(11), good.size() / 2, good.size() - 1})
        EXPECT_FALSE(plugin.loadState(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)))) << cut;
    std::mt19937 random(12345);
    std::vector<uint8_t> noise(1 << 20);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    // 1 MiB of seeded noise, read in 4096-byte pieces.
    EXPECT_FALSE(plugin.loadState(noise, 4096));
    std::vector<uint8_t> fake = good;
    // The parameter count at byte 8 is replaced with a huge value.
    std::memcpy(fake.data() + 8, "\xFF\xFF\xFF\x7F", 4); // a huge count
    EXPECT_FALSE(plugin.loadState(fake));

    const auto* state = plugin.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    const clap_istream_t endless{nullptr, endlessRead};
    EXPECT_FALSE(state->load(plugin.plugin(), &endless)); // ends past 16 MiB
    // Error results, INT64_MIN, and a read claiming 2^40 bytes, far more than asked for, are all
    // refused.
    for (int64_t result : {int64_t(-1), int64_t(-2), INT64_MIN, int64_t(1) << 40}) {
        const clap_istream_t broken{&result, brokenRead};
        EXPECT_FALSE(state->load(plugin.plugin(), &broken)) << result;
    }
    const clap_ostream_t refusing{nullptr, refusingWrite};
    EXPECT_FALSE(state->save(plugin.plugin(), &refusing));
    // Still in working order.
    EXPECT_TRUE(plugin.loadState(good));
}

// What a test sees of an instance: its values, and a block at the gain.
struct Observed {
    std::vector<double> values;
    std::vector<float> block;
    bool operator==(const Observed& other) const { return values == other.values && block == other.block; }
};

// A refused state changes nothing: every cut of a saved state (each length
// from 0 to its size - 1) and a stream that fails anywhere are refused, and
// the values, what the instance plays and what the host is told stay as
// they were.
TEST_F(ClapInstanceTest, ARefusedStateChangesNothing) {
    // The first instance saves a state with non-default values; start() then replaces it with a
    // fresh, active one to load into.
    start(false);
    HostEventList moves;
    moves.addParamValue(0, kGain, 0.125);
    moves.addParamValue(0, kPan, 0.875);
    moves.addParamValue(0, kReceiveMidi, 1.0);
    plugin_->flush(moves);
    const std::vector<uint8_t> saved = savedState(*plugin_);
    HostedPlugin& plugin = start();
    // Reads every value and plays one 32-frame block with no events at input 1.0.
    auto observe = [&] {
        Observed seen;
        for (clap_id id = 0; id < kParameters; ++id)
            seen.values.push_back(*plugin.paramValue(id));
        fillInputs(1.0f, 32);
        plugin.process(32, {});
        seen.block = output(0, 32);
        return seen;
    };
    const Observed before = observe();
    // Rescans and dirty marks recorded so far; a refused load must add none.
    const auto rescans = host_.calls().paramsRescan.size();
    const int dirty = host_.calls().markDirty.load();
    const auto* state = plugin.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // Every prefix, from 0 bytes up to one short of the whole.
    for (size_t length = 0; length < saved.size(); ++length)
        EXPECT_FALSE(plugin.loadState(std::vector<uint8_t>(saved.begin(), saved.begin() + long(length))))
            << length;
    // A stream that fails at every fifth offset.
    for (uint64_t failAt = 0; failAt < saved.size(); failAt += 5) {
        HostInputStream stream(saved);
        stream.failAt(failAt);
        EXPECT_FALSE(state->load(plugin.plugin(), stream.clapStream())) << failAt;
    }
    // Values, output and host notifications are all as before.
    EXPECT_EQ(observe(), before);
    EXPECT_EQ(host_.calls().paramsRescan.size(), rescans);
    EXPECT_EQ(host_.calls().markDirty.load(), dirty);
    // The whole state loads.
    ASSERT_TRUE(plugin.loadState(saved));
    EXPECT_EQ(*plugin.paramValue(kPan), 0.875f);
}

// States that earlier versions saved still load: host-state chunks of
// versions 1 and 2 (no modified flag, no settings) and 3 (with its settings
// block), and parameter blocks with fewer values (the rest take their
// defaults) or more (the rest are skipped) than there are parameters.
TEST_F(ClapInstanceTest, StatesOfEarlierVersionsStillLoad) {
    using test::str;
    using test::u32;
    // A parameter block as the instance writes it: tag, version 1, count, then each float's bits
    // as a word.
    auto block = [](std::vector<float> values) {
        std::string bytes = "ZTBS" + u32(1) + u32(static_cast<uint32_t>(values.size()));
        for (float value : values) {
            uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            bytes += u32(bits);
        }
        return bytes;
    };
    const std::string chunkHead = "TsPl";
    // The same identity fields in every case; only the preset name is checked afterwards.
    const std::string identity = str("Old Preset") + u32(0xFFFFFFFF) + u32(1) + str("");
    // A settings block of tag, two words and two key and value pairs, placed after version 3
    // chunks.
    const std::string settings =
        "CuSV" + u32(1) + u32(2) + str("Key") + str("Value") + str("_PerTrackIndex") + str("-1");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<double> values;
    } cases[] = {
        {"version 1", block({0.25f, 0.75f, 0.0f}) + chunkHead + u32(1) + identity, {0.25, 0.75, 0.0}},
        {"version 2",
         block({0.25f, 0.75f, 0.0f}) + chunkHead + u32(2) + identity + u32(1),
         {0.25, 0.75, 0.0}},
        {"version 3",
         block({0.25f, 0.75f, 0.0f}) + chunkHead + u32(3) + identity + u32(0) + settings,
         {0.25, 0.75, 0.0}},
        {"fewer values", block({0.375f}) + chunkHead + u32(2) + identity + u32(0), {0.375, 0.25, 0.0}},
        {"more values",
         block({0.25f, 0.75f, 1.0f, 0.5f}) + chunkHead + u32(3) + identity + u32(0) + settings,
         {0.25, 0.75, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostedPlugin& plugin = start(false);
        ASSERT_TRUE(plugin.loadState(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())));
        for (clap_id id = 0; id < kParameters; ++id)
            EXPECT_EQ(*plugin.paramValue(id), c.values[id]) << id;
        // The preset name comes from the identity fields in every version.
        EXPECT_EQ(adapter().getModel().getCurrentPreset().getName(), "Old Preset");
    }
}

// --- Threads

TEST_F(ClapInstanceTest, MainThreadStateWorkBesideAudioThreadAutomation) {
    HostedPlugin& plugin = start(true, 128);
    const std::vector<uint8_t> state = savedState(plugin);
    std::atomic<bool> stop{false};
    HostEventList events;
    // A value every 16 frames, gain on multiples of 32 and pan otherwise, each set to t/128.
    for (uint32_t t = 0; t < 128; t += 16)
        events.addParamValue(t, t % 32 == 0 ? kGain : kPan, t / 128.0);
    // Blocks run until `stop` is set; startProcessingHere runs first on the same thread.
    std::function<void()> blocks = [&] {
        plugin.startProcessingHere();
        while (!stop.load())
            plugin.processHere(128, events, {});
    };
    host_.audioThread().start(blocks);
    GenericPlugin::Adapter& toHost = *adapter().getModel().getAdapter();
    // Fifty rounds of main-thread state loads and saves, queries, gestures and resyncs while
    // blocks run; every call must still succeed.
    for (int round = 0; round < 50; ++round) {
        EXPECT_TRUE(plugin.loadState(state, 4096));
        EXPECT_TRUE(plugin.saveState(4096));
        EXPECT_TRUE(plugin.paramValue(kGain));
        EXPECT_TRUE(plugin.valueToText(kPan, 0.5));
        toHost.beginGesture(0);
        toHost.sendParameterValue(0, 0.5f);
        toHost.endGesture(0);
        toHost.parameterChanged(GenericPlugin::kResyncAll);
    }
    stop.store(true);
    // The audio thread has finished before processing is stopped.
    host_.audioThread().wait();
    plugin.stopProcessing();
}

// A call on a thread the host's own check calls wrong is reported once and
// carried out: hosts render offline on threads their check disowns.
TEST_F(ClapInstanceTest, ACallOnTheWrongThreadIsReportedOnceAndCarriedOut) {
    // Nothing is reported in a build without the checks.
    if (!ClapThreadCheck::kEnforced) GTEST_SKIP() << "built without the thread checks";
    HostedPlugin& plugin = start();
    const clap_plugin_t* p = plugin.plugin();
    const auto* params = plugin.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const auto* tail = plugin.extension<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    ASSERT_NE(params, nullptr);
    ASSERT_NE(tail, nullptr);
    HostEventList none;
    // One wrong-thread call made twice; its report must appear once. The cases share one instance
    // and run in order, so processing started in the first case stays on for those after it.
    struct Case {
        const char* report;
        std::function<bool()> carriedOut; // makes the call twice; true when both did their work
    } cases[] = {
        {"process called off the audio thread",
         [&] {
             // The host's check disowns its audio thread.
             if (!plugin.processing()) plugin.startProcessing();
             // The host now calls no thread its audio thread; the answer is put back before
             // returning.
             host_.setAudioThreadAnswer(AudioThreadAnswer::kNeither);
             bool done = true;
             for (float level : {0.5f, 0.25f}) {
                 fillInputs(level, 64);
                 // Both blocks must play at the gain, so the call was carried out, not just
                 // reported.
                 done = plugin.process(64, none) == CLAP_PROCESS_CONTINUE && done &&
                        output(0, 64) == std::vector<float>(64, level * 0.5f);
             }
             host_.setAudioThreadAnswer(AudioThreadAnswer::kAudio);
             return done;
         }},
        {"clap.params flush called off the audio thread",
         [&] {
             for (double gain : {0.75, 0.5}) {
                 HostEventList value;
                 value.addParamValue(0, kGain, gain);
                 // Flushed from the main thread while processing, so off the audio thread.
                 params->flush(p, value.clapEvents(), nullptr);
                 if (plugin.paramValue(kGain) != gain) return false;
             }
             return true;
         }},
        {"clap.params count called off the main thread",
         [&] {
             // Counted twice on the audio thread, where only the main thread is expected.
             uint32_t counts[2] = {};
             for (uint32_t& count : counts)
                 host_.audioThread().run([&] { count = params->count(p); });
             return counts[0] == kParameters && counts[1] == kParameters;
         }},
        {"start_processing called off the audio thread",
         [&] {
             // Start, stop and start again from the main thread; both starts must succeed.
             const bool first = p->start_processing(p);
             p->stop_processing(p);
             return first && p->start_processing(p);
         }},
        {"clap.tail get called off the main and audio threads",
         [&] {
             uint32_t tails[2] = {};
             for (uint32_t& length : tails)
                 std::thread([&] { length = tail->get(p); }).join();
             return tails[0] == ClapProcessorReports::kEndlessTail && tails[1] == tails[0];
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        host_.clearViolations();
        EXPECT_TRUE(c.carriedOut());
        // Whatever each case reported.
        std::vector<std::string> reports = host_.violations();
        // The stop that undoes a start made on the main thread is the
        // host's to report too.
        reports.erase(
            std::remove(reports.begin(), reports.end(), "log: stop_processing called off the audio thread"),
            reports.end());
        // Exactly one report for two calls.
        EXPECT_EQ(reports, std::vector<std::string>{std::string("log: ") + c.report});
    }
    host_.clearViolations();
    // The instance goes on as before.
    EXPECT_EQ(plugin.process(64, none), CLAP_PROCESS_CONTINUE);
}

// The lifecycle out of CLAP's order: each slip is reported once however often
// the host repeats it. What can be done safely is done (a block before
// start_processing starts processing as start_processing would, deactivate
// while processing stops first, destroy while processing tears down); what
// would break the instance is refused (a block, a reset or a start while not
// active, a second activate), with or without the checks built in.
TEST_F(ClapInstanceTest, CallsOutOfTheLifecycleAreReportedOnceAndCarriedOutWhereSafe) {
    HostEventList none;
    // Zero-initialised, used where process must be refused before the record is read.
    const clap_process_t empty{};
    // A block of a constant input (with start_processing left out when
    // processing has not started: `startFirst` false); true when it came
    // out at the gain.
    auto block = [&](HostedPlugin& plugin, float level, bool startFirst = true) {
        fillInputs(level, 64);
        ProcessOptions options;
        options.startFirst = startFirst;
        return plugin.process(64, none, options) == CLAP_PROCESS_CONTINUE &&
               output(0, 64) == std::vector<float>(64, level * 0.5f);
    };
    // Stops processing if it is running, so the next call finds it stopped.
    auto stopped = [](HostedPlugin& plugin) -> HostedPlugin& {
        if (plugin.processing()) plugin.stopProcessing();
        return plugin;
    };
    // Runs `call` on the raw plugin on the host's audio thread, so only lifecycle slips are
    // reported.
    auto onAudio = [&](HostedPlugin& plugin, const std::function<void(const clap_plugin_t*)>& call) {
        plugin.host().audioThread().run([&] { call(plugin.plugin()); });
    };
    // One lifecycle slip; each call must do what is safe, or be refused, and leave the instance
    // usable.
    struct Case {
        const char* report;
        std::function<bool(HostedPlugin&)> call; // makes the call once; true when it did what it should
    } cases[] = {
        {"process called while not processing",
         [&](HostedPlugin& plugin) { return block(stopped(plugin), 0.5f, false); }},
        {"deactivate called while processing",
         [&](HostedPlugin& plugin) {
             // A block first, so processing has started when deactivate comes.
             plugin.process(64, none);
             plugin.deactivateWhileProcessing();
             return plugin.activate(48000.0, 1, 512) && block(plugin, 0.25f);
         }},
        {"start_processing called while processing",
         [&](HostedPlugin& plugin) {
             plugin.process(64, none);
             bool started = false;
             onAudio(plugin, [&](const clap_plugin_t* p) { started = p->start_processing(p); });
             return started && block(plugin, 0.75f);
         }},
        {"stop_processing called while not processing",
         [&](HostedPlugin& plugin) {
             onAudio(stopped(plugin), [](const clap_plugin_t* p) { p->stop_processing(p); });
             return block(plugin, 0.5f);
         }},
        {"activate called while active",
         [&](HostedPlugin& plugin) { return !plugin.plugin()->activate(plugin.plugin(), 48000.0, 1, 512); }},
        {"process called while not active",
         [&](HostedPlugin& plugin) {
             plugin.deactivate();
             clap_process_status status = CLAP_PROCESS_CONTINUE;
             onAudio(plugin, [&](const clap_plugin_t* p) { status = p->process(p, &empty); });
             // The block is refused; activating again must still work.
             return status == CLAP_PROCESS_ERROR && plugin.activate(48000.0, 1, 512);
         }},
        {"reset called while not active",
         [&](HostedPlugin& plugin) {
             plugin.deactivate();
             onAudio(plugin, [](const clap_plugin_t* p) { p->reset(p); });
             return plugin.activate(48000.0, 1, 512);
         }},
    };
    // A fresh instance for each case; the call is made twice and must be reported once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        HostedPlugin& plugin = start();
        EXPECT_TRUE(c.call(plugin));
        EXPECT_TRUE(c.call(plugin));
        expectReported({c.report});
        // The instance goes on as before.
        HostEventList gain;
        gain.addParamValue(0, kGain, 0.5);
        // A normal block with a gain value still runs, and nothing more is reported.
        EXPECT_EQ(plugin.process(64, gain), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE(host_.violations().empty());
    }

    // Destroyed while processing: reported, stopped, deactivated and deleted
    // all the same (the leak check of the sanitizer build sees to that).
    HostedPlugin& plugin = start();
    plugin.process(64, none);
    // Destroyed straight after a block, so it is still active and processing.
    plugin.destroyNow();
    expectReported({"destroy called while active"});
}

} // namespace
