/*
 * Draws the pad and owns its handle, a CBalloon child, turning both the handle's change messages
 * and the pad's own clicks into change messages of the pad. A click moves the handle at once and
 * sets clickWaiting, which holds off setPosition until the editor calls takeDragState, so the
 * editor reads position and drag state after each message. A 50 ms timer fades the frame's accent
 * flash over 250 ms. The link offset is turned into a fraction of the height on setLink and on
 * each resize; the handle gets it in pixels and the link line uses the fraction.
 */
#include "editor/CTwoDimField.h"

#include "editor/ControlHighlightColour.h"
#include "editor/CvnlLookAndFeel.h"
#include "editor/UserInterfaceTexts.h"

#include <algorithm>

namespace
{
constexpr int kFlashStepMs = 50;
constexpr float kFlashLengthMs = 250.0f;
constexpr float kCornerSize = 10.0f;
constexpr float kThinStroke = 1.25f;

juce::Rectangle<float> frameArea(float width, float height)
{
    return {0.5f, 0.5f, width - 1.0f, height - 1.0f};
}
} // namespace

CTwoDimField::CTwoDimField() : handle(std::make_unique<CBalloon>(*this))
{
    // The rounded corners show the window behind them.
    setOpaque(false);
    // The frame is drawn stronger while the mouse is over the pad.
    setRepaintsOnMouseActivity(true);
    addAndMakeVisible(*handle);
    handle->addChangeListener(this);
    handle->setTooltip(uiText::kPadHandleTooltip);
    // flashAlpha starts at 1 and the timer runs from here, so the frame flashes once when the pad
    // is created.
    startTimer(kFlashStepMs);
}

CTwoDimField::~CTwoDimField() = default;

// The editor's timer and refresh would otherwise put the handle back before
// the click's change message has told the editor where it went.
void CTwoDimField::setPosition(float x, float y, float level)
{
    if (!clickWaiting)
        handle->placeAt({x, y}, level + 1.0f);
}

void CTwoDimField::getPosition(float& x, float& y) const
{
    const auto position = handle->getPadPosition();
    x = position.x;
    y = position.y;
}

int CTwoDimField::takeDragState()
{
    clickWaiting = false;
    return handle->takeDragState();
}

void CTwoDimField::setLink(bool linked, float offset)
{
    linkOffset = offset;
    // linkOffset must be stored before updateLinkFraction, which reads it.
    handle->setLink(linked, updateLinkFraction());
    repaint();
}

// The offset is kept as a parameter difference, so that the line and the
// handle's drag follow the pad when it is resized after the link was set.
void CTwoDimField::resized()
{
    handle->setLink(handle->isLinked(), updateLinkFraction());
}

float CTwoDimField::updateLinkFraction()
{
    const int height = getHeight();
    const float padHeight = static_cast<float>(height);
    // With height 200 and offset 0.25 the pixel offset is (200 - 2 * kPadMargin) * 0.25, the
    // offset scaled to the handle's travel; linkFraction is that over 200, which paintLinkLine
    // multiplies back by h. A zero offset or an empty pad gives 0.
    linkFraction = (linkOffset == 0.0f || height <= 0)
                       ? 0.0f
                       : static_cast<float>(height - 2 * CBalloon::kPadMargin) * linkOffset / padHeight;
    return padHeight * linkFraction;
}

void CTwoDimField::setHover(bool pitch, bool timbre)
{
    if (pitch != pitchHover)
    {
        pitchHover = pitch;
        repaint();
    }
    if (timbre != timbreHover)
    {
        timbreHover = timbre;
        repaint();
    }
}

// The editor's following setLink repaints.
void CTwoDimField::setHighlight(int index, bool highlighted, int colour)
{
    if (index == 0)
        pitchHighlight = {highlighted, colour};
    else if (index == 1)
        timbreHighlight = {highlighted, colour};
}

void CTwoDimField::startFlash(bool on)
{
    flashAlpha = on ? 1.0f : 0.0f;
    // Off leaves flashTimeMs alone; on restarts the fade from full alpha.
    if (on)
        flashTimeMs = 0.0f;
}

// A click places the handle by scaling the pad into the margin-reduced area;
// Alt centres it. The link line is left to the editor, which reads Pitch only.
void CTwoDimField::mouseDown(const juce::MouseEvent& e)
{
    const bool centre = e.mods.isAltDown();
    // A click at (50, 150) on a 200 by 200 pad gives the fractions (0.25, 0.75).
    const float fx = centre ? 0.5f : e.position.x / static_cast<float>(getWidth());
    const float fy = centre ? 0.5f : e.position.y / static_cast<float>(getHeight());
    handle->placeAt({fx, fy}, 1.0f);
    clickWaiting = true;
    sendChangeMessage();
}

void CTwoDimField::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == handle.get())
        sendChangeMessage();
}

void CTwoDimField::timerCallback()
{
    if (flashAlpha <= 0.0f)
        return;
    flashTimeMs += static_cast<float>(kFlashStepMs);
    // At 150 ms alpha is 1 - 150/250 = 0.4; it reaches 0 at 250 ms, five ticks in, and from the
    // next tick on nothing is repainted.
    flashAlpha = flashTimeMs > kFlashLengthMs ? 0.0f : 1.0f - flashTimeMs / kFlashLengthMs;
    repaint();
}

