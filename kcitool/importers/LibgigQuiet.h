#pragma once

#include <RIFF.h>

#include <iostream>
#include <string>

/** While it lives, what libgig prints to std::cerr about values it clamps or zones it skips
    goes nowhere: the import reports what matters in its own words. */
class LibgigQuiet
{
public:
    /** Runs `work` (which returns whether it succeeded) quietly; libgig reports a damaged file
        by throwing, and that ends here as false with `problem`, never leaving a reader. */
    template <typename Work>
    static bool guard (std::string& problem, Work&& work)
    {
        const LibgigQuiet quiet;
        try
        {
            return work();
        }
        catch (const RIFF::Exception& e)
        {
            problem = "is damaged: " + e.Message;
            return false;
        }
    }

    LibgigQuiet() : saved (std::cerr.rdbuf (nullptr)) {}
    ~LibgigQuiet() { std::cerr.rdbuf (saved); }
    LibgigQuiet (const LibgigQuiet&) = delete;
    LibgigQuiet& operator= (const LibgigQuiet&) = delete;

private:
    std::streambuf* saved;
};
