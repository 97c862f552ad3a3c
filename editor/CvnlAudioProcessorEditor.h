#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The operation the host bindings add to juce::AudioProcessorEditor: which
// parameter the control at a point of the window edits. The bindings reach it
// by a dynamic cast.
class CvnlAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    using juce::AudioProcessorEditor::AudioProcessorEditor;

    // -1 when no parameter's control is there.
    virtual int getParameterIndexAtPoint(int /*x*/, int /*y*/) { return -1; }
};
