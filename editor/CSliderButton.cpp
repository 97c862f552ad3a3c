/*
 * Makes a two-state switch out of CSlider and paints it. The constructor fixes a 0..1 range with
 * step 1 and no text box. A press records the state before CSlider handles it, and the release
 * toggles only on a plain click that left the state unchanged; it then closes the gesture itself
 * instead of calling CSlider's release. Painting needs a CvnlLookAndFeel and otherwise draws
 * nothing; it draws the track, then the two lock icons, then the knob on top at the left or right.
 */
#include "editor/CSliderButton.h"

#include "editor/CvnlLookAndFeel.h"
#include "editor/ShadedPanel.h"

#include <algorithm>

namespace
{
// The knob is 42/66 of the switch width, so it scales with the component.
constexpr int kKnobWidthOfReference = 42;
constexpr int kReferenceWidth = 66;
// At the reference width of 66 the on knob spans 24..66 and ends at the right edge.
constexpr float kKnobOnX = 24.0f;
constexpr float kOutlineThickness = 1.25f;
constexpr float kLockRadius = 2.5f;
constexpr float kShineLength = 10.0f;
} // namespace

CSliderButton::CSliderButton(const juce::String& name) : CSlider(name)
{
    setRange(0.0, 1.0, 1.0);
    setSliderStyle(kLinearHorizontal);
    setTextBoxStyle(kNoTextBox, false, 0, 0);
}

void CSliderButton::setOn(bool on, bool notify)
{
    // Skipping an unchanged state avoids a notification when nothing moved.
    if (isEnabled() && on != isOn())
        setValue(on ? 1.0 : 0.0, notify, false);
}

void CSliderButton::mouseDown(const juce::MouseEvent& e)
{
    wasOn = isOn();
    CSlider::mouseDown(e);
}

void CSliderButton::mouseUp(const juce::MouseEvent& e)
{
    // Example: off, plain click, so wasOn and isOn are both false and the switch turns on. If the
    // press itself already changed the value, this check stops a second toggle.
    if (e.mouseWasClicked() && isOn() == wasOn)
        setOn(!isOn(), true);
    // Closes the gesture the press opened, since CSlider::mouseUp is not called here.
    finishGesture();
}

void CSliderButton::paint(juce::Graphics& g)
{
    auto* skin = dynamic_cast<CvnlLookAndFeel*>(&getLookAndFeel());
    if (skin == nullptr)
        return;
    paintTrack(g, *skin);
    paintKnob(g, *skin);
}

void CSliderButton::paintTrack(juce::Graphics& g, CvnlLookAndFeel& skin)
{
    const float cs = skin.getCornerSize();
    const float fi = skin.getFrameInset();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const bool enabled = isEnabled();
    // The outline alpha is 1 while hovered or dragged, 0.5 when idle and 0.35 when disabled.
    const float outlineAlpha = enabled ? (isMouseOverOrDragging() ? 1.0f : 0.5f) : 0.35f;
    const juce::Colour track = findColour(juce::Slider::trackColourId);

    paintShadedPanel(g, track.withAlpha(enabled ? 1.0f : 0.3f), track.darker(skin.getShadeAmount()), w, h, fi, cs);

    paintLocks(g, track);

    g.setColour(findColour(juce::Slider::textBoxOutlineColourId).withAlpha(outlineAlpha));
    g.drawRoundedRectangle(fi, fi, w - 2.0f * fi, h - 2.0f * fi, cs, kOutlineThickness);
}

