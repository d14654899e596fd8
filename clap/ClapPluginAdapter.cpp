/*
 * Adapts a framework plug-in, made of a model and a processor, to the CLAP C interface. The
 * constructor fills the plug-in's function table with lambdas that pass each host call through
 * guarded, which checks the calling thread and the instance state before calling the matching
 * adapter method; the extension tables route ports, port configurations, parameters and state the
 * same way. init creates the model and processor and a Binding that carries the framework's
 * reports (values, gestures, restarts, preset and state changes) back to the host, queuing values
 * and gestures in outputEvents_ until the next process or flush drains them. process turns host
 * events into MIDI and parameter values, splits the block into chunks where it must, and runs the
 * processor over the host's buffers. The calls follow the order init, activate, start_processing,
 * process; deactivate ends processing itself if the host did not.
 */
#include "clap/ClapPluginAdapter.h"

#include "clap/ClapProduct.h"
#include "clap/ClapSmallExtensions.h"
#include "clap/ClapTextCopy.h"
#include "clap/HostPath.h"
#include "clap/HostText.h"
#include "dsp/Simd.h"
#include "foundation/Lock.h"
#include "plugin/ChannelLayouts.h"
#include "plugin/MidiDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>

// --- The framework's way to the host

class ClapPluginAdapter::Binding : public UnifiedPluginAdapter {
public:
    // Binding keeps a reference to the adapter that owns it, so it reaches the host pointer, the
    // host extensions and the output event pool through owner_.
    Binding(ClapPluginAdapter& owner, GenericPlugin* model, GenericPluginProcessor* processor)
        : UnifiedPluginAdapter(model, processor), owner_(owner) {}

    // A value the framework pushes to the host goes through sendParameterValue. Both parameter
    // objects are updated and the value is queued for the host, but no flush is requested here.
    void parameterValueToHost(int32_t index, float value) override { sendParameterValue(index, value); }

    // Gesture begin and end share one path, which queues the event and asks the host for a flush.
    void beginGesture(int32_t index) override { gesture(index, true); }
    void endGesture(int32_t index) override { gesture(index, false); }

    // Only an activated instance asks the host to restart. The pending flag is set either way, and
    // the next activate consumes it by telling the host's latency extension that latency changed.
    void requestRestart() override {
        if (owner_.activated_ && owner_.host_->request_restart != nullptr)
            owner_.host_->request_restart(owner_.host_);
        owner_.restartPending_ = true;
    }

    // The processor follows the model whether or not the host takes
    // parameter reports; only the rescan and the flush request need them.
    void parameterChanged(int32_t code) override {
        // The binding's lock is held for the whole report, so the resync, the host call and the
        // flush request form one step against other users of that lock.
        ScopedLock hold(getLock());
        // A negative code stands for a change to the whole parameter set rather than one index.
        // The processor is resynced with that code, and the host is told to read every value
        // again.
        if (code < 0) {
            syncParameters(code);
            if (owner_.hostParams_ != nullptr && owner_.hostParams_->rescan != nullptr)
                owner_.hostParams_->rescan(owner_.host_, CLAP_PARAM_RESCAN_VALUES);
        } else if (code < getModel().getNumParameters()) {
            // A single index is reported with the model's current value, which also copies that
            // value into the processor parameter.
            sendParameterValue(code, getModel().getParameter(code)->getValue());
        }
        // The flush is requested for both branches, and also for a code at or beyond the parameter
        // count, which reports nothing.
        requestFlush();
    }

    // A preset change marks the project dirty whenever the host keeps state;
    // the host's preset-load hears of a preset that has a file.
    void stateChanged(int32_t code) override {
        // Only a preset change reports to preset-load and requests a flush. Every state change,
        // preset or not, reaches mark_dirty below.
        if (code == kPresetChanged) {
            const std::string& path = getModel().getCurrentPreset().getPath();
            const clap_host_preset_load_t* presetLoad = owner_.hostPresetLoad_;
            // A preset with an empty path has no file, so the host's preset-load is not told about
            // it.
            if (presetLoad != nullptr && presetLoad->loaded != nullptr && !path.empty()) {
                // The model keeps '\' paths; the host gets its own form back.
                const std::string hostPath = toHostPath(path);
                // The preset is reported as a file location with a null load key.
                presetLoad->loaded(owner_.host_, CLAP_PRESET_DISCOVERY_LOCATION_FILE, hostPath.c_str(),
                                   nullptr);
            }
            requestFlush();
        }
        if (owner_.hostState_ != nullptr && owner_.hostState_->mark_dirty != nullptr)
            owner_.hostState_->mark_dirty(owner_.host_);
    }

    // A parameter's host name changed (the model's thread, which is the
    // host's main thread).
    void parameterInfoChanged() override {
        // An info rescan, unlike a value rescan, tells the host to read names and other parameter
        // info again.
        if (owner_.hostParams_ != nullptr && owner_.hostParams_->rescan != nullptr)
            owner_.hostParams_->rescan(owner_.host_, CLAP_PARAM_RESCAN_INFO);
    }

    // Sets both parameter objects (no report back) and queues the value for
    // the host; the caller asks for the flush.
    void sendParameterValue(int32_t index, float value) override {
        // An index outside the model's range is dropped before it can reach either parameter
        // object or the host queue.
        if (index < 0 || index >= getModel().getNumParameters()) return;
        // kParameterChangeNotToHost keeps this set from reporting back through the adapter, which
        // would queue the same value again.
        getModel().getParameter(index)->setValue(value, kParameterChangeNotToHost);
        // The processor may have no parameter at this index. In that case only the model is
        // updated, but the host still gets the value.
        if (AbstractPluginParameter* parameter = getProcessor().getParameter(index))
            parameter->setValue(value, kParameterChangeNotToHost);
        // The value is only queued here. It reaches the host when the next process or flush drains
        // outputEvents_.
        owner_.outputEvents_.pushValue(static_cast<clap_id>(index), static_cast<double>(value));
    }

private:
    // Out-of-range indices are ignored, so a gesture never names a parameter the host was not told
    // about.
    void gesture(int32_t index, bool begin) {
        if (index < 0 || index >= getModel().getNumParameters()) return;
        owner_.outputEvents_.pushGesture(static_cast<clap_id>(index), begin);
        requestFlush();
    }
    // Without the host's params extension or its request_flush, queued events wait until the
    // host's next process or flush call.
    void requestFlush() {
        if (owner_.hostParams_ != nullptr && owner_.hostParams_->request_flush != nullptr)
            owner_.hostParams_->request_flush(owner_.host_);
    }

    ClapPluginAdapter& owner_;
};

// --- The C tables

