/*
 * Sets up the light skin at construction: the JUCE colour ids, a drop-shadow effect, then three
 * fonts from the two embedded typefaces, the small and medium ones sharing a face at different
 * heights. The skin colour table is a switch, not stored state, so each index always gives the
 * same colour. The font setters swap a face but keep the skin's heights, and getRoundedFramePath
 * outlines a frame whose corner radius shrinks to fit small areas. The remaining getters return
 * fixed values or protected members a subclass may change.
 */
#include "editor/CvnlLookAndFeel.h"

#include "editor/SkinTypefaces.h"

namespace
{
constexpr float kSmallFontHeight = 13.0f;
constexpr float kMediumFontHeight = 14.0f;
constexpr float kLargeFontHeight = 32.0f;

// The stored bytes are read in place; each call decodes a typeface of its own.
juce::Typeface::Ptr decodeTypeface(const unsigned char* data, size_t size)
{
    juce::MemoryInputStream stored(data, size, false);
    // Typeface::Ptr is reference counted, so the Font built from it keeps the decoded typeface
    // alive.
    return new juce::CustomTypeface(stored);
}

juce::Colour lightSkinColour(int index)
{
    switch (index)
    {
        case kColourEdgeShade: return juce::Colour(0xFFF3F3F3);
        case kColourHandle: return juce::Colour(0xFFFFA500);
        case kColourOutline: return juce::Colour(0xFF808080);
        case kColourPadFill: return juce::Colour(0xFFE0E0E0);
        case kColourTickOn: return juce::Colour(0xFF555555);
        case kColourAccent: return juce::Colour(0xFFFFA500);
        case kColourCaption: return juce::Colour(0xFF000000);
        case kColourText: return juce::Colour(0xFF000000);
        case kColourTitleText: return juce::Colour(0xFFC0C0C0);
        case kColourSpare: return juce::Colour(0xFFB0B0B0);
        // Any other index, kColourBackground and kColourBoxFill included, gives opaque white.
        default: return juce::Colour(0xFFFFFFFF);
    }
}
} // namespace

CvnlLookAndFeel::CvnlLookAndFeel()
{
    setJuceColours();
    shadowEffect.setShadowProperties(juce::DropShadow(juce::Colour(0x00FFFFFF), 2, {0, 0}));
    loadFonts();
}

CvnlLookAndFeel::~CvnlLookAndFeel() = default;

void CvnlLookAndFeel::setJuceColours()
{
    // The LookAndFeel_V1 constructor has already run, so each id set here replaces the base value.
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xFF000000));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFFE0E0E0));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF555555));
    setColour(juce::ListBox::outlineColourId, juce::Colour(0xFF808080));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xFFBBBBDD));
    setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::Slider::thumbColourId, juce::Colour(0xFFFFA500));
    setColour(juce::Slider::trackColourId, juce::Colour(0xFFF3F3F3));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0xFF808080));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colours::white.withAlpha(0.6f));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xFF008000).withAlpha(0.7f));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xFF000000));
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xFF000000));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xFF555555));
    setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::CaretComponent::caretColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFFFFA500));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF808080));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFF008000));
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0xFF008000));
}

void CvnlLookAndFeel::loadFonts()
{
    const juce::Font typefaceA(decodeTypeface(SkinTypefaces::typefaceA, SkinTypefaces::typefaceASize));
    smallFont = typefaceA.withHeight(kSmallFontHeight);
    mediumFont = typefaceA.withHeight(kMediumFontHeight);
    largeFont = juce::Font(decodeTypeface(SkinTypefaces::typefaceB, SkinTypefaces::typefaceBSize)).withHeight(kLargeFontHeight);
}

juce::Path CvnlLookAndFeel::getRoundedFramePath(float x, float y, float width, float height)
{
    // x insets both sides and y only the top, with 3 px left at the bottom: width 100, height 40,
    // x 2 and y 10 give w 96 and h 27, spanning 2 to 98 across and 10 to 37 down. Negative sizes
    // clamp to 0.
    const float w = juce::jmax(0.0f, width - 2.0f * x);
    const float h = juce::jmax(0.0f, height - y - 3.0f);
    // The corner is 5 px unless the frame is smaller: h 6 gives 3, and a zero-size frame gives 0.
    const float cs = juce::jmin(5.0f, w / 2.0f, h / 2.0f);

    juce::Path p;
    p.startNewSubPath(x + w - cs, y);
    addFrameSidesAndCorners(p, x, y, w, h, cs);
    // Draws the top edge from the end of the top left arc; the path is left open.
    p.lineTo(2.0f * x + w - cs, y);
    return p;
}

// From the top right corner's arc round to the top left corner's arc, clockwise.
void CvnlLookAndFeel::addFrameSidesAndCorners(juce::Path& path, float x, float y, float w, float h, float corner)
{
    const float pi = juce::MathConstants<float>::pi;
    const float d = 2.0f * corner;
    // JUCE arc angles run clockwise from twelve o'clock, so 0 to pi/2 in the top right square of
    // side 2 * corner goes from its top point to its right point, and each later arc turns a
    // further quarter. Without a new sub-path, addArc joins each arc to the current point with a
    // straight line, making one continuous outline.
    path.addArc(x + w - d, y, d, d, 0.0f, pi / 2.0f);
    path.lineTo(x + w, y + h - corner);
    path.addArc(x + w - d, y + h - d, d, d, pi / 2.0f, pi);
    path.lineTo(x + corner, y + h);
    path.addArc(x, y + h - d, d, d, pi, 1.5f * pi);
    path.lineTo(x, y + corner);
    path.addArc(x, y, d, d, 1.5f * pi, 2.0f * pi);
}

void CvnlLookAndFeel::setSmallFont(juce::Font font)
{
    smallFont = font;
    // The given height is discarded: any font comes back 13 px tall, just as the medium and large
    // setters force 14 and 32.
    smallFont.setHeight(kSmallFontHeight);
}

void CvnlLookAndFeel::setMediumFont(juce::Font font)
{
    mediumFont = font;
    mediumFont.setHeight(kMediumFontHeight);
}

void CvnlLookAndFeel::setLargeFont(juce::Font font)
{
    largeFont = font;
    largeFont.setHeight(kLargeFontHeight);
}

juce::Font CvnlLookAndFeel::getSmallFont() { return smallFont; }
juce::Font CvnlLookAndFeel::getMediumFont() { return mediumFont; }
juce::Font CvnlLookAndFeel::getLargeFont() { return largeFont; }
float CvnlLookAndFeel::getCornerSize() { return cornerSize; }
juce::Colour CvnlLookAndFeel::getSkinColour(int index) { return lightSkinColour(index); }
// CTextBox reads the inset and the shade amount when it paints its shaded panel.
float CvnlLookAndFeel::getFrameInset() { return 0.5f; }
float CvnlLookAndFeel::getShadeAmount() { return 0.1f; }
