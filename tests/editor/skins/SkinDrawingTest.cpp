/*
 * Paints each skin's drawing methods into offscreen images and checks sampled pixels, counts of
 * coloured pixels and inked rows against the colours the skins resolve for a component. Most tests
 * loop over scheme 0 and 1, so the light and the dark skin from the SkinTest fixture must meet the
 * same expectations. A few tests target one skin directly. Each component given a skin with
 * setLookAndFeel is detached again with setLookAndFeel(nullptr) before its test ends. Colour ids
 * are read through colourOf only after a skin is attached. The window and slider geometry tests
 * compare exact bounds, radii and font metrics instead of pixels.
 */
#include "SkinTestRig.h"

#include <memory>

namespace
{
// Expected as the text editor fill and the slider thumb colour in both skins.
const juce::Colour kOrange(0xFFFFA500);

// What a component's colour id resolves to once it draws with a skin.
template <typename ComponentType>
juce::Colour colourOf(ComponentType& component, int id)
{
    // findColour looks at the component's own colours before falling back to its look and feel, so
    // the result shows the skin's colour only once setLookAndFeel has been called.
    return component.findColour(id);
}
} // namespace

TEST_F(SkinTest, ButtonBackgroundIsTheDesaturatedColourInAGreyRoundedFrame)
{
    // Scheme 0 is the light skin and 1 the dark one, as SkinTest::skin maps them; every
    // expectation below must hold for both.
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        juce::TextButton button("Presets");
        button.setLookAndFeel(&s);
        button.setSize(80, 36);
        // Read after the skin is attached so the face is the skin's button colour; the same face
        // is then passed into drawButtonBackground.
        const juce::Colour face = colourOf(button, juce::TextButton::buttonColourId);

        const auto paint = [&](bool over, bool down) {
            return paintImage(80, 36, [&](juce::Graphics& g) { s.drawButtonBackground(g, button, face, over, down); });
        };
        const juce::Image plain = paint(false, false);
        // At rest the centre shows the face with its saturation cut to 30 percent, while the
        // top-middle and left-middle edge pixels are the frame colour, within 3 per channel for
        // antialiasing.
        EXPECT_TRUE(pixelIs(plain, 40, 24, face.withMultipliedSaturation(0.3f))) << scheme;
        EXPECT_TRUE(pixelIs(plain, 40, 0, juce::Colour(0xFF808080), 3)) << scheme;
        EXPECT_TRUE(pixelIs(plain, 0, 18, juce::Colour(0xFF808080), 3)) << scheme;
        // The corner pixel stays fully transparent because the frame is rounded and paintImage
        // starts from transparent black.
        EXPECT_EQ(plain.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";

        const float brightness = face.getBrightness();
        // The hover shade moves away from the face's own brightness: a face brighter than 0.5 is
        // darkened by 0.1 and a darker one is brightened by 0.1, so hovering shows on light and
        // dark faces alike.
        const juce::Colour hovered = brightness > 0.5f ? face.darker(0.1f) : face.brighter(0.1f);
        EXPECT_TRUE(pixelIs(paint(true, false), 40, 24, hovered)) << scheme;
        // Pressed wins over hovered: with both flags set the centre is the face brightened by 0.4.
        EXPECT_TRUE(pixelIs(paint(true, true), 40, 24, face.brighter(0.4f))) << scheme;
        button.setLookAndFeel(nullptr);
    }
}

