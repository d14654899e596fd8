// The product's editor as a user who types, uses the keyboard and
// double-clicks meets it: the real VarnelInterface with its own skin on the
// headless platform, every press, key and typed text going in through the
// root as the window delivers it. A value is typed where a user types it:
// the pointer rests on the control, its value display shows, and a double
// click on the display's value line opens the entry with the text selected.

#include "editor/AboutDialog.h"
#include "editor/ParameterValueDisplay.h"
#include "editor/tests/TestEditorModel.h"
#include "editor/tests/walk/ControlWalk.h"
#include "editor/tests/walk/IntegrityCheck.h"
#include "effect/VarnelPlugin.h"
#include "effect_editor/VarnelInterface.h"
#include "effect_editor/XLFOSourceInterface.h"
#include "effect_editor/tests/integrity/EditorStates.h"
#include "gui/Button.h"
#include "gui/FloatValueButton.h"
#include "gui/IntValueButton.h"
#include "gui/Keys.h"
#include "gui/Knob.h"
#include "gui/Modifiers.h"
#include "gui/RootControl.h"
#include "gui/RootLockScope.h"
#include "gui/Switch.h"
#include "gui/Text.h"
#include "gui/headless/HeadlessInterface.h"
#include "gui/headless/HeadlessTextEditor.h"
#include "gui/headless/ModalResponder.h"
#include "modulation_editor/SourceContainer.h"
#include "modulation_editor/SourceController.h"
#include "modulation_editor/XLFOController.h"
#include "modulation_editor/tests/VarnelEditorRig.h"
#include "plugin/GenericPluginSnapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using editor_states::State;
using gui::headless::HeadlessInterface;
using gui::headless::HeadlessTextEditor;
using gui::headless::ModalAnswer;
using gui::headless::ModalRequest;
using gui::headless::ModalResponder;
using EditorKey = gui::TextEditor::EditorKey;

// The pointer rests this long on a control before the user acts (its value
// display and help hint have shown).
constexpr int kRestTime = 1200;
// Between the two clicks of a double click, well inside the double-click
// time.
constexpr int kDoubleClickGap = 80;
// Long enough for whatever an action posted, faded or timed to be over.
constexpr int kSettleTime = 2000;

class VarnelEditorTyping : public test::VarnelModelRig {
protected:
    void TearDown() override {
        editor.reset();
        ui.reset();
        VarnelModelRig::TearDown();
    }

    void open(State state = State::kFull) {
        editor_states::prepareModel(*model, state);
        ui = std::make_unique<HeadlessInterface>(float(model->getInterfaceWidth()),
                                                 float(model->getInterfaceHeight()), 1000);
        editor = std::make_unique<VarnelInterface>(*ui, *model, nullptr);
        editor_states::prepareEditor(*editor, *model, state);
        ui->advance(kSettleTime);
        ui->paint();
    }

    ParameterValueDisplay& display() {
        return dynamic_cast<ParameterValueDisplay&>(editor->valueDisplay()->displayControl());
    }
    HeadlessTextEditor* entry() { return static_cast<HeadlessTextEditor*>(display().editor()); }
    std::string shownValue() { return display().text(1)->text.getValue(); }

    gui::ValueControl& controlOf(const AbstractPluginParameter& parameter) {
        gui::ValueControl* control = editor->link(parameter.getIndex()).control;
        EXPECT_NE(control, nullptr) << parameter.getName();
        return *control;
    }
    static gui::Point centreOf(const gui::Control& control) {
        return control.toRoot(gui::Point(control.width.getValue() * 0.5f, control.height.getValue() * 0.5f));
    }

    void click(const gui::Point& at, int modifiers = 0) {
        ui->mouseMove(at);
        ui->mouseDown(0, at, gui::kLeftButton | modifiers);
        ui->mouseUp(0, at, modifiers);
    }
    void doubleClick(const gui::Point& at) {
        click(at);
        ui->advance(kDoubleClickGap);
        ui->mouseDown(0, at, gui::kLeftButton | gui::kDoubleClick);
        ui->mouseUp(0, at);
    }

