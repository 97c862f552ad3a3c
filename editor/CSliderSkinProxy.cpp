/*
 * One hidden juce::Slider is overwritten on every mirror call, so each slider drawn through the
 * proxy replaces the previous one's state; the constructor only removes its text box.
 */
#include "editor/CSliderSkinProxy.h"

namespace
{
constexpr int kSliderColourIds[] = {
    juce::Slider::backgroundColourId,          juce::Slider::thumbColourId,
    juce::Slider::trackColourId,               juce::Slider::rotarySliderFillColourId,
    juce::Slider::rotarySliderOutlineColourId, juce::Slider::textBoxTextColourId,
    juce::Slider::textBoxBackgroundColourId,   juce::Slider::textBoxHighlightColourId,
    juce::Slider::textBoxOutlineColourId};
} // namespace

CSliderSkinProxy::CSliderSkinProxy()
{
    standIn.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
}

juce::Slider& CSliderSkinProxy::mirror(const juce::Component& slider, int style)
{
    // The int is cast straight to SliderStyle, so callers must pass a valid enumerator.
    standIn.setSliderStyle(static_cast<juce::Slider::SliderStyle>(style));
    standIn.setEnabled(slider.isEnabled());
    standIn.setSize(slider.getWidth(), slider.getHeight());
    for (const int id : kSliderColourIds)
        standIn.setColour(id, slider.findColour(id));
    return standIn;
}
