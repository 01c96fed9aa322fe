// Stand-in until the value box lands.
#include "ScrollBoxSlider.h"

ScrollBoxSlider::ScrollBoxSlider (juce::ChangeListener* l) : listener (l)
{
    textEditor = new juce::TextEditor ("new text editor", 0);
    addChildComponent (textEditor);
    addChangeListener (listener);
}
ScrollBoxSlider::~ScrollBoxSlider()
{
    removeChangeListener (listener);
    delete textEditor;
}
void ScrollBoxSlider::setValue (float v, bool send)
{
    value = juce::jlimit (minimum, maximum, v);
    repaint();
    if (send)
        sendChangeMessage();
}
void ScrollBoxSlider::mouseDown (const juce::MouseEvent&) {}
void ScrollBoxSlider::mouseDrag (const juce::MouseEvent&) {}
void ScrollBoxSlider::mouseDoubleClick (const juce::MouseEvent&) {}
void ScrollBoxSlider::paint (juce::Graphics& g) { g.drawText (juce::String (value), getLocalBounds(), juce::Justification::centredTop); }
void ScrollBoxSlider::resized() { textEditor->setBounds (getLocalBounds()); }
void ScrollBoxSlider::textEditorTextChanged (juce::TextEditor&) {}
void ScrollBoxSlider::textEditorEscapeKeyPressed (juce::TextEditor&) {}
void ScrollBoxSlider::textEditorReturnKeyPressed (juce::TextEditor&) {}
void ScrollBoxSlider::textEditorFocusLost (juce::TextEditor&) {}
