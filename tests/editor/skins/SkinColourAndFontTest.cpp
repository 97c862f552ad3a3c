/*
 * Checks the two CvnlLookAndFeel skins supplied by the SkinTest fixture as light and dark. The
 * tests cover the indexed skin colours and what indices outside the table return. They also cover
 * the JUCE colour ids each skin sets, the ids it leaves at LookAndFeel_V2 defaults, and its
 * corner, inset and shade values. The remaining tests cover the embedded fonts with their heights,
 * glyph coverage and drawing, the font setters and the rounded frame path. TEST_F builds a new
 * fixture for each test, so a test that changes a skin cannot affect the others.
 */
#include "SkinTestRig.h"

namespace
{
struct SkinColourCase
{
    int index;
    juce::uint32 light;
    juce::uint32 dark;
};

// The last three rows use indices outside the named entries; each skin returns its background
// colour for them, the same as the kColourBackground row.
const SkinColourCase kSkinColours[] = {
    {kColourBackground, 0xFFFFFFFF, 0xFF555555}, {kColourEdgeShade, 0xFFF3F3F3, 0xAF303030},
    {kColourHandle, 0xFFFFA500, 0xFFFFA500},     {kColourOutline, 0xFF808080, 0xFF000000},
    {kColourPadFill, 0xFFE0E0E0, 0xFF606060},    {kColourTickOn, 0xFF555555, 0xFFFFA500},
    {kColourAccent, 0xFFFFA500, 0xFFFFA500},     {kColourCaption, 0xFF000000, 0xFF000000},
    {kColourText, 0xFF000000, 0xFFFFA500},       {kColourTitleText, 0xFFC0C0C0, 0xAF808080},
    {kColourSpare, 0xFFB0B0B0, 0xAF505050},      {kColourBoxFill, 0xFFFFFFFF, 0xFF757575},
    {12, 0xFFFFFFFF, 0xFF555555},                {-1, 0xFFFFFFFF, 0xFF555555},
    {1000, 0xFFFFFFFF, 0xFF555555},
};

struct JuceColourCase
{
    int id;
    juce::uint32 light;
    juce::uint32 dark;
};

// JUCE colour ids as raw numbers with each skin's expected ARGB; a few are tied to JUCE's names by
// JuceColourIdsMatchJucesNames.
const JuceColourCase kJuceColours[] = {
    {0x1000103, 0xFF000000, 0xFFFFA500}, {0x1000100, 0xFFE0E0E0, 0xFF606060}, {0x1000101, 0xFF555555, 0xFFFFA500},
    {0x1002810, 0xFF808080, 0xFF000000}, {0x1000400, 0xFFBBBBDD, 0xFFBBBBDD}, {0x1000300, 0x00000000, 0x00000000},
    {0x1001300, 0xFFFFA500, 0xFFFFA500}, {0x1001310, 0xFFF3F3F3, 0xFF707070}, {0x1001700, 0xFF808080, 0xFF000000},
    {0x1001900, 0x99FFFFFF, 0x99FFFFFF}, {0x1001a00, 0xB2008000, 0xB2008000}, {0x1000700, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x1000900, 0xFFD3D3D3, 0xFFD3D3D3}, {0x1000800, 0xFF000000, 0xFF000000}, {0x1001b00, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x1001c00, 0xFF000000, 0xFF000000}, {0x1001c10, 0xFF555555, 0xFFFFA500}, {0x1005700, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x1000201, 0xFF000000, 0xFF000000}, {0x1000202, 0xFF000000, 0xFF000000}, {0x1000203, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x1000204, 0xFF000000, 0xFF000000}, {0x1000200, 0xFFFFA500, 0xFFFFA500}, {0x1000205, 0xFF808080, 0xFF000000},
    {0x1000206, 0xFF008000, 0xFF000000}, {0x1000207, 0xFF008000, 0x00FFFFFF},
};
} // namespace

