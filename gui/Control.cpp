/*
 * Manages a tree of GUI controls: their geometry, the dirty areas passed up for repainting, the
 * opaque areas used to skip hidden painting, and the routing of mouse, wheel, key and touch input.
 * Changes to the bounds, parent, visibility, opacity and opaque properties come through
 * propertyChanged, which updates cached state and then tells the parent and the registered
 * watchers through childChanged. Input enters at a control through the dispatch methods, descends
 * to the topmost child under the point unless this control holds the root's capture, and ends in
 * the virtual handlers. Handlers may delete controls, so AliveGuard is checked after each callback
 * that could do so.
 */
#include "gui/Control.h"

#include "gui/Canvas.h"
#include "gui/Modifiers.h"
#include "gui/RootControl.h"
#include "gui/UserInterface.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// Head of this thread's list of live AliveGuards; each guard links itself in front and unlinks
// itself when destroyed, and a dying Control clears control_ in every guard that names it.
thread_local Control::AliveGuard* aliveGuards = nullptr;

// Movement thresholds and limits.
constexpr float kSizeRelayoutThreshold = 0.01f;
// Delta components whose magnitude is at or below this are treated as no movement on that axis.
constexpr float kDeltaEpsilon = 1.1920929e-7f;
// Cancelled presses are released here, outside every control.
constexpr Point kOutsidePoint{-32.0f, 0.0f};

// Empty rectangles count as area 0, so an empty candidate never wins the area comparison in
// updateOpaqueRect.
float rectArea(const Rect& r) {
    return r.isEmpty() ? 0.0f : r.width() * r.height();
}

// Compares each axis on its own with a strict test: a=(0,0), b=(3,1), threshold 3 gives false,
// because 3 is not greater than 3.
bool movedBeyond(const Point& a, const Point& b, float threshold) {
    return std::fabs(a.x - b.x) > threshold || std::fabs(a.y - b.y) > threshold;
}

} // namespace

// Pushes the new guard to the front, so nested guards form a stack in the list.
Control::AliveGuard::AliveGuard(Control* control) : control_(control), next_(aliveGuards) {
    aliveGuards = this;
}

// Searches for this guard instead of assuming it is at the head, so guards can be destroyed in any
// order; a guard that is not found leaves the list as it is.
Control::AliveGuard::~AliveGuard() {
    AliveGuard** link = &aliveGuards;
    while (*link != nullptr && *link != this)
        link = &(*link)->next_;
    if (*link == this) *link = next_;
}

// Walks up from the proposed parent. If this control is met, including when newParent is this
// control, the assignment is dropped, so the tree can never get a cycle.
void ParentProperty::setValue(Control* newParent) {
    for (Control* c = newParent; c != nullptr; c = c->getParent())
        if (c == self_) return; // would make a cycle
    assign(newParent);
}

// The computed properties (center, height, x, position, size, y, width) have no storage of their
// own and write through setBounds. For example, bounds (10,20,50,60) with center set to (0,0)
// become (-20,-20,20,20). The center getter reads cachedBounds_, while the setters read bounds.
Control::Control(UserInterface& userInterface)
    : Component(userInterface), anchors(nullptr, kLeftFixed | kTopFixed), movable(nullptr, false),
      backgroundColor(this, Color(0, 0, 0, 0)), bounds(this, Rect()),
      center(
          [this] {
              return Point(cachedBounds_.left + cachedBounds_.width() / 2.0f,
                           cachedBounds_.top + cachedBounds_.height() / 2.0f);
          },
          [this](Point c) {
              const Rect b = bounds.getValue();
              const float w = b.width(), h = b.height();
              setBounds({c.x - w / 2.0f, c.y - h / 2.0f, c.x - w / 2.0f + w, c.y - h / 2.0f + h});
          }),
      enabled(this, true), doubleClickEnabled(this, true), delayedClick(this, false),
      height([this] { return bounds.getValue().height(); },
             [this](float h) { setSize(bounds.getValue().width(), h); }),
      helpText(this, ""), opaque(this, false),
      x([this] { return bounds.getValue().left; }, [this](float v) { setX(v); }),
      position([this] { return bounds.getValue().topLeft(); },
               [this](Point p) {
                   const Rect b = bounds.getValue();
                   setBounds(Rect::fromXYWH(p.x, p.y, b.width(), b.height()));
               }),
      opacity(this, 0, 255, 255), hitThreshold(nullptr, 240), parent(this, this),
      size([this] { return bounds.getValue().size(); }, [this](Point s) { setSize(s.x, s.y); }),
      y([this] { return bounds.getValue().top; }, [this](float v) { setY(v); }), touchFlags(nullptr, 0),
      visible(this, true), width([this] { return bounds.getValue().width(); },
                                 [this](float w) { setSize(w, bounds.getValue().height()); }) {}

