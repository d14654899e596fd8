/*
 * Provides the host-facing core of a plugin instance, built around per-process objects that the
 * first instance creates and the last releases under one start-up lock. Those objects are the
 * version info, the controller mapping, the preset managers, the shared settings, the preset cache
 * and the instance list. Parameter changes can be batched between beginUpdate and endUpdate; the
 * host hears of them either directly on the creating thread or through an async event queue whose
 * handler replays them. The file also covers preset loading and saving, the MIDI controller map
 * file, the binary host state chunk, snapshots and display data read from the processor.
 * initHistoryAndSources must run before the shared objects are used, and shutdown undoes it once.
 */
#include "plugin/GenericPlugin.h"

#include "dsp/DisplaySources.h"
#include "foundation/AtomicFile.h"
#include "foundation/BinaryFile.h"
#include "foundation/Files.h"
#include "foundation/IntervalTimer.h"
#include "foundation/KeyValue.h"
#include "foundation/KnownFolders.h"
#include "foundation/Lock.h"
#include "foundation/ModuleResources.h"
#include "foundation/Registry.h"
#include "foundation/SetupBundle.h"
#include "foundation/VersionInfo.h"
#include "plugin/ChannelLayouts.h"
#include "plugin/CollectionPresetLoader.h"
#include "plugin/CustomPresetLoader.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/GenericPluginSnapshots.h"
#include "plugin/PresetCache.h"
#include "plugin/PresetLoader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// The per-process objects, made by the first instance and released by the
// last, under the start-up lock.
struct SharedObjects {
    // Made in createPresetManager and destroyed in releaseSharedObjects, after SettingsBase's
    // product pointer to it has been cleared.
    std::unique_ptr<VersionInfo> versionInfo;
    std::unique_ptr<ControllerMapping> mapping;
    std::unique_ptr<PresetManager> mainManager;
    std::vector<std::unique_ptr<PresetManager>> componentManagers;
    std::unique_ptr<GenericPlugin::SharedSettings> sharedSettings;
    std::unique_ptr<PresetCache> cache;
    // Allocated by the first instance; set to null when removeInstance reports true or the count
    // reaches zero.
    GenericPluginInstanceList* instanceList = nullptr;
    // Changed only under startupLock: incremented in initHistoryAndSources and decremented in
    // shutdown, where reaching zero releases the shared objects.
    int32_t instanceCount = 0;
    // Set while the first instance starts: every scan of the start shares it.
    PresetScanBudget* startupBudget = nullptr;
};

// The function-local static is built on first use and is shared by every instance in the process.
SharedObjects& shared() {
    static SharedObjects objects;
    return objects;
}

// The lock is created once on the first call; initialisation of a function-local static is
// thread-safe in C++.
CriticalSection& startupLock() {
    static std::unique_ptr<CriticalSection> lock = CriticalSection::create();
    return *lock;
}

// These process-wide display options are written by setProcessDisplayOptions, by
// serializeGlobalOptions when it reads, and by the maker-wide override in readRegistrySettings.
std::atomic<int32_t> graphicsMode{static_cast<int32_t>(GraphicsAccelerationMode::kOn)};
std::atomic<double> scaleFactor{0.0};

// The interval of the listener's idle.
constexpr uint32_t kIdleIntervalMs = 5;
// The pause between checks in setInterface while a listener notification is still running.
constexpr auto kBusyWait = std::chrono::milliseconds(50);
// The controller map file is 520 bytes; anything far larger is not one.
constexpr size_t kMaxMapFileSize = 64 * 1024;

// Appends a trailing backslash only when one is missing, so "C:\P" and "C:\P\" compare equal after
// the call; an empty path stays empty.
std::string withBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

// While the first instance starts, every scan draws on the single start-up budget; later scans use
// the manager's own refresh.
void runScan(PresetManager& manager, const std::string& path) {
    if (PresetScanBudget* budget = shared().startupBudget)
        manager.refresh(path, *budget);
    else
        manager.refresh(path);
}

} // namespace

std::unique_ptr<VersionInfo> createVersionInfo(const GenericPluginInfo& plugin) {
    return std::make_unique<VersionInfo>(plugin.pluginName);
}

GenericPlugin::GenericPlugin()
    : GenericPluginBase(mainCollection_), settingsCollection_(this, this), mainCollection_(this, this),
      displayLock_(CriticalSection::create()) {
    // Every display value starts as all ones until readProcessorState stores values read from the
    // processor.
    processorDisplayValues_.fill(~uint64_t(0));
    // Host notifications made on this thread go straight to the adapter, and those from other
    // threads go through the event queue; setInterface can move this.
    creatingThread_.store(std::this_thread::get_id());
    // Index 0 is reserved for the empty name, so the first name registered gets index 1.
    registeredNames_.emplace_back();
    settingsCollection_.setHeaderName("InterfaceSettings");
    createEventQueue();
}

GenericPlugin::~GenericPlugin() {
    if (started_) shutdown();
}

// --- Event queue

void GenericPlugin::createEventQueue() {
    // If creation fails, eventQueue_ keeps its previous queue. Every queue created is kept in
    // queues_, so a queue that a later call swaps out of eventQueue_ stays alive.
    std::unique_ptr<AsyncEventQueue> queue = AsyncEventQueue::create();
    if (!queue) return;
    queue->event().setHandler(NotifyEvent::bind(this, &GenericPlugin::handleEvent));
    // A wake function set before this queue existed is applied to it too.
    if (wakeFunction_ != nullptr) queue->setWakeFunction(wakeFunction_, wakeContext_);
    eventQueue_.store(queue.get());
    queues_.push_back(std::move(queue));
}

void GenericPlugin::setEventQueueWake(AsyncEventQueue::WakeFunction function, void* context) {
    // The function is stored so that queues created later by setInterface receive it as well.
    wakeFunction_ = function;
    wakeContext_ = context;
    if (AsyncEventQueue* queue = eventQueue_.load()) queue->setWakeFunction(function, context);
}

