#include "editor/CvnlLookAndFeel2.h"

namespace
{
juce::Colour darkSkinColour(int index)
{
    switch (index)
    {
        case kColourEdgeShade: return juce::Colour(0xAF303030);
        case kColourHandle: return juce::Colour(0xFFFFA500);
        case kColourOutline: return juce::Colour(0xFF000000);
        case kColourPadFill: return juce::Colour(0xFF606060);
        case kColourTickOn: return juce::Colour(0xFFFFA500);
        case kColourAccent: return juce::Colour(0xFFFFA500);
        case kColourCaption: return juce::Colour(0xFF000000);
        case kColourText: return juce::Colour(0xFFFFA500);
        case kColourTitleText: return juce::Colour(0xAF808080);
        case kColourSpare: return juce::Colour(0xAF505050);
        case kColourBoxFill: return juce::Colour(0xFF757575);
        default: return juce::Colour(0xFF555555);
    }
}
} // namespace

CvnlLookAndFeel2::CvnlLookAndFeel2()
{
    setDarkJuceColours();
}

void CvnlLookAndFeel2::setDarkJuceColours()
{
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xFFFFA500));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF606060));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFFFFA500));
    setColour(juce::ListBox::outlineColourId, juce::Colour(0xFF000000));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xFFBBBBDD));
    setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::Slider::thumbColourId, juce::Colour(0xFFFFA500));
    setColour(juce::Slider::trackColourId, juce::Colour(0xFF707070));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0xFF000000));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colours::white.withAlpha(0.6f));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xFF008000).withAlpha(0.7f));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xFF000000));
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xFF000000));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xFFFFA500));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::CaretComponent::caretColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFFFFA500));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0x00FFFFFF));
}

juce::Colour CvnlLookAndFeel2::getSkinColour(int index) { return darkSkinColour(index); }
float CvnlLookAndFeel2::getShadeAmount() { return 0.3f; }