TEST_F(SkinTest, ButtonTextUsesTheOnColourInEveryStateOnOneLine)
{
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        juce::TextButton button("Input");
        button.setLookAndFeel(&s);
        button.setSize(66, 36);
        // textColourOnId is expected for the untoggled state as well, which is what "every state"
        // in the test name checks.
        const juce::Colour textColour = colourOf(button, juce::TextButton::textColourOnId);

        for (const bool toggled : {false, true})
        {
            button.setToggleState(toggled, juce::dontSendNotification);
            const juce::Image image = paintImage(66, 36, [&](juce::Graphics& g) { s.drawButtonText(g, button, false, false); });
            // More than 15 pixels of that colour mean the label is drawn in it; the count ignores
            // alpha, so antialiased glyph edges count too.
            EXPECT_GT(countColouredPixels(image, textColour), 15) << scheme << toggled;
        }

        button.setButtonText("A preset name far too long for the button");
        const juce::Image longText = paintImage(66, 36, [&](juce::Graphics& g) { s.drawButtonText(g, button, false, false); });
        // The long label must neither vanish (more than 5 inked rows) nor wrap: at most 14 of the
        // 36 rows may carry ink, which is one line shortened to fit the width.
        EXPECT_GT(countInkedRows(longText), 5);
        EXPECT_LE(countInkedRows(longText), 14) << "one line, shortened";

        button.setEnabled(false);
        const juce::Image disabled = paintImage(66, 36, [&](juce::Graphics& g) { s.drawButtonText(g, button, false, false); });
        // Disabled text is faded: no pixel anywhere may exceed alpha 128, half opacity.
        int strongest = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 66; ++x)
                strongest = std::max(strongest, int(disabled.getPixelAt(x, y).getAlpha()));
        EXPECT_LE(strongest, 128);
        button.setLookAndFeel(nullptr);
    }
}

TEST_F(SkinTest, ToggleShowsItsStateOnlyAsTheTickBoxColour)
{
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        juce::ToggleButton toggle("Dark");
        toggle.setSize(80, 24);
        // The tick box is expected in the 20 by 20 square at the left of the 80 by 24 toggle; the
        // label area starts at x 26.
        const juce::Rectangle<int> tickArea(4, 2, 20, 20);

        for (const bool ticked : {false, true})
        {
            toggle.setToggleState(ticked, juce::dontSendNotification);
            const juce::Image image = paintImage(80, 24, [&](juce::Graphics& g) { s.drawToggleButton(g, toggle, false, false); });
            // The box colour alone carries the state: the tick-on colour when ticked, the pad fill
            // otherwise, and the box centre is that colour brightened by 0.4.
            const juce::Colour base = s.getSkinColour(ticked ? kColourTickOn : kColourPadFill);
            EXPECT_TRUE(pixelIs(image, 14, 14, base.brighter(0.4f), 3)) << scheme << ticked;

            // A tick mark would leave pixels darker than both the box and its outline.
            const float darkest = std::min(base.getBrightness(), s.getSkinColour(kColourOutline).getBrightness());
            for (int y = tickArea.getY(); y < tickArea.getBottom(); ++y)
                for (int x = tickArea.getX(); x < tickArea.getRight(); ++x)
                {
                    const juce::Colour p = image.getPixelAt(x, y);
                    // Only fully opaque pixels are judged, so antialiased edges that blend into
                    // transparency are not mistaken for a dark tick; 0.02 absorbs rounding.
                    if (p.getAlpha() == 255)
                    {
                        EXPECT_GE(p.getBrightness(), darkest - 0.02f) << scheme << " at " << x << "," << y;
                    }
                }
            // The caption is drawn in the skin's text colour in the strip to the right of the box.
            EXPECT_GT(countColouredPixels(image, s.getSkinColour(kColourText), {26, 0, 54, 24}), 10) << scheme;
        }
    }
}

TEST_F(SkinTest, TickBoxOutlineFadesWhenDisabled)
{
    juce::ToggleButton toggle;
    // Samples one pixel on the outline of a 27-pixel tick box that the light skin draws unticked.
    const auto outlineAlpha = [&](bool enabled, bool over) {
        const juce::Image image = paintImage(30, 30, [&](juce::Graphics& g) {
            light.drawTickBox(g, toggle, 0.0f, 0.0f, 27.0f, 27.0f, false, enabled, over, false);
        });
        return image.getPixelAt(9, 5).getAlpha();
    };
    // Opacity must rank hovered above plain above disabled, so the outline fades in steps instead
    // of disappearing.
    EXPECT_GT(outlineAlpha(true, true), outlineAlpha(true, false));
    EXPECT_GT(outlineAlpha(true, false), outlineAlpha(false, false));
}

