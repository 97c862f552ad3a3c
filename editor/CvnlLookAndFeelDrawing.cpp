/*
 * Draws the editor's controls: buttons, tick boxes, progress bars, text editors, linear sliders,
 * tooltips and group frames. Scroll bars, popup menus, combo boxes, window buttons and the corner
 * resizer are passed on to JUCE's LookAndFeel_V1. Colours come from two places: the JUCE colour
 * ids looked up on each component, and the virtual getSkinColour and getShadeAmount, so a subclass
 * such as the dark skin can restyle without changing this code. Helpers in the anonymous namespace
 * build the recurring shapes, mostly rounded boxes whose edges fade in through linear gradients.
 * The class members smallFont, mediumFont, cornerSize and shadowEffect are read here but never
 * changed.
 */
#include "editor/CvnlLookAndFeel.h"

namespace
{
// Stroke width for the outlines of buttons, tick boxes, text editors, slider tracks and thumbs,
// and group frames.
constexpr float kOutlineThickness = 1.25f;
// Returned by getSliderThumbRadius for every slider, whatever its size or style.
constexpr int kSliderThumbRadius = 12;
// Thumb extent along the track; the thumb's radial glow sits at half of it, 6 pixels in from the
// thumb's leading edge.
constexpr float kSliderThumbLength = 12.0f;
// Gap between the thumb and the track's sides across the track, also added to the thumb's start
// along it.
constexpr float kThumbInset = 1.25f;
// Ticks sit at i/12 of the track for i from 1 to 11, so none falls on either end.
constexpr int kSliderTickCount = 11;
// Between a tooltip and the control it was moved off, as JUCE keeps it from the pointer.
constexpr int kTooltipGap = 6;

// Fills one rounded box with a linear gradient from fromPoint to toPoint; the saved state restores
// the caller's fill afterwards, so later setColour calls see the graphics context as it was.
void fillRoundedGradient(juce::Graphics& g, juce::Colour from, juce::Point<float> fromPoint, juce::Colour to,
                         juce::Point<float> toPoint, juce::Rectangle<float> area, float corner)
{
    const juce::Graphics::ScopedSaveState saved(g);
    g.setGradientFill(juce::ColourGradient(from, fromPoint, to, toPoint, false));
    g.fillRoundedRectangle(area, corner);
}

// Darkens the left, top and right edges of a rounded box of size (width, height)
// at (0.5, 0.5); extent is how far each shade reaches in.
void shadeLeftTopRight(juce::Graphics& g, juce::Colour dark, float width, float height, float extent, float corner)
{
    const juce::Colour clear = juce::Colours::transparentBlack;
    // Left shade: dark at x 0.5, clear by x = extent, in a box only corner + extent wide so it
    // stays near the left edge. A text editor 20 high gets extent 9.5.
    fillRoundedGradient(g, dark, {0.5f, 0.5f}, clear, {extent, 0.5f}, {0.5f, 0.5f, corner + extent, height}, corner);
    // Top shade, fading downward over the same extent.
    fillRoundedGradient(g, dark, {0.5f, 0.5f}, clear, {0.5f, extent}, {0.5f, 0.5f, width, corner + extent}, corner);
    // The right shade runs the other way, clear at width - extent and dark at width, so all three
    // darken toward the outer edge.
    fillRoundedGradient(g, clear, {width - extent, 0.5f}, dark, {width, 0.5f}, {width - extent, 0.5f, extent, height},
                        corner);
}

// Used for the range markers; the 0.3-pixel stroke keeps their outline thin next to the 1.25 used
// elsewhere.
void fillAndOutlineTriangle(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
                            juce::Colour fill, juce::Colour outline)
{
    juce::Path triangle;
    triangle.addTriangle(a, b, c);
    g.setColour(fill);
    g.fillPath(triangle);
    g.setColour(outline);
    g.strokePath(triangle, juce::PathStrokeType(0.3f));
}

// Styles whose track runs left to right get the left-top-right shading in
// drawLinearSliderWithMouseState; every other style is shaded on its left, top and bottom edges
// instead.
bool isHorizontalTrack(juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::TwoValueHorizontal ||
           style == juce::Slider::ThreeValueHorizontal;
}

// Only two- and three-value styles get markers; every other style leaves this function without
// drawing.
void drawRangeMarkers(juce::Graphics& g, int x, int y, int w, int h, float minPos, float maxPos,
                      juce::Slider::SliderStyle style, juce::Colour fill, juce::Colour outline)
{
    if (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical)
    {
        // The markers point right, from back to tip, and their widths are capped at 4 and 8
        // pixels. A 20-wide track at x 0 gives cx 10, tip 14 and back 2.
        const float cx = static_cast<float>(x) + static_cast<float>(w) / 2.0f;
        const float tip = cx + juce::jmin(4.0f, 0.3f * static_cast<float>(w));
        const float back = cx - juce::jmin(8.0f, 0.4f * static_cast<float>(w));
        // The min marker reaches 7 pixels above its position and the max marker 7 pixels below its
        // own.
        fillAndOutlineTriangle(g, {tip, minPos}, {back, minPos - 7.0f}, {back, minPos}, fill, outline);
        fillAndOutlineTriangle(g, {tip, maxPos}, {back, maxPos}, {back, maxPos + 7.0f}, fill, outline);
    }
    else if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        // Markers span from 0.6 of the height, less up to 4 pixels, down to 0.9 of the height. A
        // 20-high track at y 0 gives top 8 and base 18.
        const float top = static_cast<float>(y) + 0.6f * static_cast<float>(h) - juce::jmin(4.0f, 0.3f * static_cast<float>(h));
        const float base = static_cast<float>(y) + 0.9f * static_cast<float>(h);
        // The min marker reaches 7 pixels left of its position and the max marker 7 pixels right
        // of its own.
        fillAndOutlineTriangle(g, {minPos, top}, {minPos - 7.0f, base}, {minPos, base}, fill, outline);
        fillAndOutlineTriangle(g, {maxPos, top}, {maxPos, base}, {maxPos + 7.0f, base}, fill, outline);
    }
}

