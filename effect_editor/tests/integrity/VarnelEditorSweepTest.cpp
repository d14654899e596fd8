// Every control of the product's editor tried as a new user tries it: the
// real VarnelInterface with its own skin on the headless platform (menus
// and dialogs dismissed as a person cancels them), in the fresh state and
// the full one with each source panel scrolled into view in turn
// (EditorStates.h). Every shown, enabled value control that a press reaches
// is tried, each action on a freshly opened editor and model of its own:
// the pointer comes to rest on the control until its help hint has shown,
// then the control is pressed and released where a hit test reaches it; a
// knob, slider, value button, XY pad or component button is also dragged a
// little, and turned one wheel step, each towards the end of its range that
// has room and, when that changes nothing, the other way. What lasts of an
// action is recorded, with the pointer gone from the window and whatever
// the action showed for a moment (a value display, a help hint, a
// highlight) over: parameter values, the undo history, A/B compare, the
// current preset, the shown controls (panels shown, hidden, moved or
// resized, the values controls show), the window's size and picture, menus
// and dialogs opened, documents opened and the clipboard.
//
// A control fails when
//   - an action that it offers changes nothing that lasts (a press on a
//     control that is not turned; a drag and a wheel step on one that is),
//     unless the passive table lists the control and the action with the
//     reason a user would expect nothing;
//   - an action changes a parameter that is not the control's own (its
//     bound parameter and those chained to it, its channels', its choice
//     group's), or, for a control bound to none, one that the table of
//     edits does not give it;
//   - an action stores an undo step without changing a parameter or the
//     current preset, or changes a parameter without storing one.
// The passive table reads as the editor's honest list of actions that do
// nothing on a fresh editor; each entry names one control and must still
// match it doing nothing, so that an entry whose control starts acting
// leaves it.

#include "editor/ComponentButton.h"
#include "editor/ControlChangeManager.h"
#include "editor/HelpHint.h"
#include "editor/ParameterButton.h"
#include "editor/tests/TestEditorModel.h"
#include "editor/tests/walk/ControlWalk.h"
#include "editor/tests/walk/IntegrityCheck.h"
#include "effect/VarnelPlugin.h"
#include "effect_editor/VarnelInterface.h"
#include "effect_editor/VarnelSkin.h"
#include "effect_editor/tests/integrity/EditorStates.h"
#include "gui/Bitmap.h"
#include "gui/FloatValueButton.h"
#include "gui/IntValueButton.h"
#include "gui/Knob.h"
#include "gui/Modifiers.h"
#include "gui/RootControl.h"
#include "gui/RootLockScope.h"
#include "gui/ScrollButton.h"
#include "gui/Switch.h"
#include "gui/ToggleButton.h"
#include "gui/headless/HeadlessInterface.h"
#include "gui/headless/HeadlessPlatformDelegate.h"
#include "gui/headless/ModalResponder.h"
#include "modulation_editor/SourceContainer.h"
#include "modulation_editor/SourceController.h"
#include "modulation_editor/XYControllerButton.h"
#include "modulation_editor/tests/VarnelEditorRig.h"
#include "plugin/CurrentPresetRecord.h"
#include "plugin/GenericPluginSnapshots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using editor_states::State;
using editor_states::stateName;
using gui::headless::HeadlessInterface;
using gui::headless::ModalResponder;

// What a user does to a control.
enum class Action { kPress, kDrag, kWheel };

const char* actionName(Action action) {
    switch (action) {
    case Action::kPress:
        return "press";
    case Action::kDrag:
        return "drag";
    case Action::kWheel:
        return "wheel";
    }
    return "?";
}

// Actions that change nothing lasting on a freshly opened editor, with the
// reason a user expects nothing. An entry names the state it holds in, a
// text of the one control's name in the walk that it stands for, and the
// action.
struct Passive {
    State state;
    const char* control;
    Action action;
    const char* reason;
};

