/*
 * Holds an integer value inside [minimum, maximum] that changes through gestures: a begin, change
 * steps and an end. gesturePosition_ is an unclamped virtual position, so a drag past either end
 * must come back before the value moves again. applyGesture is the input entry. It limits each
 * change to the largest step the control, its listener or a linked follower can take. It then
 * steps the driver with stepGesture and the other members through ValueLinkGroup::computeStep,
 * which turns the driver's movement into a step for each member using normalized, position,
 * valueAt and toSteps. RolloverManager fades a 0..255 highlight level and cross-fades bitmaps for
 * RolloverValueControl.
 */
#include "gui/ValueControl.h"

#include "foundation/ModifierModeTable.h"
#include "gui/Bitmap.h"
#include "gui/Modifiers.h"
#include "gui/RootControl.h"
#include "gui/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gui {

namespace {

// Default forward and inverse map of a link group: positions pass through unchanged, so
// inverse(forward(p)) equals p.
float identity(float v) {
    return v;
}

// A forward position at or below this magnitude counts as zero: proportional linking falls back to
// plain steps, and members whose r does not exceed it do not cap the ratio.
constexpr float kRatioFloor = 0.0005f;

} // namespace

// Translates the GUI modifier bits into the foundation mask and lets the shared mode table choose;
// an emulated right press returns 0 before any key is read.
int modifierMode(int modifiers) {
    if (modifiers & kRightPressEmulation) return 0;
    std::uint32_t keys = 0;
    if (modifiers & kShift) keys |= kModifierShift;
    if (modifiers & kAlt) keys |= kModifierAlt;
    if (modifiers & kCtrl) keys |= kModifierControl;
    return gestureModeForModifiers(keys);
}

// ---- link group ----------------------------------------------------------------

ValueLinkGroup::ValueLinkGroup() : forward(identity), inverse(identity) {}

// For a change each member's step is a delta from its own gesturePosition_: memberBase +
// toSteps(x) equals (minimum + toSteps(x)) - gesturePosition_, so the member lands on the absolute
// value derived from x.
int ValueLinkGroup::computeStep(ValueControl* driver, int phase, int channel, int delta, int flags) {
    // The loops walk this copy and recheck membership with isMember, so a member removed during
    // the loop is skipped.
    const std::vector<ValueControl*> others = members; // a listener may unlink meanwhile
    auto isMember = [this](ValueControl* c) {
        return std::find(members.begin(), members.end(), c) != members.end();
    };
    int best = 0;
    if (phase != kGestureChange) {
        for (ValueControl* m : others) {
            if (m == driver || !isMember(m)) continue;
            // Marks followers begun by a driver so that unlink also ends their gesture.
            if (phase == kGestureBegin) m->led_ = true;
            best = std::max(best, m->stepGesture(phase, channel, delta, flags));
        }
        return best;
    }
    // kSame and kMirrored without maps move each member by the driver's step count, negated when
    // mirrored.
    const int d = mode == Mode::kMirrored ? -delta : delta;
    const int driverStart = driver->linkStartValue_;
    const int driverAt = driver->gesturePosition_;
    const bool driverMapped = driver->valueToPosition != nullptr;
    bool ratioForm = false;
    float s = 0.0f, ratio = 0.0f, largestInverse = 1.0f;
    if (mode == Mode::kProportional) {
        // s is the driver's forward position at the link start; each member is then scaled by
        // target/start in forward space.
        s = forward(driver->position(driverStart));
        if (std::fabs(s) > kRatioFloor) {
            ratioForm = true;
            // In a query the driver has not moved yet, so the requested delta is added. In
            // applyGesture's usual order a real step has already moved gesturePosition_.
            const double target = double(driverAt) + ((flags & ValueControl::kQueryOnly) ? delta : 0);
            const double range = double(driver->maximum.getValue()) - double(driver->minimum.getValue());
            // Past the driver's maximum the position is extrapolated linearly: with range 4096, s
            // 0.5 and target 4096 + 2048, ratio is (0.5 + 1) / 0.5 = 3.
            if (target > driver->maximum.getValue())
                ratio = float(((target - driver->maximum.getValue()) / range + 1.0) / s);
            else
                ratio = forward(driver->position(int(target))) / s;
        }
    }
    for (ValueControl* m : others) {
        if (m == driver || !isMember(m)) continue;
        const int memberBase = m->minimum.getValue() - m->gesturePosition_;
        int step = d;
        // A reset puts every member at the driver's current position, whatever the mode.
        if (driver->resetStep_) {
            step = memberBase + m->toSteps(m->valueAt(driver->position(driverAt)));
        } else if (mode == Mode::kMirroredMapped) {
            const float p =
                inverse(forward(m->position(m->linkStartValue_)) + forward(driver->position(driverStart)) -
                        forward(driver->position(driverAt)));
            step = memberBase + m->toSteps(m->valueAt(p));
        } else if (driverMapped || m->valueToPosition != nullptr) {
            float moved = driver->position(driverAt) - driver->position(driverStart);
            if (mode == Mode::kMirrored) moved = -moved;
            step = memberBase + m->toSteps(m->valueAt(m->position(m->linkStartValue_) + moved));
        } else if (ratioForm) {
            const float r = forward(m->normalized(m->linkStartValue_));
            step = memberBase + m->toSteps(m->valueAt(inverse(r * ratio)));
            // Keeps 1/r for the member with the smallest start above the floor, the ratio at which
            // that member's r * ratio reaches 1.
            if (r > kRatioFloor) largestInverse = std::max(largestInverse, 1.0f / r);
        }
        // A member that matches no branch keeps step d. This happens for proportional mode with s
        // at or under the floor and no maps.
        best = std::max(best, m->stepGesture(kGestureChange, channel, step, flags));
    }
    if (!ratioForm || driver->resetStep_) return best;
    // f is the driver's forward position ratio * s, capped at the ratio at which the member with
    // the smallest start reaches 1. At or below 1 nothing runs past the driver's range, and 0 is
    // returned.
    const float f = std::min(largestInverse, ratio) * s;
    if (f <= 1.0f) return 0;
    const double range = double(driver->maximum.getValue()) - double(driver->minimum.getValue());
    // limit is the driver's virtual step position for f: with range 4096, maximum 4096 and f 1.25,
    // trunc(0.25 * 4096 + 4096) = 5120. The distance from driverAt is returned, capped at INT_MAX.
    const double limit = std::trunc((double(f) - 1.0) * range + driver->maximum.getValue());
    return int(std::min(std::fabs(limit - driverAt), 2147483647.0));
}

