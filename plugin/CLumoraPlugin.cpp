#include "plugin/CLumoraPlugin.h"

#include "editor/CLumoraPluginEditor.h"
#include "editor/LayoutConstants.h"
#include "engine/pitcher/CLumoraRTPitcher.h"
#include "foundation/VnlfFunctionTable.h"
#include "metering/CMeteringIf.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginStateBlock.h"
#include "plugin/VstVendorRequests.h"

#include <cmath>
#include <limits>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using LumoraIdentity::kMaxChannels;
// The rate the wrappers assume until a host announces one.
constexpr int kDefaultSampleRate = 44100;
// Longer host blocks reach the engine in pieces of this size.
constexpr int kMaxEngineFrames = 8192;
constexpr float kLog2E = 1.442695f;
// How late a change made off the message thread reaches the change listeners at most.
constexpr int kChangeAnnouncementMs = 20;
// +120 dBFS: no real signal comes near it, and sums and squares of samples
// below it stay far from the float range inside the engine.
constexpr float kMaxInputMagnitude = 1.0e6f;

float clamp01(float value)
{
    return juce::jlimit(0.0f, 1.0f, value);
}

float pitchFactorOf(float value)
{
    return std::pow(2.0f, 2.0f * clamp01(value) - 1.0f);
}

float envelopeOrderOf(float value)
{
    return 504.0f * clamp01(value) + 8.0f;
}

// The normalised Pitch of a factor held within -12..12. That limit is on the
// factor, not on Pitch's range: it binds only for MIDI notes above 103, never
// for the factory presets; setParameter limits what falls outside 0..1.
float normalisedPitchOf(float factor)
{
    return (std::log(juce::jlimit(-12.0f, 12.0f, factor)) * kLog2E + 1.0f) * 0.5f;
}

bool isPitchOrTimbre(int index)
{
    return index == kParamPitch || index == kParamTimbre;
}

// A value as the parameter can hold it, so that its text shows what is heard.
float displayable(float value)
{
    return std::isnan(value) ? 0.0f : clamp01(value);
}

// Two decimals, the magnitude rounded half up, a minus sign for a negative
// value that does not round to zero: a hair below 0 reads 0.00, not -0.00.
juce::String twoDecimals(float value)
{
    const int hundredths = static_cast<int>(std::fabs(value) * 100.0f + 0.5f);
    const juce::String digits = juce::String(hundredths / 100) + "." + juce::String(hundredths % 100).paddedLeft('0', 2);
    return value < 0.0f && hundredths > 0 ? "-" + digits : digits;
}

// A NaN, an infinity or an absurdly large sample becomes silence before it can
// reach the engine's running sums.
void silenceBadSamples(float* samples, int frames)
{
    for (int i = 0; i < frames; ++i)
        samples[i] = std::fabs(samples[i]) <= kMaxInputMagnitude ? samples[i] : 0.0f;
}

// A saved attribute as a number; missing or not a number, the current value stays.
float savedNumber(const juce::XmlElement& xml, const char* name, float current)
{
    float value = current;
    return PluginStateBlock::readNumber(xml.getStringAttribute(name), value) ? value : current;
}

// Rates that a conversion to int cannot carry are refused before anything is sized by them.
bool isConvertibleRate(double sampleRate)
{
    return sampleRate >= 0.0 && sampleRate <= static_cast<double>(std::numeric_limits<int>::max());
}

// What hosts read before the first prepare: the latency at the default rate,
// asked once of a pitcher made for it.
int latencyAtTheDefaultRate()
{
    static const int latency = [] {
        CLumoraRTPitcher* probe = nullptr;
        createRTPitcher(&probe, kDefaultSampleRate, 1);
        const int samples = probe != nullptr ? probe->getLatency() : 0;
        destroyObject(&probe);
        return samples;
    }();
    return latency;
}
} // namespace

