#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/**
    Parses a file's XML as one whole document. JUCE's parser takes a text cut off inside a
    closing tag for a whole document that simply holds less, so the text must also end where
    its root element ends: a kit or mapping copied only in part is refused, never read short.
*/
class WholeXml
{
public:
    /** The root element, or nullptr with `problem` saying why the text is not a whole document
        (a sentence to follow the file's name). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, std::string& problem);
};