void GenericPlugin::handleEvent(void* argument) {
    auto* queue = static_cast<AsyncEventQueue*>(argument);
    // The handler gets the queue itself as its argument and reads the posted code and payload from
    // it.
    const int32_t code = queue->code();
    const int64_t payload = queue->payload();
    switch (code) {
    case kRequestRestart:
        if (adapter_ != nullptr) adapter_->requestRestart();
        break;
    case kProgramChange:
        // The bank sits above the low 8 bits and the program in them; payload 0x305 gives bank 3,
        // program 5, which handleProgramChange turns into list position 389.
        handleProgramChange(static_cast<int32_t>(payload >> 8), static_cast<int32_t>(payload & 0xFF));
        break;
    case kParameterReport: {
        // A parameter index, or a resync code posted by a batch that ended
        // on another thread.
        const bool resync =
            payload == kResyncAll || payload == kResyncLightReset || payload == kResyncFullReset;
        // Resync codes pass whatever their value. Any other payload must be a current parameter
        // index, so a stale post with an index that is now out of range is dropped.
        if (adapter_ != nullptr && (resync || (payload >= 0 && payload < getNumParameters())))
            adapter_->parameterChanged(static_cast<int32_t>(payload));
        break;
    }
    case kParameterInfo:
        refreshParameterInfo();
        if (adapter_ != nullptr) adapter_->parameterInfoChanged();
        break;
    default:
        break;
    }
}

// --- Parameter changes and batches

void GenericPlugin::beginUpdate() {
    // Batches nest; only the outermost endUpdate flushes.
    updateNesting_.fetch_add(1);
}

void GenericPlugin::endUpdate() {
    // fetch_sub returns the old count, so only the call that brings the count from 1 to 0 goes on.
    if (updateNesting_.fetch_sub(1) != 1) return;
    const uint32_t pending = pending_.exchange(kNoChanges);
    if (pending == kNoChanges) return;
    // A light or full reset requested during the batch is taken as the host code, and the slot is
    // reset to kResyncAll for the next batch. The host is skipped when every change came from the
    // host, but the listener always gets -1, meaning the whole batch.
    const int32_t code = pendingHostCode_.exchange(kResyncAll);
    if (pending != kChangesFromHostOnly) notifyHostOfParameter(code);
    notifyListener(kParameterChanged, -1);
}

// The value itself is unused here; every call counts a change and marks the preset modified.
void GenericPlugin::setParameterValue(int32_t index, float, int32_t flags) {
    parameterChangedHook(index);
    changeCounter_.fetch_add(1);
    setPresetModified(true);
    const bool fromHost = (flags & kParameterChangeNotToHost) != 0;
    if (updateNesting_.load() != 0) {
        if (!fromHost) {
            // A change that must reach the host always wins, while a host-originated one below
            // only moves kNoChanges to kChangesFromHostOnly, so it never downgrades a pending
            // report.
            pending_.store(kChangesToReport);
        } else {
            uint32_t none = kNoChanges;
            pending_.compare_exchange_strong(none, kChangesFromHostOnly);
        }
        // The count is checked again: if the batch closed after the first check, its endUpdate may
        // already have taken pending_, so the change is reported here instead of waiting for a
        // batch end that has passed.
        if (updateNesting_.load() != 0) return;
    }
    if (!fromHost) notifyHostOfParameter(index);
    notifyListener(kParameterChanged, index);
}

void GenericPlugin::notifyHostOfParameter(int32_t index) {
    // Without an adapter nothing is sent, not even through the queue.
    if (adapter_ == nullptr) return;
    AsyncEventQueue* queue = eventQueue_.load();
    if (queue == nullptr || std::this_thread::get_id() == creatingThread_.load())
        adapter_->parameterChanged(index);
    else
        queue->post(kParameterReport, index);
}

void GenericPlugin::requestParameterInfoRefresh() {
    AsyncEventQueue* queue = eventQueue_.load();
    // Off the creating thread the refresh is posted, and handleEvent performs the same two steps
    // when the queue delivers it.
    if (queue != nullptr && std::this_thread::get_id() != creatingThread_.load()) {
        queue->post(kParameterInfo, 0);
        return;
    }
    refreshParameterInfo();
    if (adapter_ != nullptr) adapter_->parameterInfoChanged();
}

bool GenericPlugin::changeSampleRate(float rate) {
    // The rate must differ by more than float epsilon. A NaN rate fails the comparison and is
    // ignored, and the function then returns false without touching the buffers.
    if (!(std::fabs(rate - sampleRate_) > 1.1920929e-7f)) return false;
    sampleRate_ = rate;
    // A quarter second of frames, rounded up to whole blocks.
    const auto quarter = static_cast<int64_t>(std::trunc(static_cast<double>(rate) * -0.25));
    for (HistoryBuffer& history : historyBuffers_) {
        const int64_t b = history.blockSize;
        const int64_t blocks =
            b > 0 && history.channels > 0 ? std::max<int64_t>((b - quarter - 1) / b, 0) : 0;
        history.blocks = static_cast<int32_t>(blocks);
        // The buffers are zero-filled at the new size and their positions reset. A non-positive
        // block size or channel count leaves zero blocks and an empty buffer.
        history.samples.assign(static_cast<size_t>(blocks * b * std::max(history.channels, 0)), 0.0f);
        history.positions = {0, 0};
    }
    sampleRateChanged();
    return true;
}

void GenericPlugin::requestLightReset() {
    // A light reset only replaces the plain resync code, so it never downgrades a full reset that
    // is already requested.
    int32_t expected = kResyncAll;
    pendingHostCode_.compare_exchange_strong(expected, kResyncLightReset);
}

void GenericPlugin::requestFullReset() {
    // A full reset always overwrites the pending code.
    pendingHostCode_.store(kResyncFullReset);
}

void GenericPlugin::addParameterAlias(AbstractPluginParameter* parameter, const std::string& name) {
    mainCollection_.addAlias(parameter, name);
}

int32_t GenericPlugin::getNameIndex(const std::string& name) {
    // The search is linear; a name already present returns its old index, and a new name is
    // appended.
    for (size_t i = 0; i < registeredNames_.size(); ++i)
        if (registeredNames_[i] == name) return static_cast<int32_t>(i);
    registeredNames_.push_back(name);
    return static_cast<int32_t>(registeredNames_.size()) - 1;
}

void GenericPlugin::receiveMidi(const MidiEvent& event) {
    // These forwarders do nothing while no adapter is attached.
    if (adapter_ != nullptr) adapter_->forwardMidi(event);
}

