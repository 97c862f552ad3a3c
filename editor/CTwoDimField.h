#pragma once

#include "editor/CBalloon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The pitch and timbre pad: its handle's horizontal position is Timbre (left 0),
// its vertical position 1 - Pitch (top 0). It knows nothing of parameters: the
// editor places the handle, listens to the pad's change messages and reads the
// position and the drag state back. The frame flashes when MIDI arrives.
class CTwoDimField : public juce::Component,
                     public juce::ChangeBroadcaster,
                     public juce::ChangeListener,
                     public juce::Timer
{
public:
    CTwoDimField();
    ~CTwoDimField() override;

    using juce::Component::getPosition;
    // Ignored after a click until takeDragState: the click's place waits for the editor.
    void setPosition(float x, float y, float level);
    void getPosition(float& x, float& y) const;
    // CBalloon::kDragStarted, kDragEnded or kDragNothingNew since the last call.
    int takeDragState();
    // `offset` is Timbre minus Pitch while linked.
    void setLink(bool linked, float offset);
    void setHover(bool pitch, bool timbre);
    // Index 0 Pitch, 1 Timbre; `colour` is a control-surface highlight code.
    void setHighlight(int index, bool highlighted, int colour);
    void startFlash(bool on);

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

private:
    struct Highlight
    {
        bool highlighted = false;
        int colour = 0;
    };

    // The link line's offset in pad pixels for the current height.
    float updateLinkFraction();
    void paintBackground(juce::Graphics& g, juce::Colour outline, juce::Colour fill) const;
    void paintLinkLine(juce::Graphics& g, juce::Colour outline) const;
    void paintCaptions(juce::Graphics& g, juce::Font font, juce::Colour outline) const;
    void paintFrame(juce::Graphics& g, juce::Colour outline, juce::Colour accent) const;

    Highlight pitchHighlight;
    Highlight timbreHighlight;
    std::unique_ptr<CBalloon> handle;
    float flashAlpha = 1.0f;
    float flashTimeMs = 0.0f;
    bool pitchHover = false;
    bool timbreHover = false;
    float linkFraction = 0.0f;
    float linkOffset = 0.0f;
    bool clickWaiting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTwoDimField)
};