    // Rests the pointer on the parameter's control, then double-clicks the
    // value line of the display that shows: the entry opens with the value's
    // text selected.
    HeadlessTextEditor* openEntry(const AbstractPluginParameter& parameter) {
        ui->mouseMove(centreOf(controlOf(parameter)));
        ui->advance(kRestTime);
        if (!display().shown() || display().entries().empty() ||
            display().entries()[0].parameter != &parameter) {
            ADD_FAILURE() << "no value display for " << parameter.getName();
            return nullptr;
        }
        const gui::Rect line = display().lineRect(1);
        doubleClick(
            display().toRoot(gui::Point((line.left + line.right) * 0.5f, (line.top + line.bottom) * 0.5f)));
        HeadlessTextEditor* typing = entry();
        if (display().editLine() != 1 || typing == nullptr || !typing->isNativeOpen()) {
            ADD_FAILURE() << "no entry opened for " << parameter.getName();
            return nullptr;
        }
        EXPECT_EQ(typing->nativeText(), shownValue());
        EXPECT_EQ(typing->selectionStart(), 0u);
        EXPECT_EQ(typing->selectionEnd(), typing->nativeText().size());
        return typing;
    }

    // Moves the parameter as host automation does: the model's value, which
    // the editor picks up on its own.
    void automate(AbstractPluginParameter& parameter, float plain) {
        parameter.setValue(parameter.plainToNormalized(plain), kParameterChangeNotToHost);
        ui->advance(100);
    }

