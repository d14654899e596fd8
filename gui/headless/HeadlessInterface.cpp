/*
 * Runs a UserInterface with no window. Its clock is a shared atomic counter that only advance
 * moves. advance finds the earliest timer due by the target time, sets the clock to it, has the
 * root record the firing and then runs the timer under the root lock. It repeats until no timer is
 * due. Painting and input go to the HeadlessRootControl under the same lock.
 */
#include "gui/headless/HeadlessInterface.h"

#include "gui/InterfaceTimer.h"
#include "gui/RootLockScope.h"
#include "gui/headless/HeadlessClipboard.h"
#include "gui/headless/HeadlessPlatformDelegate.h"

namespace gui::headless {

// Starts a private clock at startTime; the other constructor takes a clock the caller supplies.
HeadlessInterface::HeadlessInterface(float width, float height, std::uint32_t startTime)
    : HeadlessInterface(width, height, std::make_shared<std::atomic<std::uint32_t>>(startTime)) {}

HeadlessInterface::HeadlessInterface(float width, float height,
                                     std::shared_ptr<std::atomic<std::uint32_t>> time)
    : UserInterface([time] { return time->load(); }), time_(std::move(time)), root_(nullptr),
      clipboardChanges_(HeadlessClipboard::changeCount()) {
    setPlatformDelegate(std::make_unique<HeadlessPlatformDelegate>(*this));
    root_ = new HeadlessRootControl(*this);
    root_->setBounds(Rect(0.0f, 0.0f, width, height));
    // The window's own timer: the frame list, the GUI list and the tick event.
    root_->startTimer(kTickTimerId, kTickInterval);
}

// Children are deleted before the root, after beginDestruction.
HeadlessInterface::~HeadlessInterface() {
    beginDestruction();
    root_->deleteChildren();
    delete root_;
    root_ = nullptr;
}

Timer* HeadlessInterface::createTimer() {
    return new InterfaceTimer(*this);
}

void HeadlessInterface::setMonitorScale(float scale) {
    RootLockScope scope(*root_);
    deviceBacking().setSystemScale(scale);
}

// Returns false when a fired timer closed the channel, leaving the clock at that timer's due time.
// Example: at 1000, advance(50) with timers due 1020 and 1010 runs 1010, then 1020, then any timer
// they start that falls due by 1050. It then sets the clock to 1050.
bool HeadlessInterface::advance(std::uint32_t milliseconds) {
    const std::shared_ptr<MessageChannel> channel = channelReference();
    const std::uint32_t end = time() + milliseconds;
    for (;;) {
        // The earliest due timer not later than the end (ties: the lower id).
        int id = 0;
        std::uint32_t due = 0;
        for (const auto& [timerId, timer] : root_->runningTimers()) {
            // Signed 32-bit differences keep the order correct when the millisecond counter wraps.
            // A timer already overdue is skipped, as is one due after end.
            const auto ahead = static_cast<std::int32_t>(timer.due - time());
            if (ahead < 0 || static_cast<std::uint32_t>(ahead) > end - time()) continue;
            if (id == 0 || static_cast<std::int32_t>(timer.due - due) < 0) {
                id = timerId;
                due = timer.due;
            }
        }
        // id 0 means that no timer was found.
        if (id == 0) break;
        time_->store(due);
        root_->timerFired(id);
        fire(id);
        if (!channel->isAlive()) return false;
    }
    time_->store(end);
    return true;
}

void HeadlessInterface::fire(int id) {
    RootLockScope scope(*root_);
    if (id == kTickTimerId)
        windowTick();
    else
        fireTimer(id);
}

// The clipboard change count is compared on every tick. The channel is checked afterwards because
// a handler may end the interface before tick runs.
void HeadlessInterface::windowTick() {
    const std::shared_ptr<MessageChannel> channel = channelReference();
    const std::uint64_t changes = HeadlessClipboard::changeCount();
    if (changes != clipboardChanges_) {
        clipboardChanges_ = changes;
        clipboardChangedEvent.notify(this);
        if (!channel->isAlive()) return;
    }
    tick();
}

void HeadlessInterface::paint() {
    RootLockScope scope(*root_);
    // The frame list is drained only before the first paint.
    if (!painted_) {
        painted_ = true;
        drainList(kFrameList);
        if (!scope.alive()) return;
    }
    root_->paint(root_->backBuffer());
}

void HeadlessInterface::mouseDown(int button, const Point& point, int modifiers) {
    RootLockScope scope(*root_);
    root_->handleMouseDown(button, point, modifiers);
}

void HeadlessInterface::mouseMove(const Point& point, int modifiers) {
    RootLockScope scope(*root_);
    root_->handleMouseMove(point, modifiers);
}

void HeadlessInterface::mouseUp(int button, const Point& point, int modifiers) {
    RootLockScope scope(*root_);
    root_->handleMouseUp(button, point, modifiers);
}

bool HeadlessInterface::mouseWheel(const Point& point, int modifiers, const Point& speed,
                                   const Point& distance, float factor) {
    RootLockScope scope(*root_);
    return root_->handleMouseWheel(point, modifiers, speed, distance, factor);
}

bool HeadlessInterface::keyDown(int key, int character) {
    RootLockScope scope(*root_);
    return root_->dispatchKey(key, character);
}

} // namespace gui::headless