TEST_F(SkinTest, ProgressBarFillsItsShareWithTheForegroundColour)
{
    double progress = 0.5;
    juce::ProgressBar bar(progress);
    bar.setLookAndFeel(&light);
    bar.setSize(100, 20);
    const juce::Colour background = colourOf(bar, juce::ProgressBar::backgroundColourId);
    const juce::Colour foreground = colourOf(bar, juce::ProgressBar::foregroundColourId);

    const juce::Image half = paintImage(100, 20, [&](juce::Graphics& g) { light.drawProgressBar(g, bar, 100, 20, 0.5, ""); });
    // The filled share is the background overlaid with the foreground, so a translucent foreground
    // tints the track instead of replacing it.
    EXPECT_TRUE(pixelIs(half, 20, 10, background.overlaidWith(foreground)));
    EXPECT_TRUE(pixelIs(half, 80, 10, background));
    // At 0.5 of 100 pixels the fill must end between columns 49 and 51.
    EXPECT_TRUE(pixelIs(half, 49, 10, background.overlaidWith(foreground)));
    EXPECT_TRUE(pixelIs(half, 51, 10, background));

    const juce::Image withText = paintImage(100, 20, [&](juce::Graphics& g) { light.drawProgressBar(g, bar, 100, 20, 0.5, "50%"); });
    // A label changes more than 20 pixels, so the text is drawn over the bar.
    EXPECT_GT(countDifferingPixels(withText, half), 20);

    // At 1.0 and below 0 JUCE's own animated stripes replace the plain bar.
    const auto paint = [&](double value) {
        return paintImage(100, 20, [&](juce::Graphics& g) { light.drawProgressBar(g, bar, 100, 20, value, ""); });
    };
    const juce::Image nearlyFull = paint(0.999);
    // At 0.999 the plain bar is still drawn, filled almost to the end at column 97, and it serves
    // as the reference that 1.0 and -1.0 must each differ from by more than 100 pixels.
    EXPECT_TRUE(pixelIs(nearlyFull, 97, 10, background.overlaidWith(foreground)));
    EXPECT_GT(countDifferingPixels(paint(1.0), nearlyFull), 100);
    EXPECT_GT(countDifferingPixels(paint(-1.0), nearlyFull), 100);
    bar.setLookAndFeel(nullptr);
}

TEST_F(SkinTest, ScrollBarDrawsWithItsThumbColour)
{
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(&dark);
    bar.setSize(14, 100);
    const juce::Colour thumb = colourOf(bar, juce::ScrollBar::thumbColourId);
    // Drawn vertical with the thumb starting at 20 and 40 pixels long, neither hovered nor
    // pressed.
    const juce::Image body = paintImage(14, 100, [&](juce::Graphics& g) { dark.drawScrollbar(g, bar, 0, 0, 14, 100, true, 20, 40, false, false); });
    // Tolerance 6 lets the thumb's shaded pixels still count as thumb colour.
    EXPECT_GT(countColouredPixels(body, thumb, {}, 6), 50);
    // Each of the four button directions must ink more than 4 rows of its 14 by 14 image.
    for (int direction = 0; direction < 4; ++direction)
    {
        const juce::Image button = paintImage(14, 14, [&](juce::Graphics& g) { dark.drawScrollbarButton(g, bar, 14, 14, direction, true, false, false); });
        EXPECT_GT(countInkedRows(button), 4) << direction;
    }
    bar.setLookAndFeel(nullptr);
}

