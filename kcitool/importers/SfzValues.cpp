/*
 * Checks and converts one region's opcode values. number, whole and key look an opcode up and
 * return the fallback when it is absent. On a bad value they call refuse and still return the
 * fallback, so a caller can read every opcode and test ok() once at the end. refuse keeps the
 * first problem and places it by the opcode's line, the region header's line, or the region
 * number.
 */
#include "SfzValues.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
/** The whole text as a finite number, or false. */
bool parseNumber (const std::string& text, double& value)
{
    const std::string t = SfzText::trim (text);
    char* end = nullptr;
    value = std::strtod (t.c_str(), &end);
    // The whole trimmed text must be used and finite: "12" and " 0.5 " pass, while "12dB", "" and
    // "inf" fail.
    return ! t.empty() && end != t.c_str() && *end == 0 && std::isfinite (value);
}

std::string shown (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}
} // namespace

// Holds a reference to the opcodes, not a copy, so the map must outlive this object.
SfzValues::SfzValues (const SfzOpcodes& regionOpcodes, const SfzPlaces* regionPlaces, size_t number)
    : opcodes (regionOpcodes), places (regionPlaces), regionNumber (number)
{
}

void SfzValues::refuse (const std::string& name, const std::string& why)
{
    // Only the first refusal is kept, so later calls for other opcodes change nothing.
    if (! problem.empty())
        return;
    std::string place = "region " + std::to_string (regionNumber);
    if (places != nullptr)
    {
        // An opcode found in both maps is placed at its own line; otherwise the header's line is
        // used if it is there, else "region N".
        const auto found = places->find (has (name) ? name : "<region>");
        if (found != places->end())
            place = found->second;
    }
    problem = place + ": " + name + "=" + (has (name) ? opcodes.at (name) : std::string()) + " " + why;
}

double SfzValues::number (const std::string& name, double fallback, double min, double max)
{
    const auto found = opcodes.find (name);
    if (found == opcodes.end())
        return fallback;
    double value = 0.0;
    if (! parseNumber (found->second, value))
    {
        refuse (name, "is not a number");
        return fallback;
    }
    if (value < min || value > max)
    {
        refuse (name, "is outside " + shown (min) + " to " + shown (max));
        return fallback;
    }
    return value;
}

int64_t SfzValues::whole (const std::string& name, int64_t fallback, int64_t min, int64_t max)
{
    const auto found = opcodes.find (name);
    if (found == opcodes.end())
        return fallback;
    double value = 0.0;
    // Integral values written as decimals pass: "64.0" is 64, while "1.5" is refused.
    if (! parseNumber (found->second, value) || value != std::floor (value))
    {
        refuse (name, "is not a whole number");
        return fallback;
    }
    if (value < (double) min || value > (double) max)
    {
        refuse (name, "is outside " + std::to_string (min) + " to " + std::to_string (max));
        return fallback;
    }
    return (int64_t) value;
}

int SfzValues::key (const std::string& name, int fallback)
{
    const auto found = opcodes.find (name);
    if (found == opcodes.end())
        return fallback;
    // "-1" means no key and is taken before keyNumber, which refuses anything outside 0 to 127.
    if (SfzText::trim (found->second) == "-1")
        return -1;
    const int value = keyNumber (found->second);
    if (value < 0)
        refuse (name, "is not a key (a number from 0 to 127 or a note name such as c4 or f#3)");
    return value < 0 ? fallback : value;
}

int SfzValues::keyNumber (const std::string& text)
{
    const std::string t = SfzText::trim (text);
    if (t.empty())
        return -1;
    char* end = nullptr;
    const long value = std::strtol (t.c_str(), &end, 10);
    // Text that is wholly a number is never read as a note, so "128" or "-5" gives -1.
    if (end != t.c_str() && *end == 0)
        return value >= 0 && value <= 127 ? (int) value : -1;

    static const int semitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
    const char letter = (char) std::tolower ((unsigned char) t[0]);
    if (letter < 'a' || letter > 'g')
        return -1;
    int note = semitones[letter - 'a'];
    size_t i = 1;
    if (i < t.size() && t[i] == '#')
        ++note, ++i;
    else if (i < t.size() && t[i] == 'b' && i + 1 < t.size())
        --note, ++i;
    // An octave is an optional minus and one or two digits: "c-1" is 0, "g9" 127.
    const char* digits = t.c_str() + i;
    const bool negative = *digits == '-';
    const char* first = digits + (negative ? 1 : 0);
    if (! std::isdigit ((unsigned char) first[0]))
        return -1;
    const long octave = std::strtol (digits, &end, 10);
    // More than two digits, or anything after them, is not an octave.
    if (*end != 0 || end - first > 2)
        return -1;
    // f#3 is (3 + 1) * 12 + 6 = 54; a note below c-1 such as "cb-1" (key -1), or one above g9,
    // gives -1.
    const long key = (octave + 1) * 12 + note; // c4 is 60
    return key >= 0 && key <= 127 ? (int) key : -1;
}
