/*
 * Builds a dialog that fills the root control and draws the style's bitmap behind everything. It
 * hands out buttons and labels placed at given points shifted by the style's text offset. The
 * background image, the labels and the buttons are all children of the dialog and are deleted with
 * it. Any mouse press that reaches the dialog itself, or the Escape key, fires dismissEvent.
 */
#include "editor/GenericDialog.h"

#include "editor/GenericPluginInterface.h"
#include "foundation/FilePaths.h"
#include "foundation/ModuleResources.h"
#include "gui/Animator.h"
#include "gui/Image.h"
#include "gui/MultiLabel.h"
#include "gui/RootControl.h"
#include "gui/Text.h"
#include "gui/UserInterface.h"

#include <cmath>

namespace {

// A hit threshold that no hit reaches (a hit needs alpha x opacity above
// threshold x 255, and both are at most 255).
constexpr int kNoHit = 255;

} // namespace

GenericDialog::Style::Style(gui::UserInterface& userInterface, gui::Button::Style* buttonStyle)
    : gui::Component(userInterface), buttonStyle(buttonStyle) {}

GenericDialog::GenericDialog(GenericPluginInterface& interface, Style& style)
    : gui::Dialog(interface.userInterface()), interface_(interface), style_(style) {
    gui::UserInterface& ui = interface.userInterface();
    // Bounds are reset only when some edge differs from the root's local rect by more than 0.001,
    // so a dialog that already matches gets no setBounds call.
    if (gui::RootControl* root = ui.rootControl()) {
        const gui::Rect wanted = root->localRect();
        const gui::Rect now = bounds.getValue();
        constexpr float kTolerance = 0.001f;
        if (std::fabs(now.left - wanted.left) > kTolerance || std::fabs(now.top - wanted.top) > kTolerance ||
            std::fabs(now.right - wanted.right) > kTolerance ||
            std::fabs(now.bottom - wanted.bottom) > kTolerance)
            setBounds(wanted);
    }
    anchors.setValue(kLeftFixed | kTopFixed | kRightFollows | kBottomFollows);
    background_ = new gui::Image(ui);
    const std::string& name = style.bitmapName;
    // The bitmap is loaded only when the name is non-empty and a resource exists under it or under
    // its double-scale name; otherwise the image stays empty.
    if (!name.empty() && (resourceExists(name) || resourceExists(addDoubleScaleSuffix(name))))
        background_->bitmap().load(name);
    // This runs after the dialog's own bounds are set, so the picture covers the whole dialog.
    background_->setBounds(localRect());
    // The picture takes no press: a click on it reaches the dialog.
    background_->hitThreshold.setValue(kNoHit);
    background_->parent.setValue(this);
}

GenericDialog::~GenericDialog() {
    // A control only detaches its children: the labels and buttons are ours.
    deleteChildren();
}

gui::Button* GenericDialog::addButton(float x, float y, const std::string& text) {
    auto* button = new gui::Button(userInterface(), style_.buttonStyle);
    button->lineCount.setValue(1);
    if (gui::Text* line = button->textLine(0)) line->text.setValue(text);
    // Without a button style the height falls back to 20; the width is always kButtonWidth.
    const float height = style_.buttonStyle != nullptr ? style_.buttonStyle->height.getValue() : 20.0f;
    button->setBoundsXYWH(x + style_.textOffset.x, y + style_.textOffset.y, kButtonWidth, height);
    button->parent.setValue(this);
    return button;
}

gui::MultiLabel* GenericDialog::addLabel(float x, float y, const std::string& text) {
    auto* label = new gui::MultiLabel(userInterface(), 1);
    label->autoSize.setValue(true);
    label->hitThreshold.setValue(kNoHit);
    label->setX(x + style_.textOffset.x);
    label->setY(y + style_.textOffset.y);
    if (gui::Text* line = label->text(0)) line->text.setValue(text);
    label->parent.setValue(this);
    return label;
}

void GenericDialog::propertyChanged(AbstractProperty& property) {
    gui::Dialog::propertyChanged(property);
    // Shown in a tree, the dialog takes the keys (Escape) from whatever had
    // them.
    if (&property == &parent && getParent() != nullptr) setFocusedChild(nullptr);
}

void GenericDialog::mouseDown(int button, const gui::Point& point, int modifiers) {
    (void)button, (void)point, (void)modifiers;
    // Every press that reaches the dialog dismisses it, whatever the button or point.
    dismissEvent.notify(this);
}

bool GenericDialog::keyPressed(int key, int character, int flags) {
    (void)character, (void)flags;
    // Other keys return false and stay unhandled here; Escape is consumed.
    if (key != gui::kKeyEscape) return false;
    dismissEvent.notify(this);
    return true;
}
