/*
 * Shows the owning slider's value text in an always-on-top bubble, repainting only when the text
 * changes and placing the bubble again on every update.
 */
#include "editor/SliderPopupDisplayComponent.h"

#include "editor/CSlider.h"

SliderPopupDisplayComponent::SliderPopupDisplayComponent(CSlider& ownerSlider)
    : owner(ownerSlider), font(15.0f, juce::Font::bold)
{
    setAlwaysOnTop(true);
}

void SliderPopupDisplayComponent::updatePosition(const juce::String& newText)
{
    if (newText != text)
    {
        text = newText;
        repaint();
    }
    setPosition(&owner);
}

void SliderPopupDisplayComponent::getContentSize(int& width, int& height)
{
    // 18 px of padding beside the text; the height is 1.6 times the font height.
    width = font.getStringWidth(text) + 18;
    height = static_cast<int>(font.getHeight() * 1.6f);
}

void SliderPopupDisplayComponent::paintContent(juce::Graphics& g, int width, int height)
{
    g.setFont(font);
    g.setColour(juce::Colours::black);
    // Text that is too wide is squeezed onto one line, down to 70% of its width.
    g.drawFittedText(text, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}
