#pragma once

#include <ostream>
#include <string>

/**
    Where the tool's words go: results to `out`, errors, warnings and notes to `err`, progress
    to `err` as a bar that redraws itself on a terminal, as plain lines otherwise. Quiet silences
    the progress only: what the user must know about the input is always told.
*/
class ToolOutput
{
public:
    ToolOutput (std::ostream& out, std::ostream& err, bool errIsTerminal);

    std::ostream& out;
    std::ostream& err;
    bool quiet = false;

    /** "kcitool: <message>" on the error stream. */
    void error (const std::string& message);
    /** A note about the input that the user should know (something left out); not an error. */
    void note (const std::string& message);
    /** Something of the input was left out and the result is poorer for it (a missing sample). */
    void warning (const std::string& message);
    /** `done` of `total` steps of `what` are finished. */
    void progress (const std::string& what, size_t done, size_t total);

private:
    bool terminal = false;
    bool barOpen = false;
    void closeBar();
};
