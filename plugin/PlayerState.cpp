#include "PlayerState.h"

namespace
{
constexpr const char* kTag = "KorvPlayer";
}

bool PlayerState::fromData (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (static_cast<const char*> (data), (int)size));
    if (xml == nullptr || !xml->hasTagName (kTag))
        return false;
    file = xml->getStringAttribute ("file");
    articulation = std::max (-1, xml->getIntAttribute ("articulation", -1));
    return true;
}

juce::MemoryBlock PlayerState::toData() const
{
    juce::XmlElement xml (kTag);
    xml.setAttribute ("file", file);
    xml.setAttribute ("articulation", articulation);
    if (status.isNotEmpty())
        xml.setAttribute ("status", status);
    const auto text = xml.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
