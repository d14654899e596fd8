/*
 * Implements the host that plug-ins under test see: a clap_host_t whose host_data points back at
 * its TestHost, extension tables whose callbacks count calls and report misuse, and a violation
 * list. Each callback recovers its TestHost through from(host), checks the thread where the call
 * has a thread rule, and records the call in calls_. Extensions can be withdrawn one at a time
 * through offered_, so a test can present a host lacking any of them. Tables added with
 * addExtension take precedence over the built-in ones. request_callback posts to a dispatcher
 * whose callback runs the plug-in's registered main-thread callback.
 */
#include "tools/testhost/TestHost.h"

#include <cstring>
#include <utility>

namespace {

// One bit per HostExtension value: with a count of n, the low n bits are set (n 3 gives 0b111).
// The shift needs the count below 32.
constexpr uint32_t kAllExtensions = (1u << kHostExtensionCount) - 1;

// The answers come from answersMainThread and answersAudioThread, not straight from the thread
// ids, so a test can choose what the audio thread claims to be.
const clap_host_thread_check_t kThreadCheck = {
    [](const clap_host_t* host) { return static_cast<TestHost*>(host->host_data)->answersMainThread(); },
    [](const clap_host_t* host) { return static_cast<TestHost*>(host->host_data)->answersAudioThread(); },
};

} // namespace

const char* hostExtensionId(HostExtension extension) {
    switch (extension) {
    case HostExtension::kThreadCheck:
        return CLAP_EXT_THREAD_CHECK;
    case HostExtension::kLog:
        return CLAP_EXT_LOG;
    case HostExtension::kParams:
        return CLAP_EXT_PARAMS;
    case HostExtension::kState:
        return CLAP_EXT_STATE;
    case HostExtension::kLatency:
        return CLAP_EXT_LATENCY;
    case HostExtension::kTail:
        return CLAP_EXT_TAIL;
    case HostExtension::kAudioPorts:
        return CLAP_EXT_AUDIO_PORTS;
    case HostExtension::kNotePorts:
        return CLAP_EXT_NOTE_PORTS;
    case HostExtension::kPresetLoad:
        return CLAP_EXT_PRESET_LOAD;
    case HostExtension::kTrackInfo:
        return CLAP_EXT_TRACK_INFO;
    case HostExtension::kGui:
        return CLAP_EXT_GUI;
    }
    return "";
}

TestHost::TestHost(std::string name)
    : name_(std::move(name)), mainThread_(std::this_thread::get_id()), offered_(kAllExtensions) {
    host_ = {};
    host_.clap_version = CLAP_VERSION_INIT;
    host_.host_data = this;
    host_.name = name_.c_str();
    host_.vendor = "Varnel tests";
    host_.url = "https://varnel.example/test-host";
    host_.version = "1.0.0";
    // The lambdas capture nothing, so they convert to the C function pointers the struct needs,
    // and they reach this instance through host_data.
    host_.get_extension = [](const clap_host_t* host, const char* id) { return from(host).extension(id); };
    host_.request_restart = [](const clap_host_t* host) { ++from(host).calls_.requestRestart; };
    host_.request_process = [](const clap_host_t* host) { ++from(host).calls_.requestProcess; };
    // May be called from any thread; it only counts the call and posts to the dispatcher.
    host_.request_callback = [](const clap_host_t* host) {
        ++from(host).calls_.requestCallback;
        from(host).dispatcher_->post();
    };
    // The dispatcher's callback counts onMainThread and forwards to whatever callback HostedPlugin
    // has set, doing nothing after it has been cleared.
    dispatcher_ = MainThreadDispatcher::create([this] {
        ++calls_.onMainThread;
        if (mainThreadCallback_) mainThreadCallback_();
    });
}

TestHost::~TestHost() = default;

bool TestHost::answersMainThread() const {
    // On the audio thread, audioThreadAnswer_ decides the reply: kMain makes it claim the main
    // thread, and kAudio makes answersAudioThread claim the audio thread. Any other answer makes
    // both false there.
    return isMainThread() || (isAudioThread() && audioThreadAnswer_.load() == AudioThreadAnswer::kMain);
}