// How far the thumb moves per pixel of slider position; a track no longer than
// its margins leaves the thumb at its start instead of dividing by zero.
float thumbTravelScale(int length, int margin)
{
    const float span = static_cast<float>(length - 2 * margin);
    // 14.5 equals the thumb length plus the inset on both sides (12 + 2 × 1.25). With length 200
    // and margin 12 the scale is 185.5 / 176 ≈ 1.054.
    return span > 0.0f ? (static_cast<float>(length) - 14.5f) / span : 0.0f;
}

void drawSliderThumb(juce::Graphics& g, juce::Rectangle<float> thumb, juce::Point<float> glow,
                     juce::Point<float> rim, juce::Colour fill, juce::Colour outline, float corner)
{
    // Radial gradient from the fill at full alpha at the glow point to the fill's own alpha at the
    // rim point, so a faded thumb stays solid at its centre.
    g.setGradientFill(juce::ColourGradient(fill.withAlpha(1.0f), glow, fill, rim, true));
    g.fillRoundedRectangle(thumb, corner);
    g.setColour(outline);
    g.drawRoundedRectangle(thumb, corner, kOutlineThickness);
}
} // namespace

void CvnlLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool isMouseOver, bool isButtonDown)
{
    // Cuts saturation to 30%. On hover, a pressed button brightens by 0.4. Otherwise a colour
    // brighter than 0.5 darkens by 0.1 and a darker one brightens by 0.1, so hover always moves
    // the colour away from its extreme.
    juce::Colour bc = backgroundColour.withMultipliedSaturation(0.3f);
    if (isMouseOver)
    {
        if (isButtonDown)
            bc = bc.brighter(0.4f);
        else
            bc = bc.getBrightness() > 0.5f ? bc.darker(0.1f) : bc.brighter(0.1f);
    }

    const float w = static_cast<float>(button.getWidth());
    const float h = static_cast<float>(button.getHeight());
    const float cs = cornerSize;
    const juce::Colour shine = bc.brighter(0.99f);
    const juce::Colour clear = juce::Colours::transparentBlack;

    g.setColour(bc);
    g.fillRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, cs);
    // Three shine bands, nearly white from bc.brighter(0.99), fade out over about 9 pixels from
    // the top, left and right edges. The right band's box starts cs further left so that its
    // rounded corner still covers the edge.
    fillRoundedGradient(g, shine, {0.5f, 0.5f}, clear, {0.5f, 9.0f}, {0.5f, 0.5f, w - 1.0f, cs + 9.0f}, cs);
    fillRoundedGradient(g, shine, {0.5f, 0.5f}, clear, {9.0f, 0.5f}, {0.5f, 0.5f, cs + 9.0f, h - 1.0f}, cs);
    fillRoundedGradient(g, clear, {w - 10.0f, 0.5f}, shine, {w - 1.0f, 0.5f},
                        {w - 10.0f - cs, 0.5f, cs + 9.0f, h - 1.0f}, cs);

    // The outline colour is fixed rather than taken from the skin, so it is the same in both
    // skins.
    g.setColour(juce::Colour(0xFF808080));
    g.drawRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, cs, kOutlineThickness);
}

void CvnlLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(smallFont);
    // Disabled buttons draw their text at half alpha; the mouse-over and pressed flags are ignored
    // here.
    g.setColour(button.findColour(juce::TextButton::textColourOnId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    const int w = button.getWidth();
    const int h = button.getHeight();
    // Top and bottom inset is 0.3 of the height capped at 4. Each side gets the smaller of 0.6 of
    // the font height and 2 plus half of halfSide, or a quarter when connected to a neighbour. A
    // 60×24 button with a 20-high font gets yIndent 4, fontHeight 12, halfSide 12 and side indents
    // of 8.
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    const int halfSide = juce::jmin(w, h) / 2;
    const int fontHeight = juce::roundToInt(getTextButtonFont(button, h).getHeight() * 0.6f);
    const int leftIndent = juce::jmin(fontHeight, 2 + halfSide / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontHeight, 2 + halfSide / (button.isConnectedOnRight() ? 4 : 2));

    g.drawText(button.getButtonText(), leftIndent, yIndent + 1, w - leftIndent - rightIndent, h - 2 * yIndent,
               juce::Justification::centred, true);
}

void CvnlLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                                       bool isButtonDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    // The tick area is at most 20 square and 4 smaller than the height, placed 4 pixels in and
    // centred vertically. A 24-high button gives 20 at y 2; a 12-high one gives 8 at y 2.
    const int tickWidth = juce::jmin(20, h - 4);
    drawTickBox(g, button, 4.0f, static_cast<float>((h - tickWidth) / 2), static_cast<float>(tickWidth),
                static_cast<float>(tickWidth), button.getToggleState(), button.isEnabled(), isMouseOver, isButtonDown);

    g.setColour(getSkinColour(kColourText));
    g.setFont(smallFont);
    // Label opacity is 1 while hovered, 0.8 otherwise and 0.5 when disabled; drawFittedText may
    // squash it to 0.7 width over up to 10 lines.
    g.setOpacity(button.isEnabled() ? (button.isMouseOver() ? 1.0f : 0.8f) : 0.5f);
    g.drawFittedText(button.getButtonText(), tickWidth + 5, 6, w - tickWidth - 7, h - 8,
                     juce::Justification::centredLeft, 10, 0.7f);
}

void CvnlLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool isMouseOver, bool)
{
    // The state shows only in the fill colour: kColourTickOn when ticked, kColourPadFill
    // otherwise. No tick mark is drawn.
    const juce::Colour base = getSkinColour(ticked ? kColourTickOn : kColourPadFill);
    const float outlineAlpha = isEnabled ? (isMouseOver ? 1.0f : 0.8f) : 0.2f;

    juce::Path box;
    // A 6×6 rounded square at (0, 2) in a 9×9 unit space, scaled by w/9 and h/9 and moved to (x,
    // y). A 20-pixel tick area gives a box about 13.3 pixels square.
    box.addRoundedRectangle(0.0f, 2.0f, 6.0f, 6.0f, 1.25f);
    const auto toBox = juce::AffineTransform::scale(w / 9.0f, h / 9.0f).translated(x, y);

    g.setGradientFill(juce::ColourGradient(base, x, y, base.brighter(0.4f), x + w / 9.0f, 0.0f, true));
    g.fillPath(box, toBox);
    g.setColour(getSkinColour(kColourOutline).withAlpha(outlineAlpha));
    g.strokePath(box, juce::PathStrokeType(kOutlineThickness), toBox);
}

void CvnlLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                      double progress, const juce::String& textToShow)
{
    // Negative progress, and progress of 1 or more, go to LookAndFeel_V2's drawing; only values in
    // [0, 1) get the flat bar below.
    if (progress < 0.0 || progress >= 1.0)
    {
        juce::LookAndFeel_V2::drawProgressBar(g, bar, width, height, progress, textToShow);
        return;
    }

    const juce::Colour background = bar.findColour(juce::ProgressBar::backgroundColourId);
    const juce::Colour foreground = bar.findColour(juce::ProgressBar::foregroundColourId);
    g.fillAll(background);
    g.setColour(foreground);
    // Fill width is progress times the inner width, clamped to 0 … width - 2, inside a 1-pixel
    // border. Progress 0.5 on a 102-wide bar fills 50 pixels from x 1.
    g.fillRect(1, 1, juce::jmin(juce::jmax(0, juce::roundToInt(progress * (width - 2))), width - 2), height - 2);

    if (textToShow.isNotEmpty())
    {
        // Text colour is picked to contrast with both colours, since the text can lie over the
        // filled and the empty part at once.
        g.setColour(juce::Colour::contrasting(background, foreground));
        g.setFont(smallFont.withHeight(0.6f * static_cast<float>(height)));
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void CvnlLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height,
                                          int buttonDirection, bool isScrollbarVertical, bool isMouseOver,
                                          bool isButtonDown)
{
    juce::LookAndFeel_V1::drawScrollbarButton(g, bar, width, height, buttonDirection, isScrollbarVertical,
                                              isMouseOver, isButtonDown);
}

void CvnlLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                    bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V1::drawScrollbar(g, bar, x, y, width, height, isScrollbarVertical, thumbStartPosition,
                                        thumbSize, isMouseOver, isMouseDown);
}

juce::ImageEffectFilter* CvnlLookAndFeel::getScrollbarEffect()
{
    // Points at a member, so the same filter object serves every scroll bar and lives as long as
    // this look-and-feel.
    return &shadowEffect;
}

void CvnlLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const juce::Colour background = editor.findColour(juce::TextEditor::backgroundColourId);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    g.setColour(background);
    g.fillRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, cornerSize);
    // The shade reaches half the height in from each edge, so on a 20-high editor the left, top
    // and right shades meet around the middle.
    shadeLeftTopRight(g, background.darker(0.3f), w - 1.0f, h - 1.0f, h / 2.0f - 0.5f, cornerSize);
}

void CvnlLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Disabled editors get no outline at all, not a faded one.
    if (!editor.isEnabled())
        return;
    g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(width) - 1.0f, static_cast<float>(height) - 1.0f,
                           cornerSize, kOutlineThickness);
}

void CvnlLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    juce::LookAndFeel_V1::drawPopupMenuBackground(g, width, height);
}

void CvnlLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                            juce::MenuBarComponent& bar)
{
    juce::LookAndFeel_V1::drawMenuBarBackground(g, width, height, isMouseOverBar, bar);
}

void CvnlLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                   int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    juce::LookAndFeel_V1::drawComboBox(g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font CvnlLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // Height is 0.85 of the box, capped at 15: a 20-high box gets 15 and a 16-high box gets 13.6,
    // both drawn 10% narrower.
    return mediumFont.withHeight(juce::jmin(0.85f * static_cast<float>(box.getHeight()), 15.0f))
        .withHorizontalScale(0.9f);
}

void CvnlLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    // Passes the slider's own hover-or-drag state; the WithMouseState form lets a caller supply a
    // different one.
    drawLinearSliderWithMouseState(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider,
                                   slider.isMouseOverOrDragging());
}

void CvnlLookAndFeel::drawLinearSliderWithMouseState(juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                                     juce::Slider::SliderStyle style, juce::Slider& slider,
                                                     bool mouseOverOrDragging)
{
    // Bar style is a plain rectangle from x to the position with a half-alpha border in the text
    // colour; the track, markers, ticks and thumb below are skipped.
    if (style == juce::Slider::LinearBar)
    {
        const int barWidth = static_cast<int>(sliderPos) - x;
        g.setColour(slider.findColour(juce::Slider::thumbColourId));
        g.fillRect(x, y, barWidth, height);
        g.setColour(slider.findColour(juce::Slider::textBoxTextColourId).withMultipliedAlpha(0.5f));
        g.drawRect(x, y, barWidth, height);
        return;
    }

    const bool enabled = slider.isEnabled();
    // Track outline and thumb are full alpha when hovered or dragged, half otherwise, and 0.35
    // when disabled.
    const float alpha = enabled ? (mouseOverOrDragging ? 1.0f : 0.5f) : 0.35f;
    const float right = static_cast<float>(2 * x + width - 1);
    const float bottom = static_cast<float>(2 * y + height - 1);
    const float cs = cornerSize;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    const juce::Colour track = slider.findColour(juce::Slider::trackColourId);
    g.setColour(track);
    g.fillRoundedRectangle(0.5f, 0.5f, right, bottom, cs);
    const juce::Colour dark = track.darker(getShadeAmount());
    if (isHorizontalTrack(style))
    {
        shadeLeftTopRight(g, dark, right, bottom, h / 2.0f - 0.5f, cs);
    }
    else
    {
        // Vertical tracks shade their left, top and bottom edges, each reaching half the width in.
        const float extent = w / 2.0f - 0.5f;
        const juce::Colour clear = juce::Colours::transparentBlack;
        fillRoundedGradient(g, dark, {0.5f, 0.5f}, clear, {extent, 0.5f}, {0.5f, 0.5f, cs + extent, bottom}, cs);
        fillRoundedGradient(g, dark, {0.5f, 0.5f}, clear, {0.5f, extent}, {0.5f, 0.5f, right, cs + bottom}, cs);
        fillRoundedGradient(g, clear, {0.5f, bottom - extent}, dark, {0.5f, bottom},
                            {0.5f, bottom - extent - cs, right, cs + extent}, cs);
    }

    g.setColour(slider.findColour(juce::Slider::textBoxOutlineColourId).withAlpha(alpha));
    g.drawRoundedRectangle(0.5f, 0.5f, right, bottom, cs, kOutlineThickness);

    const juce::Colour fill = slider.findColour(juce::Slider::thumbColourId).withAlpha(alpha);
    const juce::Colour outline = getSkinColour(kColourOutline).withAlpha(enabled ? 1.0f : 0.35f);
    // Markers are drawn before the ticks and the thumb, so the thumb paints over any marker at the
    // same place.
    drawRangeMarkers(g, x, y, width, height, minSliderPos, maxSliderPos, style, fill, outline);

    // Ticks use the outline colour at 0.2 alpha and fill only the lower part of the track, from
    // 0.65 of its depth to 1.25 from the far edge.
    g.setColour(outline.withAlpha(0.2f));
    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        for (int i = 1; i <= kSliderTickCount; ++i)
        {
            // Spacing is (w + 0.625) / 12: a 120-wide track gets ticks about 10.05 apart, from x +
            // 10.05 to x + 110.6.
            const float tickX = static_cast<float>(x) + static_cast<float>(i) * (w + 0.625f) / 12.0f;
            g.drawLine(tickX, 0.65f * h, tickX, h - 1.25f, 1.0f);
        }
        // The margin passed is x itself. With width 200, x 12 and sliderPos 100, left = 1.25 + 88
        // × 185.5 / 176 = 94; a position at x puts the thumb at 1.25.
        const float left = kThumbInset + (sliderPos - static_cast<float>(x)) * thumbTravelScale(width, x);
        const float cy = static_cast<float>(y) + kThumbInset + (h - 2.0f * kThumbInset) / 2.0f;
        // The glow point sits 6 pixels in, half the thumb length, and the rim point sits on the
        // thumb's left edge, both at mid-height.
        drawSliderThumb(g, {left, static_cast<float>(y) + kThumbInset, kSliderThumbLength, h - 2.0f * kThumbInset},
                        {left + 6.0f, cy}, {left, cy}, fill, outline, cs);
    }
    else if (style == juce::Slider::LinearVertical || style == juce::Slider::ThreeValueVertical)
    {
        for (int i = 1; i <= kSliderTickCount; ++i)
        {
            // The vertical form of the same 11 ticks, spaced h / 12 with no extra offset.
            const float tickY = static_cast<float>(y) + static_cast<float>(i) * h / 12.0f;
            g.drawLine(0.65f * w, tickY, w - 1.25f, tickY, 1.0f);
        }
        // Same mapping as the horizontal thumb, using height and y; the glow point is 6 pixels
        // below the thumb's top.
        const float top = kThumbInset + (sliderPos - static_cast<float>(y)) * thumbTravelScale(height, y);
        const float cx = static_cast<float>(x) + kThumbInset + (w - 2.0f * kThumbInset) / 2.0f;
        drawSliderThumb(g, {static_cast<float>(x) + kThumbInset, top, w - 2.0f * kThumbInset, kSliderThumbLength},
                        {cx, top + 6.0f}, {static_cast<float>(x) + kThumbInset, top + 6.0f}, fill, outline, cs);
    }
}

