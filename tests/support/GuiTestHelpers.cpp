#include "GuiTestHelpers.h"

#include <memory>

namespace GuiTest
{
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void flushMessages()
{
    // Messages are handled in the order they were posted: once this one runs, so have they.
    auto handled = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    pumpUntil ([handled] { return *handled; });
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

namespace
{
juce::MouseEvent makeEvent (juce::Component& target, juce::Point<float> downPosition, juce::Point<float> position,
                            juce::ModifierKeys mods, int clicks, bool dragged)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target,
                             &target, now, downPosition, now, clicks, dragged);
}

juce::ModifierKeys withButton (juce::ModifierKeys mods)
{
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    return mods;
}
} // namespace

void mouseDown (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    target.mouseDown (makeEvent (target, position, position, withButton (mods), 1, false));
}

void mouseDrag (juce::Component& target, juce::Point<float> downPosition, juce::Point<float> position,
                juce::ModifierKeys mods)
{
    target.mouseDrag (makeEvent (target, downPosition, position, withButton (mods), 1, true));
}

void mouseUp (juce::Component& target, juce::Point<float> downPosition, juce::Point<float> position,
              juce::ModifierKeys mods)
{
    target.mouseUp (makeEvent (target, downPosition, position, mods, 1, downPosition != position));
}

void click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    mouseDown (target, position, mods);
    mouseUp (target, position, position, mods);
}

void doubleClick (juce::Component& target, juce::Point<float> position)
{
    click (target, position);
    target.mouseDoubleClick (makeEvent (target, position, position, {}, 2, false));
}

ScopedModifiers::ScopedModifiers (juce::ModifierKeys mods)
{
    juce::ModifierKeys::currentModifiers = mods;
}

ScopedModifiers::~ScopedModifiers()
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}
} // namespace GuiTest
