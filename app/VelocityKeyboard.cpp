#include "VelocityKeyboard.h"

namespace
{
/** The velocities a click reaches, as MIDI has them. */
constexpr float kSoftest = 1.0f;
constexpr float kLoudest = 127.0f;
/** The far end's point is moved this far onto the key: JUCE plays nothing at 0. */
constexpr float kSmallestDepth = 0.25f;
/** Keeps the product JUCE forms a hair below 1, the most a MIDI velocity byte takes. */
constexpr float kBelowOne = 0.99999f;
} // namespace

VelocityKeyboard::VelocityKeyboard (juce::MidiKeyboardState& state, Orientation orientation)
    : juce::MidiKeyboardComponent (state, orientation)
{
    setVelocity (1.0f, true);
}

void VelocityKeyboard::mouseDown (const juce::MouseEvent& e)
{
    playAtPosition (e, [this] (const juce::MouseEvent& event) { juce::MidiKeyboardComponent::mouseDown (event); });
}

void VelocityKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    playAtPosition (e, [this] (const juce::MouseEvent& event) { juce::MidiKeyboardComponent::mouseDrag (event); });
}

template <typename Handler> void VelocityKeyboard::playAtPosition (const juce::MouseEvent& e, Handler&& handler)
{
    // Only the horizontal keyboard the window shows is mapped; others play as JUCE has them.
    const auto note = getNoteAndVelocityAtPosition (e.position).note;
    if (getOrientation() != horizontalKeyboard || note < 0)
    {
        handler (e);
        return;
    }

    // JUCE plays (depth / key length) x the keyboard's velocity: the velocity is set for this
    // event so that the product is the one wanted, spread evenly from the first pixel row
    // (0) to the last (length - 1).
    const float length = juce::MidiMessage::isMidiNoteBlack (note) ? getBlackNoteLength() : (float) getHeight();
    const float share = length > 1.0f ? juce::jlimit (0.0f, 1.0f, e.position.y / (length - 1.0f)) : 1.0f;
    const float wanted = (kSoftest + share * (kLoudest - kSoftest)) / kLoudest * kBelowOne;
    // Moved onto the key by a quarter pixel at most, so it stays on the same key.
    const float depth = juce::jmax (kSmallestDepth, e.position.y);
    setVelocity (wanted * length / depth, true);
    handler (e.withNewPosition (juce::Point<float> (e.position.x, depth)));
    setVelocity (1.0f, true);
}