CLumoraPlugin::CLumoraPlugin() : uiWidth(kDefaultEditorWidth), uiHeight(kDefaultEditorHeight)
{
    vnlfInit(-1);
    for (int i = 0; i < kNumParameters; ++i)
    {
        parameters[i].value = kParameterDefaults[i];
        parameters[i].plainValue = kParameterPlainDefaults[i];
        parameters[i].name = kParameterNames[i];
    }
    setLatencySamples(latencyAtTheDefaultRate());
    startTimer(kChangeAnnouncementMs);
}

CLumoraPlugin::~CLumoraPlugin()
{
    // Before anything of this object is torn down: a timer callback could
    // otherwise reach it half destroyed.
    stopTimer();
    // Every binding holds the callback lock around processBlock, and this takes
    // it: a block in flight has ended when it returns, and later ones see the
    // suspension.
    suspendProcessing(true);
    releaseResources();
    CMeteringIf::destroyInstance(&meter);
}

bool CLumoraPlugin::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (layouts.inputBuses.size() != 1 || layouts.outputBuses.size() != 1)
        return false;
    const int inputs = layouts.getMainInputChannels();
    return inputs >= 1 && inputs <= kMaxChannels && inputs == layouts.getMainOutputChannels();
}

void CLumoraPlugin::prepareToPlay(double sampleRate, int)
{
    const int rate = isConvertibleRate(sampleRate) ? juce::roundToInt(sampleRate) : 0;
    CLumoraRTPitcher* fresh = nullptr;
    createRTPitcher(&fresh, rate, juce::jmin(getTotalNumInputChannels(), kMaxChannels));
    // A host may prepare while another thread processes: the block in flight
    // ends with the old pitcher, meter and delay line, and the next one finds
    // the new ones complete.
    const juce::ScopedLock callback(getCallbackLock());
    {
        const juce::ScopedLock lock(parameterLock);
        destroyObject(&pitcher);
        pitcher = fresh;
    }
    if (pitcher == nullptr)
    {
        suspendProcessing(true);
        engineFailed = true;
        // Nothing runs while suspended, and a rate the engine refuses must not size the meter.
        meterBlockSize = 0;
        return;
    }
    pitcher->setPitchFactor(parameters[kParamPitch].plainValue);
    pitcher->setFormantFactor(parameters[kParamTimbre].plainValue);
    pitcher->setEnvelopeOrder(static_cast<int>(parameters[kParamInput].plainValue + 0.1f));
    setLatencySamples(pitcher->getLatency());
    bypass.prepare(juce::jmin(getTotalNumInputChannels(), kMaxChannels), pitcher->getLatency(), kMaxEngineFrames, sampleRate);
    engineFailed = false;
    suspendProcessing(false);
    meterBlockSize = juce::roundToInt(sampleRate * 100.0 / 1000.0 + 0.5);
    CMeteringIf::destroyInstance(&meter);
    if (CMeteringIf::createInstance(&meter, rate, 1, kMeterTypePPM) == kStatusOk)
        meter->setOutputInDb(false);
    meterBuffer.allocate(1, meterBlockSize);
}

void CLumoraPlugin::releaseResources()
{
    const juce::ScopedLock callback(getCallbackLock());
    {
        const juce::ScopedLock lock(parameterLock);
        destroyObject(&pitcher);
    }
    bypass.release();
    meterBlockSize = 0;
    meterBuffer.clear();
}

void CLumoraPlugin::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int frames = buffer.getNumSamples();
    const int inputs = juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels(), kMaxChannels);
    if (!isSuspended())
    {
        handleMidi(midi);
        float* channels[kMaxChannels] = {};
        for (int c = 0; c < inputs; ++c)
        {
            channels[c] = buffer.getWritePointer(c);
            silenceBadSamples(channels[c], frames);
        }
        meterInput(channels, inputs, frames);
        if (pitcher != nullptr && inputs > 0)
            runEngine(channels, inputs, frames);
    }
    // Whatever the buffer holds beyond the inputs is output only.
    for (int c = inputs; c < buffer.getNumChannels(); ++c)
        buffer.clear(c, 0, frames);
    hostValueSync.tellHostAfterBlock();
}