// ---- value control ---------------------------------------------------------------

ValueControl::ValueControl(UserInterface& userInterface)
    : AnimatedControl(userInterface), defaultValue(this, 0), indeterminate(this, false), maximum(this, 4096),
      minimum(this, 0), value(this, 0), controlId(this, -1),
      transformBehavior(this, TransformBehavior::kNone) {}

// endGesture ends the followers on the current channel and the control's own gesture; unlink then
// ends the followers on any other linked channel and leaves the group.
ValueControl::~ValueControl() {
    // The listener and the followers hear of the end; this control's own
    // events stay silent.
    quiet_ = true;
    endGesture();
    unlink();
}

// Computed in double so maximum - minimum cannot overflow int; minimum 0, maximum 4096 and v 1024
// give 0.25.
float ValueControl::normalized(int v) const {
    const double range = double(maximum.getValue()) - double(minimum.getValue());
    return float((double(v) - minimum.getValue()) / range);
}

// Without valueToPosition the position equals the normalized value.
float ValueControl::position(int v) const {
    const float n = normalized(v);
    return valueToPosition != nullptr ? valueToPosition(n) : n;
}

float ValueControl::valueAt(float p) const {
    return positionToValue != nullptr ? positionToValue(p) : p;
}

// Rounds t * range to the nearest step by adding half a step before trunc, then clamps to [0,
// range]. Example: range 4096 and t 0.25 give trunc(1024.5) = 1024; t above 1 gives 4096; a NaN
// from a map gives 0.
int ValueControl::toSteps(double t) const {
    const double range = double(maximum.getValue()) - double(minimum.getValue());
    double steps = std::trunc((0.5 / range + t) * range);
    if (std::isnan(steps)) steps = 0.0;
    steps = std::clamp(steps, 0.0, range);
    return int(steps);
}

// t is a position; it is mapped back to a value fraction before rounding, and the value is set
// directly, with no gesture or listener call.
void ValueControl::setNormalizedValue(float t) {
    if (positionToValue != nullptr) t = positionToValue(t);
    value.setValue(int(double(minimum.getValue()) + toSteps(t)));
}