    AbstractPluginParameter* parameterNamed(const std::string& name) {
        for (int32_t i = 0; i < model->getNumParameters(); ++i)
            if (AbstractPluginParameter* p = model->getParameter(i); p != nullptr && p->getName() == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }
    float plainOf(const AbstractPluginParameter& parameter) {
        return parameter.normalizedToPlain(parameter.getValue());
    }
    int32_t undoCount() { return model->getUndoHistory()->getUndoCount(); }

    std::unique_ptr<HeadlessInterface> ui;
    std::unique_ptr<VarnelInterface> editor;
};

struct Typed {
    const char* parameter;
    float startPlain;
    const char* text;
    std::optional<float> plain; // what the value becomes; none: refused
    const char* shown;          // the value line afterwards
};

// What a user types, on the parameter they type it into, from the value the
// parameter starts at. The host's text-to-value call reads the same texts
// alike.
std::vector<Typed> typedCases() {
    static const std::string kLongGarbage(5000, 'q');
    static const std::string kLongDigits(5000, '9');
    static const std::string kSixtyOneDigits = "-" + std::string(61, '7');
    return {
        {"Delay 1 Time", 350.0f, "250 ms", 250.0f, "250.0 ms"},
        {"Delay 1 Time", 350.0f, "1,5 s", 1500.0f, "1.500 sec"},
        // A bare number means what the display shows: seconds here.
        {"Delay 1 Time", 1500.0f, "2,5", 2500.0f, "2.500 sec"},
        {"Delay 1 Time", 350.0f, "  400  ", 400.0f, "400.0 ms"},
        // Half of the knob's travel.
        {"Delay 1 Time", 350.0f, "50%", 804.2f, "804.2 ms"},
        // Beyond the range, however far: the end of the range.
        {"Delay 1 Time", 350.0f, "1e30", 5000.0f, "5.000 sec"},
        {"Delay 1 Time", 350.0f, "1e39", 5000.0f, "5.000 sec"},
        {"Delay 1 Time", 350.0f, "-1e39", 5.0f, "5.000 ms"},
        {"Delay 1 Time", 350.0f, "inf", 5000.0f, "5.000 sec"},
        {"Delay 1 Time", 350.0f, kSixtyOneDigits.c_str(), 5.0f, "5.000 ms"},
        {"Delay 1 Time", 350.0f, kLongDigits.c_str(), 5000.0f, "5.000 sec"},
        // What is no value changes nothing.
        {"Delay 1 Time", 350.0f, "nan", std::nullopt, "350.0 ms"},
        {"Delay 1 Time", 350.0f, "loud", std::nullopt, "350.0 ms"},
        {"Delay 1 Time", 350.0f, "", std::nullopt, "350.0 ms"},
        {"Delay 1 Time", 350.0f, kLongGarbage.c_str(), std::nullopt, "350.0 ms"},
        {"Delay 1 Time", 350.0f, "\xe2\x82\xac\xc3\xb1 250", std::nullopt, "350.0 ms"},
        {"Delay 1 Time", 350.0f, "\xef\xbc\x92\xef\xbc\x95\xef\xbc\x90", std::nullopt, "350.0 ms"},
        // A level range of negative decibels: 6 means -6 dB; a ratio.
        {"Dry Level", 0.0f, "6", -6.0f, "-6.00 dB"},
        {"Dry Level", -12.0f, "0,5x", -6.0206f, "-6.02 dB"},
        // A note name on a frequency.
        {"Filter 1 Freq", 1000.0f, "C#3", 138.59f, "138.59 Hz"},
    };
}

TEST_F(VarnelEditorTyping, TypedTextGivesWhatAUserExpectsInOneGestureAndOneUndoStep) {
    open();
    for (const Typed& c : typedCases()) {
        SCOPED_TRACE(std::string(c.parameter) + ": \"" + std::string(c.text).substr(0, 40) + "\"");
        AbstractPluginParameter* parameter = parameterNamed(c.parameter);
        ASSERT_NE(parameter, nullptr);
        automate(*parameter, c.startPlain);
        const float before = parameter->getValue();
        const int32_t undos = undoCount();
        const std::string kindsBefore = adapter->kindsOf(parameter->getIndex());
        // What the host's text-to-value call makes of the text now.
        float hostValue = 0.0f;
        const bool hostReads = parameter->textToValue(c.text, hostValue);
        EXPECT_EQ(hostReads, c.plain.has_value());
        HeadlessTextEditor* typing = openEntry(*parameter);
        ASSERT_NE(typing, nullptr);
        typing->type(c.text);
        typing->pressKey(EditorKey::kEnter);
        ui->advance(100);
        EXPECT_EQ(display().editLine(), -1);
        if (c.plain) {
            EXPECT_NEAR(plainOf(*parameter), *c.plain, std::fabs(*c.plain) * 1e-4f + 1e-3f);
            EXPECT_EQ(parameter->getValue(), hostValue);
            EXPECT_EQ(undoCount(), undos + 1);
            EXPECT_EQ(adapter->kindsOf(parameter->getIndex()), kindsBefore + "bve");
        } else {
            EXPECT_EQ(parameter->getValue(), before);
            EXPECT_EQ(undoCount(), undos);
            EXPECT_EQ(adapter->kindsOf(parameter->getIndex()), kindsBefore);
        }
        EXPECT_EQ(shownValue(), c.shown);
        ui->mouseMove(gui::Point(-10.0f, -10.0f));
        ui->advance(kSettleTime);
    }
    EXPECT_EQ(adapter->gestureFaults(), "");
}

// Escape ends the entry without a commit; it shows the value the parameter
// holds then, which the host may have moved while the user typed.
TEST_F(VarnelEditorTyping, EscapeShowsTheValueThatHoldsThen) {
    open();
    AbstractPluginParameter& time = *parameterNamed("Delay 1 Time");
    automate(time, 350.0f);
    const int32_t undos = undoCount();
    HeadlessTextEditor* typing = openEntry(time);
    ASSERT_NE(typing, nullptr);
    typing->type("250 ms");
    automate(time, 1000.0f);
    typing->pressKey(EditorKey::kEscape);
    ui->advance(100);
    EXPECT_EQ(display().editLine(), -1);
    EXPECT_NEAR(plainOf(time), 1000.0f, 0.01f);
    EXPECT_EQ(shownValue(), "1.000 sec");
    EXPECT_EQ(undoCount(), undos);
}

// The About dialog (Help, then About) closes on a click anywhere on it, and
// on Escape.
TEST_F(VarnelEditorTyping, TheAboutDialogClosesOnAClickAnywhereAndOnEscape) {
    open(State::kFresh);
    auto openAbout = [this]() -> AboutDialog* {
        ModalResponder::push([](const ModalRequest& request) {
            ModalAnswer answer;
            const auto about = std::find(request.items.begin(), request.items.end(), "About");
            if (about != request.items.end()) answer.item = int(about - request.items.begin());
            return answer;
        });
        click(centreOf(*editor->topBarButton(VarnelInterface::kHelp)));
        ui->advance(100);
        const std::vector<gui::Control*>& top = ui->root().children();
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            if (auto* dialog = dynamic_cast<AboutDialog*>(*it)) return dialog;
        return nullptr;
    };
    auto isOpen = [this] {
        for (gui::Control* child : ui->root().children())
            if (dynamic_cast<AboutDialog*>(child) != nullptr) return true;
        return false;
    };
    AboutDialog* dialog = openAbout();
    ASSERT_NE(dialog, nullptr);
    const gui::Rect r = dialog->bounds.getValue();
    // A grid of 20 by 20 points over the dialog, its middle among them.
    constexpr int kGrid = 20;
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            const gui::Point at(r.left + (float(column) + 0.5f) * r.width() / kGrid,
                                r.top + (float(row) + 0.5f) * r.height() / kGrid);
            SCOPED_TRACE(testing::Message() << "a click at " << at.x << ", " << at.y);
            if (!isOpen()) {
                ASSERT_NE(openAbout(), nullptr);
            }
            click(at);
            ui->advance(100);
            ASSERT_FALSE(isOpen());
            ui->advance(kSettleTime);
        }
    }
    ASSERT_NE(openAbout(), nullptr);
    EXPECT_TRUE(ui->keyDown(gui::kKeyEscape));
    ui->advance(100);
    EXPECT_FALSE(isOpen());
    // The keys go back where they went before.
    EXPECT_FALSE(ui->keyDown(gui::kKeyEscape));
}