void CLumoraPlugin::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedValueSetter<bool> bypassing(bypassedBlock, true);
    processBlock(buffer, midi);
}

// The engine runs whether bypassed or not, so that switching back needs no
// new start-up.
void CLumoraPlugin::runEngine(float** channels, int numChannels, int frames)
{
    // Without the delay line (memory ran out) the engine's output stands.
    if (bypass.maxFrames() == 0)
    {
        pitcher->process(channels, frames, channels);
        return;
    }
    for (int start = 0; start < frames; start += bypass.maxFrames())
    {
        const int count = juce::jmin(frames - start, bypass.maxFrames());
        float* piece[kMaxChannels] = {};
        for (int c = 0; c < numChannels; ++c)
            piece[c] = channels[c] + start;
        bypass.keepInput(piece, numChannels, count);
        pitcher->process(piece, count, piece);
        bypass.mixOutput(piece, numChannels, count, bypassedBlock);
    }
}

void CLumoraPlugin::meterInput(float* const* channels, int numChannels, int frames)
{
    if (meter == nullptr || meterBlockSize <= 0 || meterBuffer.numChannels() == 0 || numChannels == 0)
        return;
    float* const mono = meterBuffer.channel(0);
    const float scale = 1.0f / static_cast<float>(numChannels);
    for (int start = 0; start < frames; start += meterBlockSize)
    {
        const int chunk = juce::jmin(frames - start, meterBlockSize);
        meterBuffer.clear();
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < chunk; ++i)
                mono[i] += channels[c][start + i] * scale;
        meter->process(mono, mono, chunk);
        float peak = 0.0f;
        meter->getPeak(0, &peak);
        inputLevel.store(peak, std::memory_order_relaxed);
    }
}

void CLumoraPlugin::handleMidi(const juce::MidiBuffer& midi)
{
    for (const juce::MidiMessageMetadata event : midi)
    {
        const juce::MidiMessage message = event.getMessage();
        if (message.isNoteOn())
            handleNoteOn(message.getNoteNumber());
        else if (message.isNoteOff())
            handleNoteOff(message.getNoteNumber());
        else if (message.isPitchWheel())
            handlePitchWheel(message.getPitchWheelValue());
    }
}

void CLumoraPlugin::handleNoteOn(int note)
{
    lastMidiNote = note;
    midiActivity = true;
    setPitchFactorNotifyingHost(std::pow(2.0f, static_cast<float>(note - midiReferenceNote) / 12.0f));
}

void CLumoraPlugin::handleNoteOff(int note)
{
    if (note != lastMidiNote)
        return;
    lastMidiNote = -1;
    setParameterNotifyingHost(kParamPitch, 0.5f);
}

void CLumoraPlugin::handlePitchWheel(int position)
{
    const float semitones = static_cast<float>(position - 8192) * 4.0f / 16383.0f;
    const float delta = semitones - lastPitchBend;
    lastPitchBend = semitones;
    midiActivity = true;
    if (delta == 0.0f)
        return;
    setPitchFactorNotifyingHost(std::pow(2.0f, delta / 12.0f) * parameters[kParamPitch].plainValue);
}

void CLumoraPlugin::setPitchFactorNotifyingHost(float factor)
{
    setParameterNotifyingHost(kParamPitch, normalisedPitchOf(factor));
}

const juce::String CLumoraPlugin::getParameterName(int index)
{
    return juce::isPositiveAndBelow(index, kNumParameters) ? parameters[index].name : juce::String();
}

float CLumoraPlugin::getParameter(int index)
{
    return juce::isPositiveAndBelow(index, kNumParameters) ? parameters[index].value.load() : 0.0f;
}

const juce::String CLumoraPlugin::getParameterText(int index)
{
    return getParameterTextForValue(index, getParameter(index));
}

juce::String CLumoraPlugin::getParameterLabel(int index) const
{
    return isPitchOrTimbre(index) ? "st" : "";
}

