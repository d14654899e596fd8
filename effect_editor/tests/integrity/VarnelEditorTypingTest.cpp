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
#include "modulation/MidiModSource.h"
#include "modulation_editor/SourceContainer.h"
#include "modulation_editor/SourceController.h"
#include "modulation_editor/XLFOController.h"
#include "modulation_editor/tests/VarnelEditorRig.h"
#include "plugin/GenericPluginSnapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <set>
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

    // The next menu that opens is answered with its item of the text (none
    // when it lists none).
    static void answerMenuWith(const std::string& text) {
        ModalResponder::push([text](const ModalRequest& request) {
            ModalAnswer answer;
            const auto at = std::find(request.items.begin(), request.items.end(), text);
            if (at != request.items.end()) answer.item = int(at - request.items.begin());
            return answer;
        });
    }
    // A knob, slider or value button: what a drag turns and a Ctrl-click
    // resets.
    static bool turns(gui::ValueControl& control) {
        return dynamic_cast<gui::Knob*>(&control) != nullptr ||
               dynamic_cast<gui::Switch*>(&control) != nullptr ||
               dynamic_cast<gui::FloatValueButton*>(&control) != nullptr ||
               dynamic_cast<gui::IntValueButton*>(&control) != nullptr;
    }
    // The value controls shown now that a press reaches and that keep takes,
    // with their names in the walk.
    std::vector<std::pair<gui::ValueControl*, std::string>>
    reachedControls(const std::function<bool(gui::ValueControl&)>& keep) {
        std::vector<std::pair<gui::ValueControl*, std::string>> found;
        gui::RootLockScope lock(ui->root());
        const walk::ControlWalk tree(ui->root(), editor_states::describer(*editor, *model));
        for (const walk::ShownControl& shown : tree.controls())
            if (auto* control = dynamic_cast<gui::ValueControl*>(shown.control);
                control != nullptr && keep(*control) && walk::reachPoint(tree, shown))
                found.push_back({control, shown.name});
        return found;
    }
    // Where a press reaches the control now (a slider's handle moves with
    // its value).
    std::optional<gui::Point> pressPoint(gui::ValueControl* control) {
        gui::RootLockScope lock(ui->root());
        const walk::ControlWalk tree(ui->root(), editor_states::describer(*editor, *model));
        const walk::ShownControl* shown = tree.find(control);
        return shown != nullptr ? walk::reachPoint(tree, *shown) : std::nullopt;
    }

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
        answerMenuWith("About");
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
    const int32_t views = editor->sourceController()->containerCount();
    for (int32_t view = 0; view < views; ++view) {
        editor_states::showSource(*editor, view);
        ui->advance(kSettleTime);
        const auto resets = reachedControls([this](gui::ValueControl& control) {
            return turns(control) && dynamic_cast<XLFOController::StepSlider*>(&control) == nullptr &&
                   editor->indexOfControl(&control) >= 0;
        });
        for (gui::ValueControl* control : resets | std::views::keys) {
            AbstractPluginParameter* parameter = model->getParameter(editor->indexOfControl(control));
            SCOPED_TRACE(parameter->getName());
            std::optional<gui::Point> at = pressPoint(control);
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
            at = pressPoint(control);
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
    std::vector<float> saved;
    for (const Named& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        automate(feedback, feedback.fromLinearNormalized(0.1f + 0.2f * float(saved.size())));
        saved.push_back(feedback.getValue());
        const std::string proposed = model->getCurrentPreset().getName();
        ModalResponder::reset();
        answerMenuWith("Save As...");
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
        answerMenuWith(cases[i].name);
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

// Pairs that the link modifier (Alt) moves together: a drag of either
// moves the other too, the same way or (mirrored) the other way. The XLFO's
// steps are linked while selected, as its first two are here, and a
// selected step drags the others without the modifier as well.
struct LinkedPair {
    const char* first;
    const char* second;
    bool mirrored;
    bool withoutAlt;
};

const LinkedPair kLinkedPairs[] = {
    {"Delay 1 Time", "Delay 2 Time", false, false},
    {"Delay 1 Feedback", "Delay 2 Feedback", false, false},
    {"Delay 1 Cross Feedback", "Delay 2 Cross Feedback", false, false},
    {"Delay 1 Pan", "Delay 2 Pan", true, false},
    {"Dry Level", "Wet Level", false, false},
    {"Filter 1 Pan", "Filter 2 Pan", false, false},
    {"Filter 1 Freq", "Filter 2 Freq", false, false},
    {"Filter 1 Peak", "Filter 2 Peak", false, false},
    {"XLFO 1 Step 1 Value", "XLFO 1 Step 2 Value", false, true},
};

// Controls that do not make a drag fine under Shift, each with the reason;
// an entry names one control by a text of its name in the walk.
struct NotFine {
    const char* control;
    const char* reason;
};

const NotFine kNotFine[] = {
    {"[XLFO 1 Step 1 Value]", "Shift at the press selects a range of steps; the slider then does not drag"},
    {"[XLFO 1 Step 2 Value]", "Shift at the press selects a range of steps; the slider then does not drag"},
    {"[XLFO 1 Phase Offset]", "its handle follows the pointer one to one and wraps at the ends"},
    {"[MIDI Source 1 Controller Number]",
     "Shift moves ten times as far: 128 controller numbers at ten units each are slow to cross"},
};

// Shift makes a drag fine and Alt drags a linked pair together, on every
// knob, slider and value button that a press reaches in each view of the
// full editor (the MIDI source listening to a controller, so that its
// number button takes presses; the XLFO's first two steps selected). Each
// control is dragged from the middle of its range and of its partner's, the
// same way and length without a modifier, with Shift and with Alt. Shift
// moves it less, but some; Alt moves what the plain drag moves and the
// control's partner, nothing else.
TEST_F(VarnelEditorTyping, ShiftMakesADragFineAndAltMovesTheLinkedPartner) {
    model->midiSources[0].input.setValue(float(int(MidiModSource::MidiInput::kController)),
                                         kParameterChangeNotToHost);
    open();
    XLFOController* steps = nullptr;
    for (SourceInterface* panel : editor->sourceController()->panels())
        if (auto* lfo = dynamic_cast<XLFOSourceInterface*>(panel); lfo != nullptr) steps = lfo->stepEditor();
    ASSERT_NE(steps, nullptr);
    // What a Ctrl-click on the second step's slider selects.
    auto selectTwoSteps = [steps] {
        for (int32_t k = 0; k < 2; ++k)
            steps->slider(k)->selected.setValue(true);
    };
    selectTwoSteps();
    ui->advance(kSettleTime);
    // A drag: right and up in moves of 10 units, 50 ms apart; a short one
    // (30 units), and a long one (200 units) for a control that a short
    // one does not move under Shift: a choice takes 20 units, ten times as
    // many under Shift.
    constexpr int kShortDrag = 3;
    constexpr int kLongDrag = 20;
    constexpr float kMove = 10.0f;
    constexpr int kMoveTime = 50;
    auto values = [this] {
        std::vector<float> v;
        for (int32_t i = 0; i < model->getNumParameters(); ++i)
            v.push_back(model->getParameter(i)->getValue());
        return v;
    };
    auto restore = [this](const std::vector<float>& v) {
        for (int32_t i = 0; i < model->getNumParameters(); ++i)
            if (model->getParameter(i)->getValue() != v[size_t(i)])
                model->getParameter(i)->setValue(v[size_t(i)], kParameterChangeNotToHost);
        ui->advance(100);
    };
    // The pair of the parameter and the partner's name in it.
    auto pairOf = [](const std::string& name) -> std::pair<const LinkedPair*, const char*> {
        for (const LinkedPair& pair : kLinkedPairs) {
            if (name == pair.first) return {&pair, pair.second};
            if (name == pair.second) return {&pair, pair.first};
        }
        return {nullptr, nullptr};
    };
    std::set<std::string> pairsMet;
    std::set<std::string> notFineMet;
    std::set<gui::ValueControl*> seen;
    const int32_t views = editor->sourceController()->containerCount();
    for (int32_t view = 0; view < views; ++view) {
        editor_states::showSource(*editor, view);
        ui->advance(kSettleTime);
        const std::vector<float> base = values();
        const auto controls = reachedControls([&seen](gui::ValueControl& control) {
            bool enabled = true;
            for (const gui::Control* c = &control; c != nullptr; c = c->getParent())
                enabled = enabled && c->enabled.getValue();
            return (turns(control) ||
                    dynamic_cast<XLFOController::PhaseOffsetSlider*>(&control) != nullptr) &&
                   enabled && seen.insert(&control).second;
        });
        for (const auto& [control, name] : controls) {
            SCOPED_TRACE(name);
            selectTwoSteps();
            ui->advance(100);
            const int32_t index = editor->indexOfControl(control);
            const std::string parameterName = index >= 0 ? model->getParameter(index)->getName() : name;
            const auto [pair, partner] = pairOf(parameterName);
            AbstractPluginParameter* other = partner != nullptr ? parameterNamed(partner) : nullptr;
            // From the middle of the ranges.
            for (AbstractPluginParameter* p : {index >= 0 ? model->getParameter(index) : nullptr, other})
                if (p != nullptr) p->setValue(p->fromLinearNormalized(0.5f), kParameterChangeNotToHost);
            ui->advance(100);
            const std::vector<float> start = values();
            const int startPosition = control->value.getValue();
            struct Moved {
                int steps = 0;
                std::set<int32_t> parameters;
                std::vector<float> values;
            };
            auto drag = [&](int modifiers, int moves) {
                Moved moved;
                restore(start);
                selectTwoSteps();
                EXPECT_EQ(control->value.getValue(), startPosition);
                const std::optional<gui::Point> at = pressPoint(control);
                if (!at) {
                    ADD_FAILURE() << "no press reaches it";
                    return moved;
                }
                ui->mouseMove(*at);
                ui->advance(kRestTime);
                ui->mouseDown(0, *at, gui::kLeftButton | modifiers);
                gui::Point p = *at;
                for (int m = 0; m < moves; ++m) {
                    ui->advance(kMoveTime);
                    p = gui::Point(p.x + kMove, p.y - kMove);
                    ui->mouseMove(p, gui::kLeftButton | modifiers);
                }
                ui->mouseUp(0, p, modifiers);
                ui->mouseMove(gui::Point(-10.0f, -10.0f));
                ui->advance(kSettleTime);
                moved.steps = control->value.getValue() - startPosition;
                moved.values = values();
                for (std::size_t i = 0; i < start.size(); ++i)
                    if (moved.values[i] != start[i]) moved.parameters.insert(int32_t(i));
                return moved;
            };
            int moves = kShortDrag;
            Moved plain = drag(0, moves);
            Moved fine = drag(gui::kShift, moves);
            if (fine.steps == 0) {
                moves = kLongDrag;
                plain = drag(0, moves);
                fine = drag(gui::kShift, moves);
            }
            const Moved linked = drag(gui::kAlt, moves);
            if (plain.steps == 0 || plain.parameters.empty()) {
                ADD_FAILURE() << "a drag moves nothing";
                continue;
            }
            // Shift: less, but some, and nothing else.
            const NotFine* exception = nullptr;
            for (const NotFine& entry : kNotFine)
                if (name.find(entry.control) != std::string::npos) exception = &entry;
            // (A press on a knob's handle drags it round, and Shift drags
            // it straight: the two may go different ways.)
            const bool isFine = fine.steps != 0 && std::abs(fine.steps) < std::abs(plain.steps);
            if (exception != nullptr) {
                notFineMet.insert(exception->control);
                EXPECT_FALSE(isFine) << "listed as not fine (" << exception->reason
                                     << "), but Shift moves it " << fine.steps << " for " << plain.steps;
            } else {
                EXPECT_TRUE(isFine) << "Shift moves it " << fine.steps << " for " << plain.steps;
                EXPECT_EQ(fine.parameters, plain.parameters);
            }
            // Alt: the same, and the partner too.
            EXPECT_NE(linked.steps, 0);
            std::set<int32_t> expected = plain.parameters;
            if (other != nullptr) {
                pairsMet.insert(parameterName);
                expected.insert(other->getIndex());
                // The partner moves as the pair's mode says: the control's
                // own way, or the other way.
                const size_t k = size_t(other->getIndex());
                const float partnerMoved =
                    other->toLinearNormalized(linked.values[k]) - other->toLinearNormalized(start[k]);
                EXPECT_EQ((partnerMoved > 0.0f) == (linked.steps > 0), !pair->mirrored)
                    << partner << " moved by " << partnerMoved;
                EXPECT_EQ(plain.parameters.count(other->getIndex()), pair->withoutAlt ? 1u : 0u)
                    << partner << " and a drag without Alt";
            }
            EXPECT_EQ(linked.parameters, expected);
            restore(base);
        }
    }
    for (const LinkedPair& pair : kLinkedPairs) {
        EXPECT_EQ(pairsMet.count(pair.first), 1u) << pair.first << " met no Alt drag";
        EXPECT_EQ(pairsMet.count(pair.second), 1u) << pair.second << " met no Alt drag";
    }
    for (const NotFine& entry : kNotFine)
        EXPECT_EQ(notFineMet.count(entry.control), 1u) << entry.control << " met no drag";
    EXPECT_EQ(adapter->gestureFaults(), "");
}

} // namespace