const Passive kPassive[] = {
    {State::kFull, "ToggleButton [EG 1 Triggering]", Action::kPress,
     "the choice already selected in its group"},
    {State::kFull, "ToggleButton [EF 1Input]", Action::kPress, "the choice already selected in its group"},
    {State::kFull, "The Remove Step button", Action::kPress,
     "the XLFO has two steps, the fewest it can have"},
    {State::kFull, "SourceButton 'XLFO 1'", Action::kPress, "its panel is in view already"},
    {State::kFull, "ScrollButton [style 16]", Action::kPress,
     "the backward scroll button: the strip is at its start already"},
    {State::kFull, "SourceSelectionBar::SourceSelector", Action::kPress,
     "a press clicks the source button beneath, whose panel is in view already"},
    {State::kFull, "SourceDragButton [of XLFO 1]", Action::kPress,
     "it filters the slot list to the XLFO's slots, which are all the slots there are"},
    // The envelope's time sliders lie across: they follow a sideways wheel
    // (a trackpad's), and the one notch tried here turns a mouse's wheel.
    {State::kFull, "[EG 1 Delay]", Action::kWheel, "a sideways slider: a mouse's wheel does not turn it"},
    {State::kFull, "[EG 1 Attack]", Action::kWheel, "a sideways slider: a mouse's wheel does not turn it"},
    {State::kFull, "[EG 1 Hold]", Action::kWheel, "a sideways slider: a mouse's wheel does not turn it"},
    {State::kFull, "[EG 1 Decay]", Action::kWheel, "a sideways slider: a mouse's wheel does not turn it"},
    {State::kFull, "[EG 1 Release]", Action::kWheel, "a sideways slider: a mouse's wheel does not turn it"},
};

// What an unbound control edits: the parameters whose names begin with one
// of its prefixes. An entry names the control by a text of its name in the
// walk, in either state.
struct Edits {
    const char* control;
    std::vector<std::string> prefixes;
};

const std::vector<Edits>& unboundEdits() {
    static const std::vector<Edits> edits = {
        // The previous and next preset buttons load a whole preset.
        {"Button [style 0]", {""}},
        // A source's or a slot's remove button: the list's count and the
        // slots that it takes along.
        {"Button [style 22]", {"Num Active", "Slot "}},
        // Add Slot: a slot of the source.
        {"Button [style 10]", {"Num Active Slots", "Slot "}},
        // Add Step: a step of the XLFO.
        {"Button [style 11]", {"Num Active XLFO 1 Steps", "XLFO 1 Step "}},
        // The step panel's value knob: the selected steps' values.
        {"The Value knob in the step", {"XLFO 1 Step "}},
        // The dry section's switch.
        {"Button [style 26]", {"Dry Enabled"}},
    };
    return edits;
}

// The time after which the help hint of the control under the pointer has
// shown (it pops up after one second).
constexpr int kHoverTime = 1200;
// One frame of the render loop, and how long a click holds a button.
constexpr int kFrameTime = 16;
constexpr int kClickTime = 150;
// The time an action is given to settle: past the double-click time (so the
// next press is a press of its own) and the end of a wheel gesture.
constexpr int kSettleTime = 600;
// How long what an action shows for a moment takes to go once the pointer
// has left: the value display's hide timer (1000 ms) and fade (200 ms), and
// the help hint's.
constexpr int kTransientTime = 2000;
// A drag as a user makes one to move a control: this many moves of this
// many pixels right and up, 30 in each direction: past the 4 that a first
// move may take as the jitter of a double click, and then the 20 a coarse
// control (a choice knob) takes per step.
constexpr int kDragMoves = 6;
constexpr float kDragStep = 5.0f;
// Held past a quick click (a tap on a time display).
constexpr int kDragMoveTime = 100;
// One lone wheel notch as the window gives it: one notch over the longest
// interval between notches (500 ms), three lines of 10 units.
const gui::Point kWheelSpeed(0.0f, 1.0f / 500.0f);
const gui::Point kWheelDistance(0.0f, 30.0f);
// Where the pointer goes between actions: outside the window.
const gui::Point kAway(-10.0f, -10.0f);

std::string rectText(const gui::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.left, r.top, r.right, r.bottom);
    return text;
}

// What a user can observe of the editor and its model.
struct Snapshot {
    std::vector<float> values;
    int32_t undoCount = 0;
    int32_t redoCount = 0;
    int32_t undoIndex = 0;
    int32_t compareSlot = 0;
    std::string preset;
    bool presetModified = false;
    std::vector<std::string> shown;
    float width = 0.0f;
    float height = 0.0f;
    std::uint64_t picture = 0;
    // Per source container, the slots it lists for each output (the slot
    // list as a user scrolls through it).
    std::vector<std::vector<int32_t>> listedSlots;
    std::string hint;
    std::size_t modals = 0;
    std::size_t documents = 0;
    std::string clipboard;
};