// The host hears the value held, which the ranges and the link may have made
// another than the one asked for.
void CLumoraPlugin::setParameterNotifyingHost(int index, float value)
{
    if (!juce::isPositiveAndBelow(index, kNumParameters))
        return;
    setParameter(index, value);
    sendParamChangeMessageToListeners(index, getParameter(index));
    hostValueSync.tellHost();
}

juce::pointer_sized_int CLumoraPlugin::handleVstManufacturerSpecific(juce::int32 index, juce::pointer_sized_int value,
                                                                     void*, float opt)
{
    if (index != kVendorRequestHostSetsParameter)
        return 0;
    hostValueSync.hostSets(static_cast<int>(value), opt);
    return 1;
}

float CLumoraPlugin::parameterToPlain(int index, float value) const
{
    switch (index)
    {
    case kParamPitch:
        return pitchFactorOf(value);
    case kParamTimbre:
        return parameters[kParamPitch].plainValue / pitchFactorOf(value);
    case kParamInput:
        return envelopeOrderOf(value);
    default:
        return clamp01(value);
    }
}

void CLumoraPlugin::setParameter(int index, float value)
{
    // NaN or infinity from a host or a state must never reach the engine.
    if (!juce::isPositiveAndBelow(index, kNumParameters) || !std::isfinite(value))
        return;
    if (index == kParamInput)
        value = clamp01(value);
    // A negative zero would be saved as "-0".
    if (value == 0.0f)
        value = 0.0f;
    const juce::ScopedLock lock(parameterLock);
    if (value == parameters[index].value)
    {
        if (midiActivity)
            announceChange();
        return;
    }
    const float before[kNumParameters] = {parameters[0].value, parameters[1].value, parameters[2].value};
    int flags = kParameterChangeFlags[index];
    parameters[index].value = value;
    if (isPitchOrTimbre(index))
    {
        applyLinkLimits(index);
        if (linked)
        {
            applyLink();
            flags |= kPushPitch | kPushFormant;
        }
    }
    updatePlainValues(before);
    pushToPitcher(flags);
    announceChange();
}

// JUCE's message queue allocates when a message is posted to it from another
// thread after it has run dry, so a change made off the message thread (MIDI
// and automation on the audio thread) is announced by the timer instead.
void CLumoraPlugin::announceChange()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
    else
        changePending.store(true, std::memory_order_release);
}

void CLumoraPlugin::timerCallback()
{
    if (changePending.exchange(false, std::memory_order_acquire))
        sendChangeMessage();
}

// Keeps the value inside 0..1 and, linked, its partner (Pitch + offset) too:
// a side that reaches its end holds both where they are.
void CLumoraPlugin::applyLinkLimits(int index)
{
    const float partnerShift = index == kParamPitch ? linkOffset.load() : -linkOffset.load();
    const float lowest = juce::jmax(0.0f, -partnerShift);
    const float highest = juce::jmin(1.0f, 1.0f - partnerShift);
    // Adding +0 turns a negative zero into a plain one.
    parameters[index].value = juce::jlimit(lowest, highest, parameters[index].value.load()) + 0.0f;
}

int CLumoraPlugin::linkLeader() const
{
    return !parameters[kParamPitch].highlighted && parameters[kParamTimbre].highlighted ? kParamTimbre : kParamPitch;
}

void CLumoraPlugin::applyLink()
{
    PluginParameter& pitch = parameters[kParamPitch];
    PluginParameter& timbre = parameters[kParamTimbre];
    // The sum may round past an end.
    if (linkLeader() == kParamTimbre)
        pitch.value = clamp01(timbre.value - linkOffset);
    else
        timbre.value = clamp01(pitch.value + linkOffset);
}

