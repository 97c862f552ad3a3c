/*
 * Implements a slider component that draws itself: it keeps a current value and, for the two-value
 * and three-value styles, a minimum and a maximum, each snapped to the interval and clamped to the
 * range. Skin calls, child creation and drawing go through the juce::Slider that skinProxy.mirror
 * returns for the current style. A press picks a thumb and calls sendDragStart. Each drag then
 * computes a value from the rotary angle, the absolute pointer position or the Ctrl velocity and
 * applies it, and the release calls sendDragEnd. Wheel moves, committed text edits and inc/dec
 * clicks also wrap their single change in drag start and drag end callbacks.
 */
#include "editor/CSlider.h"

#include "editor/CvnlLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rotary travel limits in radians, on the scale atan2(dx, -dy) yields in handleRotaryDrag: zero
// straight up and growing clockwise. The end lies past 2π, so the travel crosses angle zero.
constexpr double kRotaryStart = 3.7699112f;
constexpr double kRotaryEnd = 8.796459f;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
// In the rotary drag and inc/dec styles, this many pixels of drag cross the whole range; a
// 50-pixel drag adds 0.2 to the proportion.
constexpr int kPixelsForFullDragExtent = 250;
constexpr double kVelocitySensitivity = 1.0;
constexpr double kVelocityOffset = 0.0;
constexpr int kVelocityThreshold = 1;
// Share of the range moved per unit of wheel delta; the finer step applies while Ctrl is held. A
// delta of 1 moves 0.15 of the range.
constexpr double kWheelStep = 0.15;
constexpr double kFineWheelStep = 0.03;
// While Shift is held, snapValue rounds to multiples of 1/24: for example, 0.30 becomes
// round(7.2)/24 = 7/24, about 0.2917.
constexpr double kSnapStepsPerUnit = 24.0;
// Drags on the inc/dec style start to change the value only after the pointer has moved more than
// this many pixels.
constexpr int kIncDecDragThreshold = 10;
constexpr int kMaxDecimalPlaces = 7;

// Decimals of the value text: one fewer than seven for every trailing zero of
// the interval's digits at 1e-7; intervals that vanish at that scale count as
// continuous.
int decimalPlacesFor(double interval)
{
    double digits = std::trunc(std::abs(interval) * 1.0e7);
    int places = kMaxDecimalPlaces;
    // For example, an interval of 0.01 gives digits 100000; five trailing zeros are stripped,
    // leaving 2 places. An interval of 1 gives 0 places, which means integer text.
    while (digits >= 1.0 && std::fmod(digits, 10.0) == 0.0)
    {
        --places;
        digits /= 10.0;
    }
    return places;
}

juce::String nearestIntegerText(double value)
{
    const double nearest = std::nearbyint(value);
    // Converting to int64 is defined only below about 9.2e18 in magnitude, so larger values fall
    // back to the text of the double.
    if (std::abs(nearest) < 9.0e18)
        return juce::String(static_cast<juce::int64>(nearest));
    return juce::String(nearest);
}

double smallestAngleBetween(double a1, double a2)
{
    // Allows one wrap of 2π in either direction, and no more.
    return std::min({std::abs(a1 - a2), std::abs(a1 + kTwoPi - a2), std::abs(a2 + kTwoPi - a1)});
}
} // namespace

CSlider::CSlider(const juce::String& name) : juce::Component(name)
{
    setRepaintsOnMouseActivity(true);
    // Creates the text box and buttons that the starting style and text box position call for.
    lookAndFeelChanged();
}

CSlider::~CSlider() = default;

void CSlider::setRange(double newMinimum, double newMaximum, double newInterval)
{
    // Leaves the value, text and listeners untouched when nothing changes.
    if (minimum == newMinimum && maximum == newMaximum && interval == newInterval)
        return;
    minimum = newMinimum;
    maximum = newMaximum;
    interval = newInterval;
    numDecimalPlaces = decimalPlacesFor(newInterval);
    // Setting the stored values again clamps them into the new range and onto the new interval
    // without notifying listeners.
    if (isTwoValue())
    {
        setMinValue(valueMin, false, false);
        setMaxValue(valueMax, false, false);
    }
    else
    {
        setValue(currentValue, false, false);
    }
    updateText();
}

void CSlider::setSliderStyle(int newStyle)
{
    // Styles outside 0 to kThreeValueVertical are ignored. lookAndFeelChanged rebuilds the
    // children because the text box and buttons depend on the style.
    if (newStyle == style || !juce::isPositiveAndNotGreaterThan(newStyle, static_cast<int>(kThreeValueVertical)))
        return;
    style = newStyle;
    repaint();
    lookAndFeelChanged();
}

