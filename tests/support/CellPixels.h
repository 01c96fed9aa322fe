#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

/** What a component paints, looked at pixel by pixel. */
namespace CellPixels
{
/** The component painted on its own into an image of its size, as a repaint paints it. */
inline juce::Image paint (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
}

/** Opaque pixels of `colour` (each channel within `tolerance`) in `area` of `image`. */
inline int count (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2)
{
    int found = 0;
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() == 255 && near (pixel.getRed(), colour.getRed())
                && near (pixel.getGreen(), colour.getGreen()) && near (pixel.getBlue(), colour.getBlue()))
                ++found;
        }
    return found;
}
} // namespace CellPixels