namespace {

// Every entry point of an instance: the thread (and the state) it expects
// and its name in a report, the answer for a failure, and the call.
template <class F, class R>
R guarded(const clap_plugin_t* plugin, ClapThread expected, const char* call, R failure, F&& body) {
    // Every lambda below goes through these wrappers. A call that fails the check answers with the
    // failure value given, such as 0, false, a null pointer or CLAP_PROCESS_ERROR.
    return guardedCall<ClapPluginAdapter>(plugin, expected, call, failure, std::forward<F>(body));
}
// This overload also names the instance state the call requires, for example kInactive for
// selecting a port configuration and kProcessing for process.
template <class F, class R>
R guarded(const clap_plugin_t* plugin, ClapThread expected, ClapState required, const char* call, R failure,
          F&& body) {
    return guardedCall<ClapPluginAdapter>(plugin, expected, required, call, failure, std::forward<F>(body));
}

// Both port queries run on the main thread and forward to the adapter, which answers for the
// current channel layout.
const clap_plugin_audio_ports_t audioPortsTable{
    [](const clap_plugin_t* plugin, bool isInput) {
        return guarded(plugin, ClapThread::kMain, "clap.audio-ports count", 0u,
                       [&](ClapPluginAdapter& a) { return a.audioPortCount(isInput); });
    },
    [](const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
        return guarded(plugin, ClapThread::kMain, "clap.audio-ports get", false,
                       [&](ClapPluginAdapter& a) { return a.audioPortInfo(index, isInput, info); });
    }};

// One note input port and no note output port. The port takes both CLAP note events and raw MIDI,
// and MIDI is the preferred dialect.
const clap_plugin_note_ports_t notePortsTable{
    [](const clap_plugin_t* plugin, bool isInput) -> uint32_t {
        return guarded(plugin, ClapThread::kMain, "clap.note-ports count", 0u,
                       [&](ClapPluginAdapter&) { return isInput ? 1u : 0u; });
    },
    [](const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_note_port_info_t* info) {
        return guarded(plugin, ClapThread::kMain, "clap.note-ports get", false, [&](ClapPluginAdapter&) {
            // Only input port 0 exists. Any other index, an output query or a null info pointer
            // gets false.
            if (info == nullptr || !isInput || index != 0) return false;
            *info = {};
            info->id = 0;
            info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
            info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
            copyToHostText(info->name, sizeof info->name, "Note Port");
            return true;
        });
    }};

// Selecting a configuration requires an inactive instance, because it changes the channel layout
// the processor and buffers were set up for.
const clap_plugin_audio_ports_config_t portsConfigTable{
    [](const clap_plugin_t* plugin) {
        return guarded(plugin, ClapThread::kMain, "clap.audio-ports-config count", 0u,
                       [&](ClapPluginAdapter& a) { return a.configCount(); });
    },
    [](const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config) {
        return guarded(plugin, ClapThread::kMain, "clap.audio-ports-config get", false,
                       [&](ClapPluginAdapter& a) { return a.configInfo(index, config); });
    },
    [](const clap_plugin_t* plugin, clap_id id) {
        return guarded(plugin, ClapThread::kMain, ClapState::kInactive, "clap.audio-ports-config select",
                       false, [&](ClapPluginAdapter& a) { return a.selectConfig(id); });
    }};

// The current configuration id is the model's channel layout. A failed check answers
// CLAP_INVALID_ID.
const clap_plugin_audio_ports_config_info_t portsConfigInfoTable{
    [](const clap_plugin_t* plugin) {
        return guarded(plugin, ClapThread::kMain, "clap.audio-ports-config-info current_config",
                       CLAP_INVALID_ID, [&](ClapPluginAdapter& a) { return a.currentConfig(); });
    },
    [](const clap_plugin_t* plugin, clap_id configId, uint32_t index, bool isInput,
       clap_audio_port_info_t* info) {
        return guarded(
            plugin, ClapThread::kMain, "clap.audio-ports-config-info get", false,
            [&](ClapPluginAdapter& a) { return a.configPortInfo(configId, index, isInput, info); });
    }};

// Parameter ids are the model's parameter indices, so each query below maps its id straight to an
// index.
const clap_plugin_params_t paramsTable{
    [](const clap_plugin_t* plugin) {
        return guarded(plugin, ClapThread::kMain, "clap.params count", 0u,
                       [&](ClapPluginAdapter& a) { return a.paramCount(); });
    },
    [](const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info) {
        return guarded(plugin, ClapThread::kMain, "clap.params get_info", false,
                       [&](ClapPluginAdapter& a) { return a.paramInfo(index, info); });
    },
    [](const clap_plugin_t* plugin, clap_id id, double* value) {
        return guarded(plugin, ClapThread::kMain, "clap.params get_value", false,
                       [&](ClapPluginAdapter& a) { return a.paramValue(id, value); });
    },
    [](const clap_plugin_t* plugin, clap_id id, double value, char* text, uint32_t capacity) {
        return guarded(plugin, ClapThread::kMain, "clap.params value_to_text", false,
                       [&](ClapPluginAdapter& a) { return a.paramValueToText(id, value, text, capacity); });
    },
    [](const clap_plugin_t* plugin, clap_id id, const char* text, double* value) {
        return guarded(plugin, ClapThread::kMain, "clap.params text_to_value", false,
                       [&](ClapPluginAdapter& a) { return a.paramTextToValue(id, text, value); });
    },
    [](const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out) {
        // flush returns nothing, so the lambda returns a dummy 0 to give the wrapper a result
        // type.
        guarded(plugin, ClapThread::kAudioWhileActive, "clap.params flush", 0, [&](ClapPluginAdapter& a) {
            a.flush(in, out);
            return 0;
        });
    }};

// Saving and loading both run on the main thread. The stream work is done by saveState and
// loadState.
const clap_plugin_state_t stateTable{
    [](const clap_plugin_t* plugin, const clap_ostream_t* stream) {
        return guarded(plugin, ClapThread::kMain, "clap.state save", false,
                       [&](ClapPluginAdapter& a) { return a.saveState(stream); });
    },
    [](const clap_plugin_t* plugin, const clap_istream_t* stream) {
        return guarded(plugin, ClapThread::kMain, "clap.state load", false,
                       [&](ClapPluginAdapter& a) { return a.loadState(stream); });
    }};

// Returns the adapter even before init has succeeded. from(), below, also requires initialisation.
ClapPluginAdapter* instanceOf(const clap_plugin_t* plugin) {
    return plugin != nullptr ? static_cast<ClapPluginAdapter*>(plugin->plugin_data) : nullptr;
}

// Any layout that is neither mono nor stereo is given the surround port type.
const char* portTypeName(int32_t layout) {
    switch (portTypeOfLayout(layout)) {
    case ChannelPortType::kMono:
        return CLAP_PORT_MONO;
    case ChannelPortType::kStereo:
        return CLAP_PORT_STEREO;
    default:
        return CLAP_PORT_SURROUND;
    }
}

// The array is indexed by channel layout number and must have one entry for each of the
// kNumChannelLayouts layouts. configInfo uses it for configuration names.
const char* const kLayoutNames[kNumChannelLayouts] = {
    "Mono",
    "Stereo",
    "LCR",
    "Quadraphonic",
    "LCRS",
    "5.0",
    "5.1",
    "6.0",
    "6.1",
    "7.0 SDSS",
    "7.0 DTS",
    "7.1 SDSS",
    "7.1 DTS",
    "9.0.4 ITU",
    "9.1.4 ITU",
    "9.0.6 ITU",
    "9.1.6 ITU",
    "5.1.2 Dolby Atmos",
    "5.1.4 Dolby Atmos",
    "7.0.2 Dolby Atmos",
    "7.1.2 Dolby Atmos",
    "7.0.4 Dolby Atmos",
    "7.1.4 Dolby Atmos",
    "7.0.6 Dolby Atmos",
    "7.1.6 Dolby Atmos",
    "9.0.4 Dolby Atmos",
    "9.1.4 Dolby Atmos",
    "9.0.6 Dolby Atmos",
    "9.1.6 Dolby Atmos",
};

// Builds a port record whose channel count and type come from the layout. CLAP_INVALID_ID in
// in_place_pair means the port is paired with no other for in-place processing.
clap_audio_port_info_t makePort(clap_id id, const char* name, uint32_t flags, int32_t layout) {
    clap_audio_port_info_t port{};
    port.id = id;
    copyToHostText(port.name, sizeof port.name, name);
    port.flags = flags;
    port.channel_count = static_cast<uint32_t>(channelCountOfLayout(layout));
    port.port_type = portTypeName(layout);
    port.in_place_pair = CLAP_INVALID_ID;
    return port;
}

// A note or MIDI event's record, when the header is long enough for it.
template <class Event> const Event* eventAs(const clap_event_header_t* header) {
    // A record shorter than the event type it claims gives null. The caller then leaves the event
    // taken without acting on it, so reading past a short record is avoided.
    return header->size >= sizeof(Event) ? reinterpret_cast<const Event*>(header) : nullptr;
}

// NaN counts as 0, and other values are clamped to 0..1, scaled by 127 and truncated, with floor
// as the lowest result. For example, 0.5 gives 63. With floor 1.0 a note-on of velocity 0 becomes
// 1, so queueMidi does not read it as a note-off.
uint8_t velocityByte(double velocity, double floor) {
    const double v = std::isnan(velocity) ? 0.0 : std::clamp(velocity, 0.0, 1.0);
    return static_cast<uint8_t>(std::max(v * 127.0, floor));
}

} // namespace

