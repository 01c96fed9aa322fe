/*
 * Parses a file's text as XML and returns the root element only when the text is complete and the
 * root has the expected tag; otherwise it returns nullptr and puts a message in problem.
 */
#include "WholeXml.h"

std::unique_ptr<juce::XmlElement> WholeXml::read (const juce::File& file, const std::string& shownName,
                                                  const char* rootTag, const std::string& notOne, std::string& problem)
{
    const auto text = file.loadFileAsString();
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
    {
        const auto why = document.getLastParseError();
        problem = "'" + shownName + "' is damaged: "
                  + (why.isEmpty() ? std::string ("it holds no XML element") : why.toStdString());
        return nullptr;
    }
    // Trailing whitespace is ignored. A root with children must end with its own closing tag at
    // the very end of the text, while a childless root may end in '/>' instead.
    const auto end = text.trimEnd();
    if (! end.endsWith ("</" + root->getTagName() + ">") && ! (root->getNumChildElements() == 0 && end.endsWith ("/>")))
    {
        problem = "'" + shownName + "' is damaged: it ends before </" + root->getTagName().toStdString() + ">";
        return nullptr;
    }
    if (! root->hasTagName (rootTag))
    {
        problem = "'" + shownName + "' is not " + notOne;
        return nullptr;
    }
    return root;
}
