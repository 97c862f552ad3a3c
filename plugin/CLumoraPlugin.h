#pragma once

#include "foundation/CTBuffer.h"
#include "plugin/CDelayedBypass.h"
#include "plugin/CHostValueSync.h"
#include "plugin/CvnlAudioProcessor.h"
#include "plugin/LumoraIdentity.h"
#include "plugin/ParameterTables.h"
#include "plugin/PluginParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class CLumoraRTPitcher;
class CMeteringIf;

// The processor that every host binding creates per plug-in instance: three
// parameters, MIDI transposition, the pitch engine and the input meter.
// The index-based parameter operations are what the hosts see, so they are
// overridden as they stand although JUCE marks them deprecated.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
class CLumoraPlugin : public CvnlAudioProcessor,
                      public juce::ChangeBroadcaster,
                      public juce::Slider::Listener,
                      public juce::VSTCallbackHandler,
                      private juce::Timer
{
public:
    CLumoraPlugin();
    ~CLumoraPlugin() override;

    const juce::String getName() const override { return LumoraIdentity::kName; }
    void prepareToPlay(double sampleRate, int estimatedBlockSize) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Everything runs as in processBlock; the output is the input delayed by
    // the reported latency.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    const juce::String getInputChannelName(int index) const override { return juce::String(index + 1); }
    const juce::String getOutputChannelName(int index) const override { return juce::String(index + 1); }
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumParameters() override { return kNumParameters; }
    const juce::String getParameterName(int index) override;
    float getParameter(int index) override;
    const juce::String getParameterText(int index) override;
    juce::String getParameterLabel(int index) const override;
    void setParameter(int index, float value) override;
    // JUCE's own, then the host also hears of the partner the link moved.
    void setParameterNotifyingHost(int index, float value);
    bool isParameterAutomatable(int) const override { return true; }
    bool isMetaParameter(int) const override { return false; }

    juce::String getParameterTextForValue(int index, float value) override;
    void setControlHighlight(int index, bool on, int colour) override;
    bool getControlHighlight(int index, int* colour) override;
    float getParameterDefaultDisplayValue(int index) override;
    float getParameterMinDisplayValue(int index) override;
    float getParameterMaxDisplayValue(int index) override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // The VST forwarder's word that the host set a parameter.
    juce::pointer_sized_int handleVstManufacturerSpecific(juce::int32 index, juce::pointer_sized_int value, void*,
                                                          float opt) override;

    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    int getNumPresets() const;
    juce::String getPresetName(int index) const;
    void applyPreset(int index);
    // The Pitch and Timbre that applying the preset leaves, under the current
    // link; false for an index outside the table.
    bool presetValues(int index, float& pitch, float& timbre) const;
    bool setLink(bool on);
    // The side whose value a linked pair keeps: Timbre when only it is
    // highlighted, otherwise Pitch.
    int linkLeader() const;
    bool isEngineFailed() const { return engineFailed.load(std::memory_order_relaxed); }

    // The plain value of a normalised one: pitch factor, formant factor
    // (against Pitch's current plain value) or envelope order.
    float parameterToPlain(int index, float value) const;

    // Read and written by the editor without a lock; the link state is written
    // under the parameter lock.
    std::atomic<int> uiWidth;
    std::atomic<int> uiHeight;
    std::atomic<int> colourScheme{0};
    std::atomic<float> inputLevel{0.0f};
    std::atomic<float> linkOffset{0.0f};
    std::atomic<bool> linked{true};
    std::atomic<bool> midiActivity{false};

private:
    // It tells the host through the processor's own listener calls.
    friend class CHostValueSync;

    void handleMidi(const juce::MidiBuffer& midi);
    void handleNoteOn(int note);
    void handleNoteOff(int note);
    void handlePitchWheel(int position);
    void setPitchFactorNotifyingHost(float factor);
    void runEngine(float** channels, int numChannels, int frames);
    void meterInput(float* const* channels, int numChannels, int frames);
    void applyLinkLimits(int index);
    void applyLink();
    void updatePlainValues(const float (&before)[kNumParameters]);
    void pushToPitcher(int flags);
    int parameterIndexOfSlider(const juce::Slider* slider) const;
    void announceChange();
    void timerCallback() override;

    CLumoraRTPitcher* pitcher = nullptr;
    CMeteringIf* meter = nullptr;
    // A change made off the message thread waits here for the timer.
    std::atomic<bool> changePending{false};
    PluginParameter parameters[kNumParameters];
    CTBuffer<float> meterBuffer;
    float lastPitchBend = 0.0f;
    const int midiReferenceNote = 60;
    int meterBlockSize = 0;
    int lastMidiNote = -1;
    std::atomic<bool> engineFailed{false};
    juce::CriticalSection parameterLock;
    CDelayedBypass bypass;
    bool bypassedBlock = false;
    CHostValueSync hostValueSync{*this};
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
