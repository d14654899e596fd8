#pragma once

// The contract of an instance's CLAP entry points: CLAP names, for every
// call a host makes into a plug-in instance, the thread it makes it on and
// the state the instance must be in (activated or not, processing or not, a
// gui created or not), and a host may offer clap.thread-check to tell its
// threads apart. Each entry point names both (guardedCall below).
//
// Where the checks are built in (the VARNEL_THREAD_CHECKS build option), a
// call from another thread, or in another state, is the host's misbehaviour:
// it is reported through the host's log (clap.log, severity "host
// misbehaving") with its reason, once per entry point and instance, so that
// a host calling process from the wrong thread logs one line, not one a
// block. Then the call is carried out wherever that is safe, because a real
// host's slip must not cost the user audio:
//  - a call on a thread the host's check calls wrong is carried out as if
//    it came on the right one (hosts render offline on threads their own
//    check disowns);
//  - process while active but not processing starts processing first, as
//    start_processing would; start_processing while processing starts it
//    again; stop_processing while not processing has nothing to stop;
//  - deactivate while processing stops processing first; destroy while
//    active or processing stops and deactivates before the instance goes.
// Refused (the entry point answers as for a failure) is only a call that
// would break the instance or that CLAP gives no meaning: process, reset,
// start_processing, stop_processing or deactivate while not active (no
// buffers), activate or audio-ports-config select while active, a clap.gui
// call with no gui created and clap.gui create with one created; the
// instance refuses null pointers and bad arguments itself. The thread part
// needs the host's thread check: without it every thread counts as the
// expected one. Without the host's log nothing is said. Built without the
// checks, nothing is reported; the instance still carries out and refuses
// the same calls, as its own operations decide.
//
// Lifetime: bound to the host record in the instance's init (the first call
// that may ask the host for extensions); the host outlives it.
//
// Threads: the checks run on any thread, the audio thread included: they
// take no lock and allocate nothing (the report is composed on the stack,
// the reported entry points are kept in a fixed table of atomic slots), and
// call only the host's thread check and log, which CLAP makes thread-safe.

#include "clap/ClapAbi.h"

#include <atomic>
#include <cstddef>

#ifndef VARNEL_THREAD_CHECKS
#define VARNEL_THREAD_CHECKS 1
#endif

enum class ClapThread {
    kMain,             // the host's main thread
    kAudio,            // the host's audio thread
    kMainOrAudio,      // either (clap.tail get)
    kAudioWhileActive, // the audio thread while the instance is active, else the main thread
    kAny,              // any thread (get_extension): nothing to check
};

// What an entry point asks of the instance's state besides its thread.
// Refused when it breaks the part after "refused"; reported and carried
// out when it breaks the rest.
enum class ClapState {
    kAny,
    kInactive,   // not activated (refused): activate, audio-ports-config select; destroy
    kActive,     // activated (refused): reset
    kActiveIdle, // activated (refused), not processing: start_processing, deactivate
    kProcessing, // activated (refused), processing: process, stop_processing
    kGui,        // a gui created (refused): every clap.gui call but the api queries and create
    kNoGui,      // no gui created (refused): clap.gui create
};

// Where an instance stands when it is called.
struct ClapStateNow {
    bool active = false;
    bool processing = false;
    bool gui = false;
};

class ClapThreadCheck {
public:
    static constexpr bool kEnforced = VARNEL_THREAD_CHECKS != 0;
    // A report's length, its end included; a longer call name is cut.
    static constexpr std::size_t kReportSize = 128;
    // Entry points whose report is remembered: more than an instance has
    // (about fifty); once they are all taken, further ones stay quiet.
    static constexpr std::size_t kRememberedCalls = 64;

    // Without a host: every thread is the expected one and nothing is
    // reported.
    ClapThreadCheck() = default;
    explicit ClapThreadCheck(const clap_host_t* host) { bind(host); }
    ClapThreadCheck(const ClapThreadCheck&) = delete;
    ClapThreadCheck& operator=(const ClapThreadCheck&) = delete;

    // Asks the host for its thread check and log (once, in init).
    void bind(const clap_host_t* host);

