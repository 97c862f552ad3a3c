/*
 * Supplies the dark skin on top of the base look-and-feel. The constructor overwrites some JUCE
 * colour ids after the base constructor has set them. The two overrides replace the skin colour
 * table and the shade amount, which the base drawing code reads through virtual calls.
 */
#include "editor/CvnlLookAndFeel2.h"

namespace
{
// Maps a skin colour index to its dark value; an index matching none of the listed constants
// returns the default colour rather than failing.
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
    // The base constructor has already run, so these calls replace its values for the same ids and
    // leave every other id as it set it.
    setDarkJuceColours();
}

// The light skin has set every JUCE colour; these are the ones the dark skin
// changes.
void CvnlLookAndFeel2::setDarkJuceColours()
{
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xFFFFA500));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF606060));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFFFFA500));
    setColour(juce::ListBox::outlineColourId, juce::Colour(0xFF000000));
    setColour(juce::Slider::trackColourId, juce::Colour(0xFF707070));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0xFF000000));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xFFFFA500));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0x00FFFFFF));
}

juce::Colour CvnlLookAndFeel2::getSkinColour(int index) { return darkSkinColour(index); }
// The base slider drawing passes this to darker() when it shades the track edges, so it controls
// how deep those shades are in this skin.
float CvnlLookAndFeel2::getShadeAmount() { return 0.3f; }
