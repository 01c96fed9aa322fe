#include "ScrollBoxSlider.h"

#include <cmath>

namespace
{
// Windows builds have always asked for this (misspelt) face, which matches no installed font,
// so the boxes show in the system's default face there; users know them that way.
#if JUCE_WINDOWS
constexpr const char* boxFontName = "Courrier";
#else
constexpr const char* boxFontName = "Arial";
#endif

// Shortest text that gives the float back: 127 shows as 127, 12.5 as 12.5, 0.25 as 0.25.
// Nine significant digits are enough to round-trip any float.
juce::String valueText (float value)
{
    return juce::String::formatted ("%.9g", (double) value);
}
} // namespace

ScrollBoxSlider::ScrollBoxSlider (juce::ChangeListener* changeListener) : listener (changeListener)
{
    setSize (getWidth(), getHeight());

    textEditor = std::make_unique<juce::TextEditor> ("new text editor", 0);
    addAndMakeVisible (*textEditor);
    textEditor->setMultiLine (false, true);
    textEditor->setReturnKeyStartsNewLine (false);
    textEditor->setReadOnly (false);
    textEditor->setScrollbarsShown (false);
    textEditor->setCaretVisible (true);
    textEditor->setPopupMenuEnabled (false);
    textEditor->setText (juce::String(), true);
    textEditor->addListener (this);
    textEditor->setVisible (false);
    textEditor->setFont (juce::Font (boxFontName, 12.0f, juce::Font::bold));

    value = 0.0f;
    if (listener != nullptr)
        addChangeListener (listener);
}

ScrollBoxSlider::~ScrollBoxSlider()
{
    if (listener != nullptr)
        removeChangeListener (listener);
    textEditor->removeListener (this);
}

void ScrollBoxSlider::setValue (float newValue, bool sendNotification)
{
    // NaN would pass both clamps below and reach a file as a garbage integer.
    if (! std::isfinite (newValue))
        return;

    value = newValue;
    if (minimum > value)
        value = minimum;
    if (value > maximum)
        value = maximum;

    repaint();

    // Sent even when a clamp kept the value: the owner re-reads every box when told.
    if (sendNotification)
        sendChangeMessage();
}

void ScrollBoxSlider::mouseDown (const juce::MouseEvent& e)
{
    lastDragDistance = 0;
    dragAccumulator = 0;
    e.source.enableUnboundedMouseMovement (true, false);
}

void ScrollBoxSlider::mouseDrag (const juce::MouseEvent& e)
{
    const int distance = e.getDistanceFromDragStartY();
    if (distance == lastDragDistance)
        return;

    // Upward travel counts positive.
    dragAccumulator += lastDragDistance - distance;
    lastDragDistance = distance;

    // At most one step per event: a sudden long jump of the pointer moves by one only.
    if (dragAccumulator < -dragThreshold)
    {
        dragAccumulator = 0;
        setValue (value - 1.0f, true);
    }
    if (dragAccumulator > dragThreshold)
    {
        dragAccumulator = 0;
        setValue (value + 1.0f, true);
    }

    repaint();
}

void ScrollBoxSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    textEditor->setText (valueText (value), false);
    textEditor->setVisible (true);
    textEditor->toFront (true);
    textEditor->selectAll();
}

void ScrollBoxSlider::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour ((juce::uint8) 217, (juce::uint8) 217, (juce::uint8) 217));

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 2.0f, 2.0f);

    // Centred across, with the top of the text line at the box's top. JUCE 7 centres text
    // vertically when no vertical flag is given, which put the digits in the lower half; the
    // baseline one ascent down is where a top-aligned line sits.
    const juce::Font font (boxFontName, 11.1f, juce::Font::bold);
    g.setFont (font);
    g.drawSingleLineText (valueText (value), 1 + (getWidth() - 2) / 2, juce::roundToInt (font.getAscent()),
                          juce::Justification::horizontallyCentred);
}

void ScrollBoxSlider::resized()
{
    textEditor->setBounds (0, 0, getWidth(), getHeight());
}

void ScrollBoxSlider::textEditorTextChanged (juce::TextEditor&)
{
}

void ScrollBoxSlider::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    textEditor->setVisible (false);
}

void ScrollBoxSlider::textEditorReturnKeyPressed (juce::TextEditor&)
{
    textEditor->setVisible (false);
    // JUCE's parser reads "nan" and "inf" as numbers; setValue keeps the value on those.
    setValue (textEditor->getText().getFloatValue(), true);
}

void ScrollBoxSlider::textEditorFocusLost (juce::TextEditor&)
{
    textEditor->setVisible (false);
}
