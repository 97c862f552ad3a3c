#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The operations the host bindings and the editor add to juce::AudioProcessor:
// display texts and ranges, and the control-surface highlight. The bindings
// reach them by a dynamic cast.
class CvnlAudioProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    virtual juce::String getParameterTextForValue(int /*index*/, float /*value*/) { return {}; }
    virtual void setControlHighlight(int /*index*/, bool /*on*/, int /*colour*/) {}
    virtual bool getControlHighlight(int /*index*/, int* /*colour*/) { return false; }
    virtual float getParameterDefaultDisplayValue(int /*index*/) { return 0.0f; }
    virtual float getParameterMinDisplayValue(int /*index*/) { return 0.0f; }
    virtual float getParameterMaxDisplayValue(int /*index*/) { return 1.0f; }
};