void CSlider::setTextBoxStyle(int position, bool isReadOnly, int width, int height)
{
    // Positions outside 0 to kTextBoxBelow become kNoTextBox.
    textBoxPos = juce::isPositiveAndNotGreaterThan(position, static_cast<int>(kTextBoxBelow)) ? position : kNoTextBox;
    editableText = !isReadOnly;
    textBoxWidth = width;
    textBoxHeight = height;
    repaint();
    lookAndFeelChanged();
}

double CSlider::constrainedValue(double value) const
{
    // Rounds to the nearest step counted from minimum: with minimum 0 and interval 0.25, a value
    // of 0.6 gives floor(2.4 + 0.5) = 2, so 0.5.
    if (interval > 0.0)
        value = minimum + interval * std::floor((value - minimum) / interval + 0.5);
    // NaN and an empty or inverted range both give minimum.
    if (std::isnan(value) || value <= minimum || maximum <= minimum)
        return minimum;
    return value >= maximum ? maximum : value;
}

void CSlider::notify(bool sendUpdate, bool sendSynchronously)
{
    if (!sendUpdate)
        return;
    // Synchronous delivery calls the listeners now and drops any queued update; otherwise the
    // listeners are called later from the message loop. The valueChanged hook runs immediately in
    // both cases.
    if (sendSynchronously)
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
    valueChanged();
}

void CSlider::setValue(double newValue, bool sendUpdate, bool sendSynchronously)
{
    double value = constrainedValue(newValue);
    // In the three-value styles, the current value is kept between valueMin and valueMax.
    if (isThreeValue())
        value = value < valueMin ? valueMin : (valueMax < value ? valueMax : value);
    // An unchanged value produces no repaint and no notification.
    if (value == currentValue)
        return;
    // Any half-typed text in the value box is discarded before it is overwritten.
    if (valueBox != nullptr)
        valueBox->hideEditor(true);
    currentValue = value;
    updateText();
    repaint();
    notify(sendUpdate, sendSynchronously);
}

void CSlider::setMinValue(double newValue, bool sendUpdate, bool sendSynchronously)
{
    // The minimum can never pass the maximum in the two-value styles, and can never pass the
    // current value in the others. setMaxValue mirrors this.
    const double value = std::min(constrainedValue(newValue), isTwoValue() ? valueMax : currentValue);
    if (value == valueMin)
        return;
    valueMin = value;
    repaint();
    notify(sendUpdate, sendSynchronously);
}

void CSlider::setMaxValue(double newValue, bool sendUpdate, bool sendSynchronously)
{
    const double value = std::max(constrainedValue(newValue), isTwoValue() ? valueMin : currentValue);
    if (value == valueMax)
        return;
    valueMax = value;
    repaint();
    notify(sendUpdate, sendSynchronously);
}

void CSlider::setDoubleClickReturnValue(bool, double value)
{
    // The bool argument is unused; only the value is stored, for setReturnValue.
    doubleClickReturnValue = value;
}

void CSlider::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.add(listener);
}

double CSlider::getValueFromText(const juce::String& text)
{
    // Leading spaces and any run of '+' signs are removed, so " ++ 1.5dB" becomes "1.5dB" and
    // parses to 1.5.
    juce::String number = text.trimStart();
    while (number.startsWithChar('+'))
        number = number.substring(1).trimStart();
    return number.initialSectionContainingOnly("0123456789.,-").getDoubleValue();
}

juce::String CSlider::getTextFromValue(double value)
{
    // With 2 places, 3.14159 gives "3.14"; with none, 2.6 gives "3".
    if (numDecimalPlaces > 0)
        return juce::String(value, numDecimalPlaces);
    return nearestIntegerText(value);
}

double CSlider::proportionOfLengthToValue(double proportion)
{
    // A linear map: proportion 0.25 over the range 10 to 30 gives 15.
    return minimum + (maximum - minimum) * proportion;
}

double CSlider::valueToProportionOfLength(double value)
{
    return (value - minimum) / (maximum - minimum);
}

double CSlider::snapValue(double attemptedValue, bool)
{
    // Reads the live keyboard state rather than an event's modifiers. The result is not limited to
    // the range; setValue clamps and re-quantises it afterwards.
    if (!juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown())
        return attemptedValue;
    return std::nearbyint(attemptedValue * kSnapStepsPerUnit) / kSnapStepsPerUnit;
}