TEST_F(SkinTest, SkinColourTablesGiveEachSkinsEntriesAndDefaults)
{
    for (const auto& c : kSkinColours)
    {
        // Comparing getARGB exactly means any difference in alpha fails as well.
        EXPECT_EQ(light.getSkinColour(c.index).getARGB(), c.light) << "index " << c.index;
        EXPECT_EQ(dark.getSkinColour(c.index).getARGB(), c.dark) << "index " << c.index;
    }
}

TEST_F(SkinTest, JuceColourIdsHoldEachSkinsColours)
{
    for (const auto& c : kJuceColours)
    {
        // Only the light skin is checked for whether the id is explicitly set; both skins' values
        // are compared.
        EXPECT_TRUE(light.isColourSpecified(c.id)) << std::hex << c.id;
        EXPECT_EQ(light.findColour(c.id).getARGB(), c.light) << std::hex << c.id;
        EXPECT_EQ(dark.findColour(c.id).getARGB(), c.dark) << std::hex << c.id;
    }
}

TEST_F(SkinTest, JuceColourIdsMatchJucesNames)
{
    // Ties several of the raw ids above to JUCE's enum names, so a renumbering in JUCE would fail
    // here.
    EXPECT_EQ(juce::TextButton::textColourOnId, 0x1000103);
    EXPECT_EQ(juce::ListBox::outlineColourId, 0x1002810);
    EXPECT_EQ(juce::ResizableWindow::backgroundColourId, 0x1005700);
    EXPECT_EQ(juce::CaretComponent::caretColourId, 0x1000204);
    EXPECT_EQ(juce::TextEditor::shadowColourId, 0x1000207);
    EXPECT_EQ(juce::TooltipWindow::outlineColourId, 0x1001c10);
}

TEST_F(SkinTest, UnlistedJuceColourIdsKeepJucesDefaults)
{
    // A plain LookAndFeel_V2 supplies the reference defaults for ids that neither skin sets.
    const juce::LookAndFeel_V2 plain;
    for (const int id : {int(juce::TextButton::textColourOffId), int(juce::Label::textColourId),
                         int(juce::Slider::textBoxTextColourId), int(juce::ComboBox::backgroundColourId)})
    {
        EXPECT_EQ(light.findColour(id), plain.findColour(id)) << std::hex << id;
        EXPECT_EQ(dark.findColour(id), plain.findColour(id)) << std::hex << id;
    }
}

TEST_F(SkinTest, OwnOperationsGiveTheSkinsSizesAndShades)
{
    for (const int scheme : {0, 1})
    {
        EXPECT_EQ(skin(scheme).getCornerSize(), 7.0f);
        EXPECT_EQ(skin(scheme).getFrameInset(), 0.5f);
    }
    // Only the shade amount differs between the skins: 0.1 for light and 0.3 for dark.
    EXPECT_FLOAT_EQ(light.getShadeAmount(), 0.1f);
    EXPECT_FLOAT_EQ(dark.getShadeAmount(), 0.3f);
}

TEST_F(SkinTest, FontsComeFromTheEmbeddedTypefacesAtTheirHeights)
{
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        EXPECT_EQ(s.getSmallFont().getHeight(), 13.0f);
        EXPECT_EQ(s.getMediumFont().getHeight(), 14.0f);
        EXPECT_EQ(s.getLargeFont().getHeight(), 32.0f);
        EXPECT_EQ(s.getSmallFont().getTypefaceName(), "Unibody 8");
        EXPECT_EQ(s.getMediumFont().getTypefaceName(), "Unibody 8");
        EXPECT_EQ(s.getLargeFont().getTypefaceName(), "Tekuteku AL");
        // The ascents work out to 10 of 13 pt for the small font and 28 of 32 pt for the large.
        EXPECT_NEAR(s.getSmallFont().getAscent(), 10.0f, 1e-4f);
        EXPECT_NEAR(s.getLargeFont().getAscent(), 28.0f, 1e-4f);
        EXPECT_FALSE(s.getSmallFont().isBold() || s.getSmallFont().isItalic());
        // Small and medium share one typeface object within a skin.
        EXPECT_EQ(s.getSmallFont().getTypefacePtr(), s.getMediumFont().getTypefacePtr());
    }
    // The light and dark skins load separate typeface objects.
    EXPECT_NE(light.getSmallFont().getTypefacePtr(), dark.getSmallFont().getTypefacePtr());
}

