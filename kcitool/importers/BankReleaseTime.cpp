#include "BankReleaseTime.h"

#include "DroppedFeatures.h"

std::string BankReleaseTime::opcode (double seconds, DroppedFeatures& dropped, const std::string& where)
{
    // Written so that a NaN fails the test too.
    if (! (seconds >= 0.0))
        seconds = 0.0;
    if (seconds > kMaxSeconds)
    {
        dropped.add ("release times longer than 60 s, cut to 60 s", where);
        seconds = kMaxSeconds;
    }
    return std::to_string (seconds);
}