// The root's capture, pending click and first-press records are cleared first, so the root never
// holds a pointer to a deleted control.
Control::~Control() {
    if (RootControl* r = root(); r != nullptr && r != this) {
        if (r->getCaptureHolder() == this) r->setMouseCapture(nullptr);
        if (r->getPendingClick() == this) r->clearPendingClick();
        r->forgetFirstPress(this);
    }
    for (AliveGuard* g = aliveGuards; g != nullptr; g = g->next_)
        if (g->control_ == this) g->control_ = nullptr;
    // dying_ is set before the children are detached, so each child's parentPropertyChanged skips
    // removeChild on this half-destroyed parent; children_ is popped here instead.
    dying_ = true;
    while (!children_.empty()) {
        Control* child = children_.back();
        children_.pop_back(); // a dying parent does not erase the child itself
        child->parent.setValue(nullptr);
    }
    // Detaching from the parent runs the parent's removeChild, which takes this control out of the
    // parent's list and invalidates its old area.
    parent.setValue(nullptr);
}

// Gives null while the interface is being destroyed, so teardown does not reach into a root that
// may already be gone.
RootControl* Control::root() const {
    UserInterface& ui = userInterface();
    return ui.isBeingDestroyed() ? nullptr : ui.rootControl();
}

// ---- properties --------------------------------------------------------------

void Control::propertyChanged(AbstractProperty& property) {
    if (&property == &bounds) {
        boundsPropertyChanged();
    } else if (&property == &opacity) {
        visibilityOrOpacityChanged(ChildChange::kOpacity);
    } else if (&property == &parent) {
        parentPropertyChanged();
    } else if (&property == &visible) {
        visibilityOrOpacityChanged(ChildChange::kVisibility);
    } else if (&property == &opaque) {
        updateOpaqueRect();
    } else if (&property == &backgroundColor) {
        invalidateRect(localRect_);
    }
}

// The old area must be flushed while cachedBounds_ still holds the old position, because
// addDirtyRect offsets by cachedBounds_.
void Control::boundsPropertyChanged() {
    const Rect next = bounds.getValue();
    const Rect previous = cachedBounds_;
    const Point oldSize = previous.size();
    const Point newSize = next.size();
    // The old area is flushed where the control was, before it moves.
    if (visible.getValue() && opacity.getValue() >= 1) flushLocalRect();
    {
        Hold hold(*this);
        localRect_ = Rect(0.0f, 0.0f, newSize.x, newSize.y);
        cachedBounds_ = next;
        invalidateRect(localRect_);
        // Children are laid out again when either size changes by more than the threshold, or when
        // its whole-number part changes. For example, a width going from 10.995 to 11.0 differs by
        // only 0.005, but truncates to 10 versus 11, so it counts as resized.
        const bool resized = std::fabs(newSize.x - oldSize.x) > kSizeRelayoutThreshold ||
                             std::fabs(newSize.y - oldSize.y) > kSizeRelayoutThreshold ||
                             static_cast<long>(newSize.x) != static_cast<long>(oldSize.x) ||
                             static_cast<long>(newSize.y) != static_cast<long>(oldSize.y);
        if (resized) {
            layoutChildren(oldSize, newSize);
            boundsChanged();
            updateOpaqueRect();
        }
    }
    // A parent's covered area depends on where its opaque children are.
    Control* p = getParent();
    // A move alone does not rerun updateOpaqueRect here, so when this control has an opaque area
    // and its top-left moved, the parent must rebuild its covered area itself.
    if (p != nullptr && !opaqueRect_.isEmpty() && (previous.left != next.left || previous.top != next.top))
        p->updateOpaqueRect();
    notifyParentAndWatchers(ChildChange::kBounds);
}

void Control::visibilityOrOpacityChanged(ChildChange code) {
    // A change to opacity needs a redraw only if the control is visible, and a change to
    // visibility needs one only if the opacity is above zero.
    const bool redraw = code == ChildChange::kOpacity ? visible.getValue() : opacity.getValue() > 0;
    if (redraw) {
        // Straight to the parent: the guard of invalidateRect would skip a
        // control that has just been hidden or faded out.
        flushLocalRect();
        updateOpaqueRect();
    }
    notifyParentAndWatchers(code);
}

void Control::parentPropertyChanged() {
    Control* previous = cachedParent_;
    Control* next = getParent();
    // A dying parent has already popped this child from its list, so removeChild is skipped for
    // it.
    if (previous != nullptr && !previous->dying_) previous->removeChild(this);
    cachedParent_ = next;
    if (next != nullptr) next->insertChild(this);
    for (std::size_t i = 0; i < watchers_.size(); ++i)
        watchers_[i]->childChanged(this, ChildChange::kParent);
}

void Control::removeChild(Control* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    // When the hovered child leaves, hover falls back to this control itself, not to null, so no
    // mouseLeave is sent to this control.
    if (hoverChild_ == child) hoverChild_ = this;
    if (focusedChild_ == child) focusedChild_ = nullptr;
    invalidateRect(child->cachedBounds_);
    childChanged(child, ChildChange::kRemoved);
    updateOpaqueRect();
}

void Control::insertChild(Control* child) {
    const int count = static_cast<int>(children_.size());
    // A negative childInsertionIndex_ appends. Otherwise the index is capped at the count: index 5
    // with 3 children inserts at position 3, the end.
    if (childInsertionIndex_ < 0)
        children_.push_back(child);
    else
        children_.insert(children_.begin() + std::min(childInsertionIndex_, count), child);
    invalidateRect(child->cachedBounds_);
    childChanged(child, ChildChange::kAdded);
    updateOpaqueRect();
}

