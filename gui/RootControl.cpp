/*
 * Routes platform pointer and wheel input into the control tree, tracking the mouse capture, a
 * delayed single click, the first press of a double click and a timed wheel gesture. It also keeps
 * the window's dirty area for painting and counts holds of the lock it shares with the render
 * thread. Most input paths hold a liveness token across each dispatch and return at once when a
 * handler destroyed the root. The wheel and single-click timers are created lazily and null their
 * own pointers when destroyed.
 */
#include "gui/RootControl.h"

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Timer.h"
#include "gui/UserInterface.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// Wheel distances at or below this on both axes count as no movement, so handleMouseWheel returns
// false without starting a gesture.
constexpr float kNoDistance = 1.1920929e-7f;
// A left press counts as right-button emulation only when, of the bits in this mask, the emulation
// bit alone is set; any other mask bit present keeps it a plain left press.
constexpr int kRightEmulationMask = 0x187;

Point clampSpeed(const Point& speed) {
    // Each axis is clamped to [-1, 1] on its own: a speed of (3, -0.5) becomes (1, -0.5).
    return {std::clamp(speed.x, -1.0f, 1.0f), std::clamp(speed.y, -1.0f, 1.0f)};
}

bool timerRunning(const Timer* timer) {
    return timer != nullptr && timer->enabled.getValue();
}

} // namespace

RootControl::RootControl(UserInterface& userInterface)
    : Control(userInterface), fullScreen(this, false), liveness_(std::make_shared<Liveness>()) {}

RootControl::~RootControl() {
    // Ended first so any token holder sees the root as dead before members are torn down.
    endLiveness();
    // Destroyed inside a message: the lock that message took goes with it.
    if (lockDepth_ > 0) {
        // One unlock suffices whatever the depth: the scope locked only once, when the depth went
        // from 0 to 1.
        lockDepth_ = 0;
        unlock();
    }
    // The timers' destroy handlers null these pointers, so a timer destroyed earlier is not
    // deleted twice here.
    delete gestureTimer_;
    delete singleClickTimer_;
}

void RootControl::endLiveness() {
    liveness_->alive.store(false, std::memory_order_release);
}

Point RootControl::convertToControl(const Control& control, const Point& point) {
    return control.fromRoot(point);
}

// ---- the lock ----------------------------------------------------------------

void RootControl::lock() {
    LockedObject::lock();
    noteLocked();
}

bool RootControl::tryEnter() {
    if (!LockedObject::tryEnter()) return false;
    noteLocked();
    return true;
}