void ValueControl::propertyChanged(AbstractProperty& property) {
    AnimatedControl::propertyChanged(property);
    // The setValue calls below and in valueControlPropertyChanged call back here; guard_ lets
    // those nested calls reach only the base class.
    if (guard_) return;
    guard_ = true;
    // During a gesture only stepGesture sets gestureValue_ before it sets the value, so any other
    // change is reverted.
    if (inGesture_ && &property == &value && value.getValue() != gestureValue_)
        value.setValue(gestureValue_); // an outside change cannot move a control the user holds
    else
        valueControlPropertyChanged(property);
    guard_ = false;
    // A control that goes away from the user mid-gesture ends it.
    const bool gone = (&property == &visible && !visible.getValue()) ||
                      (&property == &enabled && !enabled.getValue()) || &property == &parent;
    // The capture is dropped first. captureLost may end the gesture itself or delete the control,
    // hence the AliveGuard; endGesture does nothing if the gesture already ended.
    if (gone && inGesture_) {
        AliveGuard alive(this);
        if (RootControl* r = root(); r != nullptr && r->getCaptureHolder() == this)
            r->setMouseCapture(nullptr);
        if (alive.alive()) endGesture();
    }
}

void ValueControl::valueControlPropertyChanged(AbstractProperty& property) {
    // Moving one bound onto or past the other pushes the other by one, keeping maximum above
    // minimum: with minimum 0, setting maximum to 0 gives minimum -1.
    if (&property == &maximum && maximum.getValue() <= minimum.getValue())
        minimum.setValue(maximum.getValue() - 1);
    else if (&property == &minimum && minimum.getValue() >= maximum.getValue())
        maximum.setValue(minimum.getValue() + 1);
    // The nested setValue calls are guarded, so the value is clamped here in one pass against the
    // bounds as just adjusted.
    if (&property == &value || &property == &minimum || &property == &maximum) {
        const int v = value.getValue();
        if (v < minimum.getValue())
            value.setValue(minimum.getValue());
        else if (v > maximum.getValue())
            value.setValue(maximum.getValue());
        // Outside a gesture the virtual position follows the value, so the next gesture starts
        // from it.
        if (!inGesture_) gesturePosition_ = value.getValue();
    }
}

void ValueControl::valueChanged() {
    valueChangedEvent.notify(this);
}

int ValueControl::performGesture(int phase, int delta) {
    return applyGesture(phase, 0, delta, 0);
}

// Applies one phase to this control alone; applyGesture handles the links.
int ValueControl::stepGesture(int phase, int /*channel*/, int delta, int flags) {
    if (phase == kGestureBegin) {
        // A second begin closes the running gesture first, so the listener sees begin and end
        // paired.
        if (inGesture_) stepGesture(kGestureEnd, gestureChannel_, 0, 0);
        gestureValue_ = gesturePosition_ = linkStartValue_ = value.getValue();
        inGesture_ = true;
        endOnRelease_ = false;
        if (listener_ != nullptr) listener_->valueControlChanged(this, kGestureBegin, 0);
        if (!quiet_) gestureBeginEvent.notify(this);
        return 0;
    }
    if (phase == kGestureChange) {
        // kFromValue measures from the value shown. Otherwise the base is gesturePosition_, which
        // may lie past either bound.
        const std::int64_t base = (flags & kFromValue) ? value.getValue() : gesturePosition_;
        // The 64-bit sum is clamped to the int32 range, so a large delta cannot overflow.
        const std::int64_t target =
            std::clamp<std::int64_t>(base + delta, std::int64_t(INT32_MIN), std::int64_t(INT32_MAX));
        const int clamped = target < minimum.getValue()
                                ? minimum.getValue()
                                : int(std::min<std::int64_t>(target, maximum.getValue()));
        // The step is how far the value actually moves; the listener may report a larger one. A
        // reset step skips the query.
        int step = std::abs(clamped - value.getValue());
        if (!resetStep_ && delta != 0 && listener_ != nullptr)
            step = std::max(step, listener_->valueControlQuery(this, delta));
        // A query returns before any state changes.
        if (flags & kQueryOnly) return step;
        // The unclamped target is kept, so overshoot must be undone first: in 0..100 at 100, +30
        // leaves the value at 100 and the position at 130, and a later -40 brings the value to 90.
        gesturePosition_ = int(target);
        // When nothing moved it returns early. A reset step on an indeterminate control goes on
        // even when the value stays the same.
        if (step < 1 && !(resetStep_ && indeterminate.getValue())) return step;
        gestureValue_ = clamped;
        value.setValue(clamped);
        if (listener_ != nullptr)
            listener_->valueControlChanged(this, kGestureChange, resetStep_ ? 0 : delta);
        if (!quiet_) valueChanged();
        return step;
    }
    // Any phase other than begin or change ends the gesture and is passed to the listener as
    // given.
    if (!inGesture_) return 0; // an end without a begin
    // Dropping the overshoot here makes the next gesture start from the value.
    gesturePosition_ = value.getValue();
    inGesture_ = false;
    led_ = false;
    endOnRelease_ = false;
    if (listener_ != nullptr) listener_->valueControlChanged(this, phase, 0);
    if (!quiet_) gestureEndEvent.notify(this);
    return 0;
}