// --- Instance

ClapPluginAdapter::ClapPluginAdapter(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
                                     const GenericPluginInfo& info)
    : host_(host), info_(info) {
    // plugin_data points back at this adapter. That is how instanceOf finds the instance from the
    // C pointer the host passes in.
    plugin_.desc = descriptor;
    plugin_.plugin_data = this;
    // The lambdas capture nothing, so they convert to the plain C function pointers the table
    // needs. An exception must not cross into the host, so init and destroy catch everything.
    plugin_.init = [](const clap_plugin_t* plugin) {
        try {
            // init runs before any check, so it uses instanceOf, which does not require an
            // initialised adapter.
            ClapPluginAdapter* adapter = instanceOf(plugin);
            return adapter != nullptr && adapter->init();
        } catch (...) {
            return false;
        }
    };
    // Only an initialised adapter gets the thread and state check. Any adapter is deleted, even
    // one whose init failed.
    plugin_.destroy = [](const clap_plugin_t* plugin) {
        try {
            // Reported off the main thread or while active, yet carried out:
            // the instance stops and deactivates itself first.
            if (const ClapPluginAdapter* adapter = ClapPluginAdapter::from(plugin))
                adapter->calledOn(ClapThread::kMain, ClapState::kInactive, "destroy");
            delete instanceOf(plugin);
        } catch (...) {
        }
    };
    // Activation requires the main thread and an inactive instance. activate also rejects bad
    // rates and a zero maximum frame count.
    plugin_.activate = [](const clap_plugin_t* plugin, double rate, uint32_t minFrames, uint32_t maxFrames) {
        return guarded(plugin, ClapThread::kMain, ClapState::kInactive, "activate", false,
                       [&](ClapPluginAdapter& a) { return a.activate(rate, minFrames, maxFrames); });
    };
    // Deactivation requires an active instance that is not processing. deactivate also stops
    // processing if it is still running.
    plugin_.deactivate = [](const clap_plugin_t* plugin) {
        guarded(plugin, ClapThread::kMain, ClapState::kActiveIdle, "deactivate", 0, [](ClapPluginAdapter& a) {
            a.deactivate();
            return 0;
        });
    };
    // start_processing, stop_processing, reset and process run on the audio thread. Each requires
    // the state its step needs.
    plugin_.start_processing = [](const clap_plugin_t* plugin) {
        return guarded(plugin, ClapThread::kAudio, ClapState::kActiveIdle, "start_processing", false,
                       [](ClapPluginAdapter& a) { return a.startProcessing(); });
    };
    plugin_.stop_processing = [](const clap_plugin_t* plugin) {
        guarded(plugin, ClapThread::kAudio, ClapState::kProcessing, "stop_processing", 0,
                [](ClapPluginAdapter& a) {
                    a.stopProcessing();
                    return 0;
                });
    };
    plugin_.reset = [](const clap_plugin_t* plugin) {
        guarded(plugin, ClapThread::kAudio, ClapState::kActive, "reset", 0, [](ClapPluginAdapter& a) {
            a.reset();
            return 0;
        });
    };
    // A failed check makes process answer CLAP_PROCESS_ERROR, so the host does not take the
    // block's output as valid.
    plugin_.process = [](const clap_plugin_t* plugin, const clap_process_t* process) {
        return guarded(plugin, ClapThread::kAudio, ClapState::kProcessing, "process",
                       clap_process_status(CLAP_PROCESS_ERROR),
                       [&](ClapPluginAdapter& a) { return a.process(process); });
    };
    // get_extension may come from any thread. It returns pointers to static tables and touches no
    // instance state.
    plugin_.get_extension = [](const clap_plugin_t* plugin, const char* id) {
        return guarded(plugin, ClapThread::kAny, "get_extension", static_cast<const void*>(nullptr),
                       [&](ClapPluginAdapter& a) { return a.getExtension(id); });
    };
    // on_main_thread follows the host's request_callback, which the wake set in init calls.
    plugin_.on_main_thread = [](const clap_plugin_t* plugin) {
        guarded(plugin, ClapThread::kMain, "on_main_thread", 0, [](ClapPluginAdapter& a) {
            // The model's event queue asked for a turn (request_callback).
            if (AsyncEventQueue* queue = a.getModel().getEventQueue()) queue->deliverPending();
            return 0;
        });
    };
}

// The destructor is reached through plugin_.destroy.
ClapPluginAdapter::~ClapPluginAdapter() {
    // Destroyed while active (a host's slip): stopped and deactivated first,
    // as the host should have done.
    deactivate();
    // The editor is destroyed before the binding, while the model it may refer to still exists.
    setEditor(nullptr);
    // The wake is cleared before the model goes, so the model cannot ask the host for a callback
    // once the instance is gone.
    if (binding_) binding_->getModel().setEventQueueWake(nullptr, nullptr);
    binding_.reset();
}

// The old editor is moved out before the new one is installed. editor_ therefore already holds the
// new editor, or null, while the old one is being destroyed.
void ClapPluginAdapter::setEditor(std::unique_ptr<Editor> editor) {
    std::unique_ptr<Editor> old = std::move(editor_);
    editor_ = std::move(editor);
    old.reset();
}

// getModel and getProcessor dereference binding_, which exists only after init has succeeded.
GenericPlugin& ClapPluginAdapter::getModel() const {
    return binding_->getModel();
}

GenericPluginProcessor& ClapPluginAdapter::getProcessor() const {
    return binding_->getProcessor();
}

// Returns null for an instance whose init has not succeeded, so only an adapter with a binding
// reaches the code behind the checks.
ClapPluginAdapter* ClapPluginAdapter::from(const clap_plugin_t* plugin) {
    ClapPluginAdapter* adapter = instanceOf(plugin);
    return adapter != nullptr && adapter->initialised_ ? adapter : nullptr;
}

