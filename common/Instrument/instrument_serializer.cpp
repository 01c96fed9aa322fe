#include "instrument_serializer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace
{
// JUCE streams take int sizes and one read()/write() call moves at most about 2 GB on
// Linux, so big blocks go through in slices of this size.
constexpr size_t kMaxSliceBytes = 256u * 1024u * 1024u;

juce::File fileForPath (const char* path)
{
    // getChildFile keeps an absolute path as it is and resolves a relative one against
    // the working folder, as fopen would.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path));
}
} // namespace

CInstrumentSerializer::CInstrumentSerializer() = default;

// Also ends a write that was never closed: the temporary file goes, the target stays.
CInstrumentSerializer::~CInstrumentSerializer() = default;

bool CInstrumentSerializer::openWriteFile (const char* path)
{
    // A write still open is abandoned, never committed half-done.
    writeFile.reset();
    writeTarget.reset();
    writeFailed = false;
    bytesWritten = 0;

    if (path == nullptr || path[0] == 0)
        return false;

    // Through a symbolic link the file it points to is replaced, not the link.
    const auto target = fileForPath (path).getLinkedTarget();
    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    // Hidden, so that a file browser polling the folder does not show the unfinished file.
    writeTarget = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    writeFile = std::make_unique<juce::FileOutputStream> (writeTarget->getFile(), kWriteBufferBytes);
    if (writeFile->failedToOpen() || ! writeFile->setPosition (0) || writeFile->truncate().failed())
    {
        writeFile.reset();
        writeTarget.reset();
        return false;
    }
    return true;
}

bool CInstrumentSerializer::openReadFile (const char* path)
{
    closeFile();
    if (path == nullptr || path[0] == 0)
        return false;

    const auto file = fileForPath (path);
    if (! file.existsAsFile())
        return false;

    readFile = std::make_unique<juce::FileInputStream> (file);
    if (readFile->failedToOpen())
    {
        readFile.reset();
        return false;
    }
    readBuffer.resize (kReadBufferBytes);
    window = readBuffer.data();
    windowSize = 0;
    windowPosition = 0;
    fileBytesNotBuffered = (uint64_t) juce::jmax ((juce::int64) 0, file.getSize());
    endOfFile = false;
    return true;
}

bool CInstrumentSerializer::openReadMemory (const void* data, size_t size)
{
    closeFile();
    if (data == nullptr && size > 0)
        return false;

    // An empty block still counts as open; it just ends at once.
    static const unsigned char nothing = 0;
    readMemory = size > 0 ? static_cast<const unsigned char*> (data) : &nothing;
    window = readMemory;
    windowSize = size;
    windowPosition = 0;
    fileBytesNotBuffered = 0;
    endOfFile = false;
    return true;
}

bool CInstrumentSerializer::closeFile()
{
    bool complete = true;
    if (writeFile != nullptr)
    {
        // flush() also asks the system to put the bytes on the disk, so the rename below
        // can never leave a name pointing at data that a power cut would lose.
        writeFile->flush();
        complete = ! writeFailed && writeFile->getStatus().wasOk();
        writeFile.reset();

        // The size on disk catches a short write that the stream's buffer did not report.
        complete = complete && writeTarget->getFile().getSize() == (juce::int64) bytesWritten;
        complete = complete && writeTarget->overwriteTargetFileWithTemporary();
        if (! complete)
            writeTarget->deleteTemporaryFile();
        writeTarget.reset();
    }
    writeFailed = false;
    bytesWritten = 0;

    readFile.reset();
    readMemory = nullptr;
    window = nullptr;
    windowSize = 0;
    windowPosition = 0;
    fileBytesNotBuffered = 0;
    endOfFile = false;
    return complete;
}

bool CInstrumentSerializer::isEndOfFile() const
{
    return isReading() ? endOfFile : true;
}

size_t CInstrumentSerializer::bytesRemaining() const
{
    if (! isReading())
        return 0;
    return (windowSize - windowPosition) + (size_t) fileBytesNotBuffered;
}

bool CInstrumentSerializer::writeOk() const
{
    return writeFile != nullptr && ! writeFailed;
}

//==============================================================================
void CInstrumentSerializer::writeBytes (const void* data, size_t count)
{
    // After the first failure nothing more is sent: the save is lost anyway.
    if (writeFile == nullptr || writeFailed)
        return;

    static const unsigned char zeros[4096] = {};
    auto* bytes = static_cast<const unsigned char*> (data);
    size_t done = 0;
    while (done < count && ! writeFailed)
    {
        // No data means zeros (a wave without a stream still gets its declared length).
        const size_t slice = std::min (count - done, bytes != nullptr ? kMaxSliceBytes : sizeof (zeros));
        if (! writeFile->write (bytes != nullptr ? bytes + done : zeros, slice))
            writeFailed = true;
        done += slice;
    }
    bytesWritten += count;
}

