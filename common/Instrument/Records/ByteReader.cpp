/*
 * Gives sequential reads over either a CSampleFile, read with readAt, or a caller's memory block.
 * `window` always points at the bytes already in memory that are not yet consumed. For memory this
 * is the whole block, and fileBytesNotBuffered is 0. For a file it is readBuffer, refilled by
 * refillReadBuffer. read() copies from the window, refills it for small requests and reads large
 * ones straight into the destination. readView() hands out pointers into the window without
 * copying.
 */
#include "ByteReader.h"

#include "SampleFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace
{
// Big blocks come in slices of this size, far below what one system read may move.
constexpr size_t kMaxSliceBytes = 256u * 1024u * 1024u;

/** A system message as the end of a sentence of ours: lower case, no full stop. */
std::string clause (const juce::String& systemMessage)
{
    // Example: "Permission denied." becomes "permission denied".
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

    std::string why;
    readFile = CSampleFile::open (file.getFullPathName().toStdString(), &why);
    if (readFile == nullptr)
    {
        // Without read access the error is "permission denied"; otherwise it is CSampleFile's own
        // reason, in parentheses.
        failure = ! file.hasReadAccess() ? "permission denied" : "the file cannot be read (" + clause (why) + ")";
        return false;
    }
    readBuffer.resize (kReadBufferBytes);
    window = readBuffer.data();
    windowSize = 0;
    windowPosition = 0;
    fileReadOffset = 0;
    // readTotal stays at the size the file had when opened; readPosition subtracts what is still
    // left from it.
    fileBytesNotBuffered = readFile->size();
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
    // Pointing at a static byte keeps readMemory non-null, so isOpen() is true even for an empty
    // block.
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
    fileReadOffset = 0;
    readTotal = 0;
    endOfFile = false;
    readFailed = false;
}

bool CByteReader::isEndOfFile() const
{
    return isOpen() ? endOfFile : true;
}

size_t CByteReader::bytesRemaining() const
{
    if (! isOpen())
        return 0;
    // Example: a 1 MB file after one refill of 256 kB, with 10 kB consumed, has 246 kB + 768 kB
    // remaining.
    return (windowSize - windowPosition) + (size_t) fileBytesNotBuffered;
}

uint64_t CByteReader::readPosition() const
{
    return isOpen() ? readTotal - bytesRemaining() : 0;
}

bool CByteReader::refillReadBuffer()
{
    // The last chunk is shorter: with 100 kB left unbuffered, only 100 kB is read.
    const auto wanted = (size_t) std::min<uint64_t> (readBuffer.size(), fileBytesNotBuffered);
    if (! readFile->readAt (fileReadOffset, readBuffer.data(), wanted))
    {
        // A read error or a file changed under us: nothing more of it is trusted.
        fileBytesNotBuffered = 0;
        readFailed = true;
        return false;
    }
    window = readBuffer.data();
    windowSize = wanted;
    windowPosition = 0;
    fileReadOffset += wanted;
    fileBytesNotBuffered -= wanted;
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
        // Requests smaller than the buffer go through it. Example: asking for 1 MB with 10 kB in
        // the window copies those 10 kB first; the remaining 1014 kB then bypass the buffer.
        if (wanted < readBuffer.size())
        {
            if (! refillReadBuffer())
                break;
            continue;
        }

        // A big block (a wave's stream) goes straight from the file into its destination.
        const auto slice = (size_t) std::min<uint64_t> ({ (uint64_t) wanted, fileBytesNotBuffered, kMaxSliceBytes });
        if (! readFile->readAt (fileReadOffset, out + done, slice))
        {
            fileBytesNotBuffered = 0;
            readFailed = true;
            break;
        }
        done += slice;
        fileReadOffset += slice;
        fileBytesNotBuffered -= slice;
    }
    // A short read sets the flag, whether the file ended or a read failed. A read that takes
    // exactly the last bytes does not set it.
    if (done < count)
        endOfFile = true;
    return done;
}

const unsigned char* CByteReader::readView (size_t count, size_t& got)
{
    got = 0;
    if (! isOpen() || count == 0)
        return nullptr;
    // A refill happens only once the window is empty. The view never crosses into a refill, so
    // `got` can be less than `count` in the middle of a file, and callers loop.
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
