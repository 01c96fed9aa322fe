#include "BankFileCheck.h"

#include "DlsTableCheck.h"
#include "Sf2TableCheck.h"

bool BankFileCheck::check (const uint8_t* data, size_t size, BankReader::Format format, RiffTree& tree,
                           std::string& problem)
{
    if (! tree.parse (data, size, problem))
        return false;
    const bool soundFont = format == BankReader::Format::sf2;
    const uint32_t form = tree.chunks[0].listType;
    if (form != RiffTree::fourcc (soundFont ? "sfbk" : "DLS "))
    {
        problem = "is not a" + std::string (soundFont ? " SoundFont 2" : format == BankReader::Format::dls ? " DLS" : " GIG")
                  + " file (its RIFF form is '" + RiffTree::name (form) + "')";
        return false;
    }
    if (soundFont)
        return Sf2TableCheck::check (tree, problem);
    return DlsTableCheck::check (tree, format == BankReader::Format::gig, problem);
}
