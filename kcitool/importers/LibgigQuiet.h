#pragma once

#include <iostream>

/** While it lives, what libgig prints to std::cerr about values it clamps or zones it skips
    goes nowhere: the import reports what matters in its own words. */
class LibgigQuiet
{
public:
    LibgigQuiet() : saved (std::cerr.rdbuf (nullptr)) {}
    ~LibgigQuiet() { std::cerr.rdbuf (saved); }
    LibgigQuiet (const LibgigQuiet&) = delete;
    LibgigQuiet& operator= (const LibgigQuiet&) = delete;

private:
    std::streambuf* saved;
};
