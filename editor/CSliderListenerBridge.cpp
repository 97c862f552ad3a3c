/*
 * Forwards drag starts and ends from own sliders to a JUCE slider listener as one reused
 * juce::Slider renamed after each source; a list of open names drops repeated starts and unmatched
 * ends.
 */
#include "editor/CSliderListenerBridge.h"

CSliderListenerBridge::CSliderListenerBridge(juce::Slider::Listener& listener) : target(listener) {}

void CSliderListenerBridge::sliderDragStarted(CSlider* slider)
{
    if (openGestures.addIfNotAlreadyThere(slider->getName()))
        target.sliderDragStarted(&standInFor(slider->getName()));
}

void CSliderListenerBridge::sliderDragEnded(CSlider* slider)
{
    const int open = openGestures.indexOf(slider->getName());
    if (open < 0)
        return;
    openGestures.remove(open);
    target.sliderDragEnded(&standInFor(slider->getName()));
}

void CSliderListenerBridge::endOpenGestures()
{
    while (!openGestures.isEmpty())
    {
        const juce::String name = openGestures[0];
        openGestures.remove(0);
        target.sliderDragEnded(&standInFor(name));
    }
}

juce::Slider& CSliderListenerBridge::standInFor(const juce::String& name)
{
    // The name changes with each call, so it holds only during that call.
    standIn.setName(name);
    return standIn;
}
