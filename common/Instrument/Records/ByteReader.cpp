#include "ByteReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace
{
// JUCE streams take int sizes and one read() call moves at most about 2 GB on Linux, so
// big blocks come in slices of this size.
constexpr size_t kMaxSliceBytes = 256u * 1024u * 1024u;

/** A system message as the end of a sentence of ours: lower case, no full stop. */
std::string clause (const juce::String& systemMessage)
{
    return systemMessage.trim().trimCharactersAtEnd (".").toLowerCase().toStdString();
}
} // namespace


CByteReader::CByteReader() = default;

CByteReader::~CByteReader() = default;

bool CByteReader::openFile (const juce::File& file)
{
    close();
    if (file.isDirectory())
        failure = "it is a folder";
    else if (! file.existsAsFile())
        failure = "the file does not exist";
    if (! failure.empty())
        return false;

    readFile = std::make_unique<juce::FileInputStream> (file);
    if (readFile->failedToOpen())
    {
        const auto message = readFile->getStatus().getErrorMessage();
        failure = ! file.hasReadAccess() ? "permission denied"
                                          : "the file cannot be read (" + clause (message) + ")";
        readFile.reset();
        return false;
    }
    readBuffer.resize (kReadBufferBytes);
    window = readBuffer.data();
    windowSize = 0;
    windowPosition = 0;
    fileBytesNotBuffered = (uint64_t) juce::jmax ((juce::int64) 0, file.getSize());
    readTotal = fileBytesNotBuffered;
    endOfFile = false;
    return true;
}

bool CByteReader::openMemory (const void* data, size_t size)
{
    close();
    if (data == nullptr && size > 0)
        return false;

    // An empty block still counts as open; it just ends at once.
    static const unsigned char nothing = 0;
    readMemory = size > 0 ? static_cast<const unsigned char*> (data) : &nothing;
    window = readMemory;
    windowSize = size;
    windowPosition = 0;
    fileBytesNotBuffered = 0;
    readTotal = size;
    endOfFile = false;
    return true;
}

void CByteReader::close()
{
    failure.clear();
    readFile.reset();
    readMemory = nullptr;
    window = nullptr;
    windowSize = 0;
    windowPosition = 0;
    fileBytesNotBuffered = 0;
    readTotal = 0;
    endOfFile = false;
}

bool CByteReader::isEndOfFile() const
{
    return isOpen() ? endOfFile : true;
}

size_t CByteReader::bytesRemaining() const
{
    if (! isOpen())
        return 0;
    return (windowSize - windowPosition) + (size_t) fileBytesNotBuffered;
}

uint64_t CByteReader::readPosition() const
{
    return isOpen() ? readTotal - bytesRemaining() : 0;
}

bool CByteReader::refillReadBuffer()
{
    const auto wanted = (int) std::min<uint64_t> (readBuffer.size(), fileBytesNotBuffered);
    const int got = readFile->read (readBuffer.data(), wanted);
    if (got <= 0)
    {
        fileBytesNotBuffered = 0; // a read error or a file that shrank: treat as its end
        return false;
    }
    window = readBuffer.data();
    windowSize = (size_t) got;
    windowPosition = 0;
    fileBytesNotBuffered -= (uint64_t) got;
    return true;
}

size_t CByteReader::read (void* destination, size_t count)
{
    auto* out = static_cast<unsigned char*> (destination);
    size_t done = 0;
    while (done < count)
    {
        if (windowPosition < windowSize)
        {
            const size_t n = std::min (windowSize - windowPosition, count - done);
            std::memcpy (out + done, window + windowPosition, n);
            windowPosition += n;
            done += n;
            continue;
        }
        if (readFile == nullptr || fileBytesNotBuffered == 0)
            break;

        const size_t wanted = count - done;
        if (wanted < readBuffer.size())
        {
            if (! refillReadBuffer())
                break;
            continue;
        }

        // A big block (a wave's stream) goes straight from the file into its destination.
        const auto slice = (int) std::min<uint64_t> ({ (uint64_t) wanted, fileBytesNotBuffered, kMaxSliceBytes });
        const int got = readFile->read (out + done, slice);
        if (got <= 0)
        {
            fileBytesNotBuffered = 0;
            break;
        }
        done += (size_t) got;
        fileBytesNotBuffered -= (uint64_t) got;
    }
    if (done < count)
        endOfFile = true;
    return done;
}

const unsigned char* CByteReader::readView (size_t count, size_t& got)
{
    got = 0;
    if (! isOpen() || count == 0)
        return nullptr;
    if (windowPosition >= windowSize && (readFile == nullptr || fileBytesNotBuffered == 0 || ! refillReadBuffer()))
    {
        endOfFile = true;
        return nullptr;
    }
    got = std::min (windowSize - windowPosition, count);
    const unsigned char* view = window + windowPosition;
    windowPosition += got;
    return view;
}