void CSlider::updateText()
{
    if (valueBox != nullptr)
        valueBox->setText(getTextFromValue(currentValue), juce::dontSendNotification);
}

bool CSlider::isHorizontal() const
{
    return style == kLinearHorizontal || style == kTwoValueHorizontal || style == kThreeValueHorizontal;
}

bool CSlider::isVertical() const
{
    return style == kLinearVertical || style == kTwoValueVertical || style == kThreeValueVertical;
}

bool CSlider::isTwoValue() const
{
    return style == kTwoValueHorizontal || style == kTwoValueVertical;
}

bool CSlider::isThreeValue() const
{
    return style == kThreeValueHorizontal || style == kThreeValueVertical;
}

bool CSlider::dragsAlongX() const
{
    // The linear bar and the rotary horizontal-drag style are also driven by x.
    return isHorizontal() || style == kLinearBar || style == kRotaryHorizontalDrag;
}

float CSlider::getLinearSliderPos(double value)
{
    double proportion;
    // An empty range puts the thumb in the middle of the travel, and out-of-range values pin it to
    // the ends.
    if (maximum <= minimum)
        proportion = 0.5;
    else if (value < minimum)
        proportion = 0.0;
    else if (value > maximum)
        proportion = 1.0;
    else
        proportion = valueToProportionOfLength(value);
    // Flipped so that larger values sit higher: with start 10 and size 200, a proportion of 0.25
    // gives 60 horizontally and 160 vertically.
    if (isVertical() || style == kIncDecButtons)
        proportion = 1.0 - proportion;
    return static_cast<float>(sliderRegionStart + proportion * sliderRegionSize);
}

juce::Slider::LookAndFeelMethods& CSlider::skin()
{
    return getLookAndFeel();
}

void CSlider::lookAndFeelChanged()
{
    // Keeps the shown text across the rebuild of the children.
    const juce::String text = valueBox != nullptr ? valueBox->getText() : getTextFromValue(currentValue);
    // The children are discarded and created again because the new skin makes them.
    valueBox.reset();
    incButton.reset();
    decButton.reset();
    if (textBoxPos != kNoTextBox)
        createTextBox(text);
    if (style == kIncDecButtons)
        createButtons();
    setComponentEffect(skin().getSliderEffect(skinProxy.mirror(*this, style)));
    // Lays out the new children straight away.
    resized();
    repaint();
}

void CSlider::createTextBox(const juce::String& text)
{
    valueBox.reset(skin().createSliderTextBox(skinProxy.mirror(*this, style)));
    addAndMakeVisible(*valueBox);
    valueBox->setWantsKeyboardFocus(false);
    valueBox->setText(text, juce::dontSendNotification);
    // Editability is fixed when the box is made, from the enabled state at that moment.
    valueBox->setEditable(editableText && isEnabled());
    valueBox->addListener(this);
    // On the linear bar the box covers the whole slider, so the slider listens to the box's mouse
    // events to keep dragging possible.
    if (style == kLinearBar)
        valueBox->addMouseListener(this, false);
    // The tooltip is copied when the box is created and is not updated later.
    valueBox->setTooltip(getTooltip());
}

void CSlider::createButtons()
{
    juce::Slider& proxy = skinProxy.mirror(*this, style);
    incButton.reset(skin().createSliderButton(proxy, true));
    decButton.reset(skin().createSliderButton(proxy, false));
    for (juce::Button* button : {incButton.get(), decButton.get()})
    {
        addAndMakeVisible(*button);
        button->addListener(this);
        // Holding a button repeats its click after 300 ms, then every 100 ms, with the interval
        // shrinking towards 20 ms.
        button->setRepeatSpeed(300, 100, 20);
    }
    incButton->addMouseListener(decButton.get(), false);
    decButton->addMouseListener(incButton.get(), false);
}

void CSlider::resized()
{
    juce::Rectangle<int> sliderArea = getLocalBounds();
    // The text box takes its share first, and the rest is the travel area.
    layoutTextBox(sliderArea);
    layoutTravel(sliderArea);
    if (style == kIncDecButtons)
        layoutButtons();
}