TEST_F(SkinTest, EffectsAreOneInvisibleShadow)
{
    juce::Slider slider;
    juce::ImageEffectFilter* effect = light.getScrollbarEffect();
    // The light skin returns one shared effect for scroll bars and sliders, while the dark skin's
    // slider effect is a different object.
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(light.getSliderEffect(slider), effect);
    EXPECT_NE(dark.getSliderEffect(slider), effect);

    juce::Image source = paintImage(40, 20, [](juce::Graphics& g) {
        g.setColour(kOrange);
        g.fillRect(10, 5, 20, 10);
    });
    const juce::Image through = paintImage(40, 20, [&](juce::Graphics& g) { effect->applyEffect(source, g, 1.0f, 1.0f); });
    // Inside the rectangle, at columns 9 and 8 just left of it, at row 4 above it and at the
    // corner, the output matches the source within 1 per channel, so the shadow leaves nothing
    // visible.
    for (const auto& [x, y] : {std::pair{20, 10}, std::pair{9, 10}, std::pair{8, 10}, std::pair{20, 4}, std::pair{0, 0}})
        EXPECT_TRUE(pixelIs(through, x, y, source.getPixelAt(x, y), 1)) << x << "," << y;
}

TEST_F(SkinTest, TextEditorBackgroundIsOrangeWithShadedEdgesAndOutline)
{
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        juce::TextEditor editor;
        editor.setLookAndFeel(&s);
        editor.setSize(66, 24);
        const juce::Image image = paintImage(66, 24, [&](juce::Graphics& g) {
            s.fillTextEditorBackground(g, 66, 24, editor);
            s.drawTextEditorOutline(g, 66, 24, editor);
        });
        // The middle is orange, while column 3, column 62 and row 2 must each be at least 0.05
        // darker, the shading along the left, right and top edges.
        EXPECT_TRUE(pixelIs(image, 33, 16, kOrange)) << scheme;
        EXPECT_LT(image.getPixelAt(3, 16).getBrightness(), kOrange.getBrightness() - 0.05f) << "left shade";
        EXPECT_LT(image.getPixelAt(33, 2).getBrightness(), kOrange.getBrightness() - 0.05f) << "top shade";
        EXPECT_LT(image.getPixelAt(62, 16).getBrightness(), kOrange.getBrightness() - 0.05f) << "right shade";
        // Row 0 carries the outline colour; tolerance 40 allows for the outline blending with the
        // shaded fill beneath it.
        EXPECT_TRUE(pixelIs(image, 33, 0, colourOf(editor, juce::TextEditor::outlineColourId), 40)) << scheme;

        editor.setEnabled(false);
        const juce::Image noOutline = paintImage(66, 24, [&](juce::Graphics& g) { s.drawTextEditorOutline(g, 66, 24, editor); });
        // A disabled editor gets no outline at all, so not one row of the image has ink.
        EXPECT_EQ(countInkedRows(noOutline), 0);
        editor.setLookAndFeel(nullptr);
    }
}

TEST_F(SkinTest, MenuBackgroundsUseThePopupMenuColour)
{
    const juce::Colour white(0xFFFFFFFF);
    const juce::Image popup = paintImage(60, 40, [&](juce::Graphics& g) { dark.drawPopupMenuBackground(g, 60, 40); });
    EXPECT_TRUE(pixelIs(popup, 30, 20, white));
    // Column 0 is white under 60 percent black, a dark edge around the white menu fill.
    EXPECT_TRUE(pixelIs(popup, 0, 20, white.overlaidWith(juce::Colours::black.withAlpha(0.6f))));

    juce::MenuBarComponent bar;
    bar.setLookAndFeel(&dark);
    // The menu bar shares the popup's white fill.
    const juce::Image barImage = paintImage(60, 20, [&](juce::Graphics& g) { dark.drawMenuBarBackground(g, 60, 20, false, bar); });
    EXPECT_TRUE(pixelIs(barImage, 30, 10, white));
    bar.setLookAndFeel(nullptr);
}

