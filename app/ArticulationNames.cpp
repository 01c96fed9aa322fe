#include "ArticulationNames.h"

#include "Instrument.h"

ArticulationNames::ArticulationNames (Instrument& s) : stack (s)
{
}

int ArticulationNames::size() const
{
    return stack.panels.size();
}

juce::Component* ArticulationNames::panelAt (int row) const
{
    return stack.panels[row];
}

juce::String ArticulationNames::nameOf (const juce::Component& panel) const
{
    if (const auto* articulation = dynamic_cast<const Articulation*> (&panel))
        return articulation->articulationName;
    return {};
}

void ArticulationNames::rename (juce::Component& panel, const juce::String& name)
{
    const int index = stack.panels.indexOf (dynamic_cast<Articulation*> (&panel));
    if (index < 0)
        return;
    auto* articulation = stack.panels.getUnchecked (index);
    articulation->articulationName = name;
    articulation->nameEdited();
}
