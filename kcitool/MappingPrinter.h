#pragma once

#include "SampleMapping.h"

#include <ostream>

/** Prints a mapping as `--dry-run` shows it: articulations, layers and their files. */
class MappingPrinter
{
public:
    static void print (const CSampleMapping& mapping, std::ostream& out);
};