int ValueControl::applyGesture(int phase, int channel, int delta, int flags) {
    // One bit per channel in linkedChannels_; channels above 31 share bits modulo 32.
    const std::uint32_t bit = std::uint32_t{1} << (unsigned(channel) % 32u);
    if (phase == kGestureBegin) {
        if (inGesture_) endGesture(); // a begin during a gesture ends the running one first
        linkedChannels_ &= ~bit;
        gestureChannel_ = channel;
        stepGesture(kGestureBegin, channel, delta, flags);
    }
    const bool following = linkActive_ && linkGroup_ != nullptr;
    // Followers are brought in line with the link modifier at every phase, so pressing or
    // releasing it mid-gesture starts or ends them on this channel.
    if (following != ((linkedChannels_ & bit) != 0)) {
        if (following) {
            // The link arithmetic measures from the current value, not from the value at the
            // gesture's begin.
            linkStartValue_ = value.getValue();
            linkedChannels_ |= bit;
            linkGroup_->computeStep(this, kGestureBegin, channel, 0, 0);
        } else {
            linkedChannels_ &= ~bit;
            if (linkGroup_ != nullptr) linkGroup_->computeStep(this, kGestureEnd, channel, 0, 0);
            // After the link is released, the next step counts from the value instead of
            // gesturePosition_.
            flags |= kFromValue;
        }
    }
    if (phase == kGestureBegin) return 0;
    if (phase == kGestureChange) {
        // Example: value 95, maximum 100, delta 20 and no link give a query step of 5. The delta
        // becomes 5 and gesturePosition_ stops at 100 instead of 115.
        if (!(flags & (kUnlimitedGroupFirst | kUnlimited))) {
            int s = stepGesture(kGestureChange, channel, delta, flags | kQueryOnly);
            if (following)
                s = std::max(
                    s, linkGroup_->computeStep(this, kGestureChange, channel, delta, flags | kQueryOnly));
            delta = std::clamp(delta, -s, s);
        }
        // In this order the followers step before the driver, with no group notifications.
        if (flags & kUnlimitedGroupFirst) {
            int result = 0;
            if (following) result = linkGroup_->computeStep(this, kGestureChange, channel, delta, flags);
            return std::max(result, stepGesture(kGestureChange, channel, delta, flags));
        }
        // Group notifications are sent only when more than two controls move together and a
        // listener exists.
        const bool group = following && linkGroup_->members.size() > 2 && listener_ != nullptr;
        ValueControlListener* groupListener = group ? listener_ : nullptr;
        if (groupListener != nullptr) groupListener->beginValueControlGroup();
        int result = stepGesture(kGestureChange, channel, delta, flags);
        // The group is checked again because the driver's listener may have unlinked during its
        // step; the group's result replaces the driver's.
        if (following && linkGroup_ != nullptr)
            result = linkGroup_->computeStep(this, kGestureChange, channel, delta, flags);
        if (groupListener != nullptr) groupListener->endValueControlGroup();
        return result;
    }
    // Followers are ended before the driver.
    if (following) {
        linkedChannels_ &= ~bit;
        linkGroup_->computeStep(this, phase, channel, delta, flags);
    }
    return stepGesture(phase, channel, delta, flags);
}

void ValueControl::endGesture() {
    const std::uint32_t bit = std::uint32_t{1} << (unsigned(gestureChannel_) % 32u);
    if (linkedChannels_ & bit) {
        linkedChannels_ &= ~bit;
        if (linkGroup_ != nullptr) linkGroup_->computeStep(this, kGestureEnd, gestureChannel_, 0, 0);
    }
    if (inGesture_) stepGesture(kGestureEnd, gestureChannel_, 0, 0);
}