void CInstrumentSerializer::putByte (unsigned char value)
{
    writeBytes (&value, 1);
}

void CInstrumentSerializer::putLong (unsigned long value)
{
    const unsigned char bytes[4] = { (unsigned char) (value & 0xff), (unsigned char) ((value >> 8) & 0xff),
                                     (unsigned char) ((value >> 16) & 0xff), (unsigned char) ((value >> 24) & 0xff) };
    writeBytes (bytes, sizeof (bytes));
}

void CInstrumentSerializer::putFloat (float value)
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    putLong (bits);
}

void CInstrumentSerializer::putTag (eTagTypes tag)
{
    putLong (tag);
}

void CInstrumentSerializer::putDataLen (unsigned long length)
{
    putLong (length);
}

void CInstrumentSerializer::putHeader (const char* header)
{
    writeBytes (header, 64);
}

void CInstrumentSerializer::putVersion (unsigned long version)
{
    putLongRecord (eTagVersion, (long) version);
}

void CInstrumentSerializer::putVendor (eVendorTypes vendor)
{
    putLongRecord (eTagVendor, (long) vendor);
}

void CInstrumentSerializer::putLongRecord (eTagTypes tag, long value)
{
    putTag (tag);
    putDataLen (4);
    // The low 32 bits: a negative value goes out as its two's-complement pattern.
    putLong ((unsigned long) value);
}

void CInstrumentSerializer::putFloatRecord (eTagTypes tag, float value)
{
    putTag (tag);
    putDataLen (4);
    putFloat (value);
}

void CInstrumentSerializer::putStringRecord (eTagTypes tag, std::string text)
{
    putTag (tag);
    putDataLen (text.size());
    writeBytes (text.data(), text.size());
}

void CInstrumentSerializer::putCompressedWaveRecord (eTagTypes, unsigned char channels, const unsigned char* data,
                                                     unsigned long bits, unsigned long samples, std::string name)
{
    // The stream is stored as floor(bits / 8) + 1 bytes; the length counts one byte less
    // plus the nine bytes of channels, bits and samples, hence + 10.
    const unsigned long streamBytes = bits / 8 + 1;
    putTag (eTagCompressedWave);
    putDataLen (bits / 8 + name.size() + 10);
    putByte (channels);
    putLong (bits);
    putLong (samples);
    writeBytes (data, streamBytes);
    writeBytes (name.data(), name.size());
}

//==============================================================================
bool CInstrumentSerializer::refillReadBuffer()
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

size_t CInstrumentSerializer::readBytes (void* destination, size_t count)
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

unsigned char CInstrumentSerializer::getByte()
{
    unsigned char value = 0;
    if (isReading())
        readBytes (&value, 1);
    return value;
}

unsigned long CInstrumentSerializer::getLong()
{
    // Bytes past the end stay zero, as four single-byte reads would leave them.
    unsigned char bytes[4] = {};
    if (isReading())
        readBytes (bytes, sizeof (bytes));
    return (unsigned long) bytes[0] | ((unsigned long) bytes[1] << 8) | ((unsigned long) bytes[2] << 16)
           | ((unsigned long) bytes[3] << 24);
}

float CInstrumentSerializer::getFloat()
{
    const auto bits = (uint32_t) getLong();
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

eTagTypes CInstrumentSerializer::getTag()
{
    return (eTagTypes) getLong();
}

unsigned long CInstrumentSerializer::getDataLen()
{
    return getLong();
}

void CInstrumentSerializer::getHeader (char* header)
{
    std::memset (header, 0, 64);
    if (isReading())
        readBytes (header, 64);
}

void CInstrumentSerializer::getN_Bytes (unsigned char* buffer, unsigned long count)
{
    if (isReading())
        readBytes (buffer, count);
}

void CInstrumentSerializer::getN_BytesNoCrypt (unsigned char* buffer, unsigned long count)
{
    getN_Bytes (buffer, count);
}

unsigned long CInstrumentSerializer::getVersion()
{
    if (getTag() != eTagVersion)
        return 0;
    getDataLen();
    return getLong();
}

long CInstrumentSerializer::getVendor()
{
    if (getTag() != eTagVendor)
        return -1;
    getDataLen();
    // As a signed 32-bit value on every platform, so -1 keeps meaning "no vendor record"
    // whether long has 32 or 64 bits.
    return (long) (int32_t) (uint32_t) getLong();
}
