/*
 * Drives one CLAP plug-in instance from creation to destruction and checks what it does with its
 * buffers and outputs. Main-thread calls run on the caller, and audio-thread calls are sent to the
 * host's audio thread. The constructor creates the instance and wires the host's main-thread
 * callback to it. activate sizes per-port, per-channel buffers from the audio-ports extension.
 * processHere fills them with sentinel and guard patterns and hands a clap_process_t over, and
 * checkBuffers then reports unwritten frames or writes past the block. The flags active_ and
 * processing_ hold the host's view of the lifecycle, and parameter, state and preset calls report
 * malformed answers to the TestHost.
 */
#include "tools/testhost/HostedPlugin.h"

#include <algorithm>
#include <cstring>

namespace {

// Reinterprets a bit pattern as a float without a numeric conversion, so the exact sentinel and
// guard bit patterns reach the buffers unchanged; memcpy avoids the aliasing rules a pointer cast
// would break.
float fromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Checks compare these bits rather than floats because the sentinels are NaN, and a NaN never
// compares equal to itself, so a float == test could never find one.
uint32_t toBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

HostedPlugin::HostedPlugin(TestHost& host, const clap_plugin_factory_t* factory, const std::string& pluginId)
    : host_(host) {
    // A null factory, or a refused id, leaves plugin_ null; the destructor and destroyNow then
    // have nothing to tear down.
    if (factory) plugin_ = factory->create_plugin(factory, host_.clapHost(), pluginId.c_str());
    if (plugin_) {
        // The callback captures this, so it has to be cleared before the instance or the plug-in
        // goes away; destroyNow clears it before calling destroy.
        host_.setMainThreadCallback([this] { plugin_->on_main_thread(plugin_); });
        if (!plugin_->desc) host_.reportViolation("create_plugin returned a plug-in without a descriptor");
    }
}

HostedPlugin::~HostedPlugin() {
    if (!plugin_) return;
    // Teardown runs the lifecycle backwards: stop_processing on the audio thread, then deactivate,
    // then destroy, so a test that stops midway still ends in a legal order.
    if (processing_) stopProcessing();
    if (active_) deactivate();
    destroyNow();
}

void HostedPlugin::destroyNow() {
    if (!plugin_) return;
    // Cleared first so that a pump after destroy cannot call on_main_thread on a destroyed
    // plug-in.
    host_.setMainThreadCallback(nullptr);
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    // The flags are reset without calling stop_processing or deactivate, because this destroys in
    // any state; the destructor then finds plugin_ null and does nothing more.
    processing_ = false;
    active_ = false;
}

bool HostedPlugin::init() {
    initialised_ = plugin_->init(plugin_);
    return initialised_;
}

void HostedPlugin::buildPorts() {
    inputs_.clear();
    outputs_.clear();
    // A plug-in without the audio-ports extension gets zero ports in each direction, and the loop
    // below never calls get.
    const auto* ports = extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    for (bool isInput : {true, false}) {
        auto& buffers = isInput ? inputs_ : outputs_;
        uint32_t count = ports ? ports->count(plugin_, isInput) : 0;
        for (uint32_t index = 0; index < count; ++index) {
            clap_audio_port_info_t info;
            // The struct is filled with a fixed byte pattern before get, so a name the plug-in
            // leaves unterminated is caught by the memchr below rather than depending on stale
            // stack contents.
            std::memset(&info, 0xCD, sizeof(info));
            uint32_t channels = 0;
            // A refused or malformed port is still added, with zero channels, so buffer indices
            // keep matching the plug-in's port numbering.
            if (!ports->get(plugin_, index, isInput, &info))
                host_.reportViolation("audio_ports.get refused a port below its count");
            else if (std::memchr(info.name, 0, sizeof(info.name)) == nullptr)
                host_.reportViolation("audio port name is not terminated");
            else
                channels = info.channel_count;
            // Each channel holds maxFrames_ samples plus kGuardFrames guard samples, all zero at
            // first. For example, maxFrames_ 512 gives 528 floats, so even a full-size block has
            // guard space behind it.
            buffers.emplace_back(channels, std::vector<float>(maxFrames_ + kGuardFrames, 0.0f));
        }
    }
    // For each port, builds the array of channel pointers and the clap_audio_buffer_t whose data32
    // points into it. The lists are never resized after this; processHere only overwrites their
    // entries, so data32 stays valid.
    auto pointers = [](std::vector<std::vector<std::vector<float>>>& ports,
                       std::vector<std::vector<float*>>& lists, std::vector<clap_audio_buffer_t>& buffers) {
        lists.assign(ports.size(), {});
        buffers.assign(ports.size(), clap_audio_buffer_t{});
        for (size_t port = 0; port < ports.size(); ++port) {
            for (auto& channel : ports[port])
                lists[port].push_back(channel.data());
            buffers[port].data32 = lists[port].data();
            buffers[port].channel_count = static_cast<uint32_t>(lists[port].size());
        }
    };
    pointers(inputs_, inputPointers_, inputBuffers_);
    pointers(outputs_, outputPointers_, outputBuffers_);
    // Starts equal to outputPointers_. In processHere the handed pointers may be nulled, but
    // outputData_ keeps where each channel's samples really are.
    outputData_ = outputPointers_;
}

bool HostedPlugin::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    // A violation is reported, but activation still goes ahead so the test sees the plug-in's own
    // answer.
    if (!host_.isMainThread()) host_.reportViolation("the test drove activate off the main thread");
    // Set before buildPorts, which sizes every channel from it.
    maxFrames_ = maxFrames;
    buildPorts();
    // The flag lets the host's latency.changed callback accept that call only while activate is
    // running.
    host_.setActivating(true);
    active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
    host_.setActivating(false);
    return active_;
}