void ValueControl::updateLinkFromModifiers(int modifiers) {
    linkActive_ = (modifierMode(modifiers) & kModeLink) != 0;
}

// The delta is measured from gesturePosition_, the base that a change step uses. The flags are
// cleared only if the control survived the step.
void ValueControl::resetToDefault() {
    AliveGuard alive(this);
    resetStep_ = true;
    defaultStep_ = true;
    performGesture(kGestureChange, defaultValue.getValue() - gesturePosition_);
    if (!alive.alive()) return;
    resetStep_ = false;
    defaultStep_ = false;
}

void ValueControl::wheelPhase(int phase, const std::function<int()>& steps) {
    AliveGuard alive(this);
    if (phase == kGestureBegin) {
        performGesture(kGestureBegin, 0);
    } else if (phase == kGestureChange) {
        // A change with no running gesture begins one first, so the wheel step falls inside a
        // begin/end pair.
        if (!inGesture()) performGesture(kGestureBegin, 0);
        if (!alive.alive()) return;
        const int n = steps();
        if (n != 0) wheelSteps(n);
    } else if (phase == kGestureEnd) {
        if (inGesture()) performGesture(kGestureEnd, 0);
    }
}

void ValueControl::wheelSteps(int steps) {
    performGesture(kGestureChange, steps);
}

// If other already has a group, this control leaves its own and joins that one. Otherwise this
// control's group, created if needed, takes other in. Example: a.linkWith(b) on two unlinked
// controls makes the group {a, b}; c.linkWith(a) then gives {a, b, c}.
void ValueControl::linkWith(ValueControl* other) {
    if (other == nullptr || other == this) return;
    if (other->linkGroup_ != nullptr) {
        if (other->linkGroup_ == linkGroup_) return;
        unlink();
        linkGroup_ = other->linkGroup_;
        linkGroup_->members.push_back(this);
        return;
    }
    if (linkGroup_ == nullptr) {
        linkGroup_ = new ValueLinkGroup;
        linkGroup_->members.push_back(this);
    }
    other->linkGroup_ = linkGroup_;
    linkGroup_->members.push_back(other);
}

// A group left with one member is dissolved by unlinking that member, whose own call deletes the
// group once it is empty.
void ValueControl::unlink() {
    ValueLinkGroup* group = linkGroup_;
    if (group == nullptr) return;
    // A driver ends its followers; a follower ends its own gesture.
    for (int channel = 0; channel < 32 && linkedChannels_ != 0; ++channel) {
        const std::uint32_t bit = std::uint32_t{1} << channel;
        if (!(linkedChannels_ & bit)) continue;
        linkedChannels_ &= ~bit;
        group->computeStep(this, kGestureEnd, channel, 0, 0);
    }
    if (led_ && inGesture_) stepGesture(kGestureEnd, gestureChannel_, 0, 0);
    linkGroup_ = nullptr;
    auto& members = group->members;
    members.erase(std::remove(members.begin(), members.end(), this), members.end());
    if (members.size() == 1) {
        members.front()->unlink(); // frees the group
    } else if (members.empty()) {
        delete group;
    }
}

// ---- input -----------------------------------------------------------------------

bool ValueControl::beginLeftPress(int button, const Point& point, int modifiers) {
    if (button != kMouseLeft) {
        ValueControl::mouseDown(button, point, modifiers);
        return false;
    }
    // Each call below may delete the control; the guard stops the press there.
    AliveGuard alive(this);
    updateLinkFromModifiers(modifiers);
    ValueControl::mouseDown(button, point, modifiers);
    if (!alive.alive()) return false;
    return (modifiers & kDoubleClick) == 0 || !doubleClickEnabled.getValue();
}

void ValueControl::mouseDown(int button, const Point& point, int modifiers) {
    AliveGuard alive(this);
    AnimatedControl::mouseDown(button, point, modifiers);
    // The gesture begins only after the base class has handled the press and the control still
    // exists.
    if (alive.alive() && button == kMouseLeft) performGesture(kGestureBegin, 0);
}

void ValueControl::mouseUp(int button, const Point& point, int modifiers) {
    AliveGuard alive(this);
    AnimatedControl::mouseUp(button, point, modifiers);
    if (alive.alive() && inGesture_) performGesture(kGestureEnd, 0);
}

