/*
 * Tests ClapThreadCheck, which asks the CLAP host whether a call runs on the thread it needs
 * (onThread) and whether the plugin's current state allows it (inState), and reports any mismatch
 * once per entry point through the host's log. onThread returns false whenever it reports. inState
 * returns false only where the state would break the instance; other wrong states are reported and
 * the call still goes on. What the check can see or say depends on the thread-check and log
 * extensions the host offers. Neither check may allocate, since it can run on the audio thread,
 * and a report is cut to fit ClapThreadCheck::kReportSize.
 */
#include "clap/ClapThreadCheck.h"

#include "foundation/tests/AllocationCounter.h"
#include "tools/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Where a test call is made: the host's main thread, its audio thread, or a thread that is
// neither.
enum class Caller { kMain, kAudio, kNeither };

// Used only to label SCOPED_TRACE output.
const char* callerName(Caller caller) {
    switch (caller) {
    case Caller::kMain:
        return "main";
    case Caller::kAudio:
        return "audio";
    default:
        return "neither";
    }
}

// Runs `call` on the test host's main thread (this one), on its audio
// thread, or on a thread that is neither.
void runOn(::TestHost& host, Caller caller, const std::function<void()>& call) {
    switch (caller) {
    case Caller::kMain:
        call();
        break;
    case Caller::kAudio:
        // The caller reads the call's result right after runOn returns, so the call must have
        // finished by then.
        host.audioThread().run(call);
        break;
    case Caller::kNeither:
        // A fresh thread counts as neither main nor audio; join() makes its result visible before
        // runOn returns.
        std::thread(call).join();
        break;
    }
}

// The violations TestHost is expected to hold: each logged message prefixed with "log: ", and an
// empty list when the report is null, meaning nothing should be logged.
std::vector<std::string> logged(const char* report) {
    return report != nullptr ? std::vector<std::string>{std::string("log: ") + report}
                             : std::vector<std::string>{};
}

TEST(ClapThreadCheckTest, ACallOffItsThreadIsToldWithOneReport) {
    ::TestHost host;
    // One row per combination of expected thread, activation and caller. kAudioWhileActive expects
    // the audio thread while active and the main thread while inactive. kMainOrAudio accepts
    // either of those two, and kAny accepts every caller.
    struct Case {
        ClapThread expected;
        bool active;
        Caller caller;
        const char* call;
        const char* report; // null: the call is on its thread
    } cases[] = {
        {ClapThread::kMain, false, Caller::kMain, "clap.params count", nullptr},
        {ClapThread::kMain, false, Caller::kAudio, "clap.params count",
         "clap.params count called off the main thread"},
        {ClapThread::kMain, true, Caller::kNeither, "init", "init called off the main thread"},
        {ClapThread::kAudio, true, Caller::kAudio, "process", nullptr},
        {ClapThread::kAudio, true, Caller::kMain, "process", "process called off the audio thread"},
        {ClapThread::kMainOrAudio, false, Caller::kMain, "clap.tail get", nullptr},
        {ClapThread::kMainOrAudio, true, Caller::kAudio, "clap.tail get", nullptr},
        {ClapThread::kMainOrAudio, false, Caller::kNeither, "clap.tail get",
         "clap.tail get called off the main and audio threads"},
        {ClapThread::kAudioWhileActive, true, Caller::kAudio, "clap.params flush", nullptr},
        {ClapThread::kAudioWhileActive, true, Caller::kMain, "clap.params flush",
         "clap.params flush called off the audio thread"},
        {ClapThread::kAudioWhileActive, false, Caller::kMain, "clap.params flush", nullptr},
        {ClapThread::kAudioWhileActive, false, Caller::kAudio, "clap.params flush",
         "clap.params flush called off the main thread"},
        {ClapThread::kAny, false, Caller::kNeither, "get_extension", nullptr},
        {ClapThread::kAny, true, Caller::kAudio, "get_extension", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " on the " + callerName(c.caller) + " thread" +
                     (c.active ? ", active" : ""));
        // Each case must see only its own report, if any.
        host.clearViolations();
        // A shared instance would stay silent on a later row that reuses a call name, because each
        // instance reports each entry point only once.
        const ClapThreadCheck check(host.clapHost()); // a new instance: nothing reported yet
        bool allowed = false;
        // The lambda captures by reference, so `allowed` is written on whichever thread runOn
        // picked.
        runOn(host, c.caller, [&] { allowed = check.onThread(c.expected, c.active, c.call); });
        // A call is allowed exactly when it draws no report.
        EXPECT_EQ(allowed, c.report == nullptr);
        EXPECT_EQ(host.violations(), logged(c.report));
    }
    host.clearViolations();
}