void GenericPlugin::sendValueToHost(int32_t index, float value) {
    if (adapter_ != nullptr) adapter_->parameterValueToHost(index, value);
}

void GenericPlugin::beginGesture(int32_t index) {
    if (adapter_ != nullptr) adapter_->beginGesture(index);
}

void GenericPlugin::endGesture(int32_t index) {
    if (adapter_ != nullptr) adapter_->endGesture(index);
}

// --- Listener

void GenericPlugin::notifyListener(int32_t code, int32_t value) {
    // busy_ counts notifications in flight so that setInterface can wait for them. It is raised
    // before listener_ is loaded, so a notification that has read the previous listener is always
    // counted.
    busy_.fetch_add(1);
    if (Listener* listener = listener_.load()) listener->notify(code, value);
    busy_.fetch_sub(1);
}

void GenericPlugin::setInterface(Listener* listener) {
    // A listener set from a thread other than the creating one makes that thread the creating one
    // and gives it a fresh queue. Its own host notifications then go direct, and other threads
    // post to the new queue.
    if (listener != nullptr) {
        const std::thread::id caller = std::this_thread::get_id();
        if (caller != creatingThread_.load() || eventQueue_.load() == nullptr) {
            creatingThread_.store(caller);
            createEventQueue();
        }
    }
    listener_.store(listener);
    // The call returns only once no notification is running, so when it returns after a swap or
    // null nothing is still inside the previous listener. Tests can replace the sleep through
    // setSleepFunction.
    while (busy_.load() != 0) {
        if (sleep_)
            sleep_(static_cast<uint32_t>(kBusyWait.count()));
        else
            std::this_thread::sleep_for(kBusyWait);
    }
}

void GenericPlugin::setSleepFunction(SleepFunction function) {
    sleep_ = std::move(function);
}

void GenericPlugin::idle(const Listener* caller) {
    Listener* listener = listener_.load();
    // Only the currently installed listener can drive idle; calls from any other are ignored.
    if (listener == nullptr || listener != caller) return;
    const uint32_t now = systemMilliseconds();
    // Unsigned subtraction keeps the difference right when the millisecond counter wraps; idle
    // then runs at most once every 5 ms and receives the real elapsed time.
    const uint32_t elapsed = now - idleStamp_;
    if (elapsed < kIdleIntervalMs) return;
    idleStamp_ = now;
    listener->idle(elapsed);
}

// --- Start-up and shutdown

void GenericPlugin::initHistoryAndSources() {
    // Runs once per instance under the start-up lock. The first instance builds the shared
    // objects, and every later one registers with the instance list and reads the registry
    // settings.
    ScopedLock hold(startupLock());
    SharedObjects& objects = shared();
    const bool first = objects.instanceCount++ == 0;
    if (first) {
        objects.instanceList = new GenericPluginInstanceList(this);
        SettingsBase::setGlobalOptions(3);
        PresetScanBudget budget;
        // The budget lives on this stack frame, so the pointer is cleared below before the frame
        // ends; otherwise a later runScan would use it after it is gone.
        objects.startupBudget = &budget;
        createPresetManager();
        settings_.reset(createSettings());
        firstInstanceSteps();
        objects.startupBudget = nullptr;
    } else {
        objects.instanceList->addInstance(this);
        settings_.reset(createSettings());
        readRegistrySettings();
    }
    settings_->loaded.setValue(true);
    objects.sharedSettings->loaded.setValue(true);
    // The handler is removed in shutdown, which checks mappingHandlerInstalled_.
    objects.mapping->getChangeEvent().addHandler(
        NotifyEvent::bind(this, &GenericPlugin::controllerMappingChanged));
    mappingHandlerInstalled_ = true;
    undoHistory_ = std::make_unique<UndoHistory>(*this);
    compareStates_ = std::make_unique<CompareStates>(*this);
    // One collection list per component preset manager, grown but never shrunk here.
    if (componentCollections_.size() < objects.componentManagers.size())
        componentCollections_.resize(objects.componentManagers.size());
    const int32_t levels = getNumLevelRecordsPerChannel() * kMaxLayoutChannels + getNumExtraLevelRecords();
    // Level records are laid out as the extra records first, then a run of records for each
    // channel up to kMaxLayoutChannels. Every proxy shares displayLock_ with readProcessorState.
    for (int32_t i = 0; i < levels; ++i)
        levelProxies_.push_back(std::make_unique<LevelSourceProxy>(*displayLock_));
    productDisplayName_ = objects.versionInfo->getPluginName();
    // Set last, so shutdown and the destructor only undo a start that completed.
    started_ = true;
}

void GenericPlugin::firstInstanceSteps() {
    SharedObjects& objects = shared();
    // A controller map file in the product folder takes precedence, and the built-in resource is
    // used only when the file is missing, unreadable or too large.
    if (!loadMidiControllerMapFromFile()) loadMidiControllerMapFromResource();
    readStartupRegistrySettings(objects.versionInfo->getProductKeyPath());
    readRegistrySettings();
    // On a first start the options just read are written back to the product key.
    if (objects.versionInfo->isFirstStart()) {
        RegistryWriter writer(RegistryRoot::kCurrentUser, objects.versionInfo->getProductKeyPath());
        serializeGlobalOptions(writer);
    }
    const bool empty =
        objects.mainManager->getEntries().empty() && objects.mainManager->getSubfolders().empty();
    // Factory presets are installed on a first start or when the main folder has no entries and no
    // subfolders; existing files are overwritten only on beta builds.
    if (objects.versionInfo->isFirstStart() || empty)
        restoreFactoryPresets(objects.versionInfo->isBetaBuild());
    objects.mainManager->update();
}

void GenericPlugin::createPresetManager() {
    SharedObjects& objects = shared();
    objects.versionInfo = createVersionInfo(*this);
    SettingsBase::setProduct(objects.versionInfo.get());
    objects.mapping = std::make_unique<ControllerMapping>();
    PresetScanBudget fallback;
    // During start-up all managers share one scan budget; at other times each gets a local one
    // that lasts only for this call.
    PresetScanBudget& budget = objects.startupBudget != nullptr ? *objects.startupBudget : fallback;
    objects.mainManager =
        std::make_unique<PresetManager>(getDefaultPresetFolder(), getPresetExtension(), budget);
    objects.mainManager->setName(std::string());
    if (hasFlag(kFlagPresetCatalogueCache)) {
        objects.cache = std::make_unique<PresetCache>(productFile(PresetCache::kFileName));
        objects.mainManager->setCache(objects.cache.get());
    }
    // This sets the preset format version process-wide, and savePreset passes it on.
    PresetParameterCollection::presetFormat().version = 1;
    objects.sharedSettings.reset(createSharedSettings());
}

