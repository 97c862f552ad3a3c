#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvnlLookAndFeel;

// A text button whose body is invisible: only its text is drawn, in a skin font,
// and it lights up in the skin's accent colour while the mouse is over it.
class CTransparentButton : public juce::TextButton
{
public:
    explicit CTransparentButton(const juce::String& name);

    // Selects the skin's large font at this height instead of the small font.
    void setFontHeight(int height);

    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

protected:
    juce::Colour textColour(CvnlLookAndFeel& skin, bool mouseOver) const;
    juce::Rectangle<int> textArea() const;

private:
    int fontHeight = 0;
    bool useLargeFont = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTransparentButton)
};