void CSlider::layoutTextBox(juce::Rectangle<int>& sliderArea)
{
    const int w = getWidth();
    const int h = getHeight();
    if (style == kLinearBar)
    {
        if (valueBox != nullptr)
            valueBox->setBounds(0, 0, w, h);
        return;
    }
    const bool beside = textBoxPos == kTextBoxLeft || textBoxPos == kTextBoxRight;
    // A box beside the slider leaves it at least 30 pixels; a box above or below leaves it at
    // least 15. For example, width 100 with textBoxWidth 80 on the left gives a box 70 wide.
    const int tbw = std::max(0, std::min(textBoxWidth, beside ? w - 30 : w));
    const int tbh = std::max(0, std::min(textBoxHeight, beside ? h : h - 15));
    juce::Rectangle<int> box;
    switch (textBoxPos)
    {
        case kTextBoxLeft:
            box = {0, (h - tbh) / 2, tbw, tbh};
            sliderArea = {tbw, 0, w - tbw, h};
            break;
        case kTextBoxRight:
            box = {w - tbw, (h - tbh) / 2, tbw, tbh};
            sliderArea = {0, 0, w - tbw, h};
            break;
        case kTextBoxAbove:
            box = {(w - tbw) / 2, 0, tbw, tbh};
            sliderArea = {0, tbh, w, h - tbh};
            break;
        case kTextBoxBelow:
            box = {(w - tbw) / 2, h - tbh, tbw, tbh};
            sliderArea = {0, 0, w, h - tbh};
            break;
        // With no text box, the slider keeps its whole area and the box bounds stay empty.
        default:
            break;
    }
    if (valueBox != nullptr)
        valueBox->setBounds(box);
}

void CSlider::layoutTravel(const juce::Rectangle<int>& sliderArea)
{
    // Insetting by the thumb radius keeps the thumb centre off the ends: an area 200 wide with
    // radius 8 gives start x + 8 and size 184.
    const int indent = skin().getSliderThumbRadius(skinProxy.mirror(*this, style));
    if (style == kLinearBar)
    {
        sliderRegionStart = 1;
        // The linear bar keeps a one-pixel border on each side.
        sliderRegionSize = std::max(1, getWidth() - 2);
        sliderRect = {1.0f, 1.0f, static_cast<float>(getWidth() - 2), static_cast<float>(getHeight() - 2)};
    }
    else if (isHorizontal())
    {
        sliderRegionStart = sliderArea.getX() + indent;
        // At least 1, because sliderRegionSize is used as a divisor in handleAbsoluteDrag and
        // mouseDrag.
        sliderRegionSize = std::max(1, sliderArea.getWidth() - 2 * indent);
        sliderRect = juce::Rectangle<int>(sliderRegionStart, sliderArea.getY(), sliderRegionSize, sliderArea.getHeight()).toFloat();
    }
    else if (isVertical())
    {
        sliderRegionStart = sliderArea.getY() + indent;
        sliderRegionSize = std::max(1, sliderArea.getHeight() - 2 * indent);
        sliderRect = juce::Rectangle<int>(sliderArea.getX(), sliderRegionStart, sliderArea.getWidth(), sliderRegionSize).toFloat();
    }
    else
    {
        // Rotary and inc/dec styles get a nominal region of 100; rotary drawing uses sliderRect.
        sliderRegionStart = 0;
        sliderRegionSize = 100;
        sliderRect = sliderArea.toFloat();
    }
}

void CSlider::layoutButtons()
{
    juce::Rectangle<int> buttonArea = sliderRect.toNearestInt();
    if (textBoxPos == kTextBoxLeft || textBoxPos == kTextBoxRight)
        buttonArea.reduce(2, 0);
    else
        buttonArea.reduce(0, 2);
    // A wider area puts the buttons side by side, with decrement on the left; a taller one stacks
    // them, with decrement at the bottom.
    if (buttonArea.getWidth() > buttonArea.getHeight())
    {
        decButton->setBounds(buttonArea.removeFromLeft(buttonArea.getWidth() / 2));
        decButton->setConnectedEdges(juce::Button::ConnectedOnRight);
        incButton->setConnectedEdges(juce::Button::ConnectedOnLeft);
    }
    else
    {
        decButton->setBounds(buttonArea.removeFromBottom(buttonArea.getHeight() / 2));
        decButton->setConnectedEdges(juce::Button::ConnectedOnTop);
        incButton->setConnectedEdges(juce::Button::ConnectedOnBottom);
    }
    incButton->setBounds(buttonArea);
}