// A repeated init returns true without building a second model.
bool ClapPluginAdapter::init() {
    if (initialised_) return true;
    // The thread check is bound to the host first, because calledOn below needs it to decide which
    // thread is the main one.
    threadCheck_.bind(host_);
    if (!calledOn(ClapThread::kMain, ClapState::kAny, "init")) return false;
    const ClapProduct& product = clapProduct();
    // The model is created first, so the processor can be built for the model's current channel
    // layout.
    std::unique_ptr<GenericPlugin> model(product.createModel());
    std::unique_ptr<GenericPluginProcessor> processor(product.createProcessor(model->getChannelLayout()));
    GenericPlugin* modelPointer = model.get();
    // The raw pointers are handed to the Binding only after the unique_ptrs have released them,
    // and the model is then pointed back at the binding.
    binding_ = std::make_unique<Binding>(*this, model.release(), processor.release());
    modelPointer->setAdapter(binding_.get());
    // The binding keeps the product's factory, so it can build a processor again when the layout
    // changes.
    binding_->setProcessorFactory(product.createProcessor);
    binding_->initialize();

    // Each host extension is asked for once. A host without get_extension, or without a given
    // extension, leaves that pointer null, and every later use checks it.
    auto ask = [this](const char* id) {
        return host_->get_extension != nullptr ? host_->get_extension(host_, id) : nullptr;
    };
    hostContextMenu_ = static_cast<const clap_host_context_menu_t*>(ask(CLAP_EXT_CONTEXT_MENU));
    hostParams_ = static_cast<const clap_host_params_t*>(ask(CLAP_EXT_PARAMS));
    hostState_ = static_cast<const clap_host_state_t*>(ask(CLAP_EXT_STATE));
    hostLatency_ = static_cast<const clap_host_latency_t*>(ask(CLAP_EXT_LATENCY));
    hostTrackInfo_ = static_cast<const clap_host_track_info_t*>(ask(CLAP_EXT_TRACK_INFO));
    hostPresetLoad_ = static_cast<const clap_host_preset_load_t*>(ask(CLAP_EXT_PRESET_LOAD));

    // Work the model posts from other threads runs in on_main_thread.
    if (host_->request_callback != nullptr)
        modelPointer->setEventQueueWake(
            [](void* context) {
                // The context passed with the wake is the host pointer. The const_cast exists only
                // because the context is passed untyped.
                auto* host = static_cast<const clap_host_t*>(context);
                host->request_callback(host);
            },
            const_cast<clap_host_t*>(host_));
    // initialised_ is set only after binding_ exists, so from() never returns an adapter without a
    // model.
    initialised_ = true;
    // The port lists and channel counts are built for the model's initial layout before the host
    // asks for them.
    rebuildPorts();
    return true;
}

bool ClapPluginAdapter::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    (void)minFrames;
    // Returns false without changes on a second activation, a NaN, infinite, zero or negative
    // rate, or a zero maxFrames.
    if (activated_ || !std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames == 0) return false;
    GenericPlugin& model = getModel();
    const float rate = static_cast<float>(sampleRate);
    model.changeSampleRate(rate);
    getProcessor().activate(rate);

    maxFrames_ = maxFrames;
    // Both buffers are sized for maxFrames, which is why renderChunks never runs a chunk longer
    // than maxFrames_. The zero buffer stands in for missing inputs. Scratch gives each output
    // channel its own maxFrames-long stretch for outputs the host does not supply.
    zeroBuffer_.assign(maxFrames, 0.0f);
    scratch_.assign(std::size_t(maxFrames) * kMaxOutputChannels, 0.0f);

    // A restart requested while the instance was active is reported as a latency change when the
    // instance is activated again.
    if (restartPending_ && hostLatency_ != nullptr && hostLatency_->changed != nullptr)
        hostLatency_->changed(host_);
    restartPending_ = false;
    activated_ = true;
    return true;
}

void ClapPluginAdapter::deactivate() {
    // The check makes deactivate safe to call twice. The destructor relies on this and calls it
    // unconditionally.
    if (!activated_) return;
    // Processing ends with the activation, whether or not the host said so.
    if (processing_) stopProcessing();
    getProcessor().deactivate();
    activated_ = false;
}

bool ClapPluginAdapter::startProcessing() {
    if (!activated_) return false;
    // The processor is reset on each start, so audio left over from before a stop does not play
    // out.
    getProcessor().reset();
    binding_->setProcessing(true);
    processing_ = true;
    return true;
}

void ClapPluginAdapter::stopProcessing() {
    processing_ = false;
    binding_->setProcessing(false);
}

// A reset before activation does nothing, since the processor has not yet been activated with a
// rate.
void ClapPluginAdapter::reset() {
    if (activated_) getProcessor().reset();
}

const void* ClapPluginAdapter::getExtension(const char* id) const {
    // Extension ids are matched exactly. The compatibility id for the config-info extension
    // returns the same table as the final id.
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &notePortsTable;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &audioPortsTable;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS_CONFIG) == 0) return &portsConfigTable;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS_CONFIG_INFO) == 0 ||
        std::strcmp(id, CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT) == 0)
        return &portsConfigInfoTable;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &paramsTable;
    // The GUI extension exists only if the product supplies an editor. Without one the host is
    // told there is no GUI.
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) {
        const ClapEditorEntry* editor = clapProduct().editor;
        return editor != nullptr ? editor->guiExtension : nullptr;
    }
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &stateTable;
    // Ids not matched above go to the smaller extensions. Anything unknown there gives null.
    return ClapSmallExtensions<ClapPluginAdapter>::find(*this, id);
}

// --- Ports

bool ClapPluginAdapter::offersLayout(int32_t layout) const {
    // Stereo (1) is always offered. Mono (0) needs the mono flag, and every layout from 2 upward
    // needs the more-layouts flag. The offered layouts therefore form one unbroken run starting at
    // 0 or 1.
    if (!isValidChannelLayout(layout)) return false;
    if (layout == 0 && !info_.hasFlag(GenericPluginInfo::kFlagMonoLayout)) return false;
    return layout < 2 || info_.hasFlag(GenericPluginInfo::kFlagMoreLayouts);
}

std::vector<clap_audio_port_info_t> ClapPluginAdapter::inputPortsFor(int32_t layout) const {
    std::vector<clap_audio_port_info_t> ports;
    // An instrument has no main input. Its only possible input is the sidechain, which then has id
    // 1 and sits at index 0.
    if (!info_.isInstrument()) ports.push_back(makePort(0, "Main In", CLAP_AUDIO_PORT_IS_MAIN, layout));
    if (getModel().sideChainEnabled()) ports.push_back(makePort(1, "Sidechain In", 0, layout));
    return ports;
}

// The current layout's input ports, channel counts and output count are cached, so gatherBuffers
// does no allocation and no model query.
void ClapPluginAdapter::rebuildPorts() {
    const int32_t layout = getModel().getChannelLayout();
    inputPorts_ = inputPortsFor(layout);
    // Ports beyond kMaxInputPorts stay listed for the host but are not read during processing.
    inputPortCount_ = static_cast<uint32_t>(std::min<std::size_t>(inputPorts_.size(), kMaxInputPorts));
    expectedInputChannels_ = 0;
    for (uint32_t port = 0; port < inputPortCount_; ++port) {
        // Each port gets at most the channels still free under kMaxInputChannels. If the cap is 8
        // and the main port takes 6, a stereo sidechain keeps both of its channels, but an
        // 8-channel main port leaves the sidechain 0.
        const uint32_t channels =
            std::min(inputPorts_[port].channel_count, kMaxInputChannels - expectedInputChannels_);
        inputPortChannels_[port] = channels;
        expectedInputChannels_ += channels;
    }
    // The output channel count is capped at kMaxOutputChannels, which is what scratch_ and the
    // output pointer list were sized for.
    outputChannels_ = std::min(static_cast<uint32_t>(channelCountOfLayout(layout)), kMaxOutputChannels);
    processorReports_.recordTail(getProcessor());
}

