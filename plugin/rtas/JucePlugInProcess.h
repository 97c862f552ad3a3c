#pragma once

#include "platform/rtas/CEffectMIDIOtherBufferedNode.h"
#include "platform/rtas/CEffectMIDITransport.h"
#include "platform/rtas/CEffectProcessRTAS.h"
#include "plugin/rtas/RtasEffectTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The RTAS binding's process: one processor, its editor while shown, and the
// host controls: control 1 the master bypass, control i + 2 parameter i.
class JucePlugInProcess : public CEffectProcessRTAS, public juce::AudioPlayHead, public juce::AudioProcessorListener
{
public:
    class JucePluginControlContinuous;

    static constexpr RtasLong kMasterBypassControl = 1;
    static constexpr RtasLong kFirstParameterControl = 2;

    explicit JucePlugInProcess(const RtasEffectType& type);
    ~JucePlugInProcess() override;

    juce::AudioProcessor& processor() const { return *juceFilter; }
    const CEffectMIDIOtherBufferedNode* midiNode() const { return midiBufferNode.get(); }

    // The processor's editor, made when first asked for.
    juce::AudioProcessorEditor* openEditor();
    void closeEditor() { editor.reset(); }

    // Always 0. Only the bypass and the parameters' controls can be highlighted.
    RtasLong rtasSetControlHighlight(RtasLong control, RtasShort highlighted, RtasShort colour) override;
    // Always 0. The point packs x in its upper and y in its lower 16 bits, in
    // the editor's pixels; the control under it is 0 where no parameter is.
    RtasLong rtasGetControlIndexAtPoint(RtasLong point, RtasLong* control) override;

    juce::Optional<PositionInfo> getPosition() const override { return {}; }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

protected:
    void rtasEffectInit() override;
    void UpdateControlValueInAlgorithm(RtasLong number) override;

private:
    void addMasterBypass();
    void addParameterControls();
    void createMidiInput();
    bool isParameterControl(RtasLong control) const;

    std::unique_ptr<juce::AudioProcessor> juceFilter;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<CEffectMIDIOtherBufferedNode> midiBufferNode;
    std::unique_ptr<CEffectMIDITransport> midiTransport;
    juce::MidiBuffer midiEvents;
};