TEST_F(SkinTest, ComboBoxUsesTheMediumFontScaledToItsHeight)
{
    juce::ComboBox box;
    box.setLookAndFeel(&light);
    // A short box and a tall one: the font height changes with the box height, while the 0.9
    // horizontal squeeze and the typeface stay fixed.
    for (const auto& [height, fontHeight] : {std::pair{10, 8.5f}, std::pair{24, 15.0f}})
    {
        box.setSize(80, height);
        const juce::Font font = light.getComboBoxFont(box);
        EXPECT_FLOAT_EQ(font.getHeight(), fontHeight);
        EXPECT_FLOAT_EQ(font.getHorizontalScale(), 0.9f);
        EXPECT_EQ(font.getTypefaceName(), "Unibody 8");
    }
    // The arrow button takes the right 20 pixels from x 60; the text area at x 30 shows the
    // background colour and the button area must hold button-coloured pixels.
    const juce::Image image = paintImage(80, 24, [&](juce::Graphics& g) { light.drawComboBox(g, 80, 24, false, 60, 0, 20, 24, box); });
    EXPECT_TRUE(pixelIs(image, 30, 12, colourOf(box, juce::ComboBox::backgroundColourId)));
    EXPECT_GT(countColouredPixels(image, colourOf(box, juce::ComboBox::buttonColourId), {60, 0, 20, 24}), 10);
    box.setLookAndFeel(nullptr);
}

TEST_F(SkinTest, HorizontalSliderDrawsTrackTicksAndThumb)
{
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel(&s);
        slider.setSize(200, 24);
        const juce::Colour track = colourOf(slider, juce::Slider::trackColourId);

        const juce::Image image = paintImage(200, 24, [&](juce::Graphics& g) {
            // The track starts at x 12 and spans 176 pixels, with the thumb at position 100.
            s.drawLinearSlider(g, 12, 0, 176, 24, 100.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        });
        // Row 13 at x 60 is plain track, and row 2 above it is darker, the shading along the top.
        EXPECT_TRUE(pixelIs(image, 60, 13, track)) << scheme;
        EXPECT_LT(image.getPixelAt(60, 2).getBrightness(), track.getBrightness()) << "top shade";
        // Thumb left edge: 1.25 + (100 - 12) * (176 - 14.5) / (176 - 24).
        EXPECT_TRUE(pixelIs(image, 100, 12, kOrange, 20)) << scheme;
        // The formula above gives 1.25 + 88 * 161.5 / 152 = 94.75, so column 100 lies inside the
        // orange thumb, while column 60, far to its left, must not come near orange even at
        // tolerance 60.
        EXPECT_FALSE(pixelIs(image, 60, 12, kOrange, 60)) << scheme;
        // Ticks are the outline colour at 20 percent over the track; 12 + 4 * 14 puts the fifth
        // tick 14 pixels apart from the track start, sampled at row 20.
        const juce::Colour tick = track.overlaidWith(s.getSkinColour(kColourOutline).withAlpha(0.2f));
        EXPECT_TRUE(pixelIs(image.getClippedImage({0, 0, 200, 24}), 12 + 4 * 14, 20, tick, 40)) << scheme;
        slider.setLookAndFeel(nullptr);
    }
}

