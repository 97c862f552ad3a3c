#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The resize handle in a window's bottom-right corner. Dragging it resizes the
// target with its top-left corner fixed; unless Ctrl is held, the target keeps
// the aspect ratio it had when the drag started.
class CvnlResizeableCornerComp : public juce::Component
{
public:
    // The constrainer is not owned and may be null; a deleted target is noticed.
    CvnlResizeableCornerComp(juce::Component* target, juce::ComponentBoundsConstrainer* constrainer);

    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    struct SizeLimits
    {
        int minW;
        int maxW;
        int minH;
        int maxH;
    };

    juce::Point<int> draggedSize(int dx, int dy, bool keepAspect) const;
    juce::Point<int> aspectLockedSize(int dx, int dy) const;
    static SizeLimits limitsFittedToAspect(const juce::ComponentBoundsConstrainer& constrainer, float aspect);

    juce::Component::SafePointer<juce::Component> component;
    juce::ComponentBoundsConstrainer* const constrainer;
    juce::Rectangle<int> startBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CvnlResizeableCornerComp)
};