void CSlider::paint(juce::Graphics& g)
{
    if (style == kIncDecButtons)
        return;
    juce::Slider& proxy = skinProxy.mirror(*this, style);
    // Adding 0.1 before truncating keeps values just below an integer, such as 9.9999, from
    // dropping to 9.
    const int x = static_cast<int>(sliderRect.getX() + 0.1f);
    const int y = static_cast<int>(sliderRect.getY() + 0.1f);
    const int w = static_cast<int>(sliderRect.getWidth() + 0.1f);
    const int h = static_cast<int>(sliderRect.getHeight() + 0.1f);
    if (style == kRotary || style == kRotaryHorizontalDrag || style == kRotaryVerticalDrag)
    {
        // Rotary styles pass the value's proportion together with the travel limits.
        skin().drawRotarySlider(g, x, y, w, h, static_cast<float>(valueToProportionOfLength(currentValue)),
                                static_cast<float>(kRotaryStart), static_cast<float>(kRotaryEnd), proxy);
        return;
    }
    drawLinearSlider(g, {x, y, w, h}, proxy);
    if (style == kLinearBar && valueBox == nullptr)
    {
        g.setColour(findColour(juce::Slider::textBoxOutlineColourId));
        g.drawRect(0, 0, getWidth(), getHeight(), 1);
    }
}

void CSlider::drawLinearSlider(juce::Graphics& g, juce::Rectangle<int> area, juce::Slider& proxy)
{
    const float pos = getLinearSliderPos(currentValue);
    const float minPos = getLinearSliderPos(valueMin);
    const float maxPos = getLinearSliderPos(valueMax);
    const auto sliderStyle = static_cast<juce::Slider::SliderStyle>(style);
    // Only CvnlLookAndFeel accepts the mouse-state flag; any other look and feel gets the standard
    // call.
    auto* const ownSkin = dynamic_cast<CvnlLookAndFeel*>(&getLookAndFeel());
    if (ownSkin == nullptr)
    {
        skin().drawLinearSlider(g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), pos, minPos, maxPos,
                                sliderStyle, proxy);
        return;
    }
    // The stand-in never has the mouse: the hover and the gesture are this slider's.
    const bool mouseOverOrDragging = isMouseOverOrDragging() || sliderBeingDragged != kNoThumb;
    ownSkin->drawLinearSliderWithMouseState(g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), pos,
                                            minPos, maxPos, sliderStyle, proxy, mouseOverOrDragging);
}

void CSlider::sendDragStart()
{
    startedDragging();
    listeners.call([this](Listener& l) { l.sliderDragStarted(this); });
}

void CSlider::sendDragEnd()
{
    stoppedDragging();
    // Cleared before the listeners run, so mouseDrag and restoreMouseIfHidden treat the gesture as
    // over from then on.
    sliderBeingDragged = kNoThumb;
    listeners.call([this](Listener& l) { l.sliderDragEnded(this); });
}

void CSlider::handleAsyncUpdate()
{
    // Synchronous delivery cancels a queued one, so listeners are not told twice.
    cancelPendingUpdate();
    listeners.call([this](Listener& l) { l.sliderValueChanged(this); });
}

void CSlider::setReturnValue()
{
    // The return value is Shift-snapped and notified synchronously, with no drag callbacks around
    // it.
    setValue(snapValue(doubleClickReturnValue, false), true, true);
}

void CSlider::mouseDown(const juce::MouseEvent& event)
{
    mouseWasHidden = false;
    incDecDragged = false;
    if (!isEnabled())
        return;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    // An Alt-press resets the value and starts no gesture; sliderBeingDragged stays kNoThumb, so
    // the drags and the release that follow are ignored.
    if (e.mods.isAltDown())
    {
        setReturnValue();
        return;
    }
    if (maximum <= minimum)
        return;
    if (valueBox != nullptr)
        valueBox->hideEditor(true);
    sliderBeingDragged = kValueThumb;
    if (isTwoValue() || isThreeValue())
        pickThumb(e);
    // The gap between the thumbs is remembered for Shift-dragging both ends together.
    minMaxDiff = valueMax - valueMin;
    mousePosWhenLastDragged = e.getPosition();
    // Starts rotary tracking at the thumb's present angle.
    lastAngle = kRotaryStart + (kRotaryEnd - kRotaryStart) * valueToProportionOfLength(currentValue);
    valueOnMouseDown = sliderBeingDragged == kMinimumThumb   ? valueMin
                       : sliderBeingDragged == kMaximumThumb ? valueMax
                                                             : currentValue;
    valueWhenLastDragged = valueOnMouseDown;
    sendDragStart();
    // The press itself applies a value, so clicking a linear slider moves the thumb to the pointer
    // at once.
    mouseDrag(e);
}

