#include "BankReader.h"

#include "Sf2BankReader.h"

std::unique_ptr<BankReader> BankReader::open (Format format, const std::string& path, const RiffTree& tree)
{
    if (format == Format::sf2)
        return std::make_unique<Sf2BankReader> (path, tree);
    return nullptr;
}