TEST_F(SkinTest, SliderStylesDrawOnlyTheirParts)
{
    juce::Slider slider;
    slider.setLookAndFeel(&light);
    slider.setSize(24, 200);
    // The vertical track starts at y 12 and spans 176 pixels; the minimum 40 and maximum 150
    // matter for the two-value style.
    const auto paint = [&](juce::Slider::SliderStyle style, float pos) {
        return paintImage(24, 200, [&](juce::Graphics& g) { light.drawLinearSlider(g, 0, 12, 24, 176, pos, 40.0f, 150.0f, style, slider); });
    };
    const juce::Image vertical = paint(juce::Slider::LinearVertical, 100.0f);
    // Thumb top: 1.25 + (100 - 12) * (176 - 14.5) / (176 - 24).
    EXPECT_TRUE(pixelIs(vertical, 12, 100, kOrange, 12));
    // By the formula above the thumb top is at 94.75, so y 100 lies in the thumb, and more than
    // 150 saturated pixels show that the orange thumb was drawn.
    EXPECT_GT(countSaturatedPixels(vertical), 150);
    // The bar-vertical and rotary styles draw nothing orange in this method.
    EXPECT_EQ(countSaturatedPixels(paint(juce::Slider::LinearBarVertical, 100.0f)), 0);
    EXPECT_EQ(countSaturatedPixels(paint(juce::Slider::RotaryHorizontalVerticalDrag, 100.0f)), 0);
    const juce::Image markers = paint(juce::Slider::TwoValueVertical, 100.0f);
    // Minimum 40 and maximum 150 get orange markers in the bands at rows 30 to 42 and 148 to 160,
    // while the band between them shows no thumb.
    EXPECT_GT(countSaturatedPixels(markers.getClippedImage({0, 30, 24, 12})), 5) << "minimum marker";
    EXPECT_GT(countSaturatedPixels(markers.getClippedImage({0, 148, 24, 12})), 5) << "maximum marker";
    EXPECT_EQ(countSaturatedPixels(markers.getClippedImage({0, 60, 24, 80})), 0) << "no thumb";

    // LinearBar at position 10 on the 24-wide slider: x 5 falls in the orange fill, and the
    // transparent pixel at x 18 shows that no track is drawn beside the bar.
    const juce::Image bar = paint(juce::Slider::LinearBar, 10.0f);
    EXPECT_TRUE(pixelIs(bar, 5, 100, kOrange));
    EXPECT_EQ(bar.getPixelAt(18, 100).getAlpha(), 0) << "no track beside the bar";
    slider.setLookAndFeel(nullptr);
}

TEST_F(SkinTest, SliderThumbRadiusAndButtonsAreFixed)
{
    // Sides of 10 and 500 show that the radius ignores the slider size; it is 12 in both skins.
    for (const int side : {10, 500})
    {
        juce::Slider slider;
        slider.setSize(side, side);
        EXPECT_EQ(light.getSliderThumbRadius(slider), 12);
        EXPECT_EQ(dark.getSliderThumbRadius(slider), 12);
    }
    juce::Slider slider;
    // The caller owns the created buttons, hence the unique_ptr.
    const std::unique_ptr<juce::Button> up(light.createSliderButton(slider, true));
    const std::unique_ptr<juce::Button> down(light.createSliderButton(slider, false));
    EXPECT_NE(dynamic_cast<juce::ArrowButton*>(up.get()), nullptr);
    EXPECT_EQ(up->getName(), "u");
    EXPECT_EQ(down->getName(), "d");
}

TEST_F(SkinTest, TooltipIsFramedInTheSkinsTooltipOutline)
{
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        const juce::Image image = paintImage(120, 24, [&](juce::Graphics& g) { s.drawTooltip(g, "Drag to shift", 120, 24); });
        // The frame colour differs by scheme; the edge pixels carry it and the interior is white.
        const juce::Colour frame(scheme == 0 ? 0xFF555555 : 0xFFFFA500);
        EXPECT_TRUE(pixelIs(image, 0, 12, frame)) << scheme;
        EXPECT_TRUE(pixelIs(image, 60, 23, frame)) << scheme;
        EXPECT_TRUE(pixelIs(image, 2, 2, juce::Colours::white)) << scheme;
        const juce::Image empty = paintImage(120, 24, [&](juce::Graphics& g) { s.drawTooltip(g, "", 120, 24); });
        // Non-empty text changes more than 30 pixels and adds near-black pixels inside the frame,
        // matched at tolerance 40.
        EXPECT_GT(countDifferingPixels(image, empty), 30) << scheme;
        EXPECT_GT(countColouredPixels(image, juce::Colours::black, {1, 1, 118, 22}, 40), 5) << scheme;
    }
}

TEST_F(SkinTest, CornerResizerLinesLightenWhileHovered)
{
    const auto paint = [&](bool over, bool dragging) {
        return paintImage(20, 20, [&](juce::Graphics& g) { light.drawCornerResizer(g, 20, 20, over, dragging); });
    };
    // The lines use one colour at rest, and both hovering and dragging switch them to the lighter
    // one.
    EXPECT_GT(countColouredPixels(paint(false, false), juce::Colour(0xFF555555)), 20);
    EXPECT_GT(countColouredPixels(paint(true, false), juce::Colour(0xFFD3D3D3)), 20);
    EXPECT_GT(countColouredPixels(paint(false, true), juce::Colour(0xFFD3D3D3)), 20);
}