uint32_t ClapPluginAdapter::audioPortCount(bool isInput) const {
    // There is always exactly one output port, whatever the layout.
    return isInput ? static_cast<uint32_t>(inputPorts_.size()) : 1;
}

bool ClapPluginAdapter::audioPortInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const {
    return configPortInfo(currentConfig(), index, isInput, info);
}

uint32_t ClapPluginAdapter::configCount() const {
    // The offered layouts follow each other in the table (configInfo counts on it).
    uint32_t count = 0;
    // Counts every layout that offersLayout accepts. With only the mono flag the count is 2, and
    // with neither flag it is 1.
    for (int32_t layout = 0; layout < kNumChannelLayouts; ++layout)
        if (offersLayout(layout)) ++count;
    return count;
}

bool ClapPluginAdapter::configInfo(uint32_t index, clap_audio_ports_config_t* config) const {
    if (config == nullptr || index >= configCount()) return false;
    // Because the offered layouts run without gaps, the index is turned into a layout by adding 1
    // when mono is not offered. Without the mono flag, index 0 is layout 1. With it, index 0 is
    // layout 0.
    const int32_t layout =
        static_cast<int32_t>(index) + (info_.hasFlag(GenericPluginInfo::kFlagMonoLayout) ? 0 : 1);
    if (!offersLayout(layout)) return false;
    *config = {};
    config->id = static_cast<clap_id>(layout);
    copyToHostText(config->name, sizeof config->name, kLayoutNames[layout]);
    // The input port count comes from the same list the ports extension reports, so the two
    // extensions agree.
    config->input_port_count = static_cast<uint32_t>(inputPortsFor(layout).size());
    config->output_port_count = 1;
    config->has_main_input = !info_.isInstrument();
    // The main input takes the layout's full channel count. The cap applied in rebuildPorts
    // affects only processing, not what is reported.
    config->main_input_channel_count = config->has_main_input ? uint32_t(channelCountOfLayout(layout)) : 0;
    config->main_input_port_type = config->has_main_input ? portTypeName(layout) : nullptr;
    config->has_main_output = true;
    config->main_output_channel_count = static_cast<uint32_t>(channelCountOfLayout(layout));
    config->main_output_port_type = portTypeName(layout);
    return true;
}

bool ClapPluginAdapter::selectConfig(clap_id configId) {
    // An active instance refuses, since its buffers and processor were set up for the current
    // layout.
    if (activated_ || configId > static_cast<clap_id>(kNumChannelLayouts)) return false;
    const auto layout = static_cast<int32_t>(configId);
    if (!offersLayout(layout)) return false;
    // The binding may refuse the layout. Ports are rebuilt only if the model really changed to it,
    // and otherwise false is returned.
    binding_->setChannelLayout(layout);
    if (getModel().getChannelLayout() != layout) return false;
    rebuildPorts();
    return true;
}

clap_id ClapPluginAdapter::currentConfig() const {
    return static_cast<clap_id>(getModel().getChannelLayout());
}

bool ClapPluginAdapter::configPortInfo(clap_id configId, uint32_t index, bool isInput,
                                       clap_audio_port_info_t* info) const {
    if (info == nullptr || configId >= static_cast<clap_id>(kNumChannelLayouts)) return false;
    const auto layout = static_cast<int32_t>(configId);
    // The current layout is always answered, even if it is not in the offered set. Any other
    // layout must be offered.
    if (layout != getModel().getChannelLayout() && !offersLayout(layout)) return false;
    if (isInput) {
        const std::vector<clap_audio_port_info_t> ports =
            layout == getModel().getChannelLayout() ? inputPorts_ : inputPortsFor(layout);
        if (index >= ports.size()) return false;
        *info = ports[index];
        return true;
    }
    if (index != 0) return false;
    *info = makePort(0, "Main Out", CLAP_AUDIO_PORT_IS_MAIN, layout);
    return true;
}

// --- Parameters

uint32_t ClapPluginAdapter::paramCount() const {
    // A negative parameter count from the model is reported as 0.
    return static_cast<uint32_t>(std::max(getModel().getNumParameters(), 0));
}

AbstractPluginParameter* ClapPluginAdapter::modelParameter(clap_id id) const {
    // Any id at or above the count gives null. That includes CLAP_INVALID_ID, so each query below
    // fails cleanly for an unknown id.
    return id < paramCount() ? getModel().getParameter(static_cast<int32_t>(id)) : nullptr;
}

bool ClapPluginAdapter::paramInfo(uint32_t index, clap_param_info_t* info) const {
    const AbstractPluginParameter* parameter = modelParameter(index);
    if (info == nullptr || parameter == nullptr) return false;
    *info = {};
    info->id = index;
    info->flags = 0;
    if (parameter->isAutomatable()) info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (parameter->isStepped()) info->flags |= CLAP_PARAM_IS_STEPPED;
    info->cookie = nullptr;
    // Parameters are given no module path, so the host lists them without grouping.
    copyToHostText(info->name, sizeof info->name, parameter->getHostName());
    copyToHostText(info->module, sizeof info->module, "");
    // Range and default are passed in the model's own units. get_value and value_to_text use the
    // same units.
    info->min_value = parameter->getMin();
    info->max_value = parameter->getMax();
    info->default_value = parameter->getDefault();
    return true;
}

bool ClapPluginAdapter::paramValue(clap_id id, double* value) const {
    const AbstractPluginParameter* parameter = modelParameter(id);
    if (value == nullptr || parameter == nullptr) return false;
    *value = parameter->getValue();
    return true;
}

bool ClapPluginAdapter::paramValueToText(clap_id id, double value, char* text, uint32_t capacity) const {
    const AbstractPluginParameter* parameter = modelParameter(id);
    if (text == nullptr || capacity == 0 || parameter == nullptr) return false;
    // The double from the host is narrowed to float, because the parameter formats float values.
    copyToHostText(text, capacity, parameter->valueToText(static_cast<float>(value), 0));
    return true;
}

bool ClapPluginAdapter::paramTextToValue(clap_id id, const char* text, double* value) const {
    const AbstractPluginParameter* parameter = modelParameter(id);
    if (text == nullptr || value == nullptr || parameter == nullptr) return false;
    float parsed = 0.0f;
    // Text that the parameter cannot parse leaves *value unchanged and returns false.
    if (!parameter->textToValue(text, parsed)) return false;
    *value = parsed;
    return true;
}

// A value from the host is applied to the model and the processor like sendParameterValue does,
// but nothing is queued back, so the host's own change is not echoed.
void ClapPluginAdapter::applyHostValue(clap_id id, double value) {
    AbstractPluginParameter* parameter = modelParameter(id);
    if (parameter == nullptr) return;
    const auto v = static_cast<float>(value);
    parameter->setValue(v, kParameterChangeNotToHost);
    // The processor may lack a parameter at this index. The model then still takes the value.
    if (AbstractPluginParameter* processorSide = getProcessor().getParameter(static_cast<int32_t>(id)))
        processorSide->setValue(v, kParameterChangeNotToHost);
}

