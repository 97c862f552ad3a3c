/*
 * Implements the bottom-right resize handle. mouseDown records the target's bounds and opens the
 * constrainer's resize, mouseDrag turns the drag distance into a size anchored at the recorded
 * top-left, and mouseUp closes the resize. Without Ctrl the size keeps the starting
 * width-to-height ratio, and the constrainer's limits are first narrowed to that ratio.
 */
#include "editor/CvnlResizeableCornerComp.h"

namespace
{
// trunc(v + 0.5), saturated so that an extreme aspect ratio cannot overflow an int.
int roundedSize(float v)
{
    return static_cast<int>(juce::jlimit(-2.0e9f, 2.0e9f, v + 0.5f));
}
} // namespace

CvnlResizeableCornerComp::CvnlResizeableCornerComp(juce::Component* target,
                                                   juce::ComponentBoundsConstrainer* constrainer_)
    : component(target), constrainer(constrainer_)
{
    setRepaintsOnMouseActivity(true);
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

// Only the triangle below the diagonal from bottom-left to top-right, widened
// upwards by a quarter of the height, reacts.
bool CvnlResizeableCornerComp::hitTest(int x, int y)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0)
        return false;
    // Integer arithmetic: on a 16×16 handle at x 8 the threshold is 16 - 8 - 4 = 4, so points from
    // y 4 down react.
    return y >= (h - h * x / w) - h / 4;
}

void CvnlResizeableCornerComp::mouseDown(const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    // Every drag event until the next press measures its distance from these bounds, not from the
    // previous event.
    startBounds = component->getBounds();
    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void CvnlResizeableCornerComp::mouseDrag(const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;

    // Holding Ctrl gives a free resize.
    const auto size = draggedSize(e.getDistanceFromDragStartX(), e.getDistanceFromDragStartY(), !e.mods.isCtrlDown());
    const juce::Rectangle<int> bounds(startBounds.getX(), startBounds.getY(), size.x, size.y);
    // Only bottom and right are passed as stretching, so the constrainer adjusts those edges and
    // keeps the top-left where it was.
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent(component, bounds, false, false, true, true);
    else
        component->setBounds(bounds);
}

void CvnlResizeableCornerComp::mouseUp(const juce::MouseEvent&)
{
    if (constrainer != nullptr)
        constrainer->resizeEnd();
}

void CvnlResizeableCornerComp::paint(juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOverOrDragging(), isMouseButtonDown());
}

// A start without area has no aspect ratio to keep, so it resizes freely.
juce::Point<int> CvnlResizeableCornerComp::draggedSize(int dx, int dy, bool keepAspect) const
{
    if (keepAspect && !startBounds.isEmpty())
        return aspectLockedSize(dx, dy);
    return {startBounds.getWidth() + dx, startBounds.getHeight() + dy};
}

// The larger movement leads and the other side follows the start's ratio; the
// constrainer's limits are narrowed to that ratio so that clamping keeps it too.
juce::Point<int> CvnlResizeableCornerComp::aspectLockedSize(int dx, int dy) const
{
    const float aspect = static_cast<float>(startBounds.getWidth()) / static_cast<float>(startBounds.getHeight());
    int w = startBounds.getWidth() + dx;
    int h = startBounds.getHeight() + dy;
    // The larger signed movement leads. Starting at 400×300 (ratio 1.333), a drag of 40 and 10
    // gives w 440 and h 330.
    if (dx > dy)
        h = roundedSize(static_cast<float>(w) / aspect);
    else
        w = roundedSize(static_cast<float>(h) * aspect);

    if (constrainer == nullptr)
        return {w, h};

    const SizeLimits limits = limitsFittedToAspect(*constrainer, aspect);
    // Over either maximum snaps both sides to the fitted maxima; the minimum check comes second,
    // so it wins when the two conflict.
    if (h > limits.maxH || w > limits.maxW)
    {
        w = limits.maxW;
        h = limits.maxH;
    }
    if (h < limits.minH || w < limits.minW)
    {
        w = limits.minW;
        h = limits.minH;
    }
    return {w, h};
}

CvnlResizeableCornerComp::SizeLimits
CvnlResizeableCornerComp::limitsFittedToAspect(const juce::ComponentBoundsConstrainer& constrainer, float aspect)
{
    SizeLimits limits{constrainer.getMinimumWidth(), constrainer.getMaximumWidth(), constrainer.getMinimumHeight(),
                      constrainer.getMaximumHeight()};
    // Each bound is raised or lowered to match the ratio. With ratio 4/3, minima of 200×100 become
    // 200×150, and maxima of 1000×1000 become 1000×750.
    if (static_cast<float>(limits.minW) / aspect > static_cast<float>(limits.minH))
        limits.minH = roundedSize(static_cast<float>(limits.minW) / aspect);
    if (static_cast<float>(limits.minH) * aspect > static_cast<float>(limits.minW))
        limits.minW = roundedSize(static_cast<float>(limits.minH) * aspect);
    if (static_cast<float>(limits.maxH) > static_cast<float>(limits.maxW) / aspect)
        limits.maxH = roundedSize(static_cast<float>(limits.maxW) / aspect);
    if (static_cast<float>(limits.maxW) > static_cast<float>(limits.maxH) * aspect)
        limits.maxW = roundedSize(static_cast<float>(limits.maxH) * aspect);
    return limits;
}