void CSlider::pickThumb(const juce::MouseEvent& e)
{
    const float m = static_cast<float>(isVertical() ? e.y : e.x);
    // The 0.1 offsets split coinciding thumbs: one pixel before the shared position gives dMin 0.9
    // against dMax 1.1 and picks the minimum thumb; one pixel after picks the maximum.
    const float dMin = std::abs(getLinearSliderPos(valueMin) - 0.1f - m);
    const float dMax = std::abs(getLinearSliderPos(valueMax) + 0.1f - m);
    if (isTwoValue())
    {
        // Ties go to the maximum thumb.
        sliderBeingDragged = dMin >= dMax ? kMaximumThumb : kMinimumThumb;
        return;
    }
    const float dValue = std::abs(getLinearSliderPos(currentValue) - m);
    // In the three-value styles, the minimum and maximum thumbs win ties against the value thumb.
    if (dValue >= dMin && dMin <= dMax)
        sliderBeingDragged = kMinimumThumb;
    else if (dValue >= dMax)
        sliderBeingDragged = kMaximumThumb;
    else
        sliderBeingDragged = kValueThumb;
}

void CSlider::mouseDrag(const juce::MouseEvent& event)
{
    // Drags count only inside a gesture that a press without Alt started.
    if (!isEnabled() || maximum <= minimum || sliderBeingDragged == kNoThumb)
        return;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    if (style == kRotary)
    {
        handleRotaryDrag(e);
    }
    else
    {
        // On a linear bar whose box can be edited, a plain click leaves the value alone so the box
        // can be edited.
        if (style == kLinearBar && e.mouseWasClicked() && valueBox != nullptr && valueBox->isEditable())
            return;
        // Inc/dec drags begin only past the threshold, and not for clicks; once begun, they stay
        // in drag mode for the rest of the gesture.
        if (style == kIncDecButtons && !incDecDragged)
        {
            if (e.getDistanceFromDragStart() <= kIncDecDragThreshold || e.mouseWasClicked())
                return;
            incDecDragged = true;
        }
        // Ctrl velocity dragging applies only when one interval is finer than a pixel of travel.
        // For a range of 0 to 1 over 200 pixels, a pixel is 0.005; an interval of 0.01 is coarser,
        // so the drag stays absolute.
        const bool intervalCoarserThanAPixel = (maximum - minimum) / sliderRegionSize < interval;
        if (e.mods.isCtrlDown() && !intervalCoarserThanAPixel)
            handleVelocityDrag(e);
        else
            handleAbsoluteDrag(e);
    }
    valueWhenLastDragged = juce::jlimit(minimum, maximum, valueWhenLastDragged);
    applyDraggedValue(e.mods);
    // Velocity mode measures each step from this position.
    mousePosWhenLastDragged = e.getPosition();
}

void CSlider::handleRotaryDrag(const juce::MouseEvent& e)
{
    const double dx = e.x - sliderRect.getCentreX();
    const double dy = e.y - sliderRect.getCentreY();
    // Presses within 5 pixels of the centre have no usable angle and are ignored.
    if (dx * dx + dy * dy <= 25.0)
        return;
    double angle = std::atan2(dx, -dy);
    while (angle < 0.0)
        angle += kTwoPi;
    if (!e.mouseWasClicked())
    {
        // Unwraps jumps of more than π, then holds the angle at the travel ends so that crossing
        // the gap cannot leap to the other end.
        if (std::abs(angle - lastAngle) > juce::MathConstants<double>::pi)
            angle += angle > lastAngle ? -kTwoPi : kTwoPi;
        angle = angle >= lastAngle ? std::min(angle, std::max(kRotaryStart, kRotaryEnd))
                                   : std::max(angle, std::min(kRotaryStart, kRotaryEnd));
    }
    else
    {
        // On the first click the angle is lifted to at least kRotaryStart; an angle that lands
        // beyond the end snaps to the nearer limit.
        while (angle < kRotaryStart)
            angle += kTwoPi;
        if (angle > kRotaryEnd)
            angle = smallestAngleBetween(angle, kRotaryStart) <= smallestAngleBetween(angle, kRotaryEnd) ? kRotaryStart
                                                                                                      : kRotaryEnd;
    }
    valueWhenLastDragged = proportionOfLengthToValue(juce::jlimit(0.0, 1.0, (angle - kRotaryStart) / (kRotaryEnd - kRotaryStart)));
    lastAngle = angle;
}

