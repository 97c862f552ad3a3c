#pragma once

#include "editor/CSlider.h"

class CvnlLookAndFeel;

// An on/off switch on a 0..1 slider with interval 1: a rounded track with a
// closed and an open lock, and a knob carrying the switch's name that slides
// over the lock of the state it does not show. Every click toggles it.
class CSliderButton : public CSlider
{
public:
    explicit CSliderButton(const juce::String& name);

    bool isOn() const { return getValue() != 0.0; }
    // A disabled switch ignores it; an asked-for notification arrives asynchronously.
    void setOn(bool on, bool notify);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    void paintTrack(juce::Graphics& g, CvnlLookAndFeel& skin);
    void paintLocks(juce::Graphics& g, juce::Colour track);
    void paintKnob(juce::Graphics& g, CvnlLookAndFeel& skin);

    bool wasOn = false;
};