void Control::notifyParentAndWatchers(ChildChange code) {
    if (Control* p = getParent()) p->childChanged(this, code);
    for (std::size_t i = 0; i < watchers_.size(); ++i)
        watchers_[i]->childChanged(this, code);
}

// layoutGuard_ stops re-entry when a child's setBounds leads back to this method. Take a width
// change from 100 to 140 (dw=40) and a child spanning 10..30: with kLeftFixed|kRightFollows it
// stretches to 10..70; with kRightFollows alone it moves to 50..70; with neither flag it is
// centred, 30..50. Children anchored kLeftFixed|kTopFixed are skipped.
void Control::layoutChildren(const Point& oldSize, const Point& newSize) {
    if (layoutGuard_) return;
    layoutGuard_ = true;
    const float dw = newSize.x - oldSize.x;
    const float dh = newSize.y - oldSize.y;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Control* child = children_[i];
        const int a = child->anchors.getValue();
        if (a == (kLeftFixed | kTopFixed)) continue;
        Rect r = child->bounds.getValue();
        if (a & kRightFollows) {
            r.right += dw;
            if (!(a & kLeftFixed)) r.left += dw;
        } else if (!(a & kLeftFixed)) {
            r.left += dw / 2.0f;
            r.right += dw / 2.0f;
        }
        if (a & kBottomFollows) {
            r.bottom += dh;
            if (!(a & kTopFixed)) r.top += dh;
        } else if (!(a & kTopFixed)) {
            r.top += dh / 2.0f;
            r.bottom += dh / 2.0f;
        }
        child->setBounds(r);
    }
    layoutGuard_ = false;
}

// setX and setY keep width and height; setSize keeps the top-left corner.
void Control::setX(float value) {
    const Rect b = bounds.getValue();
    setBounds({value, b.top, value + b.width(), b.bottom});
}

void Control::setY(float value) {
    const Rect b = bounds.getValue();
    setBounds({b.left, value, b.right, value + b.height()});
}

void Control::setSize(float w, float h) {
    const Rect b = bounds.getValue();
    setBounds({b.left, b.top, b.left + w, b.top + h});
}

// ---- invalidation and opaque areas ---------------------------------------------

void Control::invalidateRect(const Rect& rect) {
    // A hidden or fully transparent control gathers no dirty area. Areas are clipped to the local
    // rect and accumulated in dirtyRect_ until update passes them on.
    if (!visible.getValue() || opacity.getValue() < 1) return;
    unite(dirtyRect_, intersection(rect, localRect_));
    requestUpdate();
}

// Pending notifications fire before the dirty area is read, so invalidations they cause are passed
// on in the same update. dirtyRect_ is cleared before it is passed on.
void Control::update() {
    firePendingNotifications();
    if (dirtyRect_.isEmpty()) return;
    const Rect dirty = dirtyRect_;
    dirtyRect_ = Rect();
    addDirtyRect(dirty);
}

void Control::flushLocalRect() {
    if (!localRect_.isEmpty()) addDirtyRect(localRect_);
}

void Control::addDirtyRect(const Rect& rect) {
    Control* p = getParent();
    // Dirty areas stop at a parent that is hidden or fully transparent, and at the top of the
    // tree.
    if (p == nullptr || !p->visible.getValue() || p->opacity.getValue() < 1) return;
    // Converts the area from this control's coordinates into the parent's coordinates, then clips
    // it to the parent's own area.
    Rect r = rect.offset(cachedBounds_.topLeft());
    intersect(r, p->localRect_);
    unite(p->dirtyRect_, r);
    p->requestUpdate();
}

// Builds one rectangle that the opaque children cover, in this control's coordinates. Rectangles
// are merged in order of top, then left. A rectangle that does not touch the area gathered so far
// resets it to empty, and the next rectangle starts a new one.
void Control::updateOpaqueRect() {
    Rect covered;
    std::vector<Rect> rects;
    for (Control* child : children_) {
        if (child->opaqueRect_.isEmpty()) continue;
        rects.push_back(child->opaqueRect_.offset(child->cachedBounds_.topLeft()));
    }
    std::stable_sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
        return a.top < b.top || (a.top == b.top && a.left < b.left);
    });
    for (const Rect& r : rects) {
        if (covered.isEmpty()) {
            covered = r;
        } else if (covered.right < r.left || covered.left > r.right || covered.bottom < r.top ||
                   covered.top > r.bottom) {
            covered = Rect();
        } else {
            // When two rectangles overlap or touch, only one rectangle can be kept: either the
            // wide band (the union of their x ranges over their common y range) or the tall band.
            // The larger one is kept. For example, covered (0,0,10,10) and r (5,2,20,8) give a
            // horizontal band (0,2,20,8) of area 120 and a vertical band (5,0,10,10) of area 50,
            // so the horizontal band is kept.
            const Rect horizontal(std::min(covered.left, r.left), std::max(covered.top, r.top),
                                  std::max(covered.right, r.right), std::min(covered.bottom, r.bottom));
            const Rect vertical(std::max(covered.left, r.left), std::min(covered.top, r.top),
                                std::min(covered.right, r.right), std::max(covered.bottom, r.bottom));
            covered = rectArea(vertical) > rectArea(horizontal) ? vertical : horizontal;
        }
    }
    intersect(covered, localRect_);
    if (covered.isEmpty()) covered = Rect();
    coveredRect_ = covered;

    Rect published;
    // Only a visible control at full opacity publishes an opaque area: the whole control if it is
    // marked opaque, otherwise the area its children cover.
    if (visible.getValue() && opacity.getValue() == 255)
        published = opaque.getValue() ? localRect_ : coveredRect_;
    if (published.isEmpty()) published = Rect();
    if (!rectMoved(opaqueRect_, published)) return;
    opaqueRect_ = published;
    // The parent's default childChanged rebuilds its own opaque area on kOpaqueRect, so a change
    // moves up the tree for as long as each level's published rect changes.
    notifyParentAndWatchers(ChildChange::kOpaqueRect);
}

