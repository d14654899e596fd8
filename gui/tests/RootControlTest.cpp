/*
 * Exercises the window root through two interfaces: the test interface, whose root keeps a log of
 * timer and gesture calls, and the headless interface, which takes input, paints into a back
 * buffer and moves an injected clock so timed behaviour can be checked without waiting. Probe
 * controls record what reaches them into string vectors, and each test compares that log, or the
 * root's own state, with an expected sequence. The cases cover mouse capture, the dirty area,
 * delayed and double clicks, wheel gestures, painting, the root's reentrant lock, its liveness
 * token and full-screen switching.
 */
#include "gui/RootControl.h"

#include "gui/Modifiers.h"
#include "gui/RootLockScope.h"
#include "gui/headless/HeadlessInterface.h"
#include "gui/tests/TestInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gui {
namespace {

// Control that records, under its name, each loss of the mouse capture before the base class
// handles it, so the order against the root's change event shows in the shared log.
class CaptureProbe : public Control {
public:
    CaptureProbe(UserInterface& ui, std::vector<std::string>& log, std::string name)
        : Control(ui), log_(log), name_(std::move(name)) {}
    void captureLost() override {
        log_.push_back(name_ + " lost");
        Control::captureLost();
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Setting the same holder twice must notify once; moving the capture to b must tell a it lost it
// before the change event fires, and the root logs one gesture end.
TEST(RootControl, CaptureChangesTellTheOldHolderThenListeners) {
    test::TestInterface ui;
    RootControl& root = ui.root();
    std::vector<std::string> log;
    root.captureChangedEvent.setHandler(NotifyEvent::bind([&] { log.push_back("changed"); }));
    CaptureProbe a(ui, log, "a"), b(ui, log, "b");
    // With no capture the root itself receives events.
    EXPECT_EQ(root.getEventTarget(), &root);
    root.setMouseCapture(&a);
    root.setMouseCapture(&a); // the same holder: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(root.getEventTarget(), &a);
    root.setMouseCapture(&b);
    EXPECT_EQ(log, (std::vector<std::string>{"changed", "a lost", "changed"}));
    EXPECT_EQ(ui.root().log, (std::vector<std::string>{"end gesture"}));
    // Clearing the capture returns events to the root and still fires the change event.
    root.setMouseCapture(nullptr);
    EXPECT_EQ(root.getEventTarget(), &root);
    EXPECT_EQ(log.back(), "changed");
}

// The dirty area is the bounding box of the added rectangles, with an empty rectangle ignored:
// {10,10,20,20} and {50,5,60,15} give left 10, top 5, right 60, bottom 20; had the empty one
// counted, the box would reach the origin.
TEST(RootControl, CollectsTheWindowsDirtyArea) {
    test::TestInterface ui;
    RootControl& root = ui.root();
    root.setBounds({0, 0, 300, 200});
    // Starts from an empty area so only the rectangles below count.
    root.clearDirtyRect();
    root.addDirtyRect({10, 10, 20, 20});
    root.addDirtyRect({});
    root.addDirtyRect({50, 5, 60, 15});
    EXPECT_EQ(root.getDirtyRect(), Rect(10, 5, 60, 20));
    root.clearDirtyRect();
    EXPECT_TRUE(root.getDirtyRect().isEmpty());
}

// Setting and clearing the pending click must switch the click timer on and then off, as the
// root's log shows.
TEST(RootControl, PendingClickStartsAndStopsTheTimer) {
    test::TestInterface ui;
    Control a(ui);
    ui.root().setPendingClick(&a);
    EXPECT_EQ(ui.root().getPendingClick(), &a);
    ui.root().clearPendingClick();
    EXPECT_EQ(ui.root().getPendingClick(), nullptr);
    EXPECT_EQ(ui.root().log, (std::vector<std::string>{"click timer on", "click timer off"}));
}

using headless::HeadlessInterface;

// Formats a point as x,y for log lines with the stream's default float formatting, so 10 prints as
// 10 and -0.2 as -0.2.
std::string format(const Point& p) {
    std::ostringstream out;
    out << p.x << "," << p.y;
    return out.str();
}

// Logs what reaches it: presses, releases, gesture phases and scroll offers.
class InputProbe : public Control {
public:
    // Sits at 100,50 with size 200 by 100 under the root, so a root point such as 110,60 arrives
    // as 10,10 in the probe's own coordinates.
    InputProbe(UserInterface& ui, std::vector<std::string>& log) : Control(ui), log_(log) {
        setBoundsXYWH(100, 50, 200, 100);
        parent.setValue(ui.rootControl());
    }
    void mouseDown(int button, const Point& point, int modifiers) override {
        log_.push_back("down " + std::to_string(button) + " " + format(point) + " " +
                       std::to_string(modifiers));
        Control::mouseDown(button, point, modifiers);
    }
    void mouseUp(int button, const Point& point, int modifiers) override {
        log_.push_back("up " + std::to_string(button) + " " + std::to_string(modifiers));
        Control::mouseUp(button, point, modifiers);
    }
    // Logs each gesture phase with its local point and the headless clock; a change (phase 1) is
    // refused while declineChanges is positive, other changes go to the base class, and every
    // other phase is accepted.
    bool gesture(int kind, int phase, const Point& point, int modifiers, const Point& first,
                 const Point& second, float factor) override {
        // Valid only because every InputProbe in this file lives in a HeadlessInterface.
        const auto* pui = static_cast<HeadlessInterface*>(&userInterface());
        log_.push_back("gesture " + std::to_string(phase) + " at " + format(point) + " t" +
                       std::to_string(pui->time()));
        if (phase == 1 && declineChanges > 0) {
            --declineChanges;
            return false;
        }
        if (phase == 1) return Control::gesture(kind, phase, point, modifiers, first, second, factor);
        return true;
    }
    // Accepts every primary scroll offer; the delta is logged through format as delta,0.
    bool scroll(const Point&, int, float delta, int axis) override {
        log_.push_back("scroll " + std::to_string(axis) + " " + format(Point(delta, 0)));
        return true;
    }
    // Refuses every secondary offer, so a wheel message that only reaches this path reports not
    // handled.
    bool scrollSecondary(const Point&, int, float delta, int axis) override {
        log_.push_back("secondary " + std::to_string(axis) + " " + format(Point(delta, 0)));
        return false;
    }
    // Number of upcoming gesture changes to refuse; each refusal uses one.
    int declineChanges = 0;

private:
    std::vector<std::string>& log_;
};

// Bit 128 on a left press turns it into button 1 and is removed when the only other bit is 8; with
// 4 or 1 alongside, the press stays button 0 and all its bits pass through, so 128|4 arrives as
// 132. The release matches the press, and afterwards the left button is not reported held.
TEST(RootControl, LeftPressWithExactlyBit128IsARightPress) {
    struct Case {
        int modifiers;
        int button; // as the controls see it
        int seenModifiers;
    };
    for (const Case& c : {Case{128, 1, 0}, Case{128 | 8, 1, 8}, Case{128 | 4, 0, 132}, Case{128 | 1, 0, 129},
                          Case{0, 0, 0}}) {
        HeadlessInterface ui;
        std::vector<std::string> log;
        // Attached to the root through its parent property in the constructor; the test keeps no
        // pointer to it.
        new InputProbe(ui, log);
        ui.mouseDown(0, Point(110, 60), c.modifiers);
        ui.mouseUp(0, Point(110, 60), c.modifiers);
        ASSERT_EQ(log.size(), 2u) << c.modifiers;
        EXPECT_EQ(log[0], "down " + std::to_string(c.button) + " 10,10 " + std::to_string(c.seenModifiers));
        EXPECT_EQ(log[1], "up " + std::to_string(c.button) + " " + std::to_string(c.seenModifiers));
        EXPECT_FALSE(ui.root().isLeftButtonHeld());
    }
}

// The wheel reaches a control only when there is a distance. The primary offer carries the speed,
// with 3.5 arriving as 1 and -0.2 unchanged; with zero speed the raw distance, 250, goes to the
// secondary offer, whose refusal makes the whole call unhandled.
TEST(RootControl, WheelOffersClampedSpeedAndRawDistance) {
    struct Case {
        Point speed;
        Point distance;
        bool handled;
        std::vector<std::string> offers;
    };
    const Case cases[] = {
        {{0, 3.5f}, {0, 0}, false, {}}, // no distance: nothing, whatever the speed
        {{0, 3.5f}, {0, 30}, true, {"scroll 1 1,0"}},
        {{0, -0.2f}, {0, -12}, true, {"scroll 1 -0.2,0"}},
        {{0, 0}, {0, 250}, false, {"secondary 1 250,0"}},
    };
    for (const Case& c : cases) {
        HeadlessInterface ui;
        std::vector<std::string> log;
        new InputProbe(ui, log);
        EXPECT_EQ(ui.mouseWheel(Point(150, 80), 0, c.speed, c.distance, 1.0f), c.handled);
        std::vector<std::string> offers;
        // Gesture phases are checked in other tests; only the scroll offers are compared here.
        for (const std::string& line : log)
            if (line.rfind("gesture", 0) != 0) offers.push_back(line);
        EXPECT_EQ(offers, c.offers) << format(c.distance);
    }
}

// A gesture begins with phases 0 and 1 at the first wheel message, each further message is a
// change reported at the starting point, and 500 ms after the last one it ends. The message at
// t300 moves the end to t800, inside the advance to t900, and the third message starts a new
// gesture.
TEST(RootControl, WheelMessagesFormGesturesThatEndAfter500Milliseconds) {
    HeadlessInterface ui;
    std::vector<std::string> log;
    new InputProbe(ui, log);
    const Point speed(0, 0.1f), distance(0, 10);
    EXPECT_TRUE(ui.mouseWheel(Point(150, 80), 0, speed, distance, 1.0f));
    ui.advance(300);
    // The gesture stays where it began, wherever the pointer is now.
    EXPECT_TRUE(ui.mouseWheel(Point(160, 90), 0, speed, distance, 1.0f));
    // Crosses t800, where the end timer fires inside advance.
    ui.advance(600);
    EXPECT_TRUE(ui.mouseWheel(Point(150, 80), 0, speed, distance, 1.0f));
    std::vector<std::string> phases;
    for (const std::string& line : log)
        if (line.rfind("gesture", 0) == 0) phases.push_back(line);
    EXPECT_EQ(phases, (std::vector<std::string>{"gesture 0 at 50,30 t0", "gesture 1 at 50,30 t0",
                                                "gesture 1 at 50,30 t300", "gesture 2 at 0,0 t800",
                                                "gesture 0 at 50,30 t900", "gesture 1 at 50,30 t900"}));
}

// A refused change makes mouseWheel return false but still restarts the end timer: the change at
// t100 pushes the end to t600, so nothing ends at t599 and the end appears one millisecond later.
TEST(RootControl, DeclinedChangeInARunningGestureStillEndsIt) {
    HeadlessInterface ui;
    std::vector<std::string> log;
    auto* probe = new InputProbe(ui, log);
    const Point speed(0, 0.1f), distance(0, 10);
    EXPECT_TRUE(ui.mouseWheel(Point(150, 80), 0, speed, distance, 1.0f));
    ui.advance(100);
    probe->declineChanges = 1;
    EXPECT_FALSE(ui.mouseWheel(Point(150, 80), 0, speed, distance, 1.0f));
    ui.advance(499);
    EXPECT_NE(log.back().rfind("gesture 2", 0), 0u);
    ui.advance(1);
    EXPECT_EQ(log.back(), "gesture 2 at 0,0 t600");
}

// A button release ends the running wheel gesture at once, at t50, and the end timer must not log
// a second end later.
TEST(RootControl, ReleaseEndsTheGestureAtOnce) {
    HeadlessInterface ui;
    std::vector<std::string> log;
    new InputProbe(ui, log);
    ui.mouseWheel(Point(150, 80), 0, Point(0, 0.1f), Point(0, 10), 1.0f);
    ui.advance(50);
    ui.mouseUp(0, Point(150, 80));
    EXPECT_NE(std::find(log.begin(), log.end(), "gesture 2 at 0,0 t50"), log.end());
    const std::size_t count = log.size();
    // A full second is far past the 500 ms timeout, so any leftover timer would have logged by
    // now.
    ui.advance(1000);
    EXPECT_EQ(log.size(), count);
}

// Turns on delayed and double clicks for a control and counts its delayed-click events.
class ClickCounter {
public:
    explicit ClickCounter(Control& control) {
        control.delayedClick.setValue(true);
        control.delayedClickEvent.addHandler(NotifyEvent::bind([this] { ++delayed; }));
        control.doubleClickEnabled.setValue(true);
    }
    int delayed = 0;
};

// After a click the control waits as the pending click; it fires after 500 ms, on a move beyond
// the threshold or on a new press, while a press marked as a double click drops it without firing.
TEST(RootControl, PendingClickFiresOnTimerMoveOrPressAndADoubleClickDropsIt) {
    enum class Then { kWait, kMoveFar, kMoveNear, kPress, kDoubleClick };
    struct Case {
        Then then;
        int delayedClicks;
    };
    for (const Case& c : {Case{Then::kWait, 1}, Case{Then::kMoveFar, 1}, Case{Then::kMoveNear, 0},
                          Case{Then::kPress, 1}, Case{Then::kDoubleClick, 0}}) {
        HeadlessInterface ui;
        std::vector<std::string> log;
        auto* probe = new InputProbe(ui, log);
        ClickCounter counter(*probe);
        ui.mouseDown(0, Point(110, 60));
        ui.mouseUp(0, Point(110, 60));
        ASSERT_EQ(ui.root().getPendingClick(), probe);
        switch (c.then) {
        case Then::kWait:
            ui.advance(499);
            EXPECT_EQ(counter.delayed, 0);
            ui.advance(1);
            break;
        case Then::kMoveFar:
            // 4.5 to the side fires, while 4 on each axis in the next case does not, although that
            // point lies farther away in straight-line distance (about 5.7), so the threshold is
            // applied per axis.
            ui.mouseMove(Point(114.5f, 60));
            break;
        case Then::kMoveNear:
            ui.mouseMove(Point(114, 64)); // the threshold itself is not beyond it
            break;
        case Then::kPress:
            ui.mouseDown(0, Point(110, 60));
            break;
        case Then::kDoubleClick:
            ui.mouseDown(0, Point(110, 60), RootControl::kDoubleClickBit);
            EXPECT_EQ(ui.root().getPendingClick(), nullptr);
            break;
        }
        EXPECT_EQ(counter.delayed, c.delayedClicks) << int(c.then);
    }
}

// The second press of a double click goes to the control that took the
// first, wherever it is now; when that control died in between, it goes to
// nothing, never to a control that came under the pointer meanwhile.
TEST(RootControl, TheSecondClickOfADoubleClickGoesToTheControlThatTookTheFirst) {
    enum class Between {
        kNothing,
        kAnotherAppears,
        kFirstMovesAway,
        kFirstDiesAnotherAppears,
        kFirstLeavesTheTreeAnotherAppears
    };
    struct Case {
        Between between;
        const char* first;  // what the first control logs of the second press
        const char* second; // what the control that appeared logs of it
    };
    // Expected logs are joined with |; an empty string means the control saw nothing of the second
    // press. When the first control is gone, the press reaches no one and only the release reaches
    // the new control.
    for (const Case& c : {Case{Between::kNothing, "down 0 10,10 72|up 0 0", ""},
                          Case{Between::kAnotherAppears, "down 0 10,10 72|up 0 0", ""},
                          Case{Between::kFirstMovesAway, "down 0 10,-290 72|up 0 0", ""},
                          Case{Between::kFirstDiesAnotherAppears, "", "up 0 0"},
                          Case{Between::kFirstLeavesTheTreeAnotherAppears, "", "up 0 0"}}) {
        SCOPED_TRACE(int(c.between));
        HeadlessInterface ui;
        std::vector<std::string> firstLog, secondLog;
        auto* first = new InputProbe(ui, firstLog);
        ui.mouseDown(0, Point(110, 60), kLeftButton);
        ui.mouseUp(0, Point(110, 60));
        // Only what follows the first click is compared.
        firstLog.clear();
        InputProbe* second = nullptr;
        // From here first is not used again in this case.
        if (c.between == Between::kFirstDiesAnotherAppears) delete first;
        if (c.between == Between::kFirstMovesAway) first->setBoundsXYWH(100, 350, 200, 100);
        std::unique_ptr<InputProbe> detached;
        if (c.between == Between::kFirstLeavesTheTreeAnotherAppears) {
            // Detached from the root, then owned by detached so it is destroyed when the iteration
            // ends.
            first->parent.setValue(nullptr);
            detached.reset(first);
        }
        if (c.between == Between::kAnotherAppears || c.between == Between::kFirstDiesAnotherAppears ||
            c.between == Between::kFirstLeavesTheTreeAnotherAppears)
            second = new InputProbe(ui, secondLog);
        ui.mouseDown(0, Point(110, 60), kLeftButton | RootControl::kDoubleClickBit);
        ui.mouseUp(0, Point(110, 60));
        auto joined = [](const std::vector<std::string>& log) {
            std::string text;
            for (const std::string& line : log)
                text += (text.empty() ? "" : "|") + line;
            return text;
        };
        EXPECT_EQ(joined(firstLog), c.first);
        EXPECT_EQ(joined(secondLog), c.second);
        // A later plain press goes where the pointer is.
        if (second != nullptr) {
            secondLog.clear();
            ui.mouseDown(0, Point(110, 60), kLeftButton);
            EXPECT_EQ(joined(secondLog), "down 0 10,10 8");
        }
    }
}

// The first paint fills the whole 40 by 30 buffer with the root's grey and empties the dirty area;
// later paints touch only what was invalidated, which the blue overwrite makes visible: after
// invalidating 0,0 to 10,10, pixel 5,5 is grey again while 20,20 stays blue.
TEST(RootControl, PaintsOnlyTheDirtyAreaAndNothingWhenItIsEmpty) {
    HeadlessInterface ui(40, 30);
    ui.paint();
    EXPECT_EQ(ui.backBuffer().pixelAt(5, 5), Color(192, 192, 192, 255));
    EXPECT_TRUE(ui.root().getDirtyRect().isEmpty());
    ui.backBuffer().fillRect(Rect(0, 0, 40, 30), Color(0, 0, 255, 255));
    ui.paint(); // nothing dirty: nothing painted
    EXPECT_EQ(ui.backBuffer().pixelAt(5, 5), Color(0, 0, 255, 255));
    ui.root().invalidateRect(Rect(0, 0, 10, 10));
    ui.paint();
    EXPECT_EQ(ui.backBuffer().pixelAt(5, 5), Color(192, 192, 192, 255));
    EXPECT_EQ(ui.backBuffer().pixelAt(20, 20), Color(0, 0, 255, 255));
}

// Takes the lock on a second thread through ScopedLock; join waits for that thread, so the flag is
// read only after it finished.
bool lockableFromAnotherThread(RootControl& root) {
    std::atomic<bool> locked{false};
    std::thread([&] {
        ScopedLock lock(root);
        locked = true;
    }).join();
    return locked;
}

// Another thread's tryEnter, which gives the lock back at once.
bool lockableWithoutBlocking(RootControl& root) {
    bool locked = false;
    std::thread([&] {
        locked = root.tryEnter();
        // The lock is given back on the same thread that took it.
        if (locked) root.unlock();
    }).join();
    return locked;
}

// A handler that releases the root lock, as a modal call would, must let another thread in and let
// nested messages run; reacquireLock with the saved value restores depth 1, and after the message
// the depth is back at 0.
TEST(RootControl, ReleasedLockLetsOthersInAndComesBackAtItsDepth) {
    HeadlessInterface ui;
    RootControl& root = ui.root();
    std::vector<std::string> log;
    auto* probe = new InputProbe(ui, log);
    int depthInside = -1, nestedDepth = -1, depthAfter = -1;
    bool othersGotIn = false;
    probe->pressEvent.addHandler(NotifyEvent::bind([&] {
        depthInside = root.lockDepth();
        const int saved = root.releaseLock(); // a modal call begins
        othersGotIn = lockableFromAnotherThread(root);
        // Dispatched while the lock is released; its own scope has ended by the time the depth is
        // read, so the depth is 0.
        ui.mouseMove(Point(120, 70)); // a message the modal loop dispatches
        nestedDepth = root.lockDepth();
        root.reacquireLock(saved);
        depthAfter = root.lockDepth();
    }));
    ui.mouseDown(0, Point(110, 60));
    EXPECT_EQ(depthInside, 1);
    EXPECT_TRUE(othersGotIn);
    EXPECT_EQ(nestedDepth, 0);
    EXPECT_EQ(depthAfter, 1);
    EXPECT_EQ(root.lockDepth(), 0);
    EXPECT_TRUE(lockableFromAnotherThread(root));
    // releaseLock with nothing held returns 0, and reacquireLock(0) leaves the depth at 0.
    EXPECT_EQ(root.releaseLock(), 0); // nothing held: nothing freed
    root.reacquireLock(0);
    EXPECT_EQ(root.lockDepth(), 0);
}

// The lock knows its holder: a caller that took it outside any scope still
// holds it after releaseLock (which frees nothing at depth 0), and a scope
// inside such a hold leaves it held once releaseLock has run.
TEST(RootControl, LockRecordsItsHolderAndCount) {
    test::TestInterface ui;
    RootControl& root = ui.root();
    // Reads heldByCurrentThread from a different thread; starts true so a missed read would fail
    // the check.
    auto heldElsewhere = [&] {
        bool held = true;
        std::thread([&] { held = root.heldByCurrentThread(); }).join();
        return held;
    };
    EXPECT_FALSE(root.heldByCurrentThread());
    root.lock(); // outside any scope: depth 0
    EXPECT_EQ(root.holdCount(), 1);
    EXPECT_FALSE(heldElsewhere());
    EXPECT_EQ(root.releaseLock(), 0);
    EXPECT_TRUE(root.heldByCurrentThread());
    {
        RootLockScope scope(root);
        EXPECT_EQ(root.holdCount(), 2);
        const int saved = root.releaseLock();
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(root.holdCount(), 1) << "the outer hold stays";
        EXPECT_FALSE(lockableWithoutBlocking(root));
        root.reacquireLock(saved);
    }
    root.unlock();
    EXPECT_FALSE(root.heldByCurrentThread());
    EXPECT_EQ(root.holdCount(), 0);
    EXPECT_TRUE(lockableWithoutBlocking(root));

    // With no holder left, tryEnter succeeds on this thread and counts as one hold.
    ASSERT_TRUE(root.tryEnter());
    EXPECT_EQ(root.holdCount(), 1);
    root.unlock();
    EXPECT_EQ(root.holdCount(), 0);
}

// The handler destroys the whole interface in the middle of the message. raw keeps the pointer
// because reset clears ui, and the token, taken before, still reports that the root died.
TEST(RootControl, ScopeLeavesADeadRootAlone) {
    auto ui = std::make_unique<HeadlessInterface>();
    std::vector<std::string> log;
    auto* probe = new InputProbe(*ui, log);
    RootControl::LivenessToken token = ui->root().liveness();
    probe->pressEvent.addHandler(NotifyEvent::bind([&] { ui.reset(); }));
    HeadlessInterface* raw = ui.get();
    raw->mouseDown(0, Point(110, 60)); // the host closes the editor inside the message
    EXPECT_FALSE(token->alive);
}

// Root that records, for each full-screen switch, whether it is paused and whether the device
// backing uses its second table at that moment.
class FullScreenRoot : public headless::HeadlessRootControl {
public:
    FullScreenRoot(UserInterface& ui, std::vector<std::string>& log) : HeadlessRootControl(ui), log_(log) {}
    void enterFullScreen() override { record("enter"); }
    void leaveFullScreen() override { record("leave"); }

private:
    void record(const std::string& what) {
        log_.push_back(what + (isPaused() ? " paused" : "") +
                       (userInterface().deviceBacking().useSecondTable.getValue() ? " second" : ""));
    }
    std::vector<std::string>& log_;
};

// The switched event precedes the enter call; entering runs paused with the second table, leaving
// runs paused without it, and afterwards the root is no longer paused.
TEST(RootControl, FullScreenSwitchPausesAndUsesTheSecondScaleTable) {
    HeadlessInterface ui;
    std::vector<std::string> log;
    FullScreenRoot root(ui, log);
    root.fullScreenSwitchedEvent.addHandler(NotifyEvent::bind([&] { log.push_back("switched"); }));
    root.fullScreen.setValue(true);
    EXPECT_FALSE(root.isPaused());
    root.fullScreen.setValue(false);
    EXPECT_EQ(log, (std::vector<std::string>{"switched", "enter paused second", "switched", "leave paused"}));
}

} // namespace
} // namespace gui