void CLumoraPlugin::updatePlainValues(const float (&before)[kNumParameters])
{
    const bool pitchChanged = parameters[kParamPitch].value != before[kParamPitch];
    const bool timbreChanged = parameters[kParamTimbre].value != before[kParamTimbre];
    if (pitchChanged)
        parameters[kParamPitch].plainValue = pitchFactorOf(parameters[kParamPitch].value);
    if (pitchChanged || timbreChanged)
        parameters[kParamTimbre].plainValue = parameterToPlain(kParamTimbre, parameters[kParamTimbre].value);
    if (parameters[kParamInput].value != before[kParamInput])
        parameters[kParamInput].plainValue = envelopeOrderOf(parameters[kParamInput].value);
}

void CLumoraPlugin::pushToPitcher(int flags)
{
    if (pitcher == nullptr)
        return;
    if (flags & kPushPitch)
    {
        pitcher->setPitchFactor(parameters[kParamPitch].plainValue);
        flags |= kPushFormant;
    }
    if (flags & kPushFormant)
        pitcher->setFormantFactor(parameters[kParamTimbre].plainValue);
    if (flags & kPushOrder)
        pitcher->setEnvelopeOrder(static_cast<int>(parameters[kParamInput].plainValue + 0.1f));
}

juce::String CLumoraPlugin::getParameterTextForValue(int index, float value)
{
    const float shown = displayable(value);
    return twoDecimals(isPitchOrTimbre(index) ? (2.0f * shown - 1.0f) * 12.0f : shown);
}

float CLumoraPlugin::getParameterDefaultDisplayValue(int index)
{
    if (!juce::isPositiveAndBelow(index, kNumParameters))
        return 0.0f;
    const float value = kParameterDefaults[index];
    return isPitchOrTimbre(index) ? (2.0f * value - 1.0f) * 12.0f : value;
}

float CLumoraPlugin::getParameterMinDisplayValue(int index)
{
    return isPitchOrTimbre(index) ? -12.0f : 0.0f;
}

float CLumoraPlugin::getParameterMaxDisplayValue(int index)
{
    return isPitchOrTimbre(index) ? 12.0f : 1.0f;
}

void CLumoraPlugin::setControlHighlight(int index, bool on, int colour)
{
    if (!juce::isPositiveAndBelow(index, kNumParameters))
        return;
    parameters[index].highlighted = on;
    parameters[index].highlightColour = colour;
    announceChange();
}

bool CLumoraPlugin::getControlHighlight(int index, int* colour)
{
    if (!juce::isPositiveAndBelow(index, kNumParameters))
    {
        *colour = -1;
        return false;
    }
    *colour = parameters[index].highlightColour;
    return parameters[index].highlighted;
}

bool CLumoraPlugin::setLink(bool on)
{
    bool toggled = false;
    {
        const juce::ScopedLock lock(parameterLock);
        toggled = linked != on;
        linked = on;
        linkOffset = on ? parameters[kParamTimbre].value - parameters[kParamPitch].value : 0.0f;
    }
    // The link is saved with the state but is no parameter: without this the
    // host would not know that its session changed.
    if (toggled)
        updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true).withProgramChanged(true));
    return true;
}

int CLumoraPlugin::parameterIndexOfSlider(const juce::Slider* slider) const
{
    for (int i = 0; i < kNumParameters; ++i)
        if (parameters[i].name == slider->getName())
            return i;
    return -1;
}

void CLumoraPlugin::sliderDragStarted(juce::Slider* slider)
{
    const int index = parameterIndexOfSlider(slider);
    if (index >= 0)
        beginParameterChangeGesture(index);
}

void CLumoraPlugin::sliderDragEnded(juce::Slider* slider)
{
    const int index = parameterIndexOfSlider(slider);
    if (index >= 0)
        endParameterChangeGesture(index);
}

juce::AudioProcessorEditor* CLumoraPlugin::createEditor()
{
    return new CLumoraPluginEditor(*this);
}

int CLumoraPlugin::getNumPresets() const
{
    return kNumFactoryPresets;
}

juce::String CLumoraPlugin::getPresetName(int index) const
{
    return juce::isPositiveAndBelow(index, kNumFactoryPresets) ? kFactoryPresets[index].name : juce::String();
}