void CTwoDimField::paint(juce::Graphics& g)
{
    auto* skin = dynamic_cast<CvnlLookAndFeel*>(&getLookAndFeel());
    if (skin == nullptr)
        return;

    const auto outline = skin->getSkinColour(kColourOutline);
    paintBackground(g, outline, skin->getSkinColour(kColourPadFill));
    if (handle->isLinked())
        paintLinkLine(g, outline);
    paintCaptions(g, skin->getLargeFont(), outline);
    paintFrame(g, outline, skin->getSkinColour(kColourAccent));
}

// Concentric ellipses brighten towards the centre; the largest is clipped.
void CTwoDimField::paintBackground(juce::Graphics& g, juce::Colour outline, juce::Colour fill) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(fill);
    g.fillRoundedRectangle(frameArea(w, h), kCornerSize);

    const float brightness = fill.getBrightness();
    // Drawn largest first: ring d spans d/4 of the pad, so ring 4 fills its width and height, and
    // ring 5 overhangs and is clipped. Brightness moves (1 - d/6) of the way to full: for a fill
    // brightness of 0.4, ring 5 gets 0.5 and ring 1 gets 0.9.
    for (int ring = 5; ring >= 1; --ring)
    {
        const auto d = static_cast<float>(ring);
        const juce::Rectangle<float> ellipse(w / 2.0f - d * w / 8.0f, h / 2.0f - d * h / 8.0f, d * w / 4.0f,
                                             d * h / 4.0f);
        g.setColour(fill.withBrightness(brightness + (1.0f - d / 6.0f) * (1.0f - brightness)));
        g.fillEllipse(ellipse);
        g.setColour(outline.withAlpha(0.3f));
        g.drawEllipse(ellipse, kThinStroke);
    }

    // A faint centre cross and corner diagonals, the diagonals 3 px in from the corners.
    g.setColour(outline.withAlpha(0.1f));
    g.drawLine(w / 2.0f, 0.0f, w / 2.0f, h, kThinStroke);
    g.drawLine(0.0f, h / 2.0f, w, h / 2.0f, kThinStroke);
    g.drawLine(3.0f, 3.0f, w - 3.0f, h - 3.0f, kThinStroke);
    g.drawLine(3.0f, h - 3.0f, w - 3.0f, 3.0f, kThinStroke);
}

void CTwoDimField::paintLinkLine(juce::Graphics& g, juce::Colour outline) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(outline.withAlpha(0.2f));
    // An offset of 0 thickens the background's rising diagonal; otherwise the line keeps the pad's
    // corner-to-corner slope, moved down by h * linkFraction pixels and running edge to edge.
    if (linkFraction == 0.0f)
        g.drawLine(3.0f, h - 3.0f, w - 3.0f, 3.0f, 3.0f * kThinStroke);
    else
        g.drawLine(0.0f, h + h * linkFraction, w, h * linkFraction, 3.0f * kThinStroke);
}

void CTwoDimField::paintCaptions(juce::Graphics& g, juce::Font font, juce::Colour outline) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // 96/1024 of the smaller side: a 512 by 400 pad gives 37.5 px.
    const float fontHeight = std::min(w, h) * 96.0f / 1024.0f;
    const auto colourOf = [outline](const Highlight& highlight, bool hover) {
        // A highlighted caption takes the control-surface colour, or black for an unknown code;
        // hover raises alpha from 0.5 to 0.6.
        const auto colour = highlight.highlighted ? controlHighlightColour(highlight.colour, juce::Colours::black) : outline;
        return colour.withAlpha(hover ? 0.6f : 0.5f);
    };

    g.setFont(font.withHeight(fontHeight));
    g.setColour(colourOf(timbreHighlight, timbreHover));
    g.drawText(uiText::kPadTimbreCaption, juce::Rectangle<float>(6.0f, 2.0f, w - 12.0f, fontHeight),
               juce::Justification::topRight, false);

    // Reads upwards along the left edge, from just above the bottom-left corner.
    const juce::Graphics::ScopedSaveState rotated(g);
    // A quarter turn anticlockwise about (0, h) sends (x, h + 2) to (2, h - x), so the rectangle
    // placed below the pad lands along its left edge.
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, 0.0f, h));
    g.setColour(colourOf(pitchHighlight, pitchHover));
    g.drawText(uiText::kPadPitchCaption, juce::Rectangle<float>(6.0f, 2.0f + h, w - 12.0f, fontHeight),
               juce::Justification::topLeft, false);
}

void CTwoDimField::paintFrame(juce::Graphics& g, juce::Colour outline, juce::Colour accent) const
{
    const auto frame = frameArea(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    g.setColour(outline.withAlpha(isMouseOverOrDragging() ? 1.0f : 0.5f));
    g.drawRoundedRectangle(frame, kCornerSize, kThinStroke);
    if (flashAlpha > 0.0f)
    {
        g.setColour(accent.withAlpha(flashAlpha));
        // The flash overlays the frame at five times the stroke, 6.25 px, with the timer's fading
        // alpha.
        g.drawRoundedRectangle(frame, kCornerSize, 5.0f * kThinStroke);
    }
}