void RootControl::noteLocked() {
    // Only the first hold records the owner; after two lock calls the count is 2 and the owner
    // stays until both are undone.
    if (holdCount_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void RootControl::unlock() {
    // The owner is cleared before the base unlock, while this thread still holds the lock, keeping
    // owner_ written only by the holder.
    if (--holdCount_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
    LockedObject::unlock();
}

int RootControl::releaseLock() {
    // Depth 3 returns 3 but unlocks once, matching the single lock the scope took;
    // reacquireLock(3) likewise locks once.
    const int depth = lockDepth_;
    if (depth >= 1) {
        lockDepth_ = 0;
        unlock();
    }
    return depth;
}

void RootControl::reacquireLock(int depth) {
    if (depth <= 0) return;
    lock();
    lockDepth_ = depth;
}

void RootControl::unlockSaved() {
    if (lockDepth_ < 1) return;
    lockDepth_ = 0;
    unlock();
}

void RootControl::enterFullScreen() {}

void RootControl::leaveFullScreen() {}

// ---- capture and the pending click ------------------------------------------

void RootControl::setMouseCapture(Control* control) {
    // Setting the same holder again neither ends the gesture nor fires the capture-changed event.
    if (control == captureHolder_) return;
    if (Control* previous = captureHolder_) {
        // The gesture ends while the previous holder still has the capture; captureLost then runs
        // with the capture already cleared, so a re-entrant call does not reach it again.
        endGesture();
        captureHolder_ = nullptr;
        previous->captureLost();
    }
    captureHolder_ = control;
    captureChangedEvent.notify(this);
}

void RootControl::setPendingClick(Control* control) {
    pendingClick_ = control;
    if (control != nullptr) startSingleClickTimer();
}

void RootControl::clearPendingClick() {
    pendingClick_ = nullptr;
    stopSingleClickTimer();
}

void RootControl::startSingleClickTimer() {
    if (singleClickTimer_ == nullptr) {
        singleClickTimer_ = userInterface().createTimer();
        singleClickTimer_->tickEvent.setHandler(NotifyEvent::bind(this, &RootControl::singleClickTick));
        singleClickTimer_->destroyEvent.addHandler(
            NotifyEvent::bind([this] { singleClickTimer_ = nullptr; }));
    }
    // Without a platform delegate the single click waits 500 ms.
    int interval = 500;
    if (userInterface().hasPlatformDelegate())
        interval = userInterface().platformDelegate().doubleClickTime();
    singleClickTimer_->interval.setValue(interval);
    // Disabling before enabling restarts the countdown when the timer is already running.
    singleClickTimer_->enabled.setValue(false);
    singleClickTimer_->enabled.setValue(true);
}

void RootControl::stopSingleClickTimer() {
    if (singleClickTimer_ != nullptr) singleClickTimer_->enabled.setValue(false);
}

void RootControl::firePendingClick() {
    Control* pending = pendingClick_;
    clearPendingClick();
    // Cleared first: the click's handlers may delete the control or press again.
    if (pending != nullptr) pending->fireEvent8();
}

void RootControl::singleClickTick() {
    firePendingClick();
}

void RootControl::startTimer(int, int) {}

void RootControl::stopTimer(int) {}

// ---- pointer input ----------------------------------------------------------

void RootControl::handleMouseDown(int button, const Point& point, int modifiers) {
    userInterface().setPointerDrag(UserInterface::PointerDrag::kIdle);
    // A new press settles the waiting click: a plain press fires it at once, while the second
    // press of a double click drops it.
    if (pendingClick_ != nullptr) {
        if ((modifiers & kDoubleClickBit) == 0)
            firePendingClick();
        else
            clearPendingClick();
    }
    if (button == kMouseLeft && (modifiers & kRightEmulationMask) == kRightEmulationBit) {
        // The emulated press becomes a right press (1) with the bit removed; rightEmulation_ makes
        // the matching release convert the same way.
        button = 1;
        modifiers &= ~kRightEmulationBit;
        rightEmulation_ = true;
    } else {
        rightEmulation_ = false;
        if (button == kMouseLeft) leftButtonHeld_ = true;
    }
    const LivenessToken token = liveness_;
    Control* target = getEventTarget();
    // A synthetic move to the press point comes first, so the target sees the pointer where it is
    // pressed.
    target->dispatchMouseMove(convertToControl(*target, point), modifiers | kSyntheticMoveBits);
    if (!token->alive) return;
    target = pressReceiver(button, point, modifiers);
    const bool first = button == kMouseLeft && (modifiers & kDoubleClickBit) == 0;
    if (first) {
        // Recorded before the press: a control that dies while it takes
        // the press leaves the second click nothing to go to.
        firstPress_ = target == this ? reachedAt(point) : target;
        firstPressGone_ = false;
    }
    if (target != nullptr) {
        target->dispatchMouseDown(button, convertToControl(*target, point), modifiers);
        if (!token->alive) return;
    }
    lastPress_ = point;
    // A control that handed the press on (the capture) took it.
    if (first && !firstPressGone_ && captureHolder_ != nullptr) firstPress_ = captureHolder_;
}

Control* RootControl::reachedAt(const Point& point) {
    Control* reached = this;
    Point local = point;
    while (Control* child = reached->findChildAt(local)) {
        // Each step subtracts the child's origin: a point (15, 25) over a child at (10, 20)
        // becomes (5, 5) inside it.
        local = local - child->bounds.getValue().topLeft();
        reached = child;
    }
    return reached;
}

Control* RootControl::pressReceiver(int button, const Point& point, int modifiers) {
    Control* target = getEventTarget();
    // Only the second left press of a double click without a capture holder is redirected; every
    // other press goes to the event target.
    if (button != kMouseLeft || (modifiers & kDoubleClickBit) == 0 || target != this) return target;
    if (firstPressGone_) return nullptr;
    Control* first = firstPress_;
    if (first == nullptr || first == this) return target;
    // Taken out of the tree or hidden meanwhile: nothing takes the press.
    const Control* top = first;
    // Walking up to the top ancestor tells whether the first press's control is still attached to
    // this root.
    while (top->getParent() != nullptr)
        top = top->getParent();
    if (top != this || !first->isVisibleInTree()) return nullptr;
    // When the pointer still reaches that control, normal dispatch from the root gets there;
    // otherwise it gets the press directly.
    return reachedAt(point) == first ? target : first;
}

void RootControl::forgetFirstPress(const Control* control) {
    if (control == nullptr || control != firstPress_) return;
    firstPress_ = nullptr;
    // The flag makes the coming second press go to nothing rather than to whatever lies under the
    // pointer by then.
    firstPressGone_ = true;
}

void RootControl::handleMouseMove(const Point& point, int modifiers) {
    if (pendingClick_ != nullptr) {
        int threshold = 4;
        if (userInterface().hasPlatformDelegate())
            threshold = userInterface().platformDelegate().dragThreshold();
        const auto limit = static_cast<float>(threshold);
        // The waiting click fires once the pointer leaves the square around the last press: with
        // threshold 4, a press at (10, 10) and a move to (15, 10) gives 5 > 4.
        if (std::fabs(point.x - lastPress_.x) > limit || std::fabs(point.y - lastPress_.y) > limit)
            firePendingClick();
    }
    UserInterface& ui = userInterface();
    if (ui.pointerDrag() == UserInterface::PointerDrag::kMenuOpened) {
        ui.setPointerDrag(UserInterface::PointerDrag::kMoved);
        ui.intervalClock().restart();
    }
    const LivenessToken token = liveness_;
    Control* target = getEventTarget();
    target->dispatchMouseMove(convertToControl(*target, point), modifiers);
    if (!token->alive) return;
    // When the move released the capture, the root gets it too, so controls under the pointer see
    // it.
    if (target != this && getEventTarget() == this) dispatchMouseMove(point, modifiers);
}

void RootControl::handleMouseUp(int button, const Point& point, int modifiers) {
    if (rightEmulation_) {
        button = 1;
        modifiers &= ~kRightEmulationBit;
        rightEmulation_ = false;
    }
    const LivenessToken token = liveness_;
    // Ending the gesture first may run handlers that destroy the root, hence the check.
    endGesture();
    if (!token->alive) return;
    leftButtonHeld_ = false;
    Control* target = getEventTarget();
    target->dispatchMouseMove(convertToControl(*target, point), modifiers | kSyntheticMoveBits);
    if (!token->alive) return;
    // Read again because the synthetic move may have changed the capture holder.
    target = getEventTarget();
    target->dispatchMouseUp(button, convertToControl(*target, point), modifiers);
}

// ---- the wheel gesture ------------------------------------------------------

bool RootControl::handleMouseWheel(const Point& point, int modifiers, const Point& speed,
                                   const Point& distance, float factor) {
    // A zero-distance event never starts, extends or ends a gesture.
    if (std::fabs(distance.x) <= kNoDistance && std::fabs(distance.y) <= kNoDistance) return false;
    if (gestureTimer_ == nullptr) {
        gestureTimer_ = userInterface().createTimer();
        gestureTimer_->interval.setValue(kGestureTimeout);
        gestureTimer_->tickEvent.setHandler(NotifyEvent::bind(this, &RootControl::endGesture));
        gestureTimer_->destroyEvent.addHandler(NotifyEvent::bind([this] { gestureTimer_ = nullptr; }));
    }
    const LivenessToken token = liveness_;
    if (timerRunning(gestureTimer_)) {
        // The gesture continues; the countdown starts again below.
        gestureTimer_->enabled.setValue(false);
    } else {
        // At the start of a gesture, begin goes to the event target; if it declines and the
        // capture holder takes other gestures, the capture is dropped and the root gets begin
        // instead.
        gestureTimer_->interval.setValue(kGestureTimeout);
        const Point none(0.0f, 0.0f);
        Control* target = getEventTarget();
        const bool taken = target->dispatchGesture(
            kWheelGesture, kGestureBegin, convertToControl(*target, point), modifiers, none, none, 0.0f);
        if (!token->alive) return false;
        if (!taken && captureHolder_ != nullptr &&
            captureHolder_->captureState() >= CaptureState::kOtherGesture) {
            setMouseCapture(nullptr);
            if (!token->alive) return false;
            dispatchGesture(kWheelGesture, kGestureBegin, point, modifiers, none, none, 0.0f);
            if (!token->alive) return false;
        }
        // Target and origin are fixed here, so every change of this gesture goes to the same
        // control at the same point, wherever the pointer moves.
        gestureTarget_ = getEventTarget();
        gestureOrigin_ = convertToControl(*gestureTarget_, point);
    }
    const bool taken = dispatchWheelChange(point, modifiers, speed, distance, factor);
    if (!token->alive) return taken;
    // A declined change keeps a running gesture's countdown, so its end still comes.
    if (taken || gestureKinds_ != 0) {
        gestureTimer_->enabled.setValue(true);
        // Bit 0 marks a taken change; endGesture sends end only for kinds whose bit is set.
        if (taken) gestureKinds_ |= 1;
    }
    return taken;
}

bool RootControl::dispatchWheelChange(const Point& point, int modifiers, const Point& speed,
                                      const Point& distance, float factor) {
    if (gestureTarget_ != nullptr)
        return gestureTarget_->dispatchGesture(kWheelGesture, kGestureChange, gestureOrigin_, modifiers,
                                               clampSpeed(speed), distance, factor);
    // Without a recorded target (a handler ended the gesture meanwhile), the change goes to the
    // current event target at the current point.
    Control* target = getEventTarget();
    return target->dispatchGesture(kWheelGesture, kGestureChange, convertToControl(*target, point), modifiers,
                                   clampSpeed(speed), distance, factor);
}

void RootControl::endGesture() {
    // The running timer marks a live gesture; the state is cleared before any end is dispatched,
    // so a re-entrant call returns here.
    if (!timerRunning(gestureTimer_)) return;
    gestureTimer_->enabled.setValue(false);
    Control* target = gestureTarget_;
    const int kinds = gestureKinds_;
    gestureTarget_ = nullptr;
    gestureKinds_ = 0;
    if (target == nullptr) return;
    const LivenessToken token = liveness_;
    const Point none(0.0f, 0.0f);
    // Bit n of the saved kinds stands for gesture kind n, so up to two kinds get an end.
    for (int kind = 0; kind < 2; ++kind) {
        if ((kinds & (1 << kind)) == 0) continue;
        AliveGuard guard(target);
        bool taken = false;
        // A target without a capture passes end to its child at its own origin, the point shifted
        // into the child; when no child takes it, the target handles end itself.
        if (target->captureState() == CaptureState::kNone) {
            if (Control* child = target->findChildAt(none)) {
                const Point local = none - Point(child->bounds.getValue().left, child->bounds.getValue().top);
                taken = child->dispatchGesture(kind, kGestureEnd, local, 0, none, none, 0.0f);
            }
        }
        // Either the root or the target may die in a handler; both are checked before the next
        // step.
        if (!token->alive || !guard.alive()) return;
        if (!taken) target->gesture(kind, kGestureEnd, none, 0, none, none, 0.0f);
        if (!token->alive || !guard.alive()) return;
    }
}

// ---- painting and properties ------------------------------------------------

void RootControl::addDirtyRect(const Rect& rect) {
    unite(windowDirtyRect_, rect);
}

void RootControl::paint(Bitmap& bitmap) {
    // A dirty rectangle with no width or height paints nothing and stays as it is.
    if (windowDirtyRect_.width() <= 0.0f || windowDirtyRect_.height() <= 0.0f) return;
    Canvas& canvas = bitmap.getCanvas();
    canvas.clip.setValue(windowDirtyRect_);
    render(canvas);
    clearDirtyRect();
}

void RootControl::draw(Canvas& canvas) {
    Bitmap& background = userInterface().backgroundBitmap();
    const Rect area = localRect();
    // A background bitmap with no pixels falls back to a plain gray fill.
    if (background.pixelWidth() > 0 && background.pixelHeight() > 0)
        canvas.drawBitmap(background, area, Point(0.0f, 0.0f), 255);
    else
        canvas.fillRect(area, Color(192, 192, 192, 255));
}

void RootControl::boundsChanged() {
    Control::boundsChanged();
    // Changing the root's bounds releases any capture, which also ends a running gesture.
    setMouseCapture(nullptr);
}

void RootControl::propertyChanged(AbstractProperty& property) {
    if (&property != &fullScreen) {
        Control::propertyChanged(property);
        return;
    }
    // paused_ stays set while listeners and the device react to the switch.
    paused_ = true;
    const LivenessToken token = liveness_;
    fullScreenSwitchedEvent.notify(this);
    if (!token->alive) return;
    userInterface().deviceBacking().useSecondTable.setValue(fullScreen.getValue());
    if (fullScreen.getValue())
        enterFullScreen();
    else
        leaveFullScreen();
    // When the root died during the switch, no member is touched afterwards.
    if (token->alive) paused_ = false;
}

} // namespace gui