void ClapPluginAdapter::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    simd::ScopedControlWord controlWord;
    ClapOutputEventPool::DrainScope draining(outputEvents_);
    EventWalk walk;
    // A flush runs no audio, so blockEnd is 0 and kFlush mode drops MIDI that finds the queue full
    // instead of cutting a block.
    processInputEvents(walk, in, inputEventCount(in), 0, WalkMode::kFlush);
    // Values and gestures the framework queued since the last drain go out with the flush.
    outputEvents_.drain(out);
}

// --- Audio

bool ClapPluginAdapter::queueMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset, int32_t port,
                                  int32_t noteId) {
    // The count limits how many MIDI events wait between two processor runs. runProcessor sets it
    // back to 0, and a full count makes the caller cut the block there.
    if (queuedMidi_.load(std::memory_order_relaxed) >= kMaxQueuedMidi) return false;
    queuedMidi_.fetch_add(1, std::memory_order_relaxed);
    // The data bytes are masked to 7 bits, and a negative offset is clamped to 0, so an event
    // timed before its chunk plays at the chunk's first frame.
    const MidiEvent event = MidiEvent::make(status, data1 & 0x7F, data2 & 0x7F, std::max(offset, 0));
    const uint8_t kind = status & 0xF0;
    if (kind == kMidiNoteOn || kind == kMidiNoteOff) {
        // heldNotes_ records, per channel and key, whether a note is held and which port and note
        // id started it. takeNote reads this to match wildcard note-offs and chokes.
        HeldNote& note = heldNotes_[status & kMidiChannelBits][data1 & 0x7F];
        // A note-on with velocity 0 counts as a release, as in MIDI.
        note.held = kind == kMidiNoteOn && (data2 & 0x7F) != 0;
        note.port = note.held ? port : -1;
        note.noteId = note.held ? noteId : -1;
    }
    GenericPluginProcessor& processor = getProcessor();
    bool blocked = false;
    // When the processor's MIDI-state parameter rounds to nonzero, events do not reach its MIDI
    // queue. The editor's queue still receives them and the held-note table is still updated.
    if (const AbstractPluginParameter* state = processor.getMidiStateParameter())
        blocked = std::round(state->getValue()) != 0.0f;
    if (!blocked) processor.getMidiQueue().push(event);
    if (EventQueue* editor = processor.getEditorMidiQueue()) editor->push(event);
    return true;
}

uint32_t ClapPluginAdapter::inputEventCount(const clap_input_events_t* in) {
    // A missing event list, or one without size or get, counts as empty, so the walk never calls
    // through a null pointer.
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return 0;
    return in->size(in);
}

namespace {

// -1 in a CLAP note field means any port, channel, key or note id.
constexpr int32_t kWildcard = -1;
// Port indices are 16-bit: 0 up to the largest int16_t.
constexpr int32_t kPortLimit = std::numeric_limits<int16_t>::max() + 1;
// Note ids: 0 up to the largest int32_t.
constexpr int64_t kNoteIdLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;

// A note field that is given (0 up to `limit` - 1) or the wildcard.
bool inRange(int64_t field, int64_t limit) {
    // inRange checks a field that must name one value. givenOrWildcard also accepts -1.
    return field >= 0 && field < limit;
}
bool givenOrWildcard(int64_t field, int64_t limit) {
    return field == kWildcard || inRange(field, limit);
}

} // namespace

// Returns false only when the MIDI queue is full, so the walk cuts there and retries the event.
// Events that are skipped still count as taken.
bool ClapPluginAdapter::takeNote(const clap_event_header_t& header, const clap_event_note_t& note,
                                 int32_t offset) {
    constexpr auto kChannels = static_cast<int32_t>(kMidiChannels);
    constexpr auto kKeys = static_cast<int32_t>(kMidiKeys);
    const bool exact =
        inRange(note.port_index, kPortLimit) && inRange(note.channel, kChannels) && inRange(note.key, kKeys);
    if (header.type == CLAP_EVENT_NOTE_ON) {
        // A note-on names its note: a wildcard or a field out of range skips it.
        if (!exact || !givenOrWildcard(note.note_id, kNoteIdLimit)) return true;
        return queueMidi(static_cast<uint8_t>(kMidiNoteOn | note.channel), static_cast<uint8_t>(note.key),
                         velocityByte(note.velocity, 1.0), offset, note.port_index, note.note_id);
    }
    // A choke is never sent as a plain note-off, even when its fields are exact. It releases held
    // notes with velocity 0.
    const bool choke = header.type == CLAP_EVENT_NOTE_CHOKE;
    const uint8_t velocity = choke ? 0 : velocityByte(note.velocity, 0.0);
    // A note-off that names its key ends it as MIDI does, held or not.
    if (exact && !choke)
        return queueMidi(static_cast<uint8_t>(kMidiNoteOff | note.channel), static_cast<uint8_t>(note.key),
                         velocity, offset);
    // A release with any field out of range and not -1 is dropped as taken.
    if (!givenOrWildcard(note.port_index, kPortLimit) || !givenOrWildcard(note.channel, kChannels) ||
        !givenOrWildcard(note.key, kKeys) || !givenOrWildcard(note.note_id, kNoteIdLimit))
        return true;
    // Every held note the event matches ends; each is let go as it is
    // queued, so a walk cut by a full queue takes the rest later.
    const int32_t firstChannel = note.channel == kWildcard ? 0 : note.channel;
    // A wildcard channel or key widens the search to every channel or key. For example, a note-off
    // on channel 2 with key -1 and port 0 ends every key held on channel 2 that came from port 0.
    const int32_t lastChannel = note.channel == kWildcard ? kChannels - 1 : note.channel;
    const int32_t firstKey = note.key == kWildcard ? 0 : note.key;
    const int32_t lastKey = note.key == kWildcard ? kKeys - 1 : note.key;
    for (int32_t channel = firstChannel; channel <= lastChannel; ++channel)
        for (int32_t key = firstKey; key <= lastKey; ++key) {
            const HeldNote& held = heldNotes_[channel][key];
            // A held note is matched only if its port and note id equal the event's, unless those
            // fields are -1.
            if (!held.held || (note.port_index != kWildcard && held.port != note.port_index) ||
                (note.note_id != kWildcard && held.noteId != note.note_id))
                continue;
            if (!queueMidi(static_cast<uint8_t>(kMidiNoteOff | channel), static_cast<uint8_t>(key), velocity,
                           offset))
                return false;
        }
    return true;
}