void HostedPlugin::deactivate() {
    if (processing_) stopProcessing();
    deactivateWhileProcessing();
}

void HostedPlugin::deactivateWhileProcessing() {
    plugin_->deactivate(plugin_);
    active_ = false;
    // processing_ is cleared as well, since the host treats a deactivated plug-in as no longer
    // processing.
    processing_ = false;
}

bool HostedPlugin::startProcessing() {
    // Returns processing_ as set by startProcessingHere on the audio thread.
    host_.audioThread().run([&] { startProcessingHere(); });
    return processing_;
}

bool HostedPlugin::startProcessingHere() {
    if (!host_.isAudioThread()) host_.reportViolation("the test drove start_processing off the audio thread");
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void HostedPlugin::stopProcessing() {
    host_.audioThread().run([&] { plugin_->stop_processing(plugin_); });
    // Cleared whatever the plug-in did, since stop_processing has no result.
    processing_ = false;
}

void HostedPlugin::reset() {
    host_.audioThread().run([&] { plugin_->reset(plugin_); });
}

const float* HostedPlugin::output(uint32_t port, uint32_t channel) const {
    // Reads outputData_ rather than the handed pointers, so samples are found after a block with
    // null output channels; for an in-place channel this is the input buffer.
    return outputData_[port][channel];
}

clap_process_status HostedPlugin::process(uint32_t frames, const HostEventList& events,
                                          const ProcessOptions& options) {
    // With startFirst, a block sent before processing has started first calls start_processing; if
    // the plug-in refuses, the block is not sent and the error is returned.
    if (!processing_ && options.startFirst && !startProcessing()) return CLAP_PROCESS_ERROR;
    clap_process_status status = CLAP_PROCESS_ERROR;
    host_.audioThread().run([&] { status = processHere(frames, events, options); });
    // A block the plug-in took without start_processing started it.
    if (status != CLAP_PROCESS_ERROR) processing_ = true;
    return status;
}

uint32_t HostedPlugin::handed(size_t declared, int32_t limit) {
    // A negative limit means "as declared"; otherwise the result is the smaller of the two. For
    // example, 2 declared with limit 1 gives 1, and 2 declared with limit 5 gives 2.
    return static_cast<uint32_t>(limit < 0 ? declared : std::min(declared, static_cast<size_t>(limit)));
}

bool HostedPlugin::sharesInput(size_t port, size_t channel, const ProcessOptions& options) const {
    // An output shares the input's storage only in place, with input channels not nulled, and with
    // that input port and channel both handed over. The port test comes before inputs_[port] is
    // indexed, so a port beyond the inputs is never read.
    return options.inPlace && !options.nullInputChannels &&
           port < handed(inputs_.size(), options.inputPorts) &&
           channel < handed(inputs_[port].size(), options.channelsPerPort);
}

clap_process_status HostedPlugin::processHere(uint32_t frames, const HostEventList& events,
                                              const ProcessOptions& options) {
    // Checked before any buffer is touched: a block longer than maxFrames_ would run into the
    // guard frames and past the allocation.
    if (!host_.isAudioThread() || !active_ || frames > maxFrames_) {
        host_.reportViolation("the test drove process wrongly (thread, activation or block size)");
        return CLAP_PROCESS_ERROR;
    }
    const float sentinel = fromBits(kOutputSentinelBits);
    const float guard = fromBits(kGuardBits);
    const float inputGuard = fromBits(kInputGuardBits);
    // Every declared input channel gets its guard, handed over or not, because checkBuffers
    // examines the guard of all of them.
    for (size_t port = 0; port < inputs_.size(); ++port) {
        // The one mask from the options is applied to every input port.
        inputBuffers_[port].constant_mask = options.inputConstantMask;
        // Only the count is reduced; the pointer array keeps every entry, so a plug-in that reads
        // past the count still finds valid storage.
        inputBuffers_[port].channel_count = handed(inputs_[port].size(), options.channelsPerPort);
        for (size_t channel = 0; channel < inputs_[port].size(); ++channel) {
            float* data = inputs_[port][channel].data();
            if (options.guarded) std::fill(data + frames, data + frames + kGuardFrames, inputGuard);
            inputPointers_[port][channel] = options.nullInputChannels ? nullptr : data;
        }
    }
    for (size_t port = 0; port < outputs_.size(); ++port) {
        outputBuffers_[port].constant_mask = 0;
        outputBuffers_[port].channel_count = handed(outputs_[port].size(), options.channelsPerPort);
        for (size_t channel = 0; channel < outputs_[port].size(); ++channel) {
            bool shared = sharesInput(port, channel, options);
            // A shared channel points at the input buffer. Its frames keep the test's input rather
            // than the sentinel, so unwritten frames cannot be detected there, and its guard is
            // the input guard.
            float* data = shared ? inputs_[port][channel].data() : outputs_[port][channel].data();
            if (options.guarded) {
                if (!shared) std::fill(data, data + frames, sentinel);
                std::fill(data + frames, data + frames + kGuardFrames, shared ? inputGuard : guard);
            }
            outputData_[port][channel] = data;
            outputPointers_[port][channel] = options.nullOutputChannels ? nullptr : data;
        }
    }
    // Cleared so that outputEvents() afterwards holds only what this block sent.
    outEvents_.clear();

    const uint32_t inputPorts = handed(inputBuffers_.size(), options.inputPorts);
    const uint32_t outputPorts = handed(outputBuffers_.size(), options.outputPorts);
    clap_process_t process{};
    // -1 tells the plug-in that no steady time is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.transport = options.transport;
    // With zero ports handed over, the array pointer is null as well as the count zero.
    process.audio_inputs = inputPorts ? inputBuffers_.data() : nullptr;
    process.audio_outputs = outputPorts ? outputBuffers_.data() : nullptr;
    process.audio_inputs_count = inputPorts;
    process.audio_outputs_count = outputPorts;
    process.in_events = events.clapEvents();
    process.out_events = outEvents_.clapEvents();
    clap_process_status status = plugin_->process(plugin_, &process);
    // Buffers are checked only when the block did not fail, and only in guarded mode, since
    // unguarded buffers hold no sentinels.
    if (status != CLAP_PROCESS_ERROR && options.guarded) checkBuffers(frames, options);
    return status;
}

// Only what the block handed over is checked: a port or channel left out, or a
// null channel, is the plug-in's to ignore.
void HostedPlugin::checkBuffers(uint32_t frames, const ProcessOptions& options) {
    // Uses handed exactly as processHere did, so the checked ports and channels match those in the
    // clap_process_t.
    const uint32_t outputPorts = handed(outputs_.size(), options.outputPorts);
    for (size_t port = 0; port < outputPorts && !options.nullOutputChannels; ++port) {
        for (size_t channel = 0; channel < handed(outputs_[port].size(), options.channelsPerPort);
             ++channel) {
            const float* data = outputData_[port][channel];
            bool shared = sharesInput(port, channel, options);
            // The sentinel scan is skipped for shared channels, whose frames hold input samples;
            // only their guard is checked.
            for (uint32_t frame = 0; frame < frames && !shared; ++frame)
                if (toBits(data[frame]) == kOutputSentinelBits) {
                    host_.reportViolation("output port " + std::to_string(port) + " channel " +
                                          std::to_string(channel) + " left frame " + std::to_string(frame) +
                                          " unwritten");
                    break;
                }
            const uint32_t guardBits = shared ? kInputGuardBits : kGuardBits;
            // Reads from frames up to frames + kGuardFrames - 1, which stays inside each channel
            // because processHere rejected blocks longer than maxFrames_.
            for (uint32_t frame = frames; frame < frames + kGuardFrames; ++frame)
                if (toBits(data[frame]) != guardBits) {
                    host_.reportViolation("output port " + std::to_string(port) + " channel " +
                                          std::to_string(channel) + " written past frames_count at frame " +
                                          std::to_string(frame));
                    break;
                }
        }
    }
    // All input channels are scanned, handed over or not, since processHere wrote the input guard
    // behind each one.
    for (size_t port = 0; port < inputs_.size(); ++port)
        for (size_t channel = 0; channel < inputs_[port].size(); ++channel)
            for (uint32_t frame = frames; frame < frames + kGuardFrames; ++frame)
                if (toBits(inputs_[port][channel][frame]) != kInputGuardBits) {
                    host_.reportViolation("input port " + std::to_string(port) + " channel " +
                                          std::to_string(channel) + " written past frames_count");
                    break;
                }
    // Ports and channels left out must stay untouched (sentinel and guard).
    for (size_t port = 0; port < outputs_.size(); ++port)
        for (size_t channel = 0; channel < outputs_[port].size(); ++channel) {
            bool handedOver = port < outputPorts &&
                              channel < handed(outputs_[port].size(), options.channelsPerPort) &&
                              !options.nullOutputChannels;
            // Shared channels are skipped; their storage is the input buffer, already covered by
            // the input guard scan.
            if (handedOver || sharesInput(port, channel, options)) continue;
            const float* data = outputData_[port][channel];
            for (uint32_t frame = 0; frame < frames + kGuardFrames; ++frame)
                if (toBits(data[frame]) != (frame < frames ? kOutputSentinelBits : kGuardBits)) {
                    host_.reportViolation("output port " + std::to_string(port) + " channel " +
                                          std::to_string(channel) + " written though not handed over");
                    break;
                }
        }
}

uint32_t HostedPlugin::paramCount() const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // Zero when the plug-in has no params extension.
    return params ? params->count(plugin_) : 0;
}

