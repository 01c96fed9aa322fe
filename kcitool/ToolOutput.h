#pragma once

#include <ostream>
#include <string>

/**
    Where the tool's words go: results to `out`, errors to `err`, progress to `err` as a bar
    that redraws itself on a terminal, as plain lines otherwise, and not at all when quiet.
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
    /** `done` of `total` steps of `what` are finished. */
    void progress (const std::string& what, size_t done, size_t total);

private:
    bool terminal = false;
    bool barOpen = false;
    void closeBar();
};
