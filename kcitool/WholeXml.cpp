#include "WholeXml.h"

std::unique_ptr<juce::XmlElement> WholeXml::parse (const juce::String& text, std::string& problem)
{
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
    {
        const auto why = document.getLastParseError();
        problem = "is damaged: " + (why.isEmpty() ? std::string ("it holds no XML element") : why.toStdString());
        return nullptr;
    }
    const auto end = text.trimEnd();
    if (! end.endsWith ("</" + root->getTagName() + ">") && ! (root->getNumChildElements() == 0 && end.endsWith ("/>")))
    {
        problem = "is damaged: it ends before </" + root->getTagName().toStdString() + ">";
        return nullptr;
    }
    return root;
}
