#include "Instrument.h"

#include "MainComponent.h"

Instrument::~Instrument()
{
    removeAllArticulations();
}

void Instrument::addArticulation (juce::Component* h)
{
    jassert (h != nullptr);
    if (h == nullptr)
        return;

    host = h;
    auto* panel = panels.add (new Articulation (dynamic_cast<MainComponent*> (h)));
    auto* viewport = viewports.add (new juce::Viewport (juce::String()));
    // The stack owns its panels; the viewport only shows one.
    viewport->setViewedComponent (panel, false);
    h->addAndMakeVisible (viewport);
    viewport->setBounds (200, 120, 570, 470);
    resizeView (0, 0);
    panel->articulationName = "Articulation " + juce::String (panels.size());
}

void Instrument::removeArticulation (int index)
{
    if (index < 0 || index >= panels.size())
        return;
    panels.remove (index);
    viewports.remove (index);
}

void Instrument::removeAllArticulations()
{
    panels.clear();
    viewports.clear();
}

void Instrument::moveArticulation (int from, int to)
{
    if (from < 0 || from >= panels.size() || to < 0 || to >= panels.size())
        return;
    panels.swap (from, to);
    viewports.swap (from, to);
}

void Instrument::resizeView (int, int)
{
    if (host == nullptr)
        return;
    const int w = host->getWidth();
    const int h = host->getHeight();
    for (int i = 0; i < viewports.size(); ++i)
    {
        viewports[i]->setBounds (200, 120, w - 230, h - 157);
        auto* panel = panels[i];
        panel->setBounds (0, 0, panel->getWidth() + 8192, panel->getHeight() + 8192);
    }
}