// Closed lock on the left, open lock on the right; the open lock's ring fades
// out towards its lower left.
void CSliderButton::paintLocks(juce::Graphics& g, juce::Colour track)
{
    const float w = static_cast<float>(getWidth());
    const juce::Colour icon = track.darker(0.6f).withAlpha(isEnabled() ? 1.0f : 0.5f);
    // Rounds 0.45 of the height to the nearest pixel, for example 24 gives 10.8 + 0.5 = 11.3, so
    // the lock bodies start at y 11.
    const int yc = static_cast<int>(0.45f * static_cast<float>(getHeight()) + 0.5f);
    const float top = static_cast<float>(yc);

    g.setColour(icon);
    g.fillRoundedRectangle(8.0f, top, 10.0f, 8.0f, kLockRadius);
    // The ring's centre is at x 9.25 + 3.75 = 13, the centre of the body spanning 8..18, and it
    // rises 4.8 above the body's top.
    g.drawEllipse(9.25f, top - 4.8f, 7.5f, 8.0f, kLockRadius);

    g.fillRoundedRectangle(w - 18.0f, top, 10.0f, 8.0f, kLockRadius);
    // The open ring sits 6 above the body's top and is shifted right; for width 66, lx = int(48 +
    // 4.25 + 0.5) = 52, so its centre at 56 is 3 right of the body's centre at 53.
    const float lx = static_cast<float>(static_cast<int>(w - 18.0f + 4.25f + 0.5f));
    const float ly = static_cast<float>(static_cast<int>(top - 6.0f + 0.5f));
    // The ramp runs over about one pixel each way, so it acts almost as a cut that leaves the
    // lower-left part of the ring clear.
    g.setGradientFill(juce::ColourGradient(icon.withAlpha(0.0f), lx + 1.0f, ly + 4.0f, icon, lx + 2.0f, ly + 3.0f, false));
    g.drawEllipse(lx, ly, 8.0f, 8.0f, kLockRadius);
}

void CSliderButton::paintKnob(juce::Graphics& g, CvnlLookAndFeel& skin)
{
    const float cs = skin.getCornerSize();
    const float h = static_cast<float>(getHeight());
    const float kw = static_cast<float>(getWidth() * kKnobWidthOfReference) / static_cast<float>(kReferenceWidth);
    const float kx = isOn() ? kKnobOnX : 0.0f;
    const bool enabled = isEnabled();
    const float textAlpha = enabled ? 1.0f : 0.4f;

    juce::Colour base = skin.getSkinColour(kColourPadFill).withMultipliedSaturation(0.3f);
    // Dark bases brighten and bright ones darken, so hovering shows a contrast with either skin.
    if (enabled && isMouseOverOrDragging())
        base = base.getBrightness() > 0.5f ? base.darker(0.1f) : base.brighter(0.1f);
    const juce::Colour shine = base.brighter(0.99f);
    const juce::Colour clear = juce::Colours::transparentBlack;

    // Three passes over the same shape: a vertical shine over the top 10 pixels, then 10-pixel
    // horizontal shines that fade in from the left and right edges.
    g.setGradientFill(juce::ColourGradient(shine, kx, 0.0f, base, kx, kShineLength, false));
    g.fillRoundedRectangle(kx, 0.0f, kw, h, cs);
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.setGradientFill(juce::ColourGradient(shine, kx, 0.0f, clear, kx + kShineLength, 0.0f, false));
        g.fillRoundedRectangle(kx, 0.0f, kw, h, cs);
    }
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.setGradientFill(juce::ColourGradient(clear, kx + kw - kShineLength, 0.0f, shine, kx + kw, 0.0f, false));
        g.fillRoundedRectangle(kx, 0.0f, kw, h, cs);
    }

    g.setColour(skin.getSkinColour(kColourOutline).withAlpha(textAlpha));
    // Inset by half a pixel so the stroke stays inside the knob.
    g.drawRoundedRectangle(kx + 0.5f, 0.5f, kw - 1.0f, h - 1.0f, cs, kOutlineThickness);

    g.setColour(skin.getSkinColour(kColourText).withAlpha(textAlpha));
    g.setFont(skin.getSmallFont());
    // proportionOfHeight rounds 0.3 of the height, so for any height of 2 or more this gives 1.
    const int textTop = std::min(1, proportionOfHeight(0.3f));
    g.drawText(getName(), static_cast<int>(kx + 1.5f), textTop, static_cast<int>(kw - 0.5f), static_cast<int>(h + 0.5f),
               juce::Justification::centred, false);
}