bool CLumoraPlugin::presetValues(int index, float& pitch, float& timbre) const
{
    if (!juce::isPositiveAndBelow(index, kNumFactoryPresets))
        return false;
    const FactoryPreset& preset = kFactoryPresets[index];
    pitch = normalisedPitchOf(preset.pitchFactor);
    // Linked, the offset goes to 0 and Timbre sits on Pitch.
    timbre = linked ? pitch : normalisedPitchOf(pitchFactorOf(pitch) / juce::jlimit(-12.0f, 12.0f, preset.timbreFactor));
    return true;
}

// Only a value that changes is sent, so that the host records nothing for the
// other side.
void CLumoraPlugin::applyPreset(int index)
{
    float pitch = 0.0f;
    float timbre = 0.0f;
    if (!presetValues(index, pitch, timbre))
        return;
    {
        const juce::ScopedLock lock(parameterLock);
        if (linked)
            linkOffset = 0.0f;
    }
    // Linked (at offset 0 now), one side is sent and the link moves the
    // partner onto it, which the host then hears of once. The side the link
    // keeps goes first; when it already holds the value, the partner is sent.
    if (linked)
    {
        const int leader = linkLeader();
        const int partner = leader == kParamPitch ? kParamTimbre : kParamPitch;
        const int sent = parameters[leader].value != pitch ? leader : partner;
        if (parameters[sent].value != pitch)
            setParameterNotifyingHost(sent, pitch);
        return;
    }
    if (parameters[kParamPitch].value != pitch)
        setParameterNotifyingHost(kParamPitch, pitch);
    if (parameters[kParamTimbre].value != timbre)
        setParameterNotifyingHost(kParamTimbre, timbre);
}

void CLumoraPlugin::getStateInformation(juce::MemoryBlock& destination)
{
    const PluginStateBlock state = {parameters[kParamPitch].value, parameters[kParamTimbre].value, parameters[kParamInput].value,
                                    linked, uiWidth, uiHeight, colourScheme};
    state.writeTo(destination);
}

void CLumoraPlugin::setStateInformation(const void* data, int sizeInBytes)
{
    if (!PluginStateBlock::isWellFormed(data, sizeInBytes))
        return;
    const std::unique_ptr<juce::XmlElement> xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(PluginStateBlock::kTagName))
        return;
    // Sizes beyond what the editor can show are brought inside its limits.
    uiWidth = static_cast<int>(juce::jlimit<float>(kEditorSizeLimits.minWidth, kEditorSizeLimits.maxWidth,
                                                   savedNumber(*xml, "uiWidth", static_cast<float>(uiWidth))));
    uiHeight = static_cast<int>(juce::jlimit<float>(kEditorSizeLimits.minHeight, kEditorSizeLimits.maxHeight,
                                                    savedNumber(*xml, "uiHeight", static_cast<float>(uiHeight))));
    const float colour = savedNumber(*xml, "Colour", static_cast<float>(colourScheme));
    colourScheme = colour == 1.0f ? 1 : 0;

    // The link and the values change together for MIDI arriving meanwhile.
    const juce::ScopedLock lock(parameterLock);
    linked = xml->getBoolAttribute("ParamLock", linked);
    // A value outside 0..1 comes back as the nearest normalised one.
    float restored[kNumParameters];
    for (int i = 0; i < kNumParameters; ++i)
        restored[i] = clamp01(savedNumber(*xml, kParameterNames[i], parameters[i].value));
    // The offset is not stored: a linked state carries it as Timbre - Pitch.
    const bool bothSaved = xml->hasAttribute(kParameterNames[kParamPitch]) && xml->hasAttribute(kParameterNames[kParamTimbre]);
    if (!linked)
        linkOffset = 0.0f;
    else if (bothSaved)
        linkOffset = restored[kParamTimbre] - restored[kParamPitch];
    for (int i = 0; i < kNumParameters; ++i)
        setParameter(i, restored[i]);
    hostValueSync.hostHoldsCurrentValues();
    announceChange();
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CLumoraPlugin();
}