void GenericPlugin::createComponentPresetFolder(const std::string& name, const std::string& extension) {
    SharedObjects& objects = shared();
    // Component folders live under the main preset folder, e.g. "<presets>\Component
    // Presets\<name>".
    const std::string path = withBackslash(objects.mainManager->getPath()) + "Component Presets\\" + name;
    PresetScanBudget fallback;
    PresetScanBudget& budget = objects.startupBudget != nullptr ? *objects.startupBudget : fallback;
    objects.componentManagers.push_back(std::make_unique<PresetManager>(path, extension, budget));
}

GenericPlugin::Settings* GenericPlugin::createSettings() {
    return new Settings(this);
}

GenericPlugin::SharedSettings* GenericPlugin::createSharedSettings() {
    return new SharedSettings();
}

void GenericPlugin::shutdown() {
    // started_ is cleared first, so a second call, or the destructor after an explicit shutdown,
    // returns at once.
    if (!started_) return;
    started_ = false;
    ScopedLock hold(startupLock());
    SharedObjects& objects = shared();
    // The handler is removed before the mapping can be released below.
    if (mappingHandlerInstalled_ && objects.mapping)
        objects.mapping->getChangeEvent().removeHandler(this, &GenericPlugin::controllerMappingChanged);
    mappingHandlerInstalled_ = false;
    attachedObjects_.clear();
    if (objects.instanceList != nullptr && objects.instanceList->removeInstance(this))
        objects.instanceList = nullptr;
    // The last instance out saves the controller map and releases every shared object.
    if (--objects.instanceCount == 0) {
        objects.instanceList = nullptr;
        releaseSharedObjects();
    }
    settings_.reset();
    compareStates_.reset();
    undoHistory_.reset();
    componentCollections_.clear();
}

void GenericPlugin::releaseSharedObjects() {
    SharedObjects& objects = shared();
    // The map is saved first, while the mapping and version info that give the file's folder still
    // exist.
    saveMidiControllerMap();
    objects.cache.reset();
    objects.mapping.reset();
    objects.mainManager.reset();
    // SettingsBase holds the version info as its product, so that pointer is cleared before the
    // object is destroyed.
    SettingsBase::setProduct(nullptr);
    objects.versionInfo.reset();
    objects.sharedSettings.reset();
    objects.componentManagers.clear();
}

void GenericPlugin::attachObject(ManagedObject* object) {
    // Attached objects are held until shutdown clears attachedObjects_.
    attachedObjects_.emplace_back(object);
}

void GenericPlugin::controllerMappingChanged(void*) {
    if (adapter_ != nullptr) adapter_->controllerMappingChanged();
    notifyListener(kControllerMappingChanged, 0);
}

// --- Per-process objects

ControllerMapping* GenericPlugin::getControllerMapping() {
    return shared().mapping.get();
}

VersionInfo* GenericPlugin::getVersionInfo() {
    return shared().versionInfo.get();
}

GenericPlugin::SharedSettings* GenericPlugin::getSharedSettings() {
    return shared().sharedSettings.get();
}

PresetCache* GenericPlugin::getPresetCache() {
    return shared().cache.get();
}

GenericPluginInstanceList* GenericPlugin::getInstanceList() {
    return shared().instanceList;
}

int32_t GenericPlugin::getInstanceCount() {
    ScopedLock hold(startupLock());
    return shared().instanceCount;
}

uint32_t GenericPlugin::getGlobalOptions() {
    return SettingsBase::getGlobalOptions();
}

int32_t GenericPlugin::getGraphicsAccelerationMode() {
    return graphicsMode.load();
}

double GenericPlugin::getScaleFactor() {
    return scaleFactor.load();
}

void GenericPlugin::setProcessDisplayOptions(int32_t mode, int32_t scaling) {
    graphicsMode.store(mode);
    scaleFactor.store(SharedSettings::scaleFactorFor(scaling));
}

std::string GenericPlugin::getProductFolder() {
    VersionInfo* info = getVersionInfo();
    return info != nullptr ? withBackslash(getMakerFolderPath(info->getPluginName())) : std::string();
}

std::string GenericPlugin::getDefaultPresetFolder() {
    VersionInfo* info = getVersionInfo();
    return info != nullptr ? withBackslash(getPresetsFolderPath(info->getPluginName())) : std::string();
}

std::string GenericPlugin::productFile(const char* name) {
    return getProductFolder() + name;
}

PresetManager* GenericPlugin::getPresetManager(int32_t index) const {
    SharedObjects& objects = shared();
    // -1 selects the main manager and 0 up to the count selects a component manager; anything else
    // yields null.
    if (index == -1) return objects.mainManager.get();
    if (index < 0 || static_cast<size_t>(index) >= objects.componentManagers.size()) return nullptr;
    return objects.componentManagers[static_cast<size_t>(index)].get();
}

int32_t GenericPlugin::getNumComponentPresetManagers() const {
    return static_cast<int32_t>(shared().componentManagers.size());
}

void GenericPlugin::createParameterCollections(int32_t kind, int32_t count) {
    // Negative arguments are ignored. Otherwise the list for this kind is replaced by count fresh
    // collections, and the outer vector grows to hold the kind.
    if (kind < 0 || count < 0) return;
    if (componentCollections_.size() <= static_cast<size_t>(kind))
        componentCollections_.resize(static_cast<size_t>(kind) + 1);
    auto& list = componentCollections_[static_cast<size_t>(kind)];
    list.clear();
    for (int32_t i = 0; i < count; ++i)
        list.push_back(std::make_unique<PresetParameterCollection>(this, this));
}