    // Whether the calling thread is `expected` (for kAudioWhileActive, as
    // `active` says), as far as the host tells: true when it offers no
    // thread check. Elsewhere it reports "<call> called off the <thread>
    // thread"; the call is carried out all the same.
    // `call` names the entry point in the report and in the table of
    // reported ones, so it lives as long as the check (a string literal).
    // Both checks are inline: an entry point names its thread and state as
    // constants, so all that is left of a passed check is the host's call
    // and a look at the state.
    bool onThread(ClapThread expected, bool active, const char* call) const noexcept {
        if (threads_ == nullptr || expected == ClapThread::kAny) return true;
        if (expected == ClapThread::kAudioWhileActive)
            expected = active ? ClapThread::kAudio : ClapThread::kMain;
        bool on = false;
        switch (expected) {
        case ClapThread::kMain:
            on = isMain();
            break;
        case ClapThread::kAudio:
            on = isAudio();
            break;
        default:
            on = isMain() || isAudio();
            break;
        }
        if (!on) report(call, offThread(expected));
        return on;
    }
    // Whether a call may go on in state `now`: false when it is refused.
    // A state other than `required` is reported, for example "<call> called
    // while not processing", whether or not the call goes on.
    bool inState(ClapState required, const ClapStateNow& now, const char* call) const noexcept {
        const StateBreak broken = stateBroken(required, now);
        if (broken.reason != nullptr) report(call, broken.reason);
        return !broken.refused;
    }

private:
    bool isMain() const noexcept {
        return threads_->is_main_thread == nullptr || threads_->is_main_thread(host_);
    }
    bool isAudio() const noexcept {
        return threads_->is_audio_thread == nullptr || threads_->is_audio_thread(host_);
    }
    static const char* offThread(ClapThread expected) noexcept {
        switch (expected) {
        case ClapThread::kMain:
            return "called off the main thread";
        case ClapThread::kAudio:
            return "called off the audio thread";
        default:
            return "called off the main and audio threads";
        }
    }
    // How a call in state `now` breaks `required`: its reason (null when it
    // keeps it) and whether it is refused.
    struct StateBreak {
        const char* reason = nullptr;
        bool refused = false;
    };
    static StateBreak stateBroken(ClapState required, const ClapStateNow& now) noexcept {
        constexpr StateBreak kKept{};
        constexpr StateBreak kActiveRefused{"called while active", true};
        constexpr StateBreak kInactiveRefused{"called while not active", true};
        switch (required) {
        case ClapState::kInactive:
            return now.active ? kActiveRefused : kKept;
        case ClapState::kActive:
            return now.active ? kKept : kInactiveRefused;
        case ClapState::kActiveIdle:
            if (!now.active) return kInactiveRefused;
            return now.processing ? StateBreak{"called while processing", false} : kKept;
        case ClapState::kProcessing:
            if (!now.active) return kInactiveRefused;
            return now.processing ? kKept : StateBreak{"called while not processing", false};
        case ClapState::kGui:
            return now.gui ? kKept : StateBreak{"called with no gui created", true};
        case ClapState::kNoGui:
            return now.gui ? StateBreak{"called with a gui already created", true} : kKept;
        default:
            return kKept;
        }
    }
    // Reports "<call> <reason>" unless `call` was reported before.
    void report(const char* call, const char* reason) const noexcept;
    // Marks `call` as reported; false when it was already.
    bool firstReport(const char* call) const noexcept;

    const clap_host_t* host_ = nullptr;
    const clap_host_thread_check_t* threads_ = nullptr;
    const clap_host_log_t* log_ = nullptr;
    // The names of the entry points reported so far, null from the first
    // free slot on.
    mutable std::atomic<const char*> reported_[kRememberedCalls] = {};
};

// An entry point's guard: runs body(instance) when the host's plug-in record
// has an instance (Instance::from) and the call is not refused
// (instance.calledOn(expected, required, call), which reports a wrong thread
// or state); otherwise, and when body throws, it answers `failure`, so no
// exception crosses the C boundary.
template <class Instance, class R, class F>
R guardedCall(const clap_plugin_t* plugin, ClapThread expected, ClapState required, const char* call,
              R failure, F&& body) noexcept {
    try {
        Instance* instance = Instance::from(plugin);
        if (instance == nullptr || !instance->calledOn(expected, required, call)) return failure;
        return body(*instance);
    } catch (...) {
        return failure;
    }
}

// The same for an entry point that any state of the instance may take.
template <class Instance, class R, class F>
R guardedCall(const clap_plugin_t* plugin, ClapThread expected, const char* call, R failure,
              F&& body) noexcept {
    return guardedCall<Instance>(plugin, expected, ClapState::kAny, call, failure, static_cast<F&&>(body));
}
