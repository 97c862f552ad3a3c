#pragma once

#include "editor/CSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Hands the gestures of own sliders to a JUCE slider listener, such as the
// processor, which finds the parameter of a gesture by the slider's name. It
// keeps every gesture balanced: a slider's gesture opens once until it is
// closed, and only an open gesture is closed.
class CSliderListenerBridge : public CSlider::Listener
{
public:
    explicit CSliderListenerBridge(juce::Slider::Listener& target);

    // The target only opens and closes gestures; values reach it as parameters.
    void sliderValueChanged(CSlider*) override {}
    void sliderDragStarted(CSlider* slider) override;
    void sliderDragEnded(CSlider* slider) override;

    // Closes every gesture still open, for a window that goes away mid-drag.
    void endOpenGestures();
    bool isOpen(const CSlider& slider) const { return openGestures.contains(slider.getName()); }

private:
    juce::Slider& standInFor(const juce::String& name);

    juce::Slider::Listener& target;
    juce::Slider standIn;
    juce::StringArray openGestures;
};
