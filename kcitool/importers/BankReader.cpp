#include "BankReader.h"

#include "DlsBankReader.h"
#include "GigBankReader.h"
#include "Sf2BankReader.h"

std::unique_ptr<BankReader> BankReader::open (Format format, const std::string& path, const RiffTree& tree)
{
    if (format == Format::sf2)
        return std::make_unique<Sf2BankReader> (path, tree);
    if (format == Format::gig)
        return std::make_unique<GigBankReader> (path);
    return std::make_unique<DlsBankReader> (path, tree);
}
