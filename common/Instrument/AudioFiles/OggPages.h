#pragma once

namespace juce
{
class InputStream;
}

/**
    Walks the pages of an Ogg file and checks each one's CRC: an intact file is pages end to end
    from its first byte to its last, the last marked as the end of the stream. JUCE's Ogg reader
    gives zeros where it cannot decode, so a file that decodes to nothing but silence is
    silence indeed only when it is intact.
*/
class COggPages
{
public:
    /** True when every page of the stream (read from its start) is whole and sound. */
    static bool intact (juce::InputStream& in);
};
