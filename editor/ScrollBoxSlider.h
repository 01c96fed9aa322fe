#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small numeric box (0 to 127): vertical drags step the number by one, a double-click
    opens a one-line editor to type it. Every user change is announced asynchronously to
    one listener, with the box itself as the changed object.
*/
class ScrollBoxSlider : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::TextEditor::Listener
{
public:
    explicit ScrollBoxSlider (juce::ChangeListener* listener);
    ~ScrollBoxSlider() override;

    void setValue (float newValue, bool sendNotification);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    float value = 0.0f;
    int dragAccumulator = 0;
    int dragThreshold = 15;
    float minimum = 0.0f;
    float maximum = 127.0f;
    juce::ChangeListener* listener = nullptr;
    std::unique_ptr<juce::TextEditor> textEditor;
    int lastDragDistance = 0;
};