void CSlider::handleAbsoluteDrag(const juce::MouseEvent& e)
{
    double proportion;
    if (style == kRotaryHorizontalDrag || style == kRotaryVerticalDrag || style == kIncDecButtons)
    {
        // Rotary horizontal drags use the x distance; the vertical and inc/dec styles use the
        // upward distance.
        const int distance = style == kRotaryHorizontalDrag ? e.getDistanceFromDragStartX() : -e.getDistanceFromDragStartY();
        // Measured from the value at the press: a proportion of 0.5 dragged 50 pixels up becomes
        // 0.7.
        proportion = valueToProportionOfLength(valueOnMouseDown) + distance / static_cast<double>(kPixelsForFullDragExtent);
        if (style == kIncDecButtons)
        {
            // The button in the direction of the drag is shown pressed.
            incButton->setState(distance < 0 ? juce::Button::buttonNormal : juce::Button::buttonDown);
            decButton->setState(distance > 0 ? juce::Button::buttonNormal : juce::Button::buttonDown);
        }
    }
    else
    {
        const int m = dragsAlongX() ? e.x : e.y;
        // The pointer maps directly onto the travel: with start 10 and size 200, x = 60 gives
        // 0.25.
        proportion = (m - sliderRegionStart) / static_cast<double>(sliderRegionSize);
        if (isVertical())
            proportion = 1.0 - proportion;
    }
    valueWhenLastDragged = proportionOfLengthToValue(juce::jlimit(0.0, 1.0, proportion));
}

void CSlider::handleVelocityDrag(const juce::MouseEvent& e)
{
    const int distance = dragsAlongX() ? e.x - mousePosWhenLastDragged.x : e.y - mousePosWhenLastDragged.y;
    // Speed is capped at the larger of 200 pixels and the region size.
    const double maxSpeed = std::max(200, sliderRegionSize);
    const double speed = std::min(static_cast<double>(std::abs(distance)), maxSpeed);
    if (speed != 0.0)
    {
        const double excess = std::max(0.0, speed - kVelocityThreshold) / maxSpeed;
        // The step rises from 0 at excess 0 to 0.2 at excess 0.5. With a 200-pixel cap, a
        // 101-pixel move gives an excess of 0.5 and a step of 0.2, while a 1-pixel move gives no
        // step.
        double step = 0.2 * kVelocitySensitivity
                      * (1.0 + std::sin(juce::MathConstants<double>::pi * (1.5 + std::min(0.5, kVelocityOffset + excess))));
        if (distance < 0)
            step = -step;
        // Downward motion lowers the value in the vertical styles.
        if (isVertical() || style == kRotaryVerticalDrag || style == kIncDecButtons)
            step = -step;
        valueWhenLastDragged =
            proportionOfLengthToValue(juce::jlimit(0.0, 1.0, valueToProportionOfLength(valueWhenLastDragged) + step));
    }
    // Lets the drag run on past the screen edges; mouseWasHidden records that the pointer must be
    // put back afterwards.
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement(true, true);
    mouseWasHidden = true;
}

void CSlider::applyDraggedValue(const juce::ModifierKeys& modifiers)
{
    const double value = snapValue(valueWhenLastDragged, true);
    if (sliderBeingDragged == kValueThumb)
    {
        // The value thumb notifies synchronously; the minimum and maximum thumbs notify
        // asynchronously.
        setValue(value, true, true);
    }
    else if (sliderBeingDragged == kMinimumThumb)
    {
        setMinValue(value, true, false);
        // Shift keeps the gap: with minimum 0.2 and maximum 0.5, moving the minimum to 0.4 moves
        // the maximum to 0.7. Without Shift, the new gap is remembered.
        if (modifiers.isShiftDown())
            setMaxValue(valueMin + minMaxDiff, false, false);
        else
            minMaxDiff = valueMax - valueMin;
    }
    else
    {
        setMaxValue(value, true, false);
        if (modifiers.isShiftDown())
            setMinValue(valueMax - minMaxDiff, false, false);
        else
            minMaxDiff = valueMax - valueMin;
    }
}

void CSlider::mouseUp(const juce::MouseEvent& e)
{
    // Presses that started no gesture (Alt, disabled, empty range) end here.
    if (sliderBeingDragged == kNoThumb)
        return;
    restoreMouseIfHidden();
    const bool handlesRelease = isEnabled() && maximum > minimum && (style != kIncDecButtons || incDecDragged);
    if (handlesRelease && e.mods.isAltDown())
        setReturnValue();
    // The gesture ends even if the slider was disabled during the drag.
    finishGesture();
    if (style == kIncDecButtons)
    {
        incButton->setState(juce::Button::buttonNormal);
        decButton->setState(juce::Button::buttonNormal);
    }
}

