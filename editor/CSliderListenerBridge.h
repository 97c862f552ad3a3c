#pragma once

#include "editor/CSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Hands the gestures of own sliders to a JUCE slider listener, such as the
// processor, which finds the parameter of a gesture by the slider's name.
class CSliderListenerBridge : public CSlider::Listener
{
public:
    explicit CSliderListenerBridge(juce::Slider::Listener& target);

    // The target only opens and closes gestures; values reach it as parameters.
    void sliderValueChanged(CSlider*) override {}
    void sliderDragStarted(CSlider* slider) override;
    void sliderDragEnded(CSlider* slider) override;

private:
    juce::Slider& standInFor(const CSlider& slider);

    juce::Slider::Listener& target;
    juce::Slider standIn;
};
