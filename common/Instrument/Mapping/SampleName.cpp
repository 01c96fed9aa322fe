#include "SampleName.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace
{
bool isSeparator (char c)
{
    return c == '_' || c == '-' || c == ' ' || c == '.';
}

bool allDigits (const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (const char c : text)
        if (! std::isdigit ((unsigned char) c))
            return false;
    return true;
}

std::string lower (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);
    return text;
}

/** A number after `prefix` (which the token starts with, ignoring case), or -1. */
long numberAfter (const std::string& token, const std::string& prefix)
{
    const std::string low = lower (token);
    if (low.size() <= prefix.size() || low.compare (0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = low.substr (prefix.size());
    return allDigits (digits) ? std::atol (digits.c_str()) : -1;
}

int dynamicLevel (const std::string& token)
{
    static const char* const dynamics[] = { "ppp", "pp", "p", "mp", "mf", "f", "ff", "fff" };
    const std::string low = lower (token);
    for (int i = 0; i < 8; ++i)
        if (low == dynamics[i])
            return i + 1;
    return 0;
}
/** A dynamic with a round-robin number glued to it ("ff1", "pp2"): true with both set. A
    capital F alone with a number is the note F ("Piano_F4"), not forte. */
bool dynamicWithNumber (const std::string& token, int& level, long& number)
{
    size_t digitsFrom = token.size();
    while (digitsFrom > 0 && std::isdigit ((unsigned char) token[digitsFrom - 1]))
        --digitsFrom;
    const std::string mark = token.substr (0, digitsFrom);
    const std::string digits = token.substr (digitsFrom);
    if (mark.empty() || mark == "F" || ! allDigits (digits) || dynamicLevel (mark) == 0)
        return false;
    level = dynamicLevel (mark);
    number = std::atol (digits.c_str());
    return true;
}
} // namespace

SampleName::SampleName (const std::string& fileStem)
{
    // Tokens with the position each starts at, so the stem keeps its own separators.
    std::vector<std::pair<std::string, size_t>> tokens;
    for (size_t i = 0; i < fileStem.size();)
    {
        while (i < fileStem.size() && isSeparator (fileStem[i]))
            ++i;
        const size_t start = i;
        while (i < fileStem.size() && ! isSeparator (fileStem[i]))
            ++i;
        if (i > start)
            tokens.emplace_back (fileStem.substr (start, i - start), start);
    }

    size_t kept = tokens.size();
    while (kept > 1)
    {
        const std::string& token = tokens[kept - 1].first;
        long number;
        if (! hasCell && (number = numberAfter (token, "rr")) >= 0)
        {
            hasCell = true;
            cell = number;
        }
        else if (! hasLayer && ((number = numberAfter (token, "vel")) >= 0 || (number = numberAfter (token, "v")) >= 0))
        {
            hasLayer = true;
            layer = (int) number;
        }
        else if (! hasLayer && dynamicLevel (token) > 0)
        {
            hasLayer = true;
            layer = dynamicLevel (token);
        }
        else if (! hasCell && ! hasLayer && allDigits (token))
        {
            hasCell = true;
            cell = std::atol (token.c_str());
        }
        else if (! hasCell && ! hasLayer && dynamicWithNumber (token, layer, number))
        {
            hasLayer = hasCell = true;
            cell = number;
        }
        else
            break;
        --kept;
    }

    // A number glued to the name ("Snare3") is a cell too, when nothing else marked one.
    std::string last = kept > 0 ? tokens[kept - 1].first : std::string();
    if (! hasCell && ! hasLayer && last.size() > 1)
    {
        size_t digitsFrom = last.size();
        while (digitsFrom > 0 && std::isdigit ((unsigned char) last[digitsFrom - 1]))
            --digitsFrom;
        if (digitsFrom > 0 && digitsFrom < last.size() && allDigits (last.substr (digitsFrom)))
        {
            hasCell = true;
            cell = std::atol (last.substr (digitsFrom).c_str());
            stem = fileStem.substr (0, tokens[kept - 1].second + digitsFrom);
            while (! stem.empty() && isSeparator (stem.back()))
                stem.pop_back();
            return;
        }
    }

    stem = kept == 0 ? fileStem : fileStem.substr (0, tokens[kept - 1].second + tokens[kept - 1].first.size());
}
