#include "Instrument.h"

#include "ArticulationHost.h"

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
    auto* panel = panels.add (new Articulation (dynamic_cast<ArticulationHost*> (h)));
    panel->onEdit = onPanelEdit;
    auto* viewport = viewports.add (new juce::Viewport (juce::String()));
    // The stack owns its panels; the viewport only shows one.
    viewport->setViewedComponent (panel, false);
    // Shown when selected (showOnly); until then it must not paint behind the front panel.
    h->addChildComponent (viewport);
    viewport->setBounds (200, 120, 570, 470);
    // Only the new panel needs fitting; walking every panel at each addition made opening
    // N articulations cost N squared.
    fitPanel (viewports.size() - 1);
    panel->articulationName = "Articulation " + juce::String (panels.size());
}

void Instrument::showOnly (int index)
{
    for (int i = 0; i < viewports.size(); ++i)
        if (i != index)
            viewports[i]->setVisible (false);
    if (auto* viewport = viewports[index])
    {
        viewport->setVisible (true);
        viewport->toFront (false);
    }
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
    for (int i = 0; i < viewports.size(); ++i)
        fitPanel (i);
}

void Instrument::fitPanel (int index)
{
    auto* viewport = viewports[index];
    auto* panel = panels[index];
    if (host == nullptr || viewport == nullptr || panel == nullptr)
        return;

    const auto area = ! viewArea.isEmpty() ? viewArea
                                           : juce::Rectangle<int> (200, 120, host->getWidth() - 230, host->getHeight() - 157);
    if (viewport->getBounds() != area)
        viewport->setBounds (area);
    // The panel covers at least the viewport, so the grid can always scroll into view. It used
    // to grow by 8192 px at every call, which overflowed int after enough additions.
    const int width = juce::jmax (panel->getWidth(), area.getWidth());
    const int height = juce::jmax (panel->getHeight(), area.getHeight());
    if (width != panel->getWidth() || height != panel->getHeight())
        panel->setSize (width, height);
}