PresetParameterCollection* GenericPlugin::getParameterCollection(int32_t kind, int32_t i) const {
    if (kind < 0 || static_cast<size_t>(kind) >= componentCollections_.size()) return nullptr;
    const auto& list = componentCollections_[static_cast<size_t>(kind)];
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return nullptr;
    return list[static_cast<size_t>(i)].get();
}

// --- Settings

void GenericPlugin::serializeGlobalOptions(SettingSerializer& serializer) {
    // The same pass reads or writes depending on the serializer: shared settings first, then this
    // instance's settings, then the preset folder and version entries.
    SharedObjects& objects = shared();
    if (objects.sharedSettings) objects.sharedSettings->serialize(serializer);
    if (settings_) settings_->serialize(serializer);
    // Writing leaves the process-wide values alone (a maker-wide override
    // read at start-up stays in force).
    if (objects.sharedSettings && !serializer.isWriting()) {
        graphicsMode.store(static_cast<int32_t>(objects.sharedSettings->graphicsAcceleration.getValue()));
        scaleFactor.store(SharedSettings::scaleFactorFor(objects.sharedSettings->displayScaling.getValue()));
    }
    // A stored true for this key adds global option bit 1 when reading.
    if (!serializer.isWriting() && serializer.serializeBool("VST2_DefaultToNoSideChain", false, false))
        SettingsBase::addGlobalOptions(1);
    if (objects.mainManager) {
        const std::string current = withBackslash(objects.mainManager->getPath());
        const std::string fallback = getDefaultPresetFolder();
        std::string folder = withBackslash(serializer.serializeString("PresetFolder", current, fallback));
        if (folder != current) {
            // A stored folder that no longer exists falls back to the default, and a scan runs
            // only when the result still differs from the current path.
            if (!folderExists(folder)) folder = fallback;
            if (folder != current) runScan(*objects.mainManager, folder);
        }
    }
    if (objects.versionInfo) {
        const std::string running = objects.versionInfo->getDisplayVersion();
        const std::string stored = serializer.serializeString("CurrentVersion", running, std::string());
        // A first start is any stored version that differs from the running one, and it turns on
        // the welcome hint.
        if (!serializer.isWriting()) objects.versionInfo->setFirstStart(stored != running);
        if (objects.versionInfo->isFirstStart() && objects.sharedSettings)
            objects.sharedSettings->welcomeHintShown.setValue(true);
    }
}

void GenericPlugin::saveGlobalOptions() {
    VersionInfo* info = getVersionInfo();
    if (info == nullptr) return;
    // Writes to the product key under the current user; nothing happens before the version info
    // exists.
    RegistryWriter writer(RegistryRoot::kCurrentUser, info->getProductKeyPath());
    serializeGlobalOptions(writer);
}

void GenericPlugin::readRegistrySettings() {
    VersionInfo* info = getVersionInfo();
    if (info == nullptr) return;
    RegistryReader reader(RegistryRoot::kCurrentUser, info->getProductKeyPath());
    serializeGlobalOptions(reader);
    RegistryReader maker(RegistryRoot::kCurrentUser, std::string("Software\\") + VersionInfo::makerName);
    constexpr int32_t kNotStored = -1;
    // The maker-wide values are applied after the product's own, so they take effect only when
    // stored, with -1 marking absence.
    const int32_t mode = maker.serializeInt("GraphicsAcceleration", kNotStored, kNotStored);
    const int32_t scaling = maker.serializeInt("RetinaEnabled", kNotStored, kNotStored);
    if (mode != kNotStored) graphicsMode.store(mode);
    if (scaling != kNotStored) scaleFactor.store(SharedSettings::scaleFactorFor(scaling));
}

void GenericPlugin::addVersion1PresetFolder() {
    SharedObjects& objects = shared();
    if (!objects.versionInfo || !objects.mainManager) return;
    const std::string key = objects.versionInfo->getProductKeyPath(1);
    // The product's own key would list its own folder twice.
    if (key == objects.versionInfo->getProductKeyPath()) return;
    RegistryReader reader(RegistryRoot::kCurrentUser, key);
    const std::string folder = reader.readString("PresetFolder");
    // The trailing-backslash form is compared, so the same folder written with or without one is
    // not added again.
    if (folder.empty() || withBackslash(folder) == withBackslash(objects.mainManager->getPath())) return;
    PresetScanBudget fallback;
    PresetScanBudget& budget = objects.startupBudget != nullptr ? *objects.startupBudget : fallback;
    auto extra = std::make_unique<PresetFolder>(folder, getPresetExtension(), budget);
    extra->setName("V1 Preset Folder");
    objects.mainManager->addExtraFolder(std::move(extra));
}

// --- Presets

std::string GenericPlugin::getDefaultPresetName() const {
    // Instruments and effects get different default names.
    return isInstrument() ? "Default Sound" : "Default Setting";
}

PresetLoader* GenericPlugin::createPresetLoader() {
    return new CustomPresetLoader(*this);
}

void GenericPlugin::loadPresetFile(ErrorResult& result, const PresetCacheEntry& entry) {
    // The stream is used without a check; errors go into result through the loader.
    std::unique_ptr<PresetLoader> loader(createPresetLoader());
    auto stream = openFileStream(entry.path, std::ios::in | std::ios::binary);
    loader->loadPreset(result, *stream, -1, std::string());
}

void GenericPlugin::loadPreset(ErrorResult& result, const PresetCacheEntry& entry) {
    // Loading runs as one batch, so the host and listener get one notification, with a light reset
    // code, when it ends.
    beginUpdate();
    std::vector<float> kept;
    // Interface settings survive the preset load unless defaults are reloaded instead.
    settingsCollection_.getValues(kept);
    loadPresetFile(result, entry);
    if (loadDefaultSettingsOnLoad_)
        loadDefaultSettings();
    else
        settingsCollection_.setValues(kept);
    requestLightReset();
    endUpdate();
    // Name, path and the cleared modified state are taken only from a load without error.
    if (result.hasError()) return;
    currentPreset_.setName(entry.name);
    currentPreset_.setPath(entry.path);
    currentPreset_.setModified(false);
    if (adapter_ != nullptr) adapter_->stateChanged(Adapter::kPresetChanged);
    notifyListener(kCurrentPresetChanged, 0);
}