TEST_F(SkinTest, EmbeddedTypefacesCoverTheirCharacters)
{
    juce::String latin1;
    // Builds the 95 characters from U+00A1 to U+00FF, so every one of them must map to a glyph.
    for (juce::juce_wchar c = 0xA1; c <= 0xFF; ++c)
        latin1 += juce::String::charToString(c);

    const juce::Font small = light.getSmallFont();
    EXPECT_GT(small.getStringWidthFloat("Pitch"), 0.0f);
    // Under 65 pixels for five letters at 13 pt keeps the width plausible.
    EXPECT_LT(small.getStringWidthFloat("Pitch"), 5 * 13.0f);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    small.getGlyphPositions(latin1, glyphs, offsets);
    ASSERT_EQ(glyphs.size(), latin1.length());
    for (int i = 0; i < glyphs.size(); ++i)
        EXPECT_GT(offsets[i + 1], offsets[i]) << "U+" << std::hex << int(latin1[i]);

    const juce::Font large = light.getLargeFont();
    EXPECT_GT(large.getStringWidthFloat("Timbre"), small.getStringWidthFloat("Timbre"));
}

TEST_F(SkinTest, EmbeddedTypefacesDrawVisibleText)
{
    for (const juce::Font& font : {light.getSmallFont(), light.getLargeFont()})
    {
        const juce::Image image = paintImage(200, 40, [&](juce::Graphics& g) {
            g.setColour(juce::Colours::black);
            g.setFont(font);
            g.drawText("Pitch 12", 0, 0, 200, 40, juce::Justification::centred, false);
        });
        // At least 41 black pixels in a 200 x 40 image show that the typeface rendered real
        // glyphs.
        EXPECT_GT(countColouredPixels(image, juce::Colours::black), 40);
    }
}

TEST_F(SkinTest, FontSettersKeepTheSkinsHeights)
{
    const juce::Font typefaceA = light.getSmallFont();
    // The setters keep the typeface they are given but force the skin's own height: small gets the
    // large typeface at 13, and large gets the small typeface at 32.
    light.setSmallFont(light.getLargeFont().withHeight(20.0f));
    light.setMediumFont(typefaceA.withHeight(3.0f));
    light.setLargeFont(typefaceA.withHeight(50.0f));
    EXPECT_EQ(light.getSmallFont().getHeight(), 13.0f);
    EXPECT_EQ(light.getSmallFont().getTypefaceName(), "Tekuteku AL");
    EXPECT_EQ(light.getMediumFont().getHeight(), 14.0f);
    EXPECT_EQ(light.getLargeFont().getHeight(), 32.0f);
    EXPECT_EQ(light.getLargeFont().getTypefaceName(), "Unibody 8");
}

TEST_F(SkinTest, RoundedFramePathSpansTheBoxWithoutClosing)
{
    // For the box (2, 4, 100, 50) the path spans from (2, 4) to (98, 47).
    const juce::Path frame = light.getRoundedFramePath(2.0f, 4.0f, 100.0f, 50.0f);
    const juce::Rectangle<float> bounds = frame.getBounds();
    EXPECT_NEAR(bounds.getX(), 2.0f, 1e-3f);
    EXPECT_NEAR(bounds.getY(), 4.0f, 1e-3f);
    EXPECT_NEAR(bounds.getRight(), 2.0f + 96.0f, 1e-3f);
    EXPECT_NEAR(bounds.getBottom(), 4.0f + 43.0f, 1e-3f);
    EXPECT_FALSE(frame.isEmpty());

    juce::Path::Iterator it(frame);
    int closes = 0;
    while (it.next())
        closes += it.elementType == juce::Path::Iterator::closePath ? 1 : 0;
    // No closePath element, so the outline stays open.
    EXPECT_EQ(closes, 0);

    // A box only 2 high gives a path with empty bounds.
    EXPECT_TRUE(light.getRoundedFramePath(60.0f, 0.0f, 100.0f, 2.0f).getBounds().isEmpty());
}
