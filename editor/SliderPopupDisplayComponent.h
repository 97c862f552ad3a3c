#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CSlider;

// The bubble that shows a slider's value text beside the slider.
class SliderPopupDisplayComponent : public juce::BubbleComponent
{
public:
    explicit SliderPopupDisplayComponent(CSlider& owner);

    // Takes the text when it changed and places the bubble at the slider.
    void updatePosition(const juce::String& newText);

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

private:
    CSlider& owner;
    const juce::Font font;
    juce::String text;
};
