/*
 * Gives both plug-in sides one parameter base: the responder passes count, lookup and add on to
 * the collection the derived class supplies. State is saved as a tagged block of every parameter
 * value. It is restored in two steps: the whole block is read into a vector first, then applied
 * inside one update batch. MIDI virtual parameters register in a list whose positions are their
 * identifiers. The multi variant drives a group of targets from one controller value while keeping
 * each target's offset from the group mean.
 */
#include "plugin/GenericPluginBase.h"

#include "foundation/BinaryData.h"
#include "plugin/ChannelLayouts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

namespace {
// The tolerance under which a target's offset counts as unchanged, so float rounding alone never
// takes a new offset.
constexpr float kOffsetEpsilon = 1.1920929e-7f;
// Written as four bytes with no terminating null.
constexpr char kStateTag[] = "ZTBS";
} // namespace

// GenericParameterResponder

void GenericParameterResponder::addRegistered(AbstractPluginParameter* parameter) {
    registered_.push_back(parameter);
}

int32_t GenericParameterResponder::getNumParameters() const {
    return collection_.size();
}

AbstractPluginParameter* GenericParameterResponder::getParameter(int32_t index) const {
    return collection_.get(index);
}

int32_t GenericParameterResponder::addParameter(AbstractPluginParameter* parameter) {
    return collection_.add(parameter);
}

// GenericPluginBase

GenericPluginBase::GenericPluginBase(ParameterCollection& collection)
    : GenericParameterResponder(collection) {}

bool GenericPluginBase::writeParameterState(std::ostream& stream) const {
    BinaryDataWriter writer(stream);
    writer.writeBytes(kStateTag, 4);
    writer.writeUInt32(kStateVersion);
    const int32_t count = getNumParameters();
    writer.writeUInt32(static_cast<uint32_t>(count));
    // Stops at the first failed write, so nothing more goes to a broken stream.
    for (int32_t i = 0; i < count && writer.isGood(); ++i)
        writer.writeFloat(getParameter(i)->getValue());
    return writer.isGood();
}

bool GenericPluginBase::readParameterValues(std::istream& stream, std::vector<float>& values) {
    BinaryDataReader reader(stream);
    // The tag and the version (which is not checked); a stream that fails
    // before the tag is complete gives no tag.
    char tag[4];
    const bool haveTag = reader.readBytes(tag, sizeof tag);
    // Read even when the tag failed, so the reader always moves past the version before the count
    // is read.
    reader.readUInt32();
    if (!haveTag || std::memcmp(tag, kStateTag, sizeof tag) != 0) return false;
    const uint32_t storedCount = reader.readUInt32();
    values.clear();
    // Grown by what arrives, so a false count costs no more than the data.
    for (uint32_t i = 0; reader.isGood() && i < storedCount; ++i) {
        const float value = reader.readFloat();
        if (reader.isGood()) values.push_back(value);
    }
    return reader.isGood();
}

void GenericPluginBase::applyParameterValues(const std::vector<float>& values) {
    beginUpdate();
    const int32_t parameterCount = getNumParameters();
    for (int32_t i = 0; i < parameterCount; ++i) {
        AbstractPluginParameter* parameter = getParameter(i);
        const auto index = static_cast<size_t>(i);
        // Example: with two stored values and five parameters, parameters 2 to 4 take their
        // defaults.
        parameter->setValue(index < values.size() ? values[index] : parameter->getDefault(),
                            kParameterChangeNotToHost);
    }
    // Requested before endUpdate, so the reset is queued in the same batch as the values.
    requestLightReset();
    endUpdate();
}

bool GenericPluginBase::readParameterState(std::istream& stream) {
    std::vector<float> values;
    // Returning here, before anything is applied, is what leaves the parameters untouched for a
    // foreign or short block.
    if (!readParameterValues(stream, values)) return false;
    applyParameterValues(values);
    return true;
}

bool GenericPluginBase::setChannelLayout(int32_t layout) {
    if (!isValidChannelLayout(layout)) return false;
    channelLayout_.store(layout, std::memory_order_relaxed);
    return true;
}

int32_t GenericPluginBase::addMidiVirtualParameter(MidiVirtualPluginParameter* parameter) {
    midiVirtualParameters_.push_back(parameter);
    // Example: the first registration gets 0x100000 and the third gets 0x100002, even if earlier
    // slots have since been emptied.
    return MidiVirtualPluginParameter::kIndexBase + static_cast<int32_t>(midiVirtualParameters_.size()) - 1;
}

void GenericPluginBase::removeMidiVirtualParameter(MidiVirtualPluginParameter* parameter) {
    // Positions are identifiers that mappings keep: leave the slot empty.
    std::replace(midiVirtualParameters_.begin(), midiVirtualParameters_.end(), parameter,
                 static_cast<MidiVirtualPluginParameter*>(nullptr));
}

MidiVirtualPluginParameter* GenericPluginBase::getMidiVirtualParameter(int32_t position) const {
    // Also null for a slot whose parameter was destroyed.
    if (position < 0 || position >= getNumMidiVirtualParameters()) return nullptr;
    return midiVirtualParameters_[static_cast<size_t>(position)];
}

// MidiVirtualPluginParameter

MidiVirtualPluginParameter::MidiVirtualPluginParameter(GenericPluginBase& owner, std::string name)
    : owner_(owner), name_(std::move(name)), index_(owner.addMidiVirtualParameter(this)) {}

MidiVirtualPluginParameter::~MidiVirtualPluginParameter() {
    // The slot becomes null rather than being erased, so the identifiers of later parameters stay
    // valid.
    owner_.removeMidiVirtualParameter(this);
}

// MidiMultiVirtualPluginParameter

void MidiMultiVirtualPluginParameter::addParameter(AbstractPluginParameter* parameter) {
    if (parameter == nullptr) return;
    // A target added a second time is moved to the end rather than listed twice.
    targets_.erase(std::remove(targets_.begin(), targets_.end(), parameter), targets_.end());
    targets_.push_back(parameter);
    lastSetOffsets_.resize(targets_.size(), 0.0f);
    offsets_.resize(targets_.size(), 0.0f);
}

float MidiMultiVirtualPluginParameter::meanPosition() const {
    float sum = 0.0f;
    for (const AbstractPluginParameter* target : targets_)
        sum += target->toLinearNormalized(target->getValue());
    // Divides by the target count; setValue returns early on an empty group before calling this.
    return sum / static_cast<float>(targets_.size());
}

void MidiMultiVirtualPluginParameter::setValue(float normalised) {
    if (targets_.empty()) return;
    const float mean = meanPosition();
    for (size_t i = 0; i < targets_.size(); ++i) {
        const float d = targets_[i]->toLinearNormalized(targets_[i]->getValue()) - mean;
        // A target moved since the last controller value takes a new offset.
        if (std::fabs(d - lastSetOffsets_[i]) > kOffsetEpsilon) offsets_[i] = d;
    }
    for (size_t i = 0; i < targets_.size(); ++i) {
        float x = normalised + offsets_[i];
        // NaN and values below zero become 0, values above one become 1.
        x = std::isnan(x) || x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        targets_[i]->setValue(targets_[i]->fromLinearNormalized(x), 0);
    }
    // The offsets are recorded after clamping, so a target held at a limit does not look moved on
    // the next call.
    const float newMean = meanPosition();
    for (size_t i = 0; i < targets_.size(); ++i)
        lastSetOffsets_[i] = targets_[i]->toLinearNormalized(targets_[i]->getValue()) - newMean;
}