// How an entry ends: Enter, Tab, Shift+Tab and a click outside commit (the
// click presses nothing beneath), Escape leaves the value as it is.
TEST_F(VarnelEditorTyping, EnterTabAndAClickOutsideCommitEscapeCancels) {
    open();
    AbstractPluginParameter& feedback = *parameterNamed("Delay 1 Time");
    AbstractPluginParameter& dry = *parameterNamed("Dry Level");
    struct End {
        EditorKey key; // kOther: a click outside, on the Dry Level knob
        bool shift;
        bool commits;
    };
    for (const End& end : {End{EditorKey::kEnter, false, true}, End{EditorKey::kTab, false, true},
                           End{EditorKey::kTab, true, true}, End{EditorKey::kOther, false, true},
                           End{EditorKey::kEscape, false, false}}) {
        SCOPED_TRACE(testing::Message() << "key " << int(end.key) << (end.shift ? " with Shift" : ""));
        automate(feedback, 350.0f);
        const int32_t undos = undoCount();
        const float dryBefore = dry.getValue();
        HeadlessTextEditor* typing = openEntry(feedback);
        ASSERT_NE(typing, nullptr);
        typing->type("1234 ms");
        if (end.key == EditorKey::kOther)
            click(centreOf(controlOf(dry)));
        else
            typing->pressKey(end.key, end.shift);
        ui->advance(100);
        EXPECT_EQ(dry.getValue(), dryBefore);
        EXPECT_EQ(display().editLine(), -1);
        EXPECT_FALSE(entry() != nullptr && entry()->isNativeOpen());
        EXPECT_NEAR(plainOf(feedback), end.commits ? 1234.0f : 350.0f, 0.05f);
        EXPECT_EQ(undoCount(), undos + (end.commits ? 1 : 0));
        ui->mouseMove(gui::Point(-10.0f, -10.0f));
        ui->advance(kSettleTime);
    }
    EXPECT_EQ(adapter->gestureFaults(), "");
}

// An open entry waits while the user does nothing; Ctrl+A selects its
// text again; closing the editor meanwhile leaves no gesture open and
// changes nothing.
TEST_F(VarnelEditorTyping, AnEntryWaitsWhileIdleAndGoesWithTheEditor) {
    open();
    AbstractPluginParameter& time = *parameterNamed("Delay 1 Time");
    automate(time, 350.0f);
    const float before = time.getValue();
    HeadlessTextEditor* typing = openEntry(time);
    ASSERT_NE(typing, nullptr);
    typing->type("2 s");
    ui->advance(10000);
    EXPECT_EQ(display().editLine(), 1);
    EXPECT_TRUE(display().shown());
    EXPECT_EQ(typing->nativeText(), "2 s");
    typing->pressKey(EditorKey::kSelectAll);
    EXPECT_EQ(typing->selectionStart(), 0u);
    EXPECT_EQ(typing->selectionEnd(), 3u);
    editor.reset();
    ui->advance(1000);
    EXPECT_EQ(time.getValue(), before);
    EXPECT_EQ(adapter->gestureFaults(), "");
}