bool TestHost::answersAudioThread() const {
    return isAudioThread() && audioThreadAnswer_.load() == AudioThreadAnswer::kAudio;
}

void TestHost::offer(HostExtension extension, bool offered) {
    // The bit index is the enumerator value, the same layout kAllExtensions uses.
    uint32_t bit = 1u << static_cast<uint32_t>(extension);
    if (offered)
        offered_ |= bit;
    else
        offered_ &= ~bit;
}

void TestHost::offerAll(bool offered) {
    offered_ = offered ? kAllExtensions : 0;
}

bool TestHost::offers(HostExtension extension) const {
    return (offered_.load() >> static_cast<uint32_t>(extension)) & 1u;
}

void TestHost::addExtension(const std::string& id, const void* table) {
    // Replaces any earlier table for the same id, and the table is looked up before the built-in
    // ones.
    extraExtensions_[id] = table;
}

void TestHost::setMainThreadCallback(std::function<void()> callback) {
    mainThreadCallback_ = std::move(callback);
}

int TestHost::pumpMainThread() {
    // Pumping off the main thread is reported, but the pump still runs.
    requireMainThread("the host's pump");
    return dispatcher_->pump();
}

void TestHost::reportViolation(const std::string& what) {
    // Locked because violations arrive from both the main and the audio thread.
    std::lock_guard lock(violationsMutex_);
    violations_.push_back(what);
}

std::vector<std::string> TestHost::violations() const {
    std::lock_guard lock(violationsMutex_);
    // Returns a copy taken under the lock, so the caller can read it while reports keep coming.
    return violations_;
}

void TestHost::clearViolations() {
    std::lock_guard lock(violationsMutex_);
    violations_.clear();
}

void TestHost::requireMainThread(const char* call) {
    if (!isMainThread())
        reportViolation(std::string(call) + " called off the main thread" +
                        (isAudioThread() ? " (on the audio thread)" : ""));
}