// ---- tree queries ----------------------------------------------------------------

bool Control::passesHitTest(const Point& local) {
    // Hits when hitAlpha × opacity > hitThreshold × 255. With the defaults (255, 255, 240) this is
    // 65025 > 61200, a hit. At opacity 240 it is 61200 > 61200, so a control faded to 240 or below
    // is not hit.
    return localRect_.contains(local) && static_cast<long>(hitAlpha(local)) * opacity.getValue() >
                                             static_cast<long>(hitThreshold.getValue()) * 255;
}

Control* Control::pressTarget(const Point&) {
    return this;
}

Control* Control::findChildAt(const Point& point, const Control* skipped) {
    // Walks from the back of the list because later children are rendered on top of earlier ones.
    for (std::size_t i = children_.size(); i-- > 0;) {
        Control* child = children_[i];
        if (child == skipped || !child->visible.getValue() || !child->enabled.getValue()) continue;
        if (child->passesHitTest(point - child->cachedBounds_.topLeft())) return child;
    }
    return nullptr;
}

// Descends child by child, converting the point into each child's coordinates, until no child is
// hit. The deepest control then picks the final target through pressTarget.
Control* Control::pressedControlAt(const Point& point, const Control* skipped) {
    Control* reached = this;
    Point local = point;
    while (Control* child = reached->findChildAt(local, skipped)) {
        local = local - child->cachedBounds_.topLeft();
        reached = child;
    }
    return reached->pressTarget(local);
}

bool Control::getVisibleRectInTree(Rect& rect) {
    Rect r = localRect_;
    const Control* c = this;
    while (true) {
        // Fails as soon as this control or any ancestor is hidden or fully transparent, or when
        // clipping to the ancestors' areas leaves nothing.
        if (!c->visible.getValue() || c->opacity.getValue() == 0 || r.isEmpty()) {
            rect = Rect();
            return false;
        }
        const Control* p = c->getParent();
        if (p == nullptr) break;
        r = r.offset(c->cachedBounds_.topLeft());
        intersect(r, p->localRect_);
        c = p;
    }
    rect = r;
    return true;
}

bool Control::isVisibleInTree() {
    Rect ignored;
    return getVisibleRectInTree(ignored);
}

Point Control::toRoot(const Point& point) const {
    Point p = point;
    // The loop stops before the root's own offset, so the result is in the root's local
    // coordinates; fromRoot undoes it the same way.
    for (const Control* c = this; c->getParent() != nullptr; c = c->getParent())
        p = p + c->cachedBounds_.topLeft();
    return p;
}

Point Control::fromRoot(const Point& point) const {
    Point p = point;
    for (const Control* c = this; c->getParent() != nullptr; c = c->getParent())
        p = p - c->cachedBounds_.topLeft();
    return p;
}

void Control::setChildIndex(Control* child, int index) {
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) return;
    children_.erase(found);
    // The index is clamped after the child is removed, so any out-of-range index puts the child at
    // the front or the end; a child not in the list is ignored.
    index = std::clamp(index, 0, static_cast<int>(children_.size()));
    children_.insert(children_.begin() + index, child);
    invalidateRect(child->cachedBounds_);
}

void Control::deleteChildren() {
    while (!children_.empty()) {
        Control* child = children_.back();
        // Grandchildren are deleted first. Deleting the child runs its destructor, whose parent
        // reset calls this control's removeChild, so children_ shrinks and the loop ends.
        child->deleteChildren();
        delete child; // its destructor takes it out of the list
    }
    hoverChild_ = nullptr;
    focusedChild_ = nullptr;
    invalidateRect(localRect_);
    updateOpaqueRect();
}

void Control::addWatcher(Control* watcher) {
    // Null and duplicate watchers are ignored; componentDeleted drops a watcher from the list when
    // that component goes.
    if (watcher == nullptr || std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end())
        return;
    watchers_.push_back(watcher);
    link(watcher);
}

void Control::componentDeleted(Component* component) {
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), component), watchers_.end());
}

// ---- rendering -----------------------------------------------------------------

