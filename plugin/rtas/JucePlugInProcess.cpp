/*
 * Binds one JUCE processor, made by createPluginFilter, to an RTAS effect process. rtasEffectInit
 * sets the processor's channel counts, adds the bypass and then one control per parameter, and
 * makes the MIDI node. Only after that does it become the processor's play head and listener. Host
 * control changes reach the processor through UpdateControlValueInAlgorithm, and processor changes
 * reach the controls through audioProcessorParameterChanged.
 */
#include "plugin/rtas/JucePlugInProcess.h"

#include "editor/CvnlAudioProcessorEditor.h"
#include "platform/rtas/CPluginControl_OnOff.h"
#include "plugin/CvnlAudioProcessor.h"
#include "plugin/rtas/JucePluginControlContinuous.h"

// The factory behind the one processor each process owns; it is called once, in the constructor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr std::uint32_t kBypassCode = 0x62797061; // 'bypa'
constexpr int kMidiNodeEvents = 8192;
constexpr std::size_t kMidiNodeNameLength = 63;
constexpr std::uint16_t kAllMidiChannels = 0xFFFF;
// With the per-event size below, midiEvents reserves 2048 × 9 = 18432 bytes in rtasEffectInit.
constexpr int kMidiEventsPerBlock = 2048;
// A short MIDI event as a MidiBuffer stores it: position, size and three bytes.
constexpr int kMidiBufferBytesPerEvent = static_cast<int>(sizeof(std::int32_t) + sizeof(std::uint16_t)) + 3;

// The x in the upper and the y in the lower 16 bits, each signed.
juce::Point<int> unpackPoint(RtasLong point)
{
    // Shifting the unsigned copy keeps the split well defined; 0x0010FFF0 gives x = 16 and y =
    // -16, the lower half read as signed.
    const auto bits = static_cast<std::uint32_t>(point);
    return {static_cast<std::int16_t>(bits >> 16), static_cast<std::int16_t>(bits & 0xFFFFu)};
}
} // namespace

// The index-based parameter calls below are deprecated in JUCE; their warnings are silenced up to
// the matching end.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

JucePlugInProcess::JucePlugInProcess(const RtasEffectType& type)
    : CEffectProcessRTAS(type.name, type.inputChannels, type.outputChannels), juceFilter(createPluginFilter())
{
}

JucePlugInProcess::~JucePlugInProcess()
{
    // The processor stops calling back into this object before the members go; the editor,
    // declared after juceFilter, is destroyed before the processor.
    juceFilter->removeListener(this);
    juceFilter->setPlayHead(nullptr);
}

juce::AudioProcessorEditor* JucePlugInProcess::openEditor()
{
    if (editor == nullptr)
        editor.reset(juceFilter->createEditorIfNeeded());
    return editor.get();
}

void JucePlugInProcess::rtasEffectInit()
{
    juceFilter->setPlayConfigDetails(GetNumInputs(), GetNumOutputs(), juceFilter->getSampleRate(), juceFilter->getBlockSize());
    // The order of these calls numbers the controls as the header states: bypass first as 1, then
    // parameter i as i + 2.
    addMasterBypass();
    addParameterControls();
    createMidiInput();
    // Hooked up last, because a parameter change calls GetControl(index + 2), which needs the
    // controls added above.
    juceFilter->setPlayHead(this);
    juceFilter->addListener(this);
    midiEvents.ensureSize(static_cast<std::size_t>(kMidiEventsPerBlock * kMidiBufferBytesPerEvent));
}

void JucePlugInProcess::addMasterBypass()
{
    AddControl(std::make_unique<CPluginControl_OnOff>(kBypassCode, "Master Bypass\nMastrByp\nMByp\nByp", 0, 1, 0, 0));
    DefineMasterBypassControlIndex(kMasterBypassControl);
}

void JucePlugInProcess::addParameterControls()
{
    // Null unless the processor is a CvnlAudioProcessor; then each control keeps the 0 to 1 range
    // its constructor gives.
    auto* const display = dynamic_cast<CvnlAudioProcessor*>(juceFilter.get());
    for (int index = 0; index < juceFilter->getNumParameters(); ++index)
    {
        auto control = std::make_unique<JucePluginControlContinuous>(index);
        control->setProcessor(juceFilter.get());
        if (display != nullptr)
            control->SetContinuousRange(display->getParameterMinDisplayValue(index), display->getParameterMaxDisplayValue(index));
        control->SetValue(JucePluginControlContinuous::toControlValue(juceFilter->getParameter(index)));
        AddControl(std::move(control));
    }
}

void JucePlugInProcess::createMidiInput()
{
    midiBufferNode = std::make_unique<CEffectMIDIOtherBufferedNode>(GetProcessTypeName().substr(0, kMidiNodeNameLength),
                                                                    kMidiNodeEvents);
    midiBufferNode->Initialize(kAllMidiChannels, true);
    midiTransport = std::make_unique<CEffectMIDITransport>();
}

bool JucePlugInProcess::isParameterControl(RtasLong control) const
{
    // With 3 parameters, controls 2, 3 and 4 pass; 5 is past the end, and 1, the bypass, is below
    // the first.
    return control >= kFirstParameterControl && control - kFirstParameterControl < juceFilter->getNumParameters();
}

RtasLong JucePlugInProcess::rtasSetControlHighlight(RtasLong control, RtasShort highlighted, RtasShort colour)
{
    if (control == kMasterBypassControl)
        CProcess::rtasSetControlHighlight(control, highlighted, colour);
    else if (auto* const display = dynamic_cast<CvnlAudioProcessor*>(juceFilter.get()); display != nullptr && isParameterControl(control))
        display->setControlHighlight(control - kFirstParameterControl, highlighted > 0, colour);
    return 0;
}

RtasLong JucePlugInProcess::rtasGetControlIndexAtPoint(RtasLong point, RtasLong* control)
{
    if (control == nullptr)
        return 0;
    *control = 0;
    // Without such an editor shown, the control stays 0.
    if (auto* const shown = dynamic_cast<CvnlAudioProcessorEditor*>(juceFilter->getActiveEditor()))
    {
        const juce::Point<int> p = unpackPoint(point);
        const int index = shown->getParameterIndexAtPoint(p.x, p.y);
        // An index outside the parameters, such as -1 for no parameter, also leaves 0.
        if (index >= 0 && index < juceFilter->getNumParameters())
            *control = index + kFirstParameterControl;
    }
    return 0;
}

void JucePlugInProcess::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    // Parameter 0 changing to 1.0 sets control 2 to the largest control value.
    if (index >= 0 && index < juceFilter->getNumParameters())
        GetControl(index + kFirstParameterControl)->SetValue(JucePluginControlContinuous::toControlValue(value));
}

void JucePlugInProcess::UpdateControlValueInAlgorithm(RtasLong number)
{
    if (isParameterControl(number))
        juceFilter->setParameter(number - kFirstParameterControl,
                                 JucePluginControlContinuous::toNormalised(GetControl(number)->GetValue()));
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