// A state that would break the instance refuses the call; the rest is
// reported and the call goes on.
TEST(ClapThreadCheckTest, ACallInTheWrongStateIsReportedAndRefusedOnlyWhereItBreaks) {
    ::TestHost host;
    // The fields are read from these constants as active, processing, gui created.
    constexpr ClapStateNow kInactive{false, false, false};
    constexpr ClapStateNow kActive{true, false, false};
    constexpr ClapStateNow kProcessing{true, true, false};
    constexpr ClapStateNow kWithGui{false, false, true};
    struct Case {
        ClapState required;
        ClapStateNow now;
        const char* call;
        const char* report; // null: the state is the one required
        // Only some wrong states refuse. Calling deactivate while processing, or process while
        // active but idle, is reported and still carried out.
        bool refused;
    } cases[] = {
        {ClapState::kAny, kProcessing, "clap.params count", nullptr, false},
        {ClapState::kInactive, kInactive, "activate", nullptr, false},
        {ClapState::kInactive, kActive, "activate", "activate called while active", true},
        {ClapState::kActive, kActive, "reset", nullptr, false},
        {ClapState::kActive, kProcessing, "reset", nullptr, false},
        {ClapState::kActive, kInactive, "reset", "reset called while not active", true},
        {ClapState::kActiveIdle, kActive, "start_processing", nullptr, false},
        {ClapState::kActiveIdle, kInactive, "start_processing", "start_processing called while not active",
         true},
        {ClapState::kActiveIdle, kProcessing, "deactivate", "deactivate called while processing", false},
        {ClapState::kProcessing, kProcessing, "process", nullptr, false},
        {ClapState::kProcessing, kInactive, "process", "process called while not active", true},
        {ClapState::kProcessing, kActive, "process", "process called while not processing", false},
        {ClapState::kGui, kWithGui, "clap.gui show", nullptr, false},
        {ClapState::kGui, kProcessing, "clap.gui show", "clap.gui show called with no gui created", true},
        {ClapState::kNoGui, kActive, "clap.gui create", nullptr, false},
        {ClapState::kNoGui, kWithGui, "clap.gui create", "clap.gui create called with a gui already created",
         true},
    };
    for (const Case& c : cases) {
        // The report text when there is one, else the call name, tells the rows apart.
        SCOPED_TRACE(c.report != nullptr ? c.report : c.call);
        host.clearViolations();
        const ClapThreadCheck check(host.clapHost());
        // inState returns true unless the state refuses the call, even when it reports.
        EXPECT_EQ(check.inState(c.required, c.now, c.call), !c.refused);
        EXPECT_EQ(host.violations(), logged(c.report));
    }
    host.clearViolations();
}

// A host that keeps calling wrongly logs one line per entry point, whatever
// the reasons; the calls are carried out or refused as each one's state says.
TEST(ClapThreadCheckTest, EachEntryPointIsReportedOnce) {
    ::TestHost host;
    // One instance for every call, so its record of reported entry points carries from call to
    // call.
    const ClapThreadCheck check(host.clapHost());
    constexpr ClapStateNow kActive{true, false, false};
    // A name in another buffer counts as the same entry point.
    const std::string process = "process";
    EXPECT_FALSE(check.onThread(ClapThread::kAudio, true, "process"));
    // Still refused, but "process" is already reported, so nothing more is logged.
    EXPECT_FALSE(check.onThread(ClapThread::kAudio, true, "process"));
    // Wrong state (active, not processing) but not refused. The name matches by text, so this adds
    // no second "process" line.
    EXPECT_TRUE(check.inState(ClapState::kProcessing, kActive, process.c_str()));
    EXPECT_FALSE(check.inState(ClapState::kInactive, kActive, "activate"));
    // Refused again with no new line: two lines in all, one per entry point.
    EXPECT_FALSE(check.inState(ClapState::kInactive, kActive, "activate"));
    EXPECT_EQ(host.violations(), (std::vector<std::string>{"log: process called off the audio thread",
                                                           "log: activate called while active"}));
    // Another instance has its own record.
    host.clearViolations();
    // A new instance starts with an empty record, so "activate" is reported again.
    const ClapThreadCheck other(host.clapHost());
    EXPECT_FALSE(other.inState(ClapState::kInactive, kActive, "activate"));
    EXPECT_EQ(host.violations(), logged("activate called while active"));
    host.clearViolations();
}

