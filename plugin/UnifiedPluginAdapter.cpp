/*
 * Keeps a model and a processor in step behind one lock. Parameter values, the controller mapping,
 * level-display requests and processor state pass between them. The last three go through a shared
 * binary string stream, exchange_, which each use empties first. initialize links a new processor
 * to the adapter, copies the sample rate and mapping, pushes every parameter value and then calls
 * the model's hook. setChannelLayout can swap in a processor built by factory_ and reruns
 * initialize for it.
 */
#include "plugin/UnifiedPluginAdapter.h"

#include "foundation/BinaryData.h"
#include "plugin/ChannelLayouts.h"
#include "plugin/GenericPluginSettings.h"

#include <cassert>
#include <cmath>

UnifiedPluginAdapter::UnifiedPluginAdapter(GenericPlugin* model, GenericPluginProcessor* processor)
    : model_(model), processor_(processor), lock_(CriticalSection::create()),
      exchange_(std::ios::in | std::ios::out | std::ios::binary) {}

UnifiedPluginAdapter::~UnifiedPluginAdapter() {
    // Teardown of the processor's environment begins before either object is released. The model
    // is detached only if it still points at this adapter.
    if (processor_) processor_->getEnvironment().beginTeardown();
    if (model_ && model_->getAdapter() == this) model_->setAdapter(nullptr);
    model_.reset();
    processor_.reset();
}

void UnifiedPluginAdapter::initialize() {
    processor_->setAdapter(this);
    processor_->getEnvironment().setSampleRate(model_->getSampleRate());
    copyControllerMapping();
    {
        // syncParameters takes no lock itself, so each caller holds lock_ around it.
        ScopedLock hold(*lock_);
        syncParameters(GenericPlugin::kResyncAll);
    }
    model_->initializedHook();
}

void UnifiedPluginAdapter::copyControllerMapping() {
    ControllerMapping* mapping = GenericPlugin::getControllerMapping();
    if (mapping == nullptr) return;
    ScopedLock hold(*lock_);
    // clear resets flags left by an earlier read to the end and str empties the text; seekg below
    // rewinds so the reader sees what the writer just wrote.
    exchange_.clear();
    exchange_.str(std::string());
    BinaryDataWriter writer(exchange_);
    mapping->write(writer);
    exchange_.seekg(0);
    BinaryDataReader reader(exchange_);
    processor_->getControllerMapping().read(reader);
}

void UnifiedPluginAdapter::syncParameters(int32_t code) {
    processor_->beginUpdate();
    // Only indices that both sides have are copied.
    const int32_t count = std::min(model_->getNumParameters(), processor_->getNumParameters());
    for (int32_t i = 0; i < count; ++i) {
        AbstractPluginParameter* parameter = processor_->getParameter(i);
        const float value = model_->getParameter(i)->getValue();
        if (parameter->getValue() != value) {
            parameter->setValue(value, kParameterChangeNotToHost);
        } else {
            // An unchanged value is still queued, so the processor's graph
            // hears every value after a resync.
            processor_->setParameterValue(i, value, kParameterChangeNotToHost);
        }
    }
    if (code == GenericPlugin::kResyncLightReset)
        processor_->requestLightReset();
    else if (code == GenericPlugin::kResyncFullReset)
        processor_->requestFullReset();
    processor_->endUpdate();
}

void UnifiedPluginAdapter::resyncProcessor(int32_t code) {
    ScopedLock hold(*lock_);
    syncParameters(code);
}

void UnifiedPluginAdapter::setChannelLayout(int32_t layout) {
    // Checked once without the lock for the common no-change case, then again under it; if the
    // model refuses the layout, the processor is kept.
    if (model_->getChannelLayout() == layout) return;
    assert(!processing_.load() && "the channel layout changes only while not processing");
    ScopedLock hold(*lock_);
    if (model_->getChannelLayout() != layout) {
        if (!model_->setChannelLayout(layout)) return;
        model_->notifyListener(GenericPlugin::kChannelLayoutChanged, 0);
    }
    if (!factory_) return;
    // The new processor is built and initialized before the old one is torn down. initialize locks
    // lock_ again on this thread, so this path needs a lock that allows re-entry.
    std::unique_ptr<GenericPluginProcessor> old = std::move(processor_);
    processor_.reset(factory_(layout));
    initialize();
    old->getEnvironment().beginTeardown();
    old.reset();
}