// A target of the sweep: the control at a place in the walk of a view.
struct Target {
    int32_t view = 0;
    std::size_t index = 0;
    std::string name;
    gui::Point point;
    // A knob, slider, value button, XY pad or component button (a filter
    // button is dragged): dragged and turned as well as pressed.
    bool turns = false;
};

class VarnelEditorSweep : public test::VarnelModelRig {
protected:
    void TearDown() override {
        close();
        VarnelModelRig::TearDown();
    }

    // A new model and editor in the state, the source panel at the view in
    // sight.
    void open(State state, int32_t view) {
        close();
        adapter.reset();
        model = std::make_unique<VarnelPlugin>(name_);
        adapter = std::make_unique<test::RecordingAdapter>(*model);
        ModalResponder::reset();
        gui::headless::HeadlessPlatformDelegate::clearOpenedDocuments();
        editor_states::prepareModel(*model, state);
        ui = std::make_unique<HeadlessInterface>(float(model->getInterfaceWidth()),
                                                 float(model->getInterfaceHeight()), 1000);
        editor = std::make_unique<VarnelInterface>(*ui, *model, nullptr);
        editor_states::prepareEditor(*editor, *model, state);
        ui->advance(2000);
        if (state != State::kFresh) {
            editor_states::showSource(*editor, view);
            ui->advance(1000);
        }
        ui->paint();
    }

    void close() {
        editor.reset();
        ui.reset();
    }

    gui::RootControl& root() { return *ui->rootControl(); }

    walk::ControlWalk::Describe describer() { return editor_states::describer(*editor, *model); }

    static bool disabled(const walk::ShownControl& shown) {
        for (const gui::Control* c = shown.control; c != nullptr; c = c->getParent())
            if (!c->enabled.getValue()) return true;
        return false;
    }

    // Every control of the state that takes presses, once, in the first
    // view where a press reaches it.
    std::vector<Target> targets(State state) {
        std::vector<Target> found;
        std::set<const gui::Control*> seen;
        open(state, 0);
        const int32_t views = state == State::kFresh ? 1 : editor->sourceController()->containerCount();
        for (int32_t view = 0; view < views; ++view) {
            if (view > 0) {
                editor_states::showSource(*editor, view);
                ui->advance(1000);
            }
            gui::RootLockScope lock(root());
            const walk::ControlWalk tree(root(), describer());
            for (std::size_t i = 0; i < tree.controls().size(); ++i) {
                const walk::ShownControl& shown = tree.controls()[i];
                if (dynamic_cast<gui::ValueControl*>(shown.control) == nullptr || disabled(shown) ||
                    seen.count(shown.control) != 0)
                    continue;
                const std::optional<gui::Point> point = walk::reachPoint(tree, shown);
                if (!point) continue;
                seen.insert(shown.control);
                found.push_back({view, i, shown.name, *point,
                                 dynamic_cast<gui::Knob*>(shown.control) != nullptr ||
                                     dynamic_cast<gui::Switch*>(shown.control) != nullptr ||
                                     dynamic_cast<gui::FloatValueButton*>(shown.control) != nullptr ||
                                     dynamic_cast<gui::IntValueButton*>(shown.control) != nullptr ||
                                     dynamic_cast<XYControllerButton*>(shown.control) != nullptr ||
                                     dynamic_cast<ComponentButton*>(shown.control) != nullptr});
            }
        }
        return found;
    }

    // An FNV-1a hash of the window's painted pixels.
    std::uint64_t picture() {
        ui->paint();
        const gui::Bitmap& bitmap = ui->backBuffer();
        const std::uint32_t* pixels = bitmap.getPixels();
        std::uint64_t hash = 14695981039346656037ull;
        const std::size_t count = std::size_t(bitmap.pixelWidth()) * std::size_t(bitmap.pixelHeight());
        for (std::size_t i = 0; pixels != nullptr && i < count; ++i)
            hash = (hash ^ pixels[i]) * 1099511628211ull;
        return hash;
    }

