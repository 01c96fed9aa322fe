/*
 * Sends errors, warnings and notes to the error stream, each closing an open progress bar first so
 * that it starts on a line of its own. On a terminal, progress redraws one line with a carriage
 * return; otherwise it prints a plain line per step.
 */
#include "ToolOutput.h"

ToolOutput::ToolOutput (std::ostream& o, std::ostream& e, bool errIsTerminal)
    : out (o), err (e), terminal (errIsTerminal)
{
}

void ToolOutput::closeBar()
{
    if (! barOpen)
        return;
    err << '\n';
    barOpen = false;
}

void ToolOutput::error (const std::string& message)
{
    closeBar();
    err << "kcitool: " << message << '\n';
}

void ToolOutput::note (const std::string& message)
{
    closeBar();
    err << "kcitool: note: " << message << '\n';
}

void ToolOutput::warning (const std::string& message)
{
    closeBar();
    err << "kcitool: warning: " << message << '\n';
}

void ToolOutput::progress (const std::string& what, size_t done, size_t total)
{
    // A total of 0 returns here, before it could be divided by.
    if (quiet || total == 0)
        return;
    if (! terminal)
    {
        err << what << ' ' << done << '/' << total << '\n';
        return;
    }

    constexpr size_t width = 30;
    // Done 5 of 20 fills 5 × 30 / 20 = 7 of the 30 places.
    const size_t filled = done >= total ? width : done * width / total;
    err << '\r' << what << " [" << std::string (filled, '#') << std::string (width - filled, ' ') << "] " << done
        << '/' << total << std::flush;
    barOpen = true;
    // The last step ends the bar's line.
    if (done >= total)
        closeBar();
}