void Control::render(Canvas& canvas) {
    const Rect clip = intersection(localRect_, canvas.clip.getValue());
    if (clip.isEmpty()) return;
    // The canvas opacity is multiplied by this control's opacity, so nested fading adds up.
    canvas.opacity.setValue(multiplyOpacity(opacity.getValue(), canvas.opacity.getValue()));

    Rect drawClip = clip;
    // At full opacity, an edge strip fully hidden by opaque children is trimmed from the area
    // painted. For example, clip (0,0,100,50) with covered area (0,0,40,50) spans the full height
    // from the left edge, so only (40,0,100,50) is painted.
    if (canvas.opacity.getValue() == 255) {
        const Rect c = intersection(coveredRect_, clip);
        if (!c.isEmpty()) {
            const bool fullHeight = c.top <= clip.top && c.bottom >= clip.bottom;
            const bool fullWidth = c.left <= clip.left && c.right >= clip.right;
            if (fullHeight && c.left <= clip.left)
                drawClip.left = c.right;
            else if (fullHeight && c.right >= clip.right)
                drawClip.right = c.left;
            if (fullWidth && c.bottom >= clip.bottom) drawClip.bottom = c.top;
            if (fullWidth && c.top <= clip.top) drawClip.top = c.bottom;
        }
    }
    if (!drawClip.isEmpty()) {
        canvas.clip.setValue(drawClip);
        paintContents(canvas);
    }

    // The untrimmed clip is restored for the children, because they may lie in the trimmed part.
    canvas.clip.setValue(clip);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Control* child = children_[i];
        if (!child->visible.getValue() || child->opacity.getValue() < 1) continue;
        // Each child gets the origin shifted to its top-left and the clip moved into its
        // coordinates; the saved state is restored afterwards, so siblings start from the same
        // canvas.
        const Canvas::State saved = canvas.saveState();
        const Point at = child->cachedBounds_.topLeft();
        canvas.origin.setValue(saved.origin + at);
        canvas.clip.setValue(clip.offset(Point() - at));
        child->render(canvas);
        canvas.restoreState(saved);
    }
}

void Control::paintContents(Canvas& canvas) {
    draw(canvas);
}

void Control::draw(Canvas& canvas) {
    const Color background = backgroundColor.getValue();
    if (background.a != 0) canvas.fillRect(localRect_, background);
}

// ---- virtual defaults ----------------------------------------------------------

void Control::cancelMouse() {
    // The guard covers the child release and the capture release, either of which may delete this
    // control.
    AliveGuard guard(this);
    if (captureState_ == CaptureState::kNone) {
        // With no capture, the child under kOutsidePoint is sent a left release there, so the
        // press it holds ends.
        if (Control* child = findChildAt(kOutsidePoint))
            child->dispatchMouseUp(kMouseLeft, kOutsidePoint - child->cachedBounds_.topLeft(), 0);
    } else if (RootControl* r = root()) {
        if (r->getCaptureHolder() == this) r->setMouseCapture(nullptr);
        captureState_ = CaptureState::kNone;
    }
    // The release point lies outside this control, so passesHitTest fails and no click fires; the
    // release event still fires and the click and drag state are reset.
    if (guard.alive()) mouseUp(kMouseLeft, kOutsidePoint, 0);
}

void Control::fireEvent5() {
    clickEvent.notify(this);
}

void Control::fireEvent6(int phase) {
    // activateEvent fires only for the kTargetRested phase.
    if (phase == kTargetRested) activateEvent.notify(this);
}

void Control::getPaintBounds(Rect& rect) {
    rect = localRect_;
}

void Control::fireEvent8() {
    delayedClickEvent.notify(this);
}

void Control::captureLost() {
    captureState_ = CaptureState::kNone;
}

void Control::fireEvent11() {
    secondaryClickEvent.notify(this);
}

void Control::fireEvent12() {
    doubleClickEvent.notify(this);
}

// By default every point in the rect is fully hittable, so only opacity and hitThreshold decide
// passesHitTest.
int Control::hitAlpha(const Point&) {
    return 255;
}

bool Control::keyPressed(int, int, int) {
    return false;
}

void Control::mouseEnter() {
    enterEvent.notify(this);
}

void Control::mouseLeave() {
    leaveEvent.notify(this);
}

bool Control::magnify(int, const Point&, int, float) {
    return false;
}

bool Control::scroll(const Point&, int, float, int) {
    return false;
}

bool Control::scrollSecondary(const Point&, int, float, int) {
    return false;
}

void Control::scaleChanged() {
    propagateScaleChange();
}

void Control::propagateScaleChange() {
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->scaleChanged();
}

void Control::childChanged(Control*, ChildChange code) {
    // Rebuilds the covered area whenever a child's published opaque area changes; overrides that
    // replace this must do the same to keep painting correct.
    if (code == ChildChange::kOpaqueRect) updateOpaqueRect();
}

void Control::boundsChanged() {
    boundsEvent.notify(this);
}

// Points each ancestor's focusedChild_ down toward this control, which forms the chain that
// dispatchKey follows.
void Control::setFocusedChild(Control* child) {
    focusedChild_ = child;
    if (Control* p = getParent()) p->setFocusedChild(this);
}

// ---- mouse ---------------------------------------------------------------------

void Control::mouseDown(int button, const Point& point, int modifiers) {
    lastButton_ = button;
    lastPoint_ = point;
    lastModifiers_ = modifiers;
    if (button == kMouseLeft) {
        // A movable control arms a drag on a left press; mouseMove turns it into a move once the
        // pointer passes kDragThreshold.
        if (movable.getValue()) {
            dragState_ = DragState::kArmed;
            pressPoint_ = point;
        }
        // A double click clears the click state, so the following release fires no single click.
        // The press event is skipped if the double-click handlers deleted the control.
        if ((modifiers & kDoubleClick) && doubleClickEnabled.getValue()) {
            clickState_ = ClickState::kNone;
            AliveGuard guard(this);
            fireEvent12();
            if (guard.alive()) pressEvent.notify(this);
            return;
        }
        clickState_ = ClickState::kLeft;
    } else if (button == kMouseRight) {
        clickState_ = ClickState::kRight;
    }
    pressEvent.notify(this);
}