TEST_F(SkinTest, ResizableWindowBackgroundIsRed)
{
    juce::ResizableWindow window("w", false);
    const juce::Image image = paintImage(10, 10, [&](juce::Graphics& g) { light.fillResizableWindowBackground(g, 10, 10, {}, window); });
    // Tolerance 0: the fill must match the given colour exactly.
    EXPECT_TRUE(pixelIs(image, 5, 5, juce::Colour(0xFFFF0000), 0));
}

TEST_F(SkinTest, DocumentWindowButtonsByType)
{
    const std::unique_ptr<juce::Button> close(light.createDocumentWindowButton(juce::DocumentWindow::closeButton));
    const std::unique_ptr<juce::Button> minimise(light.createDocumentWindowButton(juce::DocumentWindow::minimiseButton));
    const std::unique_ptr<juce::Button> maximise(light.createDocumentWindowButton(juce::DocumentWindow::maximiseButton));
    EXPECT_NE(dynamic_cast<juce::ShapeButton*>(close.get()), nullptr);
    EXPECT_EQ(close->getName(), "close");
    EXPECT_NE(dynamic_cast<juce::DrawableButton*>(minimise.get()), nullptr);
    EXPECT_EQ(minimise->getName(), "minimise");
    EXPECT_EQ(maximise->getName(), "maximise");
    // Ids 0 and 3 are none of the three requested button types, so no button is made.
    EXPECT_EQ(light.createDocumentWindowButton(0), nullptr);
    EXPECT_EQ(light.createDocumentWindowButton(3), nullptr);
}

TEST_F(SkinTest, DocumentWindowButtonsSitInTheTitleBar)
{
    juce::DocumentWindow window("w", juce::Colours::grey, 0, false);
    juce::TextButton minimise, maximise, close;
    light.positionDocumentWindowButtons(window, 0, 0, 300, 24, &minimise, &maximise, &close, false);
    // Buttons run right to left from the end of the 300-pixel bar: close at 278, maximise at 257,
    // minimise 18 pixels further left at 239; close sits 2 pixels lower than the others.
    EXPECT_EQ(close.getBounds(), juce::Rectangle<int>(278, 3, 18, 18));
    EXPECT_EQ(maximise.getBounds(), juce::Rectangle<int>(257, 1, 18, 18));
    EXPECT_EQ(minimise.getBounds(), juce::Rectangle<int>(239, 1, 18, 18));

    // With the flag true the row mirrors to the left edge, close at 4, then minimise at 25 and
    // maximise at 43, so the order of the last two swaps.
    light.positionDocumentWindowButtons(window, 0, 0, 300, 24, &minimise, &maximise, &close, true);
    EXPECT_EQ(close.getBounds(), juce::Rectangle<int>(4, 3, 18, 18));
    EXPECT_EQ(minimise.getBounds(), juce::Rectangle<int>(25, 1, 18, 18));
    EXPECT_EQ(maximise.getBounds(), juce::Rectangle<int>(43, 1, 18, 18));
}