// Like loadPreset, but settings are always kept and the current preset's name and path stay
// unchanged.
void GenericPlugin::loadPresetFromStream(ErrorResult& result, std::istream& stream) {
    beginUpdate();
    std::vector<float> kept;
    settingsCollection_.getValues(kept);
    std::unique_ptr<PresetLoader> loader(createPresetLoader());
    loader->loadPreset(result, stream, -1, std::string());
    settingsCollection_.setValues(kept);
    requestLightReset();
    endUpdate();
}

void GenericPlugin::loadDefaultSettings() {
    // Does nothing when there are no interface settings; load errors land in a local result and
    // are ignored.
    if (settingsCollection_.size() == 0) return;
    ErrorResult result;
    loadPresetFromEntry(settingsCollection_, result, PresetCacheEntry(productFile(kInterfaceDefaultsFile)),
                        -1);
}

bool GenericPlugin::savePreset(const PresetCacheEntry& entry) {
    // The main folder is rescanned after a successful save, so the new file is listed.
    if (!mainCollection_.savePreset(entry.path, PresetParameterCollection::presetFormat().version))
        return false;
    if (PresetManager* manager = getPresetManager(-1)) manager->refresh(manager->getPath());
    currentPreset_.setName(entry.name);
    currentPreset_.setPath(entry.path);
    currentPreset_.setModified(false);
    if (adapter_ != nullptr) adapter_->stateChanged(Adapter::kPresetChanged);
    notifyListener(kCurrentPresetChanged, 0);
    return true;
}

bool GenericPlugin::restoreFactoryPresets(bool overwrite) {
    SharedObjects& objects = shared();
    if (!objects.mainManager) return false;
    const std::string productFolder = getProductFolder();
    createDirectories(productFolder);
    bool ok = installSetupDocs(productFolder, "ApplicationData", overwrite);
    const std::string presets = withBackslash(objects.mainManager->getPath());
    createDirectories(presets);
    // The new call comes before && ok, so both installs run even if the first one failed, and the
    // result reports either failure.
    ok = installSetupDocs(presets, "FactoryPresets", overwrite) && ok;
    runScan(*objects.mainManager, presets);
    for (auto& manager : objects.componentManagers)
        runScan(*manager, manager->getPath());
    return ok;
}

void GenericPlugin::setCurrentPresetName(const std::string& name, int32_t n) {
    const std::string& current = currentPreset_.getName();
    const bool equal =
        n < 0 ? current == name
              : current.substr(0, static_cast<size_t>(n)) == name.substr(0, static_cast<size_t>(n));
    if (equal) return;
    currentPreset_.setName(name);
    PresetManager* manager = getPresetManager(-1);
    PresetCacheEntry* entry =
        manager != nullptr ? manager->findPresetByName(name, PresetManager::kWholeList) : nullptr;
    // The path comes from a whole-list name lookup and is empty when no preset has that name.
    currentPreset_.setPath(entry != nullptr ? entry->path : std::string());
    // Only kWholeNameToHost makes the host hear of the change; the listener always does.
    if (n == kWholeNameToHost && adapter_ != nullptr) adapter_->stateChanged(Adapter::kPresetChanged);
    notifyListener(kCurrentPresetChanged, 0);
}

void GenericPlugin::setPresetModified(bool modified) {
    // The listener hears only when setModified's result differs from the requested state.
    if (currentPreset_.setModified(modified) != modified) notifyListener(kCurrentPresetChanged, 0);
}

void GenericPlugin::handleProgramChange(int32_t bank, int32_t program) {
    PresetManager* manager = getPresetManager(-1);
    if (manager == nullptr) return;
    std::vector<PresetCacheEntry*> list;
    manager->collectEntries(list);
    // Banks hold 128 programs, so bank 2, program 5 selects position 261 of the flattened list;
    // positions outside it are ignored.
    const int64_t position = int64_t(bank) * 128 + program;
    if (position < 0 || position >= static_cast<int64_t>(list.size())) return;
    // The entry is copied out of the list before loadPreset is called with it.
    const PresetCacheEntry entry = *list[static_cast<size_t>(position)];
    ErrorResult result;
    loadPreset(result, entry);
}

// --- MIDI controller map

void GenericPlugin::loadMidiControllerMapFromResource() {
    ControllerMapping* mapping = getControllerMapping();
    if (mapping == nullptr) return;
    // The map is cleared first, so a missing resource leaves an empty mapping.
    mapping->clear();
    if (!resourceExists(kMidiMapFile)) return;
    BinaryResourceReader reader(kMidiMapFile);
    mapping->read(reader);
}

bool GenericPlugin::loadMidiControllerMapFromFile() {
    ControllerMapping* mapping = getControllerMapping();
    const std::string path = productFile(kMidiMapFile);
    if (mapping == nullptr || !fileExists(path)) return false;
    auto stream = openFileStream(path, std::ios::in | std::ios::binary);
    // Up to one byte more than the limit is read; getting all of those bytes means the file is too
    // large, and it is rejected.
    std::string bytes(kMaxMapFileSize + 1, '\0');
    stream->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(stream->gcount()));
    if (bytes.size() > kMaxMapFileSize) return false;
    std::istringstream memory(bytes, std::ios::in | std::ios::binary);
    BinaryDataReader reader(memory);
    return mapping->read(reader);
}

bool GenericPlugin::saveMidiControllerMap() {
    ControllerMapping* mapping = getControllerMapping();
    if (mapping == nullptr) return false;
    const std::string folder = getProductFolder();
    if (folder.empty() || !createDirectories(folder)) return false;
    // The map is serialised to memory first, so a failed write leaves any existing file as it was.
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    BinaryDataWriter writer(bytes);
    if (!mapping->write(writer)) return false;
    return writeFileAtomically(folder + kMidiMapFile, bytes.str());
}

// --- Instances

bool GenericPlugin::isInstance(uint32_t index) const {
    // kNoIndex never matches, even when this instance has none.
    return index != kNoIndex && instanceIndex_.load() == index;
}

uint32_t GenericPlugin::getInstanceIndex() {
    // The index is allocated on first request and stays kNoIndex while there is no instance list.
    if (instanceIndex_.load() == kNoIndex)
        if (GenericPluginInstanceList* list = getInstanceList()) instanceIndex_.store(list->allocateIndex());
    return instanceIndex_.load();
}

