#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pad's round handle. Its centre is the pad position, its size follows the
// input level, and while linked a drag keeps the grabbed point on the link line.
// It tells its listeners of presses, moves while dragged and releases.
class CBalloon : public juce::Component, public juce::SettableTooltipClient, public juce::ChangeBroadcaster
{
public:
    // What takeDragState reports since it was last called.
    static constexpr int kDragEnded = 0;
    static constexpr int kDragStarted = 1;
    static constexpr int kDragNothingNew = 2;

    // Distance of the reachable centres from the pad's edges, and the handle's
    // size at scale 1.
    static constexpr int kPadMargin = 10;
    static constexpr int kBaseSize = 20;

    // The pad pixel of a normalised position along a pad side of `padSize` pixels,
    // and the normalised position of a pixel.
    static int padPixel(int padSize, float fraction);
    static float normalisedPosition(int pixel, int padSize);

    explicit CBalloon(juce::Component& pad);

    // Ignored while the user drags the handle, so that updates never move it
    // under the mouse.
    void setCentreAndSize(int cx, int cy, float scale);
    void getCentre(int& x, int& y) const;
    // Places the centre at a normalised pad position (x right, y down), which
    // getPadPosition reports back exactly for as long as the handle keeps its pixel.
    void placeAt(juce::Point<float> position, float scale);
    juce::Point<float> getPadPosition() const;
    void setLink(bool linked, float offsetPixels);
    bool isLinked() const { return linkActive; }
    int takeDragState();

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void moved() override;

private:
    // Where the grabbed point may go for the mouse at `mouse` in pad pixels.
    juce::Point<float> dragTarget(juce::Point<float> mouse) const;
    juce::Point<float> onLinkLine(float grabbedX) const;
    static float positionAlong(int centre, int padSize, float placedValue);

    juce::Component& ownerPad;
    juce::ComponentDragger dragger;
    bool linkActive = true;
    bool dragging = false;
    int dragState = kDragNothingNew;
    int grabX = 0;
    int grabY = 0;
    float linkOffsetPixels = 0.0f;
    // Where the handle was placed; a drag leaves it alone, so a drag back to the
    // start reports the start.
    juce::Point<float> placed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CBalloon)
};