void Control::mouseMove(const Point& point, int modifiers) {
    if (dragState_ == DragState::kArmed && movedBeyond(point, pressPoint_, kDragThreshold)) {
        dragState_ = DragState::kMoving;
        clickState_ = ClickState::kNone;
    }
    if (dragState_ == DragState::kMoving) {
        const Rect b = bounds.getValue();
        // grabbed is the pointer in the parent's coordinates, clamped to the parent's area. The
        // new top-left keeps the press offset: bounds (10,10,30,30), pressPoint_ (5,5) and point
        // (15,5) give grabbed (25,15) and top-left (20,10).
        Point grabbed = b.topLeft() + point; // in the parent's coordinates
        if (Control* p = getParent()) {
            grabbed.x = std::clamp(grabbed.x, 0.0f, std::max(p->localRect_.right, 0.0f));
            grabbed.y = std::clamp(grabbed.y, 0.0f, std::max(p->localRect_.bottom, 0.0f));
        }
        const Point topLeft = grabbed - pressPoint_;
        setBounds(Rect::fromXYWH(topLeft.x, topLeft.y, b.width(), b.height()));
    }
    lastPoint_ = point;
    lastModifiers_ = modifiers;
    moveEvent.notify(this);
}

void Control::mouseUp(int button, const Point& point, int modifiers) {
    lastButton_ = button;
    lastPoint_ = point;
    lastModifiers_ = modifiers;
    dragState_ = DragState::kIdle;
    const ClickState click = clickState_;
    clickState_ = ClickState::kNone;
    const bool inside = visible.getValue() && enabled.getValue() && passesHitTest(point);
    // A delayed left click inside the control is registered with the root before the release
    // event, and the click event still fires below.
    const bool delayed = inside && click == ClickState::kLeft && delayedClick.getValue();
    if (delayed) {
        if (RootControl* r = root()) r->setPendingClick(this);
    }
    AliveGuard guard(this);
    releaseEvent.notify(this);
    // The click fires only when the release is over a visible, enabled and hit part of this
    // control, and the control survived the release handlers.
    if (!guard.alive() || !inside) return;
    if (click == ClickState::kLeft)
        fireEvent5();
    else if (click == ClickState::kRight)
        fireEvent11();
}

void Control::mouseDoubleClick(const Point& point) {
    // With the touch flag set, a double click becomes a secondary click. Otherwise it is replayed
    // as a release followed by a press marked kDoubleClick.
    if (touchFlags.getValue() & kTouchDoubleClickIsSecondary) {
        clickState_ = ClickState::kNone;
        fireEvent11();
        return;
    }
    AliveGuard guard(this);
    mouseUp(kMouseLeft, point, kLeftButton);
    if (guard.alive()) mouseDown(kMouseLeft, point, kLeftButton | kDoubleClick);
}

bool Control::mouseWheel(int phase, const Point& point, int modifiers, const Point& firstDelta,
                         const Point& secondDelta) {
    // Only the change phase scrolls. The axes are tried in order (first x, first y, second x,
    // second y), and the first handler that accepts the delta wins.
    if (phase != kGestureChange) return false;
    if (std::fabs(firstDelta.x) > kDeltaEpsilon && scroll(point, modifiers, firstDelta.x, 0)) return true;
    if (std::fabs(firstDelta.y) > kDeltaEpsilon && scroll(point, modifiers, firstDelta.y, 1)) return true;
    if (std::fabs(secondDelta.x) > kDeltaEpsilon && scrollSecondary(point, modifiers, secondDelta.x, 0))
        return true;
    if (std::fabs(secondDelta.y) > kDeltaEpsilon && scrollSecondary(point, modifiers, secondDelta.y, 1))
        return true;
    return false;
}

bool Control::gesture(int kind, int phase, const Point& point, int modifiers, const Point& firstDelta,
                      const Point& secondDelta, float factor) {
    if (kind != kWheelGesture) return magnify(phase, point, modifiers, factor);
    AliveGuard guard(this);
    if (mouseWheel(phase, point, modifiers, firstDelta, secondDelta)) return true;
    // An unhandled wheel gesture becomes a magnify only when Ctrl is the only key modifier held.
    if (guard.alive() && (modifiers & kKeyModifierMask) == kCtrl)
        return magnify(phase, point, modifiers, factor);
    return false;
}

void Control::dispatchMouseDown(int button, const Point& point, int modifiers) {
    RootControl* r = root();
    // Any press drops a capture held for a scroll or other gesture, so the press is routed
    // normally.
    if (captureState_ >= CaptureState::kScrollGesture && r != nullptr) r->setMouseCapture(nullptr);
    if (Control* child = findChildAt(point)) {
        child->dispatchMouseDown(button, point - child->cachedBounds_.topLeft(), modifiers);
        return;
    }
    if (button == kMouseLeft) {
        setFocusedChild(nullptr);
        // A left press on a control with no hit child clears focus along the ancestor chain and
        // takes the capture, if nothing holds it already.
        if (r != nullptr && r->getCaptureHolder() == nullptr) {
            r->setMouseCapture(this);
            captureState_ = CaptureState::kPress;
        }
    }
    userInterface().setHelpHint("");
    mouseDown(button, point, modifiers);
}

