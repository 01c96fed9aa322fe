#pragma once

#include "BankReader.h"
#include "RiffTree.h"

#include <cstddef>
#include <cstdint>
#include <string>

/**
    Decides whether a sampler bank is safe to hand to libgig, which trusts what a file says:
    every chunk lies within its list and the file, lists nest a bounded depth, and the tables of
    the format (SF2's "pdta", DLS's and GIG's pool and region links) hold whole records whose
    counts, indexes and offsets point inside what they index. Runs on memory, so tests and the
    fuzzer need no files.
*/
class BankFileCheck
{
public:
    /** False with `problem` set (a phrase that follows the file's name) when the bytes are not a
        sound bank of `format`. On success `tree` holds the file's chunks. */
    static bool check (const uint8_t* data, size_t size, BankReader::Format format, RiffTree& tree, std::string& problem);
};
