#include "editor/CBalloon.h"

#include "editor/CvnlLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bounds the size of a handle fed with a broken or absurd level, and the
// position of one fed with an absurd or missing position.
constexpr float kMaxScale = 64.0f;
constexpr float kFarOutside = 1.0e6f;
// A position read back from a pixel comes back a hair below it once the slider
// has snapped it; it must land on the same pixel.
constexpr float kPixelNoise = 1.0e-3f;

float limitedScale(float scale)
{
    return std::isnan(scale) ? 1.0f : std::clamp(scale, 0.0f, kMaxScale);
}

// A grabbed point along one pad side whose handle centre stays within the margins.
float keepCentreInside(float point, float grab, float padSize)
{
    const float margin = static_cast<float>(CBalloon::kPadMargin);
    if (point - grab < margin)
        return grab + margin;
    if (point - grab > padSize - margin)
        return padSize - margin + grab;
    return point;
}
} // namespace

int CBalloon::padPixel(int padSize, float fraction)
{
    const float pixel = static_cast<float>(padSize - 2 * kPadMargin) * fraction + static_cast<float>(kPadMargin);
    if (std::isnan(pixel))
        return padSize / 2;
    return static_cast<int>(std::clamp(pixel + kPixelNoise, -kFarOutside, kFarOutside));
}

// The centre of a side too short to hold the margins.
float CBalloon::normalisedPosition(int pixel, int padSize)
{
    const int span = padSize - 2 * kPadMargin;
    return span > 0 ? static_cast<float>(pixel - kPadMargin) / static_cast<float>(span) : 0.5f;
}

CBalloon::CBalloon(juce::Component& pad) : ownerPad(pad)
{
    setSize(kBaseSize, kBaseSize);
}

void CBalloon::setCentreAndSize(int cx, int cy, float scale)
{
    if (dragging)
        return;
    const int size = static_cast<int>(std::lrint(limitedScale(scale) * static_cast<float>(kBaseSize)));
    setBounds(cx - size / 2, cy - size / 2, size, size);
}

void CBalloon::getCentre(int& x, int& y) const
{
    x = getX() + getWidth() / 2;
    y = getY() + getHeight() / 2;
}

void CBalloon::placeAt(juce::Point<float> position, float scale)
{
    if (dragging)
        return;
    placed = position;
    setCentreAndSize(padPixel(ownerPad.getWidth(), position.x), padPixel(ownerPad.getHeight(), position.y), scale);
}

juce::Point<float> CBalloon::getPadPosition() const
{
    int cx = 0;
    int cy = 0;
    getCentre(cx, cy);
    return {positionAlong(cx, ownerPad.getWidth(), placed.x), positionAlong(cy, ownerPad.getHeight(), placed.y)};
}

// A pixel holds many positions: the one the handle was placed at wins while it is there.
float CBalloon::positionAlong(int centre, int padSize, float placedValue)
{
    return centre == padPixel(padSize, placedValue) ? placedValue : normalisedPosition(centre, padSize);
}

void CBalloon::setLink(bool linked, float offsetPixels)
{
    linkActive = linked;
    linkOffsetPixels = offsetPixels;
}

int CBalloon::takeDragState()
{
    const int state = dragState;
    dragState = kDragNothingNew;
    return state;
}

void CBalloon::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void CBalloon::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void CBalloon::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isAltDown())
        placeAt({0.5f, 0.5f}, 1.0f);
    grabX = e.x - getWidth() / 2;
    grabY = e.y - getHeight() / 2;
    dragger.startDraggingComponent(this, e);
    dragState = kDragStarted;
    dragging = true;
    sendChangeMessage();
}

void CBalloon::mouseDrag(const juce::MouseEvent& e)
{
    if (dragState == kDragEnded)
        dragState = kDragStarted;
    const auto mouse = e.getEventRelativeTo(&ownerPad).position;
    const auto target = dragTarget(mouse);
    const juce::Point<float> shift(std::floor(target.x + 0.5f - mouse.x), std::floor(target.y + 0.5f - mouse.y));
    dragger.dragComponent(this, e.withNewPosition(e.position + shift), nullptr);
}

void CBalloon::mouseUp(const juce::MouseEvent&)
{
    dragState = kDragEnded;
    dragging = false;
    sendChangeMessage();
}

void CBalloon::moved()
{
    if (dragging)
        sendChangeMessage();
}

juce::Point<float> CBalloon::dragTarget(juce::Point<float> mouse) const
{
    const auto padWidth = static_cast<float>(ownerPad.getWidth());
    const auto padHeight = static_cast<float>(ownerPad.getHeight());
    const auto gx = static_cast<float>(grabX);
    const auto gy = static_cast<float>(grabY);
    const float px = keepCentreInside(mouse.x, gx, padWidth);
    const float py = keepCentreInside(mouse.y, gy, padHeight);
    if (!linkActive)
        return {px, py};

    const float margin = static_cast<float>(kPadMargin);
    const float linkedX = (padHeight - (py - linkOffsetPixels)) * padWidth / padHeight;
    if (linkedX - gx < margin)
        return onLinkLine(gx + margin);
    if (linkedX - gx > padWidth - margin)
        return onLinkLine(padWidth - margin + gx);
    return {linkedX, py};
}

// The link line px / W + py / H = 1 + offset / H holds the grabbed point.
juce::Point<float> CBalloon::onLinkLine(float grabbedX) const
{
    const auto padWidth = static_cast<float>(ownerPad.getWidth());
    const auto padHeight = static_cast<float>(ownerPad.getHeight());
    return {grabbedX, padHeight - grabbedX / padWidth * padHeight + linkOffsetPixels};
}

void CBalloon::paint(juce::Graphics& g)
{
    auto* skin = dynamic_cast<CvnlLookAndFeel*>(&getLookAndFeel());
    if (skin == nullptr)
        return;

    const auto fill = skin->getSkinColour(kColourHandle);
    const float rimAlpha = isMouseOverOrDragging() ? 1.0f : 0.5f;
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto disc = getLocalBounds().toFloat().reduced(1.5f);

    g.setGradientFill(juce::ColourGradient(fill, centre, fill.withAlpha(rimAlpha), centre.translated(10.0f, 0.0f), true));
    g.fillEllipse(disc);
    g.setColour(skin->getSkinColour(kColourOutline));
    g.drawEllipse(disc, 1.25f);
}