void ValueControl::captureLost() {
    // Read before the base call, which may change the capture state.
    const bool pressed = captureState() == CaptureState::kPress;
    AnimatedControl::captureLost();
    if (!inGesture_) return;
    // The control's own release gives up the capture just before its
    // mouseUp, which ends the gesture after the release's own step.
    RootControl* r = root();
    if (pressed && r != nullptr && !r->isLeftButtonHeld()) {
        endOnRelease_ = true;
        return;
    }
    endGesture();
}

// ---- rollover ----------------------------------------------------------------------

RolloverManager::RolloverManager(Control& control, int normalOpacity)
    : control_(&control), normalOpacity_(normalOpacity),
      blendBitmap_(std::make_unique<Bitmap>(control.userInterface().deviceBacking())) {}

// Stops a running fade on level_ and snaps the level to the state's end value.
RolloverManager::~RolloverManager() {
    if (animation_ != nullptr) {
        if (Animator* animator = Animator::of(control_->userInterface())) animator->stopAnimations(&level_);
        animation_ = nullptr;
    }
    level_ = state_ ? 255 : 0;
}

void RolloverManager::setRollover(bool on) {
    // Calling again with the same state does not restart a fade.
    if (on == state_) return;
    state_ = on;
    Animator* animator = Animator::of(control_->userInterface());
    // Without an animator the level jumps and the control is redrawn at once.
    if (animator == nullptr) {
        level_ = on ? 255 : 0;
        control_->invalidateRect(control_->localRect());
        return;
    }
    auto* animation = new ValueAnimation<int, int>(*animator, level_, on ? 255 : 0, control_, true);
    // Fades in over 100 ms and out over 300 ms.
    animation->duration.setValue(on ? 100 : 300);
    // A newer fade may have replaced animation_, so the handler clears it only while it is still
    // its own.
    animation->finishedEvent.setHandler(NotifyEvent::bind([this, animation] {
        if (animation_ == animation) animation_ = nullptr;
    }));
    animation_ = animation;
}

void RolloverManager::finish() {
    if (animation_ != nullptr) {
        if (Animator* animator = Animator::of(control_->userInterface())) animator->stopAnimations(&level_);
        animation_ = nullptr;
    }
    const int target = state_ ? 255 : 0;
    if (level_ == target) return;
    level_ = target;
    control_->invalidateRect(control_->localRect());
}

const Bitmap* RolloverManager::blend(const Bitmap& normal, const Bitmap& highlight, int& opacity,
                                     Rect* rect) {
    // Opacity runs in integers from normalOpacity_ at level 0 to 255 at level 255: 128 at level
    // 128 gives 128 + 127 * 128 / 255 = 191.
    opacity = normalOpacity_ + (255 - normalOpacity_) * level_ / 255;
    if (level_ <= 0) return &normal;
    if (level_ >= 255) return &highlight;
    // Between the two ends, both bitmaps are composited by level into blendBitmap_, which is
    // reused on each call.
    if (normal.pixelWidth() > 0 && normal.pixelHeight() > 0) {
        // Highlight pixels outside its own rect count as transparent.
        blendBitmap_->composite(normal, highlight, level_);
        if (rect != nullptr) *rect = blendBitmap_->getRect();
        return blendBitmap_.get();
    }
    // With an empty normal bitmap only the highlight is drawn, faded by the level itself.
    opacity = level_;
    return &highlight;
}

RolloverValueControl::RolloverValueControl(UserInterface& userInterface)
    : ValueControl(userInterface), highlighted(this, false), normalOpacity(this, 255), rollover_(*this, 255) {
}

RolloverValueControl::~RolloverValueControl() = default;

void RolloverValueControl::propertyChanged(AbstractProperty& property) {
    ValueControl::propertyChanged(property);
    if (&property == &normalOpacity) {
        rollover_.setNormalOpacity(normalOpacity.getValue());
        invalidateRect(localRect());
    } else if (&property == &highlighted) {
        // Rollover stays on while the pointer is inside or highlighted is set.
        rollover_.setRollover(pointerInside_ || highlighted.getValue());
    }
}

void RolloverValueControl::setPointerInside(bool inside) {
    pointerInside_ = inside;
    rollover_.setRollover(inside || highlighted.getValue());
}

} // namespace gui