void Control::dispatchMouseMove(const Point& point, int modifiers) {
    // A gesture capture ends once the pointer moves beyond kDragThreshold from where the gesture
    // began, both measured in root coordinates.
    if (captureState_ >= CaptureState::kScrollGesture &&
        movedBeyond(toRoot(point), gestureStart_, kDragThreshold)) {
        if (RootControl* r = root()) r->setMouseCapture(nullptr);
        captureState_ = CaptureState::kNone;
    }
    // While this control holds a capture, moves are not passed down to children.
    if (captureState_ == CaptureState::kNone) {
        if (Control* child = findChildAt(point)) {
            setHoverChild(child);
            child->dispatchMouseMove(point - child->cachedBounds_.topLeft(), modifiers);
            return;
        }
    }
    AliveGuard guard(this);
    setHoverChild(this);
    if (guard.alive()) mouseMove(point, modifiers);
}

void Control::dispatchMouseUp(int button, const Point& point, int modifiers) {
    if (captureState_ == CaptureState::kNone) {
        if (Control* child = findChildAt(point)) {
            child->dispatchMouseUp(button, point - child->cachedBounds_.topLeft(), modifiers);
            return;
        }
    } else if (button == kMouseLeft) {
        if (RootControl* r = root(); r != nullptr && r->getCaptureHolder() == this)
            r->setMouseCapture(nullptr);
        captureState_ = CaptureState::kNone;
    }
    mouseUp(button, point, modifiers);
}

// hoverChild_ is null when the pointer is outside, this when it is over the control itself, and
// otherwise the child under the pointer. Clearing the old hover chain first makes its controls
// leave before anything enters. mouseEnter fires only when the state was null before, so moving
// back from a child to the control itself does not fire it again.
void Control::setHoverChild(Control* child) {
    if (child == hoverChild_) return;
    Control* previous = hoverChild_;
    hoverChild_ = child;
    AliveGuard guard(this);
    if (previous != nullptr && previous != this) previous->setHoverChild(nullptr);
    if (!guard.alive()) return;
    if (child == nullptr) {
        if (!helpText.getValue().empty()) userInterface().setHelpHint("");
        mouseLeave();
    } else if (previous == nullptr) {
        mouseEnter();
        if (guard.alive() && !helpText.getValue().empty()) userInterface().setHelpHint(helpText.getValue());
    }
}

void Control::transferMouseCapture(Control* target, const Point& point, int modifiers) {
    if (target == nullptr) return;
    const Point inRoot = toRoot(point);
    // Only the target is guarded; after the release on this control, the handover stops if the
    // target was deleted.
    AliveGuard targetGuard(target);
    mouseUp(kMouseLeft, point, modifiers);
    if (!targetGuard.alive()) return;
    RootControl* r = root();
    if (r != nullptr && r->getCaptureHolder() != target) r->setMouseCapture(target);
    target->captureState_ = CaptureState::kPress;
    const Point converted = target->fromRoot(inRoot);
    target->mouseDown(kMouseLeft, converted, modifiers);
    if (!targetGuard.alive()) return;
    // Sets the hover chain from the target up to the root, so later moves reach it.
    for (Control* c = target; c->getParent() != nullptr; c = c->getParent())
        c->getParent()->setHoverChild(c);
}

bool Control::dispatchKey(int key, int character) {
    // The focused descendant gets the key first; this control's handler runs only if the focused
    // descendant did not take it.
    if (focusedChild_ != nullptr && focusedChild_->dispatchKey(key, character)) return true;
    return keyPressed(key, character, 0);
}

bool Control::dispatchGesture(int kind, int phase, const Point& point, int modifiers, const Point& firstDelta,
                              const Point& secondDelta, float factor) {
    if (captureState_ == CaptureState::kNone) {
        if (Control* child = findChildAt(point)) {
            if (child->dispatchGesture(kind, phase, point - child->cachedBounds_.topLeft(), modifiers,
                                       firstDelta, secondDelta, factor))
                return true;
        }
    }
    UserInterface& ui = userInterface();
    AliveGuard guard(this);
    const bool handled = gesture(kind, phase, point, modifiers, firstDelta, secondDelta, factor);
    if (!guard.alive()) {
        ui.setHelpHint("");
        return handled;
    }
    // A handled gesture that has not ended takes the capture, so later events of the same gesture
    // come here directly. The start point is kept for the release test in dispatchMouseMove.
    if (handled && phase != kGestureEnd && captureState_ == CaptureState::kNone) {
        if (RootControl* r = root()) {
            if (r->getCaptureHolder() != this) r->setMouseCapture(this);
            captureState_ =
                kind == kWheelGesture ? CaptureState::kScrollGesture : CaptureState::kOtherGesture;
            gestureStart_ = toRoot(point);
        }
    }
    ui.setHelpHint("");
    return handled;
}

// ---- touch -----------------------------------------------------------------------