const void* TestHost::extension(const char* id) const {
    // A null id returns at once, before the map lookup, which would build a std::string from it.
    if (!id) return nullptr;
    auto extra = extraExtensions_.find(id);
    if (extra != extraExtensions_.end()) return extra->second;

    // The tables are static and shared by every TestHost; each callback finds its instance through
    // from(host).
    static const clap_host_log_t log = {
        [](const clap_host_t* host, clap_log_severity severity, const char* message) {
            // Only fatal and misbehaving severities become violations; other messages are dropped.
            if (severity == CLAP_LOG_FATAL || severity == CLAP_LOG_HOST_MISBEHAVING ||
                severity == CLAP_LOG_PLUGIN_MISBEHAVING)
                from(host).reportViolation(std::string("log: ") + (message ? message : "(null)"));
        }};
    static const clap_host_params_t params = {
        [](const clap_host_t* host, clap_param_rescan_flags flags) {
            TestHost& self = from(host);
            self.requireMainThread("params.rescan");
            // Flags are recorded only on the main thread, so calls_ vectors are not changed from
            // other threads.
            if (self.isMainThread()) self.calls_.paramsRescan.push_back(flags);
        },
        [](const clap_host_t* host, clap_id, clap_param_clear_flags) {
            from(host).requireMainThread("params.clear");
            ++from(host).calls_.paramsClear;
        },
        [](const clap_host_t* host) {
            TestHost& self = from(host);
            // request_flush is counted on any thread, but a call from the audio thread is also
            // reported.
            if (self.isAudioThread()) self.reportViolation("params.request_flush called on the audio thread");
            ++self.calls_.requestFlush;
        },
    };
    static const clap_host_state_t state = {[](const clap_host_t* host) {
        from(host).requireMainThread("state.mark_dirty");
        ++from(host).calls_.markDirty;
    }};
    static const clap_host_latency_t latency = {[](const clap_host_t* host) {
        TestHost& self = from(host);
        self.requireMainThread("latency.changed");
        // latency.changed is accepted only while activating_ is set, which HostedPlugin::activate
        // sets around the plug-in's activate.
        if (!self.activating_.load()) self.reportViolation("latency.changed called outside activate");
        ++self.calls_.latencyChanged;
    }};
    // Counted on any thread, with no thread check.
    static const clap_host_tail_t tail = {[](const clap_host_t* host) { ++from(host).calls_.tailChanged; }};
    static const clap_host_audio_ports_t audioPorts = {
        [](const clap_host_t* host, uint32_t) {
            from(host).requireMainThread("audio_ports.is_rescan_flag_supported");
            return true;
        },
        [](const clap_host_t* host, uint32_t) {
            from(host).requireMainThread("audio_ports.rescan");
            ++from(host).calls_.audioPortsRescan;
        },
    };
    static const clap_host_note_ports_t notePorts = {
        [](const clap_host_t* host) -> uint32_t {
            from(host).requireMainThread("note_ports.supported_dialects");
            // Reports support for both the CLAP and the MIDI note dialects.
            return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        },
        [](const clap_host_t* host, uint32_t) {
            from(host).requireMainThread("note_ports.rescan");
            ++from(host).calls_.notePortsRescan;
        },
    };
    static const clap_host_preset_load_t presetLoad = {
        [](const clap_host_t* host, uint32_t, const char* location, const char*, int32_t,
           const char* message) {
            TestHost& self = from(host);
            self.requireMainThread("preset_load.on_error");
            if (self.isMainThread())
                self.calls_.presetErrors.push_back(std::string(location ? location : "") + ": " +
                                                   (message ? message : "(null)"));
        },
        [](const clap_host_t* host, uint32_t, const char* location, const char*) {
            TestHost& self = from(host);
            self.requireMainThread("preset_load.loaded");
            if (self.isMainThread()) self.calls_.presetsLoaded.push_back(location ? location : "");
        },
    };
    static const clap_host_track_info_t trackInfo = {[](const clap_host_t* host, clap_track_info_t* info) {
        TestHost& self = from(host);
        self.requireMainThread("track_info.get");
        // Fails when the caller passes no struct or the test has set no track info.
        if (!info || !self.trackInfo_) return false;
        *info = *self.trackInfo_;
        return true;
    }};
    static const clap_host_gui_t gui = {
        [](const clap_host_t* host) { from(host).requireMainThread("gui.resize_hints_changed"); },
        [](const clap_host_t* host, uint32_t width, uint32_t height) {
            TestHost& self = from(host);
            self.requireMainThread("gui.request_resize");
            // Off the main thread, the request is refused without being recorded.
            if (!self.isMainThread()) return false;
            self.calls_.resizeRequests.emplace_back(width, height);
            // The handler may call back into the plug-in: a copy keeps it
            // alive should it replace itself.
            const std::function<bool(uint32_t, uint32_t)> handler = self.resizeHandler_;
            return handler ? handler(width, height) : false;
        },
        [](const clap_host_t* host) {
            from(host).requireMainThread("gui.request_show");
            // The host always refuses requests to show or hide the GUI.
            return false;
        },
        [](const clap_host_t* host) {
            from(host).requireMainThread("gui.request_hide");
            return false;
        },
        [](const clap_host_t* host, bool) {
            TestHost& self = from(host);
            self.requireMainThread("gui.closed");
            if (self.isMainThread()) ++self.calls_.guiClosed;
        },
    };

    // Pairs each built-in extension with its table for the id lookup below.
    static const std::pair<HostExtension, const void*> tables[] = {
        {HostExtension::kThreadCheck, &kThreadCheck},
        {HostExtension::kLog, &log},
        {HostExtension::kParams, &params},
        {HostExtension::kState, &state},
        {HostExtension::kLatency, &latency},
        {HostExtension::kTail, &tail},
        {HostExtension::kAudioPorts, &audioPorts},
        {HostExtension::kNotePorts, &notePorts},
        {HostExtension::kPresetLoad, &presetLoad},
        {HostExtension::kTrackInfo, &trackInfo},
        {HostExtension::kGui, &gui},
    };
    for (const auto& [extension, table] : tables)
        if (std::strcmp(id, hostExtensionId(extension)) == 0) return offers(extension) ? table : nullptr;
    return nullptr;
}