int CvnlLookAndFeel::getSliderThumbRadius(juce::Slider&)
{
    return kSliderThumbRadius;
}

juce::Button* CvnlLookAndFeel::createSliderButton(juce::Slider& slider, bool isIncrement)
{
    return juce::LookAndFeel_V1::createSliderButton(slider, isIncrement);
}

juce::ImageEffectFilter* CvnlLookAndFeel::getSliderEffect(juce::Slider&)
{
    return &shadowEffect;
}

void CvnlLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    // A 1-pixel outline drawn over the background fill, in the skin's tooltip outline colour.
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);

    juce::AttributedString layoutText;
    layoutText.setJustification(juce::Justification::centred);
    layoutText.append(text, smallFont.withHeight(12.0f), findColour(juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    // Lines are balanced and kept within 400 pixels, then the layout is drawn over the whole
    // tooltip area.
    layout.createLayoutWithBalancedLineLengths(layoutText, 400.0f);
    layout.draw(g, {static_cast<float>(width), static_cast<float>(height)});
}

// A tooltip over its own control would take the clicks meant for it: JUCE
// gives a click to no component where a window of its own lies in front, and
// the timbre box's tooltip opens over the box's right end. It goes below the
// control in the screen's upper half, above it in the lower half.
juce::Rectangle<int> CvnlLookAndFeel::getTooltipBounds(const juce::String& text, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    // Starts from LookAndFeel_V1's placement and only moves it when it overlaps the control under
    // the main mouse source.
    juce::Rectangle<int> tip = juce::LookAndFeel_V1::getTooltipBounds(text, screenPos, parentArea);
    const juce::Component* const control = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const juce::Rectangle<int> area = control != nullptr ? control->getScreenBounds() : juce::Rectangle<int>();
    if (!tip.intersects(area))
        return tip;
    // With the pointer below the parent area's centre, the tip goes kTooltipGap above the
    // control's top, otherwise that gap below its bottom; the result is then kept inside the
    // parent area.
    tip.setY(screenPos.y > parentArea.getCentreY() ? area.getY() - tip.getHeight() - kTooltipGap : area.getBottom() + kTooltipGap);
    return tip.constrainedWithin(parentArea);
}

void CvnlLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    juce::LookAndFeel_V1::drawCornerResizer(g, w, h, isMouseOver, isMouseDragging);
}

void CvnlLookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                    juce::ResizableWindow&)
{
    g.fillAll(juce::Colour(0xFFFF0000));
}

juce::Button* CvnlLookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Only close, minimise and maximise get a LookAndFeel_V1 button; any other type returns null,
    // and the window gets no button for it.
    const bool known = buttonType == juce::DocumentWindow::closeButton ||
                       buttonType == juce::DocumentWindow::minimiseButton ||
                       buttonType == juce::DocumentWindow::maximiseButton;
    return known ? juce::LookAndFeel_V1::createDocumentWindowButton(buttonType) : nullptr;
}

void CvnlLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                                    int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                    juce::Button* maximiseButton, juce::Button* closeButton,
                                                    bool positionTitleBarButtonsOnLeft)
{
    juce::LookAndFeel_V1::positionDocumentWindowButtons(window, titleBarX, titleBarY, titleBarW, titleBarH,
                                                        minimiseButton, maximiseButton, closeButton,
                                                        positionTitleBarButtonsOnLeft);
}

void CvnlLookAndFeel::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                                const juce::Justification& position, juce::GroupComponent& group)
{
    constexpr float indent = 3.0f;
    constexpr float captionGap = 4.0f;
    const juce::Font font = smallFont;
    // The frame's top line runs 3 pixels above the caption font's ascent, so the line passes
    // behind the caption text.
    const float y = font.getAscent() - 3.0f;
    const float w = juce::jmax(0.0f, static_cast<float>(width) - 2.0f * indent);
    const float h = juce::jmax(0.0f, static_cast<float>(height) - y - indent);
    // The corner never exceeds half of either side, so a small group still gets a valid rounded
    // frame.
    const float corner = juce::jmin(cornerSize, w / 2.0f, h / 2.0f);

    // Empty text gets no gap. Otherwise the width is the text plus 4 each side, capped so both
    // corners and gaps fit. With w 194 and corner 5 the cap is 176, so 50-pixel text gets 58.
    const float captionWidth = text.isEmpty() ? 0.0f
                                              : juce::jlimit(0.0f, juce::jmax(0.0f, w - 2.0f * corner - 2.0f * captionGap),
                                                             font.getStringWidthFloat(text) + 2.0f * captionGap);
    // With corner 5, w 194 and a caption 58 wide, captionX is 9 on the left, 68 when centred and
    // 127 on the right.
    float captionX = corner + captionGap;
    if (position.testFlags(juce::Justification::horizontallyCentred))
        captionX = corner + (w - 2.0f * corner - captionWidth) / 2.0f;
    else if (position.testFlags(juce::Justification::right))
        captionX = w - corner - captionWidth - captionGap;

    juce::Path frame;
    // The frame is one open path from the caption's right end round to its left end, leaving the
    // gap in which the caption text is drawn.
    frame.startNewSubPath(indent + captionX + captionWidth, y);
    frame.lineTo(indent + w - corner, y);
    addFrameSidesAndCorners(frame, indent, y, w, h, corner);
    frame.lineTo(indent + captionX, y);

    const float alpha = group.isEnabled() ? 1.0f : 0.5f;
    g.setColour(getSkinColour(kColourOutline).withMultipliedAlpha(alpha));
    g.strokePath(frame, juce::PathStrokeType(kOutlineThickness));

    g.setColour(getSkinColour(kColourCaption).withMultipliedAlpha(alpha));
    g.setFont(font);
    // The caption goes in a 15-pixel strip at the top, aligned with the gap in the frame.
    g.drawText(text, juce::roundToInt(indent + captionX), 0, juce::roundToInt(captionWidth), 15,
               juce::Justification::centred, true);
}