    Snapshot snapshot() {
        Snapshot s;
        for (int32_t i = 0; i < model->getNumParameters(); ++i)
            s.values.push_back(model->getParameter(i)->getValue());
        if (GenericPlugin::UndoHistory* history = model->getUndoHistory()) {
            s.undoCount = history->getUndoCount();
            s.redoCount = history->getRedoCount();
            s.undoIndex = history->getIndex();
        }
        if (GenericPlugin::CompareStates* compare = model->getCompareStates())
            s.compareSlot = compare->getActive();
        s.preset = model->getCurrentPreset().getName();
        s.presetModified = model->getCurrentPreset().isModified();
        s.picture = picture();
        if (SourceController* sources = editor->sourceController())
            for (int32_t k = 0; k < sources->containerCount(); ++k)
                if (SourceContainer* container = sources->containerAt(k))
                    s.listedSlots.push_back(container->slotCounts());
        {
            gui::RootLockScope lock(root());
            const walk::ControlWalk tree(root(), describer());
            for (const walk::ShownControl& shown : tree.controls()) {
                std::string line = shown.name + " at " + rectText(shown.bounds);
                if (auto* value = dynamic_cast<gui::ValueControl*>(shown.control))
                    line += " = " + std::to_string(value->value.getValue());
                s.shown.push_back(line);
            }
            s.width = root().width.getValue();
            s.height = root().height.getValue();
        }
        s.hint = editor->hint().isShown() ? editor->hint().text() : std::string();
        s.modals = ModalResponder::requests().size();
        s.documents = gui::headless::HeadlessPlatformDelegate::openedDocuments().size();
        s.clipboard = ui->platformDelegate().clipboardText();
        return s;
    }

    // With the pointer gone from the window and what showed for a moment
    // over: the help hint, highlights, and the value display, which is put
    // away (a press on a delay's Sync knob, which has no hover handlers,
    // leaves it up until another control is hovered).
    Snapshot lastingSnapshot() {
        ui->mouseMove(kAway);
        editor->hideValueDisplay();
        ui->advance(kTransientTime);
        return snapshot();
    }

    // The indices of the parameters whose values differ.
    static std::vector<int32_t> changedParameters(const Snapshot& a, const Snapshot& b) {
        std::vector<int32_t> changed;
        for (std::size_t i = 0; i < a.values.size() && i < b.values.size(); ++i)
            if (a.values[i] != b.values[i]) changed.push_back(int32_t(i));
        return changed;
    }

    // What differs, as a reader of the report wants it; empty for nothing.
    std::vector<std::string> differences(const Snapshot& a, const Snapshot& b) {
        std::vector<std::string> d;
        for (int32_t i : changedParameters(a, b))
            d.push_back("parameter " + model->getParameter(i)->getName() + " " +
                        std::to_string(a.values[size_t(i)]) + " -> " + std::to_string(b.values[size_t(i)]));
        if (a.undoCount != b.undoCount || a.redoCount != b.redoCount || a.undoIndex != b.undoIndex)
            d.push_back("undo history " + std::to_string(a.undoCount) + "/" + std::to_string(a.redoCount) +
                        " -> " + std::to_string(b.undoCount) + "/" + std::to_string(b.redoCount));
        if (a.compareSlot != b.compareSlot) d.push_back("A/B compare slot");
        if (a.preset != b.preset) d.push_back("preset '" + a.preset + "' -> '" + b.preset + "'");
        if (a.presetModified != b.presetModified)
            d.push_back(b.presetModified ? "preset modified" : "preset saved");
        if (a.width != b.width || a.height != b.height) d.push_back("window size");
        if (a.shown != b.shown) {
            std::size_t first = 0;
            while (first < a.shown.size() && first < b.shown.size() && a.shown[first] == b.shown[first])
                ++first;
            d.push_back("shown controls (" + std::to_string(a.shown.size()) + " -> " +
                        std::to_string(b.shown.size()) +
                        ", first: " + (first < b.shown.size() ? b.shown[first] : std::string("gone")) + ")");
        }
        if (a.picture != b.picture) d.push_back("the picture");
        if (a.listedSlots != b.listedSlots) d.push_back("the slots listed");
        if (a.hint != b.hint) d.push_back("help hint '" + b.hint.substr(0, 40) + "'");
        if (a.modals != b.modals) {
            const gui::headless::ModalRequest& request = ModalResponder::requests().back();
            d.push_back(request.kind == gui::headless::ModalRequest::Kind::kMenu
                            ? "a menu of " + std::to_string(request.items.size()) + " items"
                            : "a dialog '" + request.title + request.text.substr(0, 30) + "'");
        }
        if (a.documents != b.documents) d.push_back("a document opened");
        if (a.clipboard != b.clipboard) d.push_back("the clipboard");
        return d;
    }