uint32_t GenericPlugin::getPluginIdNumber() const {
    uint32_t id = 0;
    for (size_t i = 0; i < 4; ++i)
        id = id << 8 | static_cast<uint8_t>(i < pluginId.size() ? pluginId[i] : 0);
    return id;
}

void GenericPlugin::applyInstanceName(const std::string& name) {
    GenericPluginInstanceList* list = getInstanceList();
    if (list == nullptr) return;
    // Naming runs under the list's lock, so two instances cannot settle on the same automatic
    // name.
    ScopedLock hold(*list);
    std::string result;
    if (!automaticName_) {
        if (name.empty() || name == instanceName_) return;
        result = name;
    } else {
        const std::string& base = pluginName;
        result = base;
        // Automatic names try the plugin name, then "Name (2)", "Name (3)" and so on, until no
        // other instance holds the name; this instance's own name counts as free.
        for (int32_t k = 2;; ++k) {
            IGenericPluginInstance* other = list->findByName(result);
            if (other == nullptr || other == this) break;
            result = base + " (" + std::to_string(k) + ")";
        }
    }
    if (result == instanceName_) return;
    instanceName_ = result;
    list->sort();
    notifyListener(kInstanceNameChanged, 0);
}

void GenericPlugin::setInstanceName(const std::string& text) {
    // Empty text switches to automatic naming, and any other text fixes the name.
    const bool automatic = text.empty();
    const bool flagChanged = automatic != automaticName_;
    const std::string before = instanceName_;
    automaticName_ = automatic;
    applyInstanceName(text);
    // The host is told when the naming mode or the resulting name changed.
    if ((flagChanged || before != instanceName_) && adapter_ != nullptr)
        adapter_->stateChanged(Adapter::kMetadataChanged);
}

void GenericPlugin::setTrackContext(const TrackContext&) {}

// --- Host state and custom settings

bool GenericPlugin::writeHostState(std::ostream& stream) {
    BinaryDataWriter writer(stream);
    // Layout: a 4-byte tag of pluginId padded or cut to four bytes, version, preset name, instance
    // index, automatic flag, instance name, modified flag, then the settings block with its
    // per-track index.
    const std::string tag = (pluginId + std::string(4, '\0')).substr(0, 4);
    writer.writeBytes(tag.data(), 4);
    writer.writeUInt32(kHostStateVersion);
    writer.writeString(currentPreset_.getName());
    writer.writeUInt32(instanceIndex_.load());
    writer.writeUInt32(automaticName_ ? 1 : 0);
    writer.writeString(instanceName_);
    writer.writeUInt32(currentPreset_.isModified() ? 1 : 0);
    writeSettingsBlock(writer, false);
    return !stream.fail();
}

bool GenericPlugin::readHostStateChunk(std::istream& stream, HostStateChunk& chunk) const {
    BinaryDataReader reader(stream);
    char tag[4];
    const bool haveTag = reader.readBytes(tag, sizeof tag);
    // The version is read before the tag is checked, so chunk.version is filled even when the
    // chunk is rejected.
    chunk.version = reader.readUInt32();
    const std::string own = (pluginId + std::string(4, '\0')).substr(0, 4);
    if (!haveTag || !reader.isGood() || std::memcmp(tag, own.data(), 4) != 0) return false;
    chunk.presetName = reader.readString();
    chunk.instanceIndex = reader.readUInt32();
    chunk.automaticName = reader.readUInt32() != 0;
    chunk.instanceName = reader.readString();
    // Chunks before version 2 carry no modified flag, and && skips reading it.
    chunk.presetModified = chunk.version >= 2 && reader.readUInt32() != 0;
    if (!reader.isGood()) return false;
    chunk.settings = CustomSettingsBlock{};
    // Chunks before version 3 have no settings block and leave chunk.settings empty.
    return chunk.version < 3 || CustomSettingsBlock::read(reader, chunk.settings);
}

void GenericPlugin::applyHostState(const HostStateChunk& chunk) {
    setCurrentPresetName(chunk.presetName, kWholeName);
    automaticName_ = chunk.automaticName;
    const uint32_t index = chunk.instanceIndex;
    if (GenericPluginInstanceList* list = getInstanceList()) {
        ScopedLock hold(*list);
        instanceName_ = chunk.instanceName;
        list->sort();
        // The stored index is taken only when it differs, is real and the list lets this instance
        // claim it; otherwise the current index stays.
        if (index != instanceIndex_.load() && index != kNoIndex && list->claimIndex(index))
            instanceIndex_.store(index);
    } else {
        instanceName_ = chunk.instanceName;
    }
    if (chunk.version >= 2) setPresetModified(chunk.presetModified);
    // Pre-version-3 state clears the custom settings rather than keeping the old ones.
    if (chunk.version < 3)
        clearSettings();
    else
        applySettingsBlock(chunk.settings);
}

bool GenericPlugin::readHostState(std::istream& stream) {
    // Nothing is applied unless the whole chunk parsed.
    HostStateChunk chunk;
    if (!readHostStateChunk(stream, chunk)) return false;
    applyHostState(chunk);
    return true;
}

void GenericPlugin::writeSettingsBlock(BinaryDataWriter& writer, bool forPreset) const {
    // Host state, with forPreset false, includes the per-track index, and preset data leaves it
    // out.
    CustomSettingsBlock::write(writer, settingsMap_, !forPreset, perTrackIndex_);
}

bool GenericPlugin::readSettingsBlock(BinaryDataReader& reader) {
    CustomSettingsBlock block;
    if (!CustomSettingsBlock::read(reader, block)) return false;
    applySettingsBlock(block);
    return true;
}

void GenericPlugin::applySettingsBlock(const CustomSettingsBlock& block) {
    settingsMap_ = block.values;
    // The per-track index changes only when the block carries one.
    if (block.hasPerTrackIndex) perTrackIndex_ = block.perTrackIndex;
    notifyListener(kCustomSettingsChanged, 0);
}

void GenericPlugin::reportMetadataChange() {
    if (adapter_ != nullptr) adapter_->stateChanged(Adapter::kMetadataChanged);
}

void GenericPlugin::clearSettings() {
    settingsMap_.clear();
    notifyListener(kCustomSettingsChanged, 0);
}