TEST_F(SkinTest, GroupOutlineFramesTheGroupAroundItsCaption)
{
    for (const int scheme : {0, 1})
    {
        CvnlLookAndFeel& s = skin(scheme);
        juce::GroupComponent group("g", "Skin");
        group.setSize(120, 60);
        const auto paint = [&](juce::Justification position) {
            return paintImage(120, 60, [&](juce::Graphics& g) { s.drawGroupComponentOutline(g, 120, 60, "Skin", position, group); });
        };
        const juce::Image image = paint(juce::Justification::left);
        const juce::Colour outline = s.getSkinColour(kColourOutline);
        // The top edge is drawn at the small font's ascent minus 3, rounded, so that it lines up
        // with the caption text.
        const int top = juce::roundToInt(s.getSmallFont().getAscent() - 3.0f);
        EXPECT_GT(countColouredPixels(image, outline, {2, 30, 3, 1}), 0) << "left side";
        EXPECT_GT(countColouredPixels(image, outline, {115, 30, 3, 1}), 0) << "right side";
        EXPECT_GT(countColouredPixels(image, outline, {60, 55, 1, 3}), 0) << "bottom";
        // With left justification the caption covers column 16 and leaves a gap in the top edge
        // there, while column 90, past the caption, carries the line.
        EXPECT_GT(countColouredPixels(image, outline, {90, top - 1, 1, 3}), 0) << "top right of the caption";
        EXPECT_EQ(countColouredPixels(image, outline, {16, top - 1, 1, 3}), 0) << "gap for the caption";
        // The caption itself is drawn in the skin's caption colour near the top left.
        EXPECT_GT(countColouredPixels(image, s.getSkinColour(kColourCaption), {10, 0, 40, 15}), 5);

        // Centred: the caption box is the text width plus 4 on each side, the gap starts at 3 + its x.
        const float captionWidth = s.getSmallFont().getStringWidthFloat("Skin") + 8.0f;
        // For example, if the text measured 22 pixels, captionWidth would be 30 and gapStart
        // round(10 + 35) = 45, so column 47 must be empty and column 42 outlined.
        const int gapStart = juce::roundToInt(3.0f + 7.0f + (114.0f - 14.0f - captionWidth) / 2.0f);
        const juce::Image centred = paint(juce::Justification::centredTop);
        // Centring moves the gap away from column 16, which now shows the line.
        EXPECT_GT(countColouredPixels(centred, outline, {16, top - 1, 1, 3}), 0);
        EXPECT_EQ(countColouredPixels(centred, outline, {gapStart + 2, top - 1, 1, 3}), 0);
        EXPECT_GT(countColouredPixels(centred, outline, {gapStart - 3, top - 1, 1, 3}), 0);

        group.setEnabled(false);
        const juce::Image disabled = paint(juce::Justification::left);
        // Disabled, the bottom edge at row 57 is fainter than it is when enabled.
        EXPECT_LT(disabled.getPixelAt(60, 57).getAlpha(), image.getPixelAt(60, 57).getAlpha());
    }
}

// Nothing to measure in a few pixels: the sanitizer builds catch what a
// drawing operation reads or writes out of bounds.
TEST_F(SkinTest, DrawingOperationsAtDegenerateSizesDoNotCrashUnderTheSanitizers)
{
    juce::TextButton button("x");
    juce::ToggleButton toggle("x");
    juce::TextEditor editor;
    juce::Slider slider;
    juce::GroupComponent group("g", "Caption");
    double progress = 0.5;
    juce::ProgressBar bar(progress);
    // Sides 0 to 3 are drawn into a 4 by 4 image, so each call runs its arithmetic on tiny or
    // empty sizes while staying within the canvas.
    for (const int side : {0, 1, 2, 3})
    {
        button.setSize(side, side);
        toggle.setSize(side, side);
        paintImage(4, 4, [&](juce::Graphics& g) {
            light.drawButtonBackground(g, button, juce::Colours::grey, true, false);
            light.drawButtonText(g, button, false, false);
            light.drawToggleButton(g, toggle, false, false);
            light.fillTextEditorBackground(g, side, side, editor);
            light.drawTextEditorOutline(g, side, side, editor);
            light.drawProgressBar(g, bar, side, side, 0.5, "50%");
            for (const auto style : {juce::Slider::LinearHorizontal, juce::Slider::LinearVertical, juce::Slider::LinearBar,
                                     juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueVertical})
                light.drawLinearSlider(g, side / 2, side / 2, side, side, 0.0f, 0.0f, 0.0f, style, slider);
            light.drawTooltip(g, "", side, side);
            light.drawCornerResizer(g, side, side, false, false);
            light.drawGroupComponentOutline(g, side, side, "Caption", juce::Justification::left, group);
        });
    }
}
