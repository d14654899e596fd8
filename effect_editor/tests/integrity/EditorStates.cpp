/*
 * Puts a plugin model and its editor into one of three named states and labels the editor's
 * controls for a walk over them. prepareModel runs on the model first. prepareEditor runs once the
 * editor exists, because it asks the editor's source controller for the XLFO's parameter range. It
 * ends by resetting undo and A/B compare to the prepared state. showSource scrolls one source
 * container into view, and describer returns a callback that names each value control by its
 * source, parameter or button style.
 */
#include "effect_editor/tests/integrity/EditorStates.h"

#include "editor/MidiLearnMode.h"
#include "effect/VarnelPlugin.h"
#include "effect/VarnelPluginSettings.h"
#include "effect_editor/VarnelInterface.h"
#include "effect_editor/VarnelSkin.h"
#include "effect_editor/XLFOSourceInterface.h"
#include "gui/Button.h"
#include "gui/ScrollArea.h"
#include "gui/ValueControl.h"
#include "modulation_editor/ModulationScrollStrip.h"
#include "modulation_editor/SourceContainer.h"
#include "modulation_editor/SourceController.h"
#include "modulation_editor/SourceDragButton.h"
#include "modulation_editor/SourceId.h"
#include "modulation_editor/SourceInterface.h"
#include "modulation_editor/XLFOController.h"
#include "plugin/GenericPluginSnapshots.h"

#include <string>

namespace editor_states {

const char* stateName(State state) {
    switch (state) {
    case State::kFresh:
        return "fresh 640 x 321";
    case State::kFull:
        return "full 926 x 514";
    case State::kLearn:
        return "MIDI learn";
    }
    // Any value outside the three cases gets "?".
    return "?";
}

void prepareModel(VarnelPlugin& model, State state) {
    VarnelPlugin::VarnelSettings& settings = model.getVarnelSettings();
    // kLearn counts as full, so kFull and kLearn both get the wide layout, modulation shown and
    // section 1 expanded, while kFresh gets the standard layout and section -1.
    const bool full = state != State::kFresh;
    settings.interfaceLayout.setValue(full ? VarnelPlugin::InterfaceLayout::kWide
                                           : VarnelPlugin::InterfaceLayout::kStandard);
    settings.showModulation.setValue(full);
    settings.expandedSection.setValue(full ? 1 : -1);
    // The welcome hint flag is set only when shared settings exist, and it is true only for
    // kFresh.
    if (GenericPlugin::SharedSettings* shared = GenericPlugin::getSharedSettings())
        shared->welcomeHintShown.setValue(state == State::kFresh);
    // kFresh stops here, so its sources and filter keep whatever values they already held.
    if (!full) return;
    // One source of each kind and filter 1 on, a resonant low pass.
    for (AbstractParameterSetList* list : {static_cast<AbstractParameterSetList*>(&model.xyControllers),
                                           static_cast<AbstractParameterSetList*>(&model.xlfos),
                                           static_cast<AbstractParameterSetList*>(&model.egs),
                                           static_cast<AbstractParameterSetList*>(&model.efs),
                                           static_cast<AbstractParameterSetList*>(&model.midiSources)})
        list->getNumActiveParameter().setValue(1.0f, kParameterChangeNotToHost);
    // These sets pass kParameterChangeNotToHost, as every parameter set in this file does.
    model.filter[0].enabled.setValue(1.0f, kParameterChangeNotToHost);
    model.filter[0].freq.setValue(10.0f, kParameterChangeNotToHost);
    model.filter[0].peak.setValue(0.5f, kParameterChangeNotToHost);
}

void prepareEditor(VarnelInterface& editor, VarnelPlugin& model, State state) {
    // kFresh needs no editor changes.
    if (state == State::kFresh) return;
    // Two slots of the XLFO: one on Delay 1 Time, one without a target.
    const auto [xlfo, outputs] = editor.sourceController()->getSourceParameterRange(SourceId(1, 0));
    model.slots.getNumActiveParameter().setValue(2.0f, kParameterChangeNotToHost);
    // The source value is the range start plus one, so a range starting at 7 stores 8. Slot 1 gets
    // the same source but no target, which gives the slot without one.
    model.slots.getSet(0)->source.setValue(float(xlfo + 1), kParameterChangeNotToHost);
    model.slots.getSet(0)->target.setValue(1.0f, kParameterChangeNotToHost);
    model.slots.getSet(1)->source.setValue(float(xlfo + 1), kParameterChangeNotToHost);
    // Refreshes the controls after the direct parameter sets and before the step editor is
    // touched.
    editor.refreshControls(-1);
    // The XLFO's first step selected: its step panel shows.
    for (SourceInterface* panel : editor.sourceController()->panels())
        if (auto* lfo = dynamic_cast<XLFOSourceInterface*>(panel); lfo != nullptr && lfo->stepEditor())
            lfo->stepEditor()->selectOnly(0);
    // The state is where the session starts, as a loaded state is: the
    // undo history's first record and both A/B slots hold it.
    if (GenericPlugin::UndoHistory* history = model.getUndoHistory()) history->initialize();
    if (GenericPlugin::CompareStates* compare = model.getCompareStates()) compare->initialize();
    if (state == State::kLearn) editor.midiLearn().setActive(true);
}

void showSource(VarnelInterface& editor, int32_t position) {
    SourceController& sources = *editor.sourceController();
    // A position with no container scrolls nothing.
    if (SourceContainer* container = sources.containerAt(position))
        sources.strip().scrollArea()->scrollToShow(container, nullptr, false);
}

walk::ControlWalk::Describe describer(VarnelInterface& editor, VarnelPlugin& model) {
    // The lambda captures editor and model by reference, so both must outlive the returned
    // Describe. The checks run in order: drag button, then parameter name, then button style.
    return [&editor, &model](gui::Control& control) -> std::string {
        auto* value = dynamic_cast<gui::ValueControl*>(&control);
        if (value == nullptr) return {};
        // A source drag button by its source (and axis).
        if (auto* drag = dynamic_cast<SourceDragButton*>(&control))
            if (auto* panel = dynamic_cast<SourceInterface*>(drag->getParent()))
                return "of " + panel->sourceName() + (drag->axisOffset() != 0 ? " Y" : "");
        const int32_t index = editor.indexOfControl(value);
        // A negative index skips the parameter lookup.
        if (AbstractPluginParameter* parameter = index >= 0 ? model.getParameter(index) : nullptr)
            return parameter->getName();
        if (auto* button = dynamic_cast<gui::Button*>(&control))
            for (int32_t s = 0; s < VarnelSkin::kButtonStyleCount; ++s)
                if (button->style() != nullptr && button->style() == editor.skin().buttonStyle(s))
                    return "style " + std::to_string(s);
        return {};
    };
}

} // namespace editor_states