// A Ctrl-click resets a control's parameter to its default exactly, after
// a drag moved it, on every knob, switch, slider and value button that a
// press reaches in each view of the full editor. (On an XLFO step's slider a
// Ctrl-click selects the step instead.)
TEST_F(VarnelEditorTyping, ACtrlClickLandsOnTheDefaultExactly) {
    open();
    int32_t tried = 0;
    // Where a press reaches the control now (a slider's handle moves with
    // its value).
    auto reach = [this](gui::ValueControl* control) -> std::optional<gui::Point> {
        gui::RootLockScope lock(ui->root());
        const walk::ControlWalk tree(ui->root(), editor_states::describer(*editor, *model));
        const walk::ShownControl* shown = tree.find(control);
        return shown != nullptr ? walk::reachPoint(tree, *shown) : std::nullopt;
    };
    const int32_t views = editor->sourceController()->containerCount();
    for (int32_t view = 0; view < views; ++view) {
        editor_states::showSource(*editor, view);
        ui->advance(kSettleTime);
        std::vector<gui::ValueControl*> resets;
        {
            gui::RootLockScope lock(ui->root());
            const walk::ControlWalk tree(ui->root(), editor_states::describer(*editor, *model));
            for (const walk::ShownControl& shown : tree.controls()) {
                auto* control = dynamic_cast<gui::ValueControl*>(shown.control);
                const bool resetting = dynamic_cast<gui::Knob*>(control) != nullptr ||
                                       dynamic_cast<gui::Switch*>(control) != nullptr ||
                                       dynamic_cast<gui::FloatValueButton*>(control) != nullptr ||
                                       dynamic_cast<gui::IntValueButton*>(control) != nullptr;
                if (resetting && dynamic_cast<XLFOController::StepSlider*>(control) == nullptr &&
                    editor->indexOfControl(control) >= 0 && walk::reachPoint(tree, shown))
                    resets.push_back(control);
            }
        }
        for (gui::ValueControl* control : resets) {
            AbstractPluginParameter* parameter = model->getParameter(editor->indexOfControl(control));
            SCOPED_TRACE(parameter->getName());
            std::optional<gui::Point> at = reach(control);
            ASSERT_TRUE(at);
            // Twenty units up (down when that end is reached), as a user
            // moves it first.
            const float way = control->value.getValue() < control->maximum.getValue() ? -1.0f : 1.0f;
            ui->mouseMove(*at);
            ui->mouseDown(0, *at, gui::kLeftButton);
            for (int step = 1; step <= 4; ++step) {
                ui->advance(50);
                ui->mouseMove(gui::Point(at->x, at->y + way * 5.0f * float(step)), gui::kLeftButton);
            }
            ui->mouseUp(0, gui::Point(at->x, at->y + way * 20.0f));
            ui->advance(kSettleTime);
            if (parameter->getValue() == parameter->getDefault()) {
                // A control that this drag does not move: from the far end.
                const float far = parameter->getDefault() == parameter->getMax() ? parameter->getMin()
                                                                                 : parameter->getMax();
                parameter->setValue(far, kParameterChangeNotToHost);
                ui->advance(100);
            }
            ASSERT_NE(parameter->getValue(), parameter->getDefault());
            at = reach(control);
            ASSERT_TRUE(at);
            click(*at, gui::kCtrl);
            ui->advance(kSettleTime);
            EXPECT_EQ(parameter->getValue(), parameter->getDefault())
                << parameter->formatValue(parameter->getValue()) << " for "
                << parameter->formatValue(parameter->getDefault());
            ++tried;
        }
    }
    EXPECT_GT(tried, 40);
    EXPECT_EQ(adapter->gestureFaults(), "");
}

