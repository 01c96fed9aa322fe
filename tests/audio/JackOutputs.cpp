#include "JackOutputs.h"

#include "GuiTestHelpers.h"

#include <jack/jack.h>

namespace AudioTest
{
namespace
{
/** Joins and parts two ports of the dummy driver on the current JACK_DEFAULT_SERVER: every
    client hears of both, and nothing of the test's own ports changes. */
void announceAConnection()
{
    jack_status_t status{};
    auto* client = jack_client_open ("korv-test-connection", JackNoStartServer, &status);
    if (client == nullptr)
        return;
    if (jack_activate (client) == 0 && jack_connect (client, "system:capture_1", "system:playback_1") == 0)
        jack_disconnect (client, "system:capture_1", "system:playback_1");
    jack_client_close (client);
}
} // namespace

bool waitForActiveOutputs (juce::AudioIODevice& device, int count)
{
    constexpr double announceEveryMs = 500.0;
    auto lastAnnounced = juce::Time::getMillisecondCounterHiRes();
    return GuiTest::pumpUntil (
        [&]
        {
            if (device.getActiveOutputChannels().countNumberOfSetBits() == count)
                return true;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now - lastAnnounced > announceEveryMs)
            {
                announceAConnection();
                lastAnnounced = now;
            }
            return false;
        });
}
} // namespace AudioTest