void GenericPlugin::replaceSettings(std::map<std::string, std::string> map) {
    // The per-track key is stripped, so it changes only through a settings block.
    map.erase(kPerTrackIndexKey);
    settingsMap_ = std::move(map);
    notifyListener(kCustomSettingsChanged, 0);
}

void GenericPlugin::setCustomSetting(const std::string& key, const std::string& value) {
    // The per-track key cannot be set one key at a time; such calls are ignored.
    if (key == kPerTrackIndexKey) return;
    settingsMap_[key] = value;
    notifyListener(kCustomSettingsChanged, 0);
}

void GenericPlugin::writeSettingsText(KeyValueWriter& writer) const {
    bool first = true;
    for (const auto& [key, value] : settingsMap_) {
        // Metadata keys and the per-track index are skipped, and the section header is written
        // only before the first kept key, so an empty section never appears.
        if (key == "AUTHOR" || key == "DESCRIPTION" || key == "TAGS" || key == kPerTrackIndexKey) continue;
        if (first) writer.writeSection("Settings");
        first = false;
        writer.writeString(key, value);
    }
}

bool GenericPlugin::isStateUnchanged(std::istream& stream) {
    // The stream must begin with exactly the current parameter state, followed by a host state
    // chunk matching this instance.
    std::ostringstream current(std::ios::out | std::ios::binary);
    if (!writeParameterState(current)) return false;
    const std::string expected = current.str();
    std::string head(expected.size(), '\0');
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (static_cast<size_t>(stream.gcount()) != head.size() || head != expected) return false;
    BinaryDataReader reader(stream);
    char tag[4];
    reader.readBytes(tag, 4);
    const uint32_t version = reader.readUInt32();
    const std::string presetName = reader.readString();
    // The instance index is read and discarded, so it does not affect the result.
    reader.readUInt32();
    const bool automatic = reader.readUInt32() != 0;
    const std::string name = reader.readString();
    const bool modified = version >= 2 && reader.readUInt32() != 0;
    if (!reader.isGood() || std::string(tag, 4) != (pluginId + std::string(4, '\0')).substr(0, 4))
        return false;
    if (presetName != currentPreset_.getName() || automatic != automaticName_) return false;
    // The instance name matters only when naming is manual.
    if (!automatic && name != instanceName_) return false;
    return version < 2 || modified == currentPreset_.isModified();
}

// --- Snapshots

void GenericPlugin::captureSnapshot(Snapshot& record) const {
    record.preset = currentPreset_.values();
    // Without compare states the snapshot records slot 0.
    record.compareIndex = compareStates_ ? compareStates_->getActive() : 0;
    mainCollection_.getValues(record.values);
    record.extraValues = extraValues_;
    record.settings = settingsMap_;
}

void GenericPlugin::restoreSnapshot(const Snapshot& record) {
    // Parameter values are restored in one batch with a light reset, then the preset, extra values
    // and custom settings, each with its own notification.
    beginUpdate();
    mainCollection_.setValues(record.values);
    requestLightReset();
    endUpdate();
    const bool otherPreset = record.preset.path != currentPreset_.getPath();
    currentPreset_.assign(record.preset);
    // The host and listener hear of a preset change only when the restored path differs.
    if (otherPreset) {
        if (adapter_ != nullptr) adapter_->stateChanged(Adapter::kPresetChanged);
        notifyListener(kCurrentPresetChanged, 0);
    }
    extraValues_ = record.extraValues;
    notifyListener(kExtraValuesRestored, 0);
    settingsMap_ = record.settings;
    notifyListener(kCustomSettingsChanged, 0);
}

void GenericPlugin::initSnapshotsForEditor() {
    if (undoHistory_) undoHistory_->initialize();
    // Compare states are initialised only once, while the undo history is initialised on every
    // call.
    if (compareStates_ && !compareStates_->isInitialized()) compareStates_->initialize();
}

// --- Interface size

void GenericPlugin::constrainInterfaceSize(int32_t& width, int32_t& height) const {
    // Negative sizes clamp to zero.
    width = std::max(width, 0);
    height = std::max(height, 0);
}

void GenericPlugin::setInterfaceSize(int32_t width, int32_t height) {
    // Only clamps the requested size; nothing else is stored.
    constrainInterfaceSize(width, height);
}

// --- Display data

LevelSourceProxy* GenericPlugin::getLevelRecord(int32_t i) const {
    // Out-of-range indices, including negative ones, yield null.
    if (i < 0 || static_cast<size_t>(i) >= levelProxies_.size()) return nullptr;
    return levelProxies_[static_cast<size_t>(i)].get();
}

LevelSourceProxy* GenericPlugin::getChannelRecord(int32_t channel, int32_t k) const {
    if (channel < 0 || channel >= channelCountOfLayout(getChannelLayout())) return nullptr;
    // Index = extras + per-channel count · channel + k; with 2 extras and 3 records a channel,
    // channel 1, k = 2 gives 7. k itself is unchecked, and only the final index is bounds-checked.
    return getLevelRecord(getNumExtraLevelRecords() + getNumLevelRecordsPerChannel() * channel + k);
}

bool GenericPlugin::readProcessorState(std::istream& stream) {
    // Holds the lock shared with every level proxy while reading.
    ScopedLock hold(*displayLock_);
    BinaryDataReader reader(stream);
    const int32_t channels = channelCountOfLayout(getChannelLayout());
    const int32_t levels = getNumLevelRecordsPerChannel() * channels + getNumExtraLevelRecords();
    // Only the current layout's records are read, capped at the number of proxies that exist.
    for (int32_t i = 0; i < levels && static_cast<size_t>(i) < levelProxies_.size(); ++i)
        levelProxies_[static_cast<size_t>(i)]->readLevels(reader);
    const int32_t dataWord = reader.readInt32();
    std::array<uint64_t, 4> values{};
    for (uint64_t& value : values) {
        const uint64_t low = reader.readUInt32();
        // Each 64-bit display value arrives as its low 32-bit half, then its high half.
        value = low | uint64_t(reader.readUInt32()) << 32;
    }
    // The data word and display values are stored only after a complete read; level records read
    // before a failure keep what they read.
    if (!reader.isGood()) return false;
    processorDataWord_ = dataWord;
    processorDisplayValues_ = values;
    return true;
}