void Control::touchEvent(const TouchRecord& record, const Point& point) {
    if (record.ignore) return;
    // Two or more contacts add Ctrl, so a magnify gesture can be driven from touch.
    int modifiers = record.contactCount >= 2 ? (kLeftButton | kCtrl) : kLeftButton;
    if (record.mode == TouchRecord::kShiftTouch) modifiers |= kShift;
    if (record.mode == TouchRecord::kCtrlTouch) modifiers |= kCtrl;
    UserInterface& ui = userInterface();
    AliveGuard guard(this);
    switch (record.phase) {
    case TouchRecord::Phase::kDown:
        ui.setTouchHoldTimer(true);
        pressPoint_ = point;
        // A move comes before the press, so the handlers see the pointer at the touch point first.
        mouseMove(point, modifiers);
        if (guard.alive()) mouseDown(kMouseLeft, point, modifiers);
        break;
    case TouchRecord::Phase::kMove: {
        const bool moved = movedBeyond(point, pressPoint_, kDragThreshold);
        if (moved) ui.setTouchHoldTimer(false);
        Control* ancestor = nullptr;
        // Past the drag threshold, the touch is handed to the nearest ancestor that does not have
        // kHandTouchToAncestor set. This control's press is cancelled, the ancestor takes the
        // capture, and the touch is replayed to it as a down at the original press point followed
        // by the current record.
        if (moved && (touchFlags.getValue() & kHandTouchToAncestor)) {
            ancestor = getParent();
            while (ancestor != nullptr && (ancestor->touchFlags.getValue() & kHandTouchToAncestor))
                ancestor = ancestor->getParent();
        }
        if (ancestor == nullptr) {
            mouseMove(point, modifiers);
            break;
        }
        const Point pressInRoot = toRoot(pressPoint_);
        const Point nowInRoot = toRoot(point);
        AliveGuard ancestorGuard(ancestor);
        cancelMouse();
        if (!ancestorGuard.alive()) break;
        if (RootControl* r = root()) r->setMouseCapture(ancestor);
        ancestor->captureState_ = CaptureState::kPress;
        TouchRecord down = record;
        down.phase = TouchRecord::Phase::kDown;
        ancestor->dispatchTouch(down, ancestor->fromRoot(pressInRoot));
        if (ancestorGuard.alive()) ancestor->dispatchTouch(record, ancestor->fromRoot(nowInRoot));
        break;
    }
    case TouchRecord::Phase::kUp:
    case TouchRecord::Phase::kCancel:
        mouseMove(point, modifiers);
        // The release is sent without the left-button bit, and the hold timer stops for both up
        // and cancel.
        if (guard.alive()) mouseUp(kMouseLeft, point, modifiers & ~kLeftButton);
        ui.setTouchHoldTimer(false);
        break;
    }
}

void Control::dispatchTouch(const TouchRecord& record, const Point& point) {
    if (record.ignore) return;
    if (captureState_ == CaptureState::kNone) {
        Control* best = nullptr;
        // A score of 17 means no candidate. Children with kNearestTouch score 0 when the point is
        // on or inside them, and otherwise their distance plus one: 3.5 px away scores 4, 15.5 px
        // scores 16, and 16 px scores 17, which is out of reach.
        int bestScore = 17;
        for (Control* child : children_) {
            if (!child->visible.getValue() || !child->enabled.getValue() || child->localRect_.isEmpty())
                continue;
            const Rect b = child->cachedBounds_;
            int score;
            if (child->touchFlags.getValue() & kNearestTouch) {
                const float dx = std::max({b.left - point.x, point.x - b.right, 0.0f});
                const float dy = std::max({b.top - point.y, point.y - b.bottom, 0.0f});
                const float d = std::max(dx, dy);
                score = d <= 0.0f ? 0 : (d > 16.0f ? 17 : static_cast<int>(d) + 1);
            } else {
                if (!child->passesHitTest(point - b.topLeft())) continue;
                // Hit children score 16, the weakest score that still counts. A hit child whose
                // bounds contain the current best's bounds replaces it at once.
                score = 16;
                if (best != nullptr && b.containsRect(best->cachedBounds_)) {
                    best = child;
                    bestScore = score;
                    continue;
                }
            }
            // The test uses <=, so among equal scores the later child, drawn on top, wins.
            if (score <= 16 && score <= bestScore) {
                best = child;
                bestScore = score;
            }
        }
        if (best != nullptr) {
            best->dispatchTouch(record, point - best->cachedBounds_.topLeft());
            return;
        }
    }
    RootControl* r = root();
    const bool ending =
        record.phase == TouchRecord::Phase::kUp || record.phase == TouchRecord::Phase::kCancel;
    // In capture mode a down takes the capture if it is free, and an up or cancel releases it only
    // when this control holds it.
    if (record.mode == TouchRecord::kCaptureTouch && r != nullptr) {
        if (record.phase == TouchRecord::Phase::kDown && r->getCaptureHolder() == nullptr) {
            r->setMouseCapture(this);
            captureState_ = CaptureState::kPress;
        } else if (ending && r->getCaptureHolder() == this) {
            r->setMouseCapture(nullptr);
            captureState_ = CaptureState::kNone;
        }
    }
    AliveGuard guard(this);
    if (!ending) setHoverChild(this);
    if (guard.alive()) touchEvent(record, point);
}

} // namespace gui