// A double click on Add Slot: the second click goes to the button that took
// the first, which moved on past the new slot meanwhile, not to the new
// slot's Invert button that came under the pointer: one slot, not
// inverted, in one undo step.
TEST_F(VarnelEditorTyping, ADoubleClickOnAddSlotAddsOneSlotNotInverted) {
    open();
    SourceController& sources = *editor->sourceController();
    SourceContainer* container = nullptr;
    int32_t position = 0;
    for (; position < sources.containerCount() && container == nullptr; ++position)
        if (SourceContainer* c = sources.containerAt(position);
            c != nullptr && dynamic_cast<XLFOSourceInterface*>(c->panel()) != nullptr)
            container = c;
    ASSERT_NE(container, nullptr);
    editor_states::showSource(*editor, position - 1);
    ui->advance(kSettleTime);
    ASSERT_FALSE(container->addSlotButtons().empty());
    const gui::Point at = centreOf(*container->addSlotButtons()[0]);
    AbstractPluginParameter& count = model->slots.getNumActiveParameter();
    ASSERT_EQ(count.getValue(), 2.0f);
    const int32_t undos = undoCount();
    doubleClick(at);
    ui->advance(kSettleTime);
    EXPECT_EQ(count.getValue(), 3.0f);
    EXPECT_EQ(model->slots.getSet(2)->invert.getValue(), 0.0f);
    EXPECT_EQ(undoCount(), undos + 1);
    EXPECT_EQ(adapter->gestureFaults(), "");
}

// Remove Step on an XLFO of three steps, its first selected: two remain,
// in one undo step.
TEST_F(VarnelEditorTyping, RemoveStepTakesAStepOfThree) {
    model->xlfos.getNumActiveParameter().setValue(1.0f, kParameterChangeNotToHost);
    model->xlfos[0].steps.getNumActiveParameter().setValue(3.0f, kParameterChangeNotToHost);
    open();
    XLFOController* steps = nullptr;
    for (SourceInterface* panel : editor->sourceController()->panels())
        if (auto* lfo = dynamic_cast<XLFOSourceInterface*>(panel); lfo != nullptr) steps = lfo->stepEditor();
    ASSERT_NE(steps, nullptr);
    ASSERT_NE(steps->stepPanel(), nullptr);
    gui::Control* remove = steps->stepPanel()->button(XLFOController::StepInterface::kRemoveStep);
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isVisibleInTree());
    AbstractPluginParameter& count = model->xlfos[0].steps.getNumActiveParameter();
    ASSERT_EQ(count.getValue(), 3.0f);
    const int32_t undos = undoCount();
    click(centreOf(*remove));
    ui->advance(kSettleTime);
    EXPECT_EQ(count.getValue(), 2.0f);
    EXPECT_EQ(undoCount(), undos + 1);
    EXPECT_EQ(adapter->gestureFaults(), "");
}

// Undo is the top bar's button (the editor has no undo key: Ctrl+Z in an
// open entry is its text box's own). A click on it while an entry is open
// is a click outside the entry: the entry ends as it would on Enter and the
// click presses nothing, so what was typed is one undo step and the history
// holds nothing else; the next click on Undo takes back the last change
// that stands. Parameter, knob, value display and history agree throughout.
TEST_F(VarnelEditorTyping, UndoWhileTypingEndsTheEntryFirstAndLeavesNoStrayStep) {
    open();
    AbstractPluginParameter& time = *parameterNamed("Delay 1 Time");
    gui::ValueControl& knob = controlOf(time);
    gui::Button& undo = *editor->topBarButton(VarnelInterface::kUndo);
    GenericPlugin::UndoHistory& history = *model->getUndoHistory();
    struct Case {
        const char* typed;
        std::optional<float> committed; // what the entry commits; none: nothing
        float standing;                 // the change that stands before the entry opens
    };
    const Case cases[] = {
        {"250 ms", 250.0f, 500.0f}, {"loud", std::nullopt, 600.0f}, {"", std::nullopt, 700.0f}};
    // The display's value line and the knob show the parameter as it is.
    auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        const int shown = knob.value.getValue();
        editor->refreshControls(time.getIndex());
        EXPECT_EQ(knob.value.getValue(), shown);
        if (display().shown()) {
            EXPECT_EQ(shownValue(), time.formatValue(time.getValue()));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        const float previous = plainOf(time);
        HeadlessTextEditor* typing = openEntry(time);
        ASSERT_NE(typing, nullptr);
        typing->type(std::to_string(int(c.standing)) + " ms");
        typing->pressKey(EditorKey::kEnter);
        ui->mouseMove(gui::Point(-10.0f, -10.0f));
        ui->advance(kSettleTime);
        const int32_t undos = undoCount();
        typing = openEntry(time);
        ASSERT_NE(typing, nullptr);
        if (*c.typed != '\0') typing->type(c.typed);
        click(centreOf(undo));
        ui->advance(100);
        EXPECT_EQ(display().editLine(), -1);
        EXPECT_FALSE(entry() != nullptr && entry()->isNativeOpen());
        EXPECT_NEAR(plainOf(time), c.committed.value_or(c.standing), 0.05f);
        EXPECT_EQ(undoCount(), undos + (c.committed ? 1 : 0));
        EXPECT_EQ(history.getRedoCount(), 0);
        agree("after the entry ended");
        // Undo now takes back the last change that stands.
        ui->advance(kSettleTime);
        click(centreOf(undo));
        ui->advance(100);
        EXPECT_NEAR(plainOf(time), c.committed ? c.standing : previous, 0.05f);
        EXPECT_EQ(undoCount(), undos + (c.committed ? 0 : -1));
        EXPECT_EQ(history.getRedoCount(), 1);
        agree("after the undo");
        ui->mouseMove(gui::Point(-10.0f, -10.0f));
        ui->advance(kSettleTime);
    }
    EXPECT_EQ(adapter->gestureFaults(), "");
}