void CSlider::finishGesture()
{
    if (sliderBeingDragged == kNoThumb)
        return;
    restoreMouseIfHidden();
    sendDragEnd();
}

void CSlider::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // Releasing every modifier ends Ctrl velocity mode and puts the pointer back over the thumb;
    // rotary and inc/dec styles are left alone.
    if (isEnabled() && style != kRotary && style != kIncDecButtons && !modifiers.isAnyModifierKeyDown())
        restoreMouseIfHidden();
}

void CSlider::restoreMouseIfHidden()
{
    if (!mouseWasHidden)
        return;
    mouseWasHidden = false;
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    source.enableUnboundedMouseMovement(false, false);
    // A slider that is not on screen has no pointer to put back.
    if (!isShowing())
        return;
    const double draggedValue = sliderBeingDragged == kMinimumThumb   ? valueMin
                                : sliderBeingDragged == kMaximumThumb ? valueMax
                                                                      : currentValue;
    if (style == kRotaryHorizontalDrag || style == kRotaryVerticalDrag)
    {
        // Rotary drag styles place the pointer at the press point, shifted by the value's travel:
        // a change of 0.2 of the range puts it 50 pixels away.
        const float moved = static_cast<float>(
            kPixelsForFullDragExtent * (valueToProportionOfLength(draggedValue) - valueToProportionOfLength(valueOnMouseDown)));
        const juce::Point<float> offset = style == kRotaryHorizontalDrag ? juce::Point<float>(moved, 0.0f)
                                                                         : juce::Point<float>(0.0f, -moved);
        source.setScreenPosition(source.getLastMouseDownPosition() + offset);
        return;
    }
    // Other styles centre the pointer on the thumb, or on the component when there is no linear
    // thumb.
    juce::Point<float> thumb = getLocalBounds().getCentre().toFloat();
    if (isHorizontal() || style == kLinearBar)
        thumb = {getLinearSliderPos(draggedValue), getHeight() / 2.0f};
    else if (isVertical())
        thumb = {getWidth() / 2.0f, getLinearSliderPos(draggedValue)};
    source.setScreenPosition(localPointToGlobal(thumb));
}

void CSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled() || style == kTwoValueHorizontal || style == kTwoValueVertical)
    {
        // Disabled and two-value sliders pass the wheel on to the parent.
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    if (maximum <= minimum || e.mods.isAnyMouseButtonDown())
        return;
    if (valueBox != nullptr)
        valueBox->hideEditor(false);
    const double factor = e.mods.isCtrlDown() ? kFineWheelStep : kWheelStep;
    // A horizontal wheel delta, reversed, takes precedence over the vertical one.
    const double delta = wheel.deltaX != 0.0f ? -wheel.deltaX : wheel.deltaY;
    const double target = proportionOfLengthToValue(juce::jlimit(0.0, 1.0, valueToProportionOfLength(currentValue) + delta * factor));
    // Each wheel move changes the value by at least one interval: over 0 to 100 with interval 1, a
    // delta of 0.05 moves 0.75, which is raised to 1.
    double step = target != currentValue ? std::max(interval, std::abs(target - currentValue)) : 0.0;
    if (target < currentValue)
        step = -step;
    sendDragStart();
    setValue(snapValue(currentValue + step, false), true, true);
    sendDragEnd();
}

void CSlider::labelTextChanged(juce::Label* label)
{
    if (label != valueBox.get())
        return;
    const double value = snapValue(getValueFromText(valueBox->getText()), false);
    // Listeners hear nothing when the parsed value equals the current one.
    if (value != currentValue)
    {
        sendDragStart();
        setValue(value, true, true);
        sendDragEnd();
    }
    // The box is always rewritten in the slider's own format, so "+2" shows as "2.00" when there
    // are two decimals.
    updateText();
}

void CSlider::buttonClicked(juce::Button* button)
{
    if (style != kIncDecButtons)
        return;
    // Each click, including each auto-repeat, is its own gesture of one interval.
    sendDragStart();
    if (button == incButton.get())
        setValue(snapValue(currentValue + interval, false), true, true);
    else if (button == decButton.get())
        setValue(snapValue(currentValue - interval, false), true, true);
    sendDragEnd();
}