std::optional<clap_param_info_t> HostedPlugin::paramInfo(uint32_t index) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    clap_param_info_t info;
    // Pattern-filled before get_info, so an unterminated name or module is detected by the memchr
    // checks below.
    std::memset(&info, 0xCD, sizeof(info));
    // Both a missing extension and a refused index give nullopt; the caller cannot tell which.
    if (!params || !params->get_info(plugin_, index, &info)) return std::nullopt;
    if (!std::memchr(info.name, 0, sizeof(info.name)) || !std::memchr(info.module, 0, sizeof(info.module)))
        host_.reportViolation("parameter " + std::to_string(index) + " has an unterminated name or module");
    return info;
}

std::optional<double> HostedPlugin::paramValue(clap_id id) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0;
    if (!params || !params->get_value(plugin_, id, &value)) return std::nullopt;
    return value;
}

std::optional<std::string> HostedPlugin::valueToText(clap_id id, double value, uint32_t capacity) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    constexpr size_t kGuardBytes = 16;
    // Holds capacity bytes plus 16 guard bytes, all set to one pattern. The plug-in is told only
    // capacity, so any changed byte after it is a write past its limit.
    std::vector<char> text(capacity + kGuardBytes, static_cast<char>(0xCD));
    if (!params || !params->value_to_text(plugin_, id, value, text.data(), capacity)) return std::nullopt;
    for (size_t i = capacity; i < text.size(); ++i)
        if (text[i] != static_cast<char>(0xCD)) {
            host_.reportViolation("value_to_text wrote past its capacity of " + std::to_string(capacity));
            break;
        }
    // The terminator must lie within the first capacity bytes. For example, with capacity 4 and
    // the text "1234" written without a terminator, the text is rejected.
    const void* end = std::memchr(text.data(), 0, capacity);
    if (!end) {
        host_.reportViolation("value_to_text left its text unterminated");
        return std::nullopt;
    }
    // Keeps only the bytes before the first terminator.
    return std::string(text.data(), static_cast<size_t>(static_cast<const char*>(end) - text.data()));
}