    // The parameter and those chained to it.
    void addChain(int32_t index, std::set<int32_t>& chain) {
        if (index < 0 || !chain.insert(index).second) return;
        for (int32_t i = editor->link(index).next; i >= 0 && chain.insert(i).second;
             i = editor->link(i).next) {
        }
        for (int32_t i = editor->link(index).previous; i >= 0 && chain.insert(i).second;
             i = editor->link(i).previous) {
        }
    }

    // The parameters that are the control's own: its bound one, its
    // channels' or its choice group's, each with those chained to it. Empty
    // for a control bound to none.
    std::set<int32_t> ownParameters(gui::ValueControl& control) {
        std::set<int32_t> own;
        addChain(editor->indexOfControl(&control), own);
        if (auto* button = dynamic_cast<ParameterButton*>(&control))
            for (int k = 0; k < ParameterButton::kChannels; ++k)
                if (AbstractPluginParameter* p = button->parameter(k)) addChain(p->getIndex(), own);
        if (auto* toggle = dynamic_cast<gui::ToggleButton*>(&control)) {
            gui::ToggleButton* owner = toggle->groupOwner() != nullptr ? toggle->groupOwner() : toggle;
            addChain(editor->indexOfControl(owner), own);
        }
        return own;
    }

    // Whether the parameter is one that the control may edit.
    bool mayEdit(const Target& target, const std::set<int32_t>& own, int32_t index, bool& known) {
        known = true;
        if (!own.empty()) return own.count(index) != 0;
        const std::string name = model->getParameter(index)->getName();
        for (const Edits& edits : unboundEdits()) {
            if (target.name.find(edits.control) == std::string::npos) continue;
            for (const std::string& prefix : edits.prefixes)
                if (name.compare(0, prefix.size(), prefix) == 0) return true;
            return false;
        }
        known = false;
        return false;
    }

    // The faults of one action of a control, with what it changed.
    void judge(const Target& target, Action action, const std::set<int32_t>& own, const Snapshot& before,
               const Snapshot& after, std::vector<std::string>& changes, std::vector<std::string>& faults) {
        const char* name = actionName(action);
        for (const std::string& line : differences(before, after))
            changes.push_back(std::string(name) + ": " + line);
        const std::vector<int32_t> changed = changedParameters(before, after);
        for (int32_t i : changed) {
            bool known = true;
            if (mayEdit(target, own, i, known)) continue;
            std::string whose = "no own parameter and no entry in the table of edits";
            if (!own.empty())
                whose = "not its own " + model->getParameter(*own.begin())->getName();
            else if (known)
                whose = "not what the table of edits gives it";
            faults.push_back(target.name + ": " + name + " changes " + model->getParameter(i)->getName() +
                             ", " + whose);
        }
        const bool stored = after.undoCount > before.undoCount;
        // The A/B slot is part of what an undo step restores.
        const bool edited =
            !changed.empty() || before.preset != after.preset || before.compareSlot != after.compareSlot;
        const bool undone = after.undoIndex != before.undoIndex && !stored;
        if (stored && !edited)
            faults.push_back(target.name + ": " + name + " stores an undo step without a change");
        if (edited && !stored && !undone)
            faults.push_back(target.name + ": " + name + " changes " +
                             (changed.empty() ? std::string("the preset")
                                              : model->getParameter(changed.front())->getName()) +
                             " but stores no undo step");
    }

    // The target's control on the open editor, or null.
    gui::ValueControl* find(const Target& target) {
        gui::RootLockScope lock(root());
        const walk::ControlWalk tree(root(), describer());
        if (target.index < tree.controls().size() && tree.controls()[target.index].name == target.name)
            return dynamic_cast<gui::ValueControl*>(tree.controls()[target.index].control);
        return nullptr;
    }