void UnifiedPluginAdapter::controllerMappingChanged() {
    copyControllerMapping();
}

void UnifiedPluginAdapter::synchronize() {
    // Taking and dropping the lock means the call returns only after any other holder of lock_ has
    // finished.
    ScopedLock hold(*lock_);
}

void UnifiedPluginAdapter::forwardMidi(const MidiEvent& event) {
    ScopedLock hold(*lock_);
    bool blocked = false;
    // If the state parameter rounds to nonzero, events are kept out of the processor's queue; the
    // editor queue gets them either way.
    if (AbstractPluginParameter* state = processor_->getMidiStateParameter())
        blocked = std::round(state->getValue()) != 0.0f;
    if (!blocked) processor_->getMidiQueue().push(event);
    if (EventQueue* editor = processor_->getEditorMidiQueue()) editor->push(event);
}

void UnifiedPluginAdapter::parameterChanged(int32_t code) {
    ScopedLock hold(*lock_);
    // Negative codes are resync codes: the processor is resynced and every model value is sent on.
    // Any other code is a parameter index.
    if (code < 0) {
        syncParameters(code);
        for (int32_t i = 0; i < model_->getNumParameters(); ++i)
            sendParameterValue(i, model_->getParameter(i)->getValue());
    } else if (AbstractPluginParameter* parameter = model_->getParameter(code)) {
        sendParameterValue(code, parameter->getValue());
    }
}

void UnifiedPluginAdapter::exchangeDisplayData() {
    ScopedLock hold(*lock_);
    exchange_.clear();
    exchange_.str(std::string());
    BinaryDataWriter writer(exchange_);
    for (const auto& proxy : model_->getLevelProxies()) {
        // One byte per level proxy, in order. Sources are paired with the bytes by position, and
        // reading stops when the bytes run out. A null source still uses up its byte, which keeps
        // the pairing aligned.
        const uint8_t requests = proxy->takeRequests();
        writer.writeBytes(&requests, 1);
    }
    exchange_.seekg(0);
    BinaryDataReader reader(exchange_);
    for (DisplayLevelSource* source : processor_->getLevelSources()) {
        uint8_t requests = 0;
        if (!reader.readBytes(&requests, 1)) break;
        if (source == nullptr) continue;
        if ((requests & 1) != 0) source->requestBit0();
        if ((requests & 2) != 0) source->requestBit1();
    }
    exchange_.clear();
    exchange_.str(std::string());
    // The stream is then reused to carry the processor's state into the model.
    processor_->writeProcessorState(exchange_);
    exchange_.seekg(0);
    model_->readProcessorState(exchange_);
}

void UnifiedPluginAdapter::setProcessorParameter(int32_t index, float value) {
    ScopedLock hold(*lock_);
    processor_->setProcessorParameter(index, value);
}

void UnifiedPluginAdapter::programChange(int32_t bank, int32_t program) {
    GenericPlugin::SharedSettings* settings = GenericPlugin::getSharedSettings();
    // Nothing is posted unless shared settings exist with program changes enabled. Bank 2, program
    // 5 is posted as 2*256+5 = 517.
    if (settings == nullptr || !settings->midiProgramChangesEnabled.getValue()) return;
    // Without the model's queue the change is dropped: loading a preset here
    // would read files on the audio thread.
    if (AsyncEventQueue* queue = model_->getEventQueue())
        queue->post(GenericPlugin::kProgramChange, int64_t(bank) * 256 + program);
}

void UnifiedPluginAdapter::midiControllerSeen(int32_t number) {
    model_->notifyListener(GenericPlugin::kMidiControllerSeen, number);
}

void UnifiedPluginAdapter::processorParameterChanged(int32_t index) {
    // The processor's value: MIDI learn sets it on the audio thread before
    // the model has heard of it.
    if (AbstractPluginParameter* parameter = processor_->getParameter(index))
        sendParameterValue(index, parameter->getValue());
}
