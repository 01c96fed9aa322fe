#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Drives JUCE components in-process: pumps the message loop and sends synthetic mouse events. */
namespace GuiTest
{
/** Runs the message loop until `condition` holds or `timeoutMs` passes; returns the condition.
    The limit is a deadline for a failing test, not a window a passing one must hit: it returns as
    soon as the condition holds, so it is long enough for a machine whose cores are all busy. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000);
/** Runs the message loop until every message posted before this call has been handled. */
void flushMessages();
/** Runs the message loop for `ms` milliseconds (for asynchronous messages already posted). */
void pump (int ms = 50);

/** Synthetic mouse events on `target`, positions in the target's own coordinates. */
void mouseDown (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
void mouseDrag (juce::Component& target, juce::Point<float> downPosition, juce::Point<float> position,
                juce::ModifierKeys mods = {});
void mouseUp (juce::Component& target, juce::Point<float> downPosition, juce::Point<float> position,
              juce::ModifierKeys mods = {});
/** A click: down then up at the same place. */
void click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
void doubleClick (juce::Component& target, juce::Point<float> position);

/** Holds the given modifier keys as "current" (what the program reads) for its lifetime. */
class ScopedModifiers
{
public:
    explicit ScopedModifiers (juce::ModifierKeys mods);
    ~ScopedModifiers();
};
} // namespace GuiTest