    // Does the action once on a fresh editor, towards the end of the range
    // that has room or (away) the other; what lasts of it goes to changes,
    // its faults to faults. False when the control was not found again.
    bool act(State state, const Target& target, Action action, bool away, std::vector<std::string>& changes,
             std::vector<std::string>& faults) {
        open(state, target.view);
        gui::ValueControl* control = find(target);
        if (control == nullptr) {
            faults.push_back(target.name + ": not found again on a fresh editor");
            return false;
        }
        const std::set<int32_t> own = ownParameters(*control);
        const gui::Point p = target.point;
        const Snapshot before = lastingSnapshot();
        // The pointer comes to rest on the control: its help hint shows.
        ui->mouseMove(p);
        ui->advance(kHoverTime);
        float way = control->value.getValue() < control->maximum.getValue() ? 1.0f : -1.0f;
        if (away) way = -way;
        switch (action) {
        case Action::kPress:
            ui->mouseDown(0, p, gui::kLeftButton);
            // A scroll button scrolls frame by frame while it is held: a
            // user's click holds it a moment.
            if (dynamic_cast<gui::ScrollButton*>(control) != nullptr)
                for (int t = 0; t < kClickTime; t += kFrameTime)
                    ui->advance(kFrameTime);
            ui->mouseUp(0, p);
            break;
        case Action::kDrag: {
            ui->mouseDown(0, p, gui::kLeftButton);
            gui::Point at = p;
            for (int move = 1; move <= kDragMoves; ++move) {
                ui->advance(kDragMoveTime);
                at = gui::Point(p.x + way * kDragStep * float(move), p.y - way * kDragStep * float(move));
                ui->mouseMove(at, gui::kLeftButton);
            }
            ui->mouseUp(0, at);
            break;
        }
        case Action::kWheel:
            ui->mouseWheel(p, 0, gui::Point(0.0f, kWheelSpeed.y * way),
                           gui::Point(0.0f, kWheelDistance.y * way), 1.0f);
            break;
        }
        ui->advance(kSettleTime);
        judge(target, action, own, before, lastingSnapshot(), changes, faults);
        return true;
    }

    void sweepState(State state) {
        SCOPED_TRACE(stateName(state));
        const std::vector<Target> all = targets(state);
        ASSERT_GT(all.size(), 20u);
        std::vector<int> passiveMatches(std::size(kPassive), 0);
        std::vector<bool> passiveSeen(std::size(kPassive), false);
        const bool log = std::getenv("VARNEL_SWEEP_LOG") != nullptr;
        for (const Target& target : all) {
            if (log)
                std::printf("%s [view %d] %s\n", stateName(state), int(target.view), target.name.c_str());
            for (Action action : {Action::kPress, Action::kDrag, Action::kWheel}) {
                if (action != Action::kPress && !target.turns) continue;
                std::vector<std::string> changes, faults;
                // A press goes one way; a drag or a wheel step that changes
                // nothing goes the other way too, as a user tries it.
                for (bool away : {false, true}) {
                    if (!act(state, target, action, away, changes, faults) || !changes.empty() ||
                        action == Action::kPress)
                        break;
                }
                if (log)
                    for (const std::string& line : changes)
                        std::printf("    %s\n", line.c_str());
                for (const std::string& fault : faults)
                    ADD_FAILURE() << fault;
                const Passive* passive = nullptr;
                for (std::size_t i = 0; i < std::size(kPassive); ++i)
                    if (kPassive[i].state == state && kPassive[i].action == action &&
                        target.name.find(kPassive[i].control) != std::string::npos) {
                        passive = &kPassive[i];
                        ++passiveMatches[i];
                        if (changes.empty()) passiveSeen[i] = true;
                    }
                // A press on a control that is turned may do nothing of its own.
                const bool offered = action != Action::kPress || !target.turns;
                if (changes.empty() && offered && passive == nullptr)
                    ADD_FAILURE()
                        << target.name << " (view " << target.view << ", at " << target.point.x << ", "
                        << target.point.y << "): a " << actionName(action)
                        << " changes nothing that lasts; list it as passive with its reason or mend it";
            }
        }
        for (std::size_t i = 0; i < std::size(kPassive); ++i) {
            if (kPassive[i].state != state) continue;
            if (passiveMatches[i] != 1)
                ADD_FAILURE() << "passive entry '" << kPassive[i].control << "' matches " << passiveMatches[i]
                              << " controls: an entry stands for one control";
            else if (!passiveSeen[i])
                ADD_FAILURE() << "passive entry '" << kPassive[i].control
                              << "' matches no passive control: remove it from the table";
        }
    }

    std::unique_ptr<HeadlessInterface> ui;
    std::unique_ptr<VarnelInterface> editor;
};

TEST_F(VarnelEditorSweep, EveryControlOfTheFreshEditorDoesWhatItSays) {
    sweepState(State::kFresh);
}

TEST_F(VarnelEditorSweep, EveryControlOfTheFullEditorDoesWhatItSays) {
    sweepState(State::kFull);
}

} // namespace