// Save As in the preset menu, a name typed into its dialog: a name in any
// script, a long one and one in capitals (its extension too) each make a
// preset of that name, which the top bar shows, the menu lists and a pick
// loads again.
TEST_F(VarnelEditorTyping, SaveAsKeepsTheNameAsTyped) {
    open();
    struct Named {
        std::string file; // what the dialog gives back: the typed name with its extension
        std::string name; // the preset's name
    };
    // A long name that fits a file name of any system (255 characters) in
    // the preset folder.
    const std::string longName =
        "A long name for an echo that a user types to tell it from the others " + std::string(40, 'x');
    const std::vector<Named> cases = {
        {"\xc3\x89"
         "chos \xc3\x9c \xe6\x97\xa5\xe6\x9c\xac.ztp",
         "\xc3\x89"
         "chos \xc3\x9c \xe6\x97\xa5\xe6\x9c\xac"},
        {longName + ".ztp", longName},
        {"LOUD ECHO.ztp", "LOUD ECHO"},
        {"SHOUT.ZTP", "SHOUT"},
    };
    AbstractPluginParameter& feedback = *parameterNamed("Delay 1 Feedback");
    gui::Button& presets = *editor->topBarButton(VarnelInterface::kPresets);
    auto pick = [](const std::string& text) {
        ModalResponder::push([text](const ModalRequest& request) {
            ModalAnswer answer;
            const auto at = std::find(request.items.begin(), request.items.end(), text);
            if (at != request.items.end()) answer.item = int(at - request.items.begin());
            return answer;
        });
    };
    std::vector<float> saved;
    for (const Named& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        automate(feedback, feedback.fromLinearNormalized(0.1f + 0.2f * float(saved.size())));
        saved.push_back(feedback.getValue());
        const std::string proposed = model->getCurrentPreset().getName();
        ModalResponder::reset();
        pick("Save As...");
        ModalResponder::push([&c](const ModalRequest& request) {
            ModalAnswer answer;
            answer.chosen = request.kind == ModalRequest::Kind::kSaveDialog;
            const std::string& folder = request.startFolder;
            answer.path = folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + c.file;
            return answer;
        });
        click(centreOf(presets));
        ui->advance(kSettleTime);
        ASSERT_EQ(ModalResponder::requests().size(), 2u);
        EXPECT_EQ(ModalResponder::requests()[1].proposedName, proposed);
        EXPECT_EQ(model->getCurrentPreset().getName(), c.name);
        EXPECT_FALSE(model->getCurrentPreset().isModified());
        EXPECT_EQ(presets.textLine(0)->text.getValue(), c.name);
    }
    automate(feedback, feedback.fromLinearNormalized(0.95f));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.substr(0, 40));
        ModalResponder::reset();
        pick(cases[i].name);
        click(centreOf(presets));
        ui->advance(kSettleTime);
        ASSERT_EQ(ModalResponder::requests().size(), 1u);
        const std::vector<std::string>& items = ModalResponder::requests()[0].items;
        EXPECT_EQ(std::count(items.begin(), items.end(), cases[i].name), 1);
        EXPECT_EQ(feedback.getValue(), saved[i]);
        EXPECT_EQ(model->getCurrentPreset().getName(), cases[i].name);
        EXPECT_EQ(presets.textLine(0)->text.getValue(), cases[i].name);
    }
}

} // namespace
