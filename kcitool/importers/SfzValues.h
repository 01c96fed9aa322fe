#pragma once

#include "SfzText.h"

#include <cstdint>
#include <string>

/**
    Reads the values of one SFZ region, checking each: a value that is not what its opcode
    takes (a note name that is none, a number that is not one or out of range) makes the
    region refused, and the first such is told with its place ("kit.sfz:12: ...", or the
    region's number when the regions came from no text).
*/
class SfzValues
{
public:
    /** `places` may be null; `regionNumber` counts from 1. */
    SfzValues (const SfzOpcodes& opcodes, const SfzPlaces* places, size_t regionNumber);

    bool has (const std::string& name) const { return opcodes.count (name) != 0; }
    /** A number in [min, max]; `fallback` when the opcode is not there. */
    double number (const std::string& name, double fallback, double min, double max);
    /** A whole number in [min, max]; `fallback` when the opcode is not there. */
    int64_t whole (const std::string& name, int64_t fallback, int64_t min, int64_t max);
    /** A key, by number or note name ("c4" is 60, "f#3" 54), or -1 (no key); `fallback` when
        the opcode is not there. */
    int key (const std::string& name, int fallback);

    /** Refuses the region for the value of `name` with `why` ("is above hivel=20"). */
    void refuse (const std::string& name, const std::string& why);
    bool ok() const { return problem.empty(); }
    /** The first refusal: its place, the opcode and why. */
    std::string problem;

    /** A key number from a number or a note name; -1 when neither or outside 0 to 127. */
    static int keyNumber (const std::string& text);

private:
    const SfzOpcodes& opcodes;
    const SfzPlaces* places;
    size_t regionNumber;
};
