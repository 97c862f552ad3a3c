#include "editor/CSliderListenerBridge.h"

CSliderListenerBridge::CSliderListenerBridge(juce::Slider::Listener& listener) : target(listener) {}

void CSliderListenerBridge::sliderDragStarted(CSlider* slider)
{
    target.sliderDragStarted(&standInFor(*slider));
}

void CSliderListenerBridge::sliderDragEnded(CSlider* slider)
{
    target.sliderDragEnded(&standInFor(*slider));
}

juce::Slider& CSliderListenerBridge::standInFor(const CSlider& slider)
{
    standIn.setName(slider.getName());
    return standIn;
}
