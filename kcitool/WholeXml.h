#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/**
    Reads a file's XML as one whole document. JUCE's parser takes a text cut off inside a
    closing tag for a whole document that simply holds less, so the text must also end where
    its root element ends: a kit or mapping copied only in part is refused, never read short.
*/
class WholeXml
{
public:
    /** The root element when the file is a whole document whose root is `rootTag`; otherwise
        nullptr with `problem` "'shownName' is damaged: ..." or "'shownName' is not `notOne`". */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file, const std::string& shownName,
                                                   const char* rootTag, const std::string& notOne, std::string& problem);
};