// walk.index and walk.chunkStart stay in the walk between calls. Each call resumes where the last
// one stopped. The return value is the frame where the current chunk must end.
uint32_t ClapPluginAdapter::processInputEvents(EventWalk& walk, const clap_input_events_t* in, uint32_t count,
                                               uint32_t blockEnd, WalkMode mode) {
    walk.midiFull = false;
    for (; walk.index < count; ++walk.index) {
        const clap_event_header_t* header = in->get(in, walk.index);
        // Events too short for a header, and events outside the core event space, are skipped.
        if (header == nullptr || header->size < sizeof(clap_event_header_t)) continue;
        if (header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
        // The offset is measured from the chunk's start, since each chunk is processed as its own
        // run. In late mode it can be at or beyond the block's end.
        const auto offset = static_cast<int32_t>(int64_t(header->time) - int64_t(walk.chunkStart));
        bool taken = true;
        switch (header->type) {
        case CLAP_EVENT_MIDI:
            if (const auto* midi = eventAs<clap_event_midi_t>(header))
                taken = queueMidi(midi->data[0], midi->data[1], midi->data[2], offset, midi->port_index);
            break;
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            if (const auto* note = eventAs<clap_event_note_t>(header))
                taken = takeNote(*header, *note, offset);
            break;
        case CLAP_EVENT_PARAM_VALUE:
            if (const auto* value = eventAs<clap_event_param_value_t>(header)) {
                // In chunk mode a value timed after the chunk's start ends the chunk at its time
                // and is not consumed. For example, with a value at frame 64 of 256, frames 0 to
                // 64 run first, and the next chunk starts at 64 and applies the value.
                if (mode == WalkMode::kChunk && header->time != walk.chunkStart) {
                    // index is not advanced, so the next call finds the same value again, now at
                    // its chunk's start.
                    if (header->time > walk.chunkStart) return std::min(header->time, blockEnd);
                    break; // earlier than the chunk: skipped
                }
                // Flush and late modes apply values whatever their time.
                applyHostValue(value->param_id, value->value);
            }
            break;
        default:
            break;
        }
        // A full queue cuts the block at this event (the flush, which runs no
        // audio, drops the rest); the processor takes what waits first.
        if (!taken && mode != WalkMode::kFlush) {
            walk.midiFull = true;
            // The event that did not fit is not consumed. The chunk ends at its time, kept within
            // the chunk start and block end, and it is retried after the processor has emptied the
            // queue.
            return std::clamp(header->time, walk.chunkStart, std::max(blockEnd, walk.chunkStart));
        }
    }
    return blockEnd;
}

clap_process_status ClapPluginAdapter::process(const clap_process_t* process) {
    // A null process or an inactive instance fails the block without touching any buffer.
    if (process == nullptr || !activated_) return CLAP_PROCESS_ERROR;
    simd::ScopedControlWord controlWord;
    ClapOutputEventPool::DrainScope draining(outputEvents_);
    // A block while not processing starts processing, as start_processing
    // would have.
    if (!processing_) startProcessing();
    EventWalk walk;
    const uint32_t eventCount = inputEventCount(process->in_events);
    if (process->frames_count > 0) {
        const HostBuffers buffers = gatherBuffers(*process);
        applyTransport(process->transport);
        // The fast path is a block with no events and no longer than maxFrames_. It runs once over
        // the host's buffers. Any other block goes through renderChunks.
        if (eventCount == 0 && process->frames_count <= maxFrames_) {
            // The common block: no event, one run over the host's buffers.
            const int32_t status = runProcessor(buffers.inputs, buffers.inputCount, buffers.outputs,
                                                process->frames_count, buffers.inputsSilent);
            // Output silence is reported only from the processor's own status flag.
            markOutputSilence(buffers, (status & GenericPluginProcessor::kStatusOutputSilent) != 0);
        } else {
            renderChunks(*process, buffers, eventCount, walk);
        }
    }
    // Values timed at or after the block's end (every event of an empty
    // block) take effect from the next block; MIDI beyond the queue's room
    // goes to the processor in runs of no frames.
    while (walk.index < eventCount) {
        processInputEvents(walk, process->in_events, eventCount, process->frames_count, WalkMode::kLate);
        if (walk.midiFull) runProcessor(nullptr, 0, nullptr, 0, true);
    }
    outputEvents_.drain(process->out_events);
    // Every block that passes the first check reports CONTINUE. The processor's status is used
    // only for the silence flag.
    return CLAP_PROCESS_CONTINUE;
}

// gatherBuffers, applyTransport and runProcessor serve process alone, which
// takes them in; renderChunks, for a block with events or longer than the
// buffers were sized for, stays out of its way.
inline ClapPluginAdapter::HostBuffers ClapPluginAdapter::gatherBuffers(const clap_process_t& process) {
    // The input list holds one pointer per channel the ports expect. inputCount is that total, so
    // the processor always sees the full channel set.
    HostBuffers buffers;
    // Inputs: the adapter's ports in order, each with at most its own
    // channel count; whatever the host leaves out reads the zero buffer.
    // The list is filled through locals: a store into it could otherwise
    // be taken to change the host's pointer arrays.
    const float* const zero = zeroBuffer_.data();
    const clap_audio_buffer_t* const given = process.audio_inputs;
    // An absent input array counts as zero ports, so each expected channel reads the zero buffer.
    const uint32_t portsGiven = given != nullptr ? process.audio_inputs_count : 0;
    const float** next = buffers.inputs;
    uint32_t arrived = 0;
    bool silent = true;
    for (uint32_t port = 0; port < inputPortCount_; ++port) {
        const uint32_t channels = inputPortChannels_[port];
        float* const* data32 = nullptr;
        uint32_t present = 0;
        uint64_t constantMask = 0;
        if (port < portsGiven && given[port].data32 != nullptr) {
            data32 = given[port].data32;
            // A host port with more channels than the adapter expects contributes only the
            // expected ones.
            present = std::min(given[port].channel_count, channels);
            constantMask = given[port].constant_mask;
        }
        for (uint32_t c = 0; c < present; ++c) {
            const float* data = data32[c];
            if (data != nullptr) {
                ++arrived;
                // A channel keeps the inputs silent only if its bit in constant_mask is set and
                // its first sample is 0. Bits repeat every 64 channels.
                if (silent && ((constantMask & (uint64_t(1) << (c % 64))) == 0 || data[0] != 0.0f))
                    silent = false;
            }
            *next++ = data != nullptr ? data : zero;
        }
        for (uint32_t c = present; c < channels; ++c)
            *next++ = zero;
    }
    buffers.inputCount = static_cast<uint32_t>(next - buffers.inputs);
    buffers.inputsSilent = silent;
    // The sidechain counts as connected only when the host supplied at least as many channel
    // pointers as the ports expect. For a stereo effect with a stereo sidechain that needs 4, and
    // main input alone gives 2. An instrument with no sidechain expects 0 and is always connected.
    getProcessor().setSideChainConnected(arrived >= expectedInputChannels_);

    // Outputs: the first output port, at most its own channel count; the
    // rest write into scratch.
    clap_audio_buffer_t* const mainOut = process.audio_outputs != nullptr && process.audio_outputs_count > 0
                                             ? &process.audio_outputs[0]
                                             : nullptr;
    buffers.mainOut = mainOut;
    float* const* const out32 = mainOut != nullptr ? mainOut->data32 : nullptr;
    // Only the first output port is written. Channels the host leaves out, or provides beyond
    // outputChannels_, are not written to.
    const uint32_t outputsGiven = out32 != nullptr ? std::min(mainOut->channel_count, outputChannels_) : 0;
    float* const scratch = scratch_.data();
    for (uint32_t c = 0; c < outputChannels_; ++c) {
        float* data = c < outputsGiven ? out32[c] : nullptr;
        // Each missing channel gets its own stretch of scratch, maxFrames_ floats long, so
        // channels do not share memory.
        buffers.outputs[c] = data != nullptr ? data : scratch + std::size_t(c) * maxFrames_;
    }
    return buffers;
}

[[gnu::always_inline]] inline void
ClapPluginAdapter::applyTransport(const clap_event_transport_t* transport) {
    // Transport, once per block. A tempo that is absent, not finite or not
    // positive counts as the fallback.
    float tempo = GenericPluginProcessor::kFallbackTempo;
    float position = 0.0f;
    bool playing = false;
    if (transport != nullptr) {
        // An absent, non-finite or non-positive tempo leaves the fallback tempo in place.
        if ((transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite(transport->tempo) &&
            transport->tempo > 0.0)
            tempo = static_cast<float>(transport->tempo);
        // song_pos_beats is fixed-point, so dividing by CLAP_BEATTIME_FACTOR gives beats. A value
        // of three times the factor gives position 3.0.
        if ((transport->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
            position = static_cast<float>(static_cast<double>(transport->song_pos_beats) /
                                          static_cast<double>(CLAP_BEATTIME_FACTOR));
        // Without a transport, the processor sees the fallback tempo, position 0 and stopped.
        playing = (transport->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    }
    getProcessor().setTransport(tempo, position, 0, playing);
}

inline int32_t ClapPluginAdapter::runProcessor(const float* const* inputs, uint32_t inputCount,
                                               float* const* outputs, uint32_t frames, bool inputsSilent) {
    // The processor runs inside this call's control-word scope.
    int32_t status = (inputsSilent ? GenericPluginProcessor::kStatusInputQuiet : 0) |
                     GenericPluginProcessor::kStatusControlWordSet;
    // Null outputs (the zero-frame run that empties the MIDI queue) are passed with a channel
    // count of 0.
    getProcessor().process(inputs, static_cast<int32_t>(inputCount), outputs,
                           outputs != nullptr ? static_cast<int32_t>(outputChannels_) : 0,
                           static_cast<int32_t>(frames), &status);
    // After each run the queue counts as empty again, so queueMidi accepts new events up to
    // kMaxQueuedMidi.
    queuedMidi_.store(0, std::memory_order_relaxed);
    return status;
}

inline void ClapPluginAdapter::markOutputSilence(const HostBuffers& buffers, bool silent) {
    clap_audio_buffer_t* mainOut = buffers.mainOut;
    // The mask is set only if the host's port has exactly the adapter's channel count. All ones
    // marks every channel constant, and 0 clears the marking when there is sound.
    if (mainOut != nullptr && mainOut->channel_count == outputChannels_)
        mainOut->constant_mask = silent ? 0xFFFFFFFFu : 0u;
}

[[gnu::noinline]] void ClapPluginAdapter::renderChunks(const clap_process_t& process,
                                                       const HostBuffers& buffers, uint32_t eventCount,
                                                       EventWalk& walk) {
    const uint32_t frames = process.frames_count;
    // The walk: chunks end at parameter values later in the block, where the
    // MIDI queue is full, and at the largest block the buffers were sized for.
    bool outputSilent = true;
    // Each pass runs one chunk and moves chunkStart to its end until the block is covered. With
    // 1024 frames, maxFrames_ 512 and no events, the chunks are 0 to 512 and 512 to 1024.
    while (walk.chunkStart < frames) {
        // Once every event is consumed, the chunk ends at the block's end, still capped by
        // maxFrames_.
        uint32_t end = walk.index < eventCount
                           ? processInputEvents(walk, process.in_events, eventCount, frames, WalkMode::kChunk)
                           : frames;
        const uint32_t chunkStart = walk.chunkStart;
        end = std::min({end, frames, chunkStart + maxFrames_});
        // A full queue at the chunk's start gives a run of no frames.
        if (end <= chunkStart && !walk.midiFull) end = std::min(frames, chunkStart + maxFrames_);
        // The first chunk starts where the host's buffers do; a later one
        // moves every pointer but the zero buffer and scratch to its start.
        const float* const* chunkInputs = buffers.inputs;
        float* const* chunkOutputs = buffers.outputs;
        const float* movedInputs[kMaxInputChannels];
        float* movedOutputs[kMaxOutputChannels];
        if (chunkStart > 0) {
            for (uint32_t c = 0; c < buffers.inputCount; ++c)
                movedInputs[c] = buffers.inputs[c] == zeroBuffer_.data() ? buffers.inputs[c]
                                                                         : buffers.inputs[c] + chunkStart;
            for (uint32_t c = 0; c < outputChannels_; ++c) {
                float* const output = buffers.outputs[c];
                const bool intoScratch =
                    output >= scratch_.data() && output < scratch_.data() + scratch_.size();
                movedOutputs[c] = intoScratch ? output : output + chunkStart;
            }
            chunkInputs = movedInputs;
            chunkOutputs = movedOutputs;
        }
        const int32_t status = runProcessor(chunkInputs, buffers.inputCount, chunkOutputs, end - chunkStart,
                                            buffers.inputsSilent);
        // The block is silent only if every chunk reported silence.
        outputSilent = outputSilent && (status & GenericPluginProcessor::kStatusOutputSilent) != 0;
        walk.chunkStart = end;
    }
    markOutputSilence(buffers, outputSilent);
}

// --- State

bool ClapPluginAdapter::saveState(const clap_ostream_t* stream) {
    if (stream == nullptr || stream->write == nullptr) return false;
    // The buffer is opened binary for reading and writing, so the two sections are written and
    // later read back byte for byte.
    std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
    GenericPlugin& model = getModel();
    // Parameter values come first, then host state. loadState reads them in the same order.
    if (!model.writeParameterState(bytes)) return false;
    if (!model.writeHostState(bytes)) return false;
    const std::string data = bytes.str();
    std::size_t written = 0;
    while (written < data.size()) {
        const int64_t n = stream->write(stream, data.data() + written, data.size() - written);
        // A write of 0 or less, or one claiming more than was offered, fails the save. Partial
        // writes are continued from where they stopped.
        if (n < 1 || uint64_t(n) > data.size() - written) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool ClapPluginAdapter::loadState(const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    std::string data;
    char buffer[kStateReadBytes];
    for (;;) {
        // The stream is read in pieces of kStateReadBytes until read returns 0. A negative or
        // oversized count fails the load.
        const int64_t n = stream->read(stream, buffer, sizeof buffer);
        if (n < 0 || uint64_t(n) > sizeof buffer) return false;
        if (n == 0) break;
        // The whole state is capped at kMaxStateBytes, so a stream that does not end cannot grow
        // the string without limit.
        if (data.size() + uint64_t(n) > kMaxStateBytes) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    std::stringstream bytes(data, std::ios::in | std::ios::binary);
    GenericPlugin& model = getModel();
    // Read and checked whole before any of it is applied: a refused state
    // leaves the instance as it was.
    std::vector<float> values;
    GenericPlugin::HostStateChunk chunk;
    // Either section failing to parse refuses the load before anything is applied.
    if (!GenericPluginBase::readParameterValues(bytes, values) || !model.readHostStateChunk(bytes, chunk))
        return false;
    // A chunk of version 3 or later has always been saved with its settings
    // block: one that ends where the block begins (or inside its tag) is cut.
    if (chunk.version >= 3 && !chunk.settings.present) return false;
    // Values are applied before host state. The resync below then brings the processor in line
    // with both.
    model.applyParameterValues(values);
    model.applyHostState(chunk);
    {
        // A whole state, as a preset is: with the light reset the processor
        // switches to it (while playing, through its fade), so that what
        // the old state left in the lines is not replayed at the new gains.
        ScopedLock hold(binding_->getLock());
        binding_->syncParameters(GenericPlugin::kResyncLightReset);
    }
    // The load set every value without reporting each one: the host reads
    // them all again, so its sliders, lanes and undo agree with the plug-in.
    if (hostParams_ != nullptr && hostParams_->rescan != nullptr)
        hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    return true;
}
