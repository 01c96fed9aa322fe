#pragma once

#include <string>

class DroppedFeatures;

/**
    A release time read from a bank, bounded before it becomes a region's `ampeg_release`: a
    time that is no number or below zero is no release, and one beyond `kMaxSeconds` is cut to
    it and told. The SF2, DLS and GIG readers give their times through it, so one bank format never
    keeps what another cuts.
*/
class BankReleaseTime
{
public:
    /** The longest release an imported region keeps: the end of GIG's range for its EG1 release
        (libgig documents 0 to 60 s). A longer time in any bank is taken for damage. */
    static constexpr double kMaxSeconds = 60.0;

    /** The `ampeg_release` text for `seconds`; a cut time is added to `dropped` with `where`
        (the preset's name). */
    static std::string opcode (double seconds, DroppedFeatures& dropped, const std::string& where);
};