std::optional<double> HostedPlugin::textToValue(clap_id id, const std::string& text) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0;
    if (!params || !params->text_to_value(plugin_, id, text.c_str(), &value)) return std::nullopt;
    return value;
}

void HostedPlugin::flush(const HostEventList& events) {
    // While active, flush is an audio-thread call and goes to the audio thread; otherwise it runs
    // on the calling thread, which flushHere expects to be the main thread.
    if (active_)
        host_.audioThread().run([&] { flushHere(events); });
    else
        flushHere(events);
}

void HostedPlugin::flushHere(const HostEventList& events) {
    if (active_ ? !host_.isAudioThread() : !host_.isMainThread())
        host_.reportViolation("the test drove flush on the wrong thread");
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (!params) return;
    // The flush's output events replace those of the last block in outputEvents().
    outEvents_.clear();
    params->flush(plugin_, events.clapEvents(), outEvents_.clapEvents());
}

std::optional<std::vector<uint8_t>> HostedPlugin::saveState(uint64_t maxWrite) {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // maxWrite is passed to the host's stream unchanged; the collected bytes are returned only
    // when save succeeds.
    HostOutputStream stream(maxWrite);
    if (!state || !state->save(plugin_, stream.clapStream())) return std::nullopt;
    return stream.bytes();
}

bool HostedPlugin::loadState(const std::vector<uint8_t>& bytes, uint64_t maxRead) {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    HostInputStream stream(bytes, maxRead);
    // A plug-in without the state extension gives false, just as a refused load does.
    return state && state->load(plugin_, stream.clapStream());
}

bool HostedPlugin::loadPreset(uint32_t locationKind, const char* location, const char* loadKey) {
    const auto* presetLoad = extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    // When the plug-in does not answer the main preset-load id, the compatibility id is asked
    // instead.
    if (!presetLoad) presetLoad = extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT);
    return presetLoad && presetLoad->from_location(plugin_, locationKind, location, loadKey);
}