// What the check can tell depends on what the host offers: without a thread
// check every thread is the expected one (the state is still checked);
// without a log nothing is said.
TEST(ClapThreadCheckTest, TheHostsOffersDecide) {
    ::TestHost host;
    constexpr ClapStateNow kInactive{false, false, false};
    // Built with no host: every thread passes and nothing can be logged, yet the state check still
    // refuses.
    const ClapThreadCheck unbound;
    EXPECT_TRUE(unbound.onThread(ClapThread::kAudio, true, "process"));
    EXPECT_FALSE(unbound.inState(ClapState::kProcessing, kInactive, "process"));

    // Without the thread-check extension, the audio-only call from the main thread is allowed,
    // while the state report still reaches the log.
    host.offer(HostExtension::kThreadCheck, false);
    const ClapThreadCheck blind(host.clapHost());
    EXPECT_TRUE(blind.onThread(ClapThread::kAudio, true, "process"));
    EXPECT_FALSE(blind.inState(ClapState::kProcessing, kInactive, "process"));
    EXPECT_EQ(host.violations(), logged("process called while not active"));
    host.clearViolations();

    host.offer(HostExtension::kThreadCheck, true);
    // With the log withdrawn, calls are still refused but no line is recorded.
    host.offer(HostExtension::kLog, false);
    const ClapThreadCheck mute(host.clapHost());
    EXPECT_FALSE(mute.onThread(ClapThread::kAudio, true, "process"));
    EXPECT_FALSE(mute.inState(ClapState::kActive, kInactive, "reset"));
    EXPECT_TRUE(host.violations().empty());
}

// A host whose threads are told by a flag and whose log keeps the last
// report in place, allocating nothing itself.
struct FlagHost {
    // Decides which of the two thread-check callbacks answers true.
    std::atomic<bool> onAudio{false};
    std::atomic<int> reports{0};
    // Zero-initialised, and strncpy never writes the last byte, so last always stays terminated.
    char last[256] = {};

    // Recovers the FlagHost from the host_data pointer set in the test.
    static FlagHost& of(const clap_host_t* host) { return *static_cast<FlagHost*>(host->host_data); }
    // Function-local statics with capture-less lambdas, which convert to the plain function
    // pointers the CLAP structs hold. The first thread callback answers is_main_thread and the
    // second is_audio_thread.
    static const void* extension(const clap_host_t*, const char* id) {
        static const clap_host_thread_check_t threads{
            [](const clap_host_t* host) { return !of(host).onAudio.load(); },
            [](const clap_host_t* host) { return of(host).onAudio.load(); }};
        static const clap_host_log_t log{[](const clap_host_t* host, clap_log_severity, const char* message) {
            FlagHost& self = of(host);
            std::strncpy(self.last, message, sizeof self.last - 1);
            ++self.reports;
        }};
        if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &threads;
        if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &log;
        return nullptr;
    }
};

// The check allocates nothing, a report included (it may run on the audio
// thread); a long call name is cut so that the report fits its size.
TEST(ClapThreadCheckTest, TheCheckAllocatesNothingAndCutsLongNames) {
    FlagHost flags;
    clap_host_t host{};
    host.host_data = &flags;
    host.get_extension = &FlagHost::extension;
    // Built before the counter starts, so construction is not counted.
    const ClapThreadCheck check(&host);
    // From here the host says every call is on the audio thread.
    flags.onAudio = true;
    const std::string longName(300, 'x');

    test::AllocationCounter counter;
    const bool onAudio = check.onThread(ClapThread::kAudio, true, "process");
    // Off the main thread: report 1.
    const bool offMain = check.onThread(ClapThread::kMain, true, "clap.params count");
    // Active but not processing: report 2, yet the call is not refused.
    const bool idle =
        check.inState(ClapState::kProcessing, ClapStateNow{true, false, false}, "stop_processing");
    // An all-false state is inactive: report 3, and reset is refused.
    const bool inactive = check.inState(ClapState::kActive, ClapStateNow{}, "reset");
    // Off the main thread again: report 4, made with a 300-character name.
    const bool cut = check.onThread(ClapThread::kMain, true, longName.c_str());
    EXPECT_EQ(counter.allocations(), 0u);

    EXPECT_TRUE(onAudio);
    EXPECT_FALSE(offMain);
    EXPECT_TRUE(idle);
    EXPECT_FALSE(inactive);
    EXPECT_FALSE(cut);
    EXPECT_EQ(flags.reports.load(), 4);
    const std::string off = " called off the main thread";
    // The suffix is 27 characters, so the name keeps kReportSize - 28 of its 300 and the whole
    // report takes kReportSize - 1 bytes plus its terminator.
    EXPECT_EQ(std::string(flags.last),
              longName.substr(0, ClapThreadCheck::kReportSize - 1 - off.size()) + off);
}

} // namespace
