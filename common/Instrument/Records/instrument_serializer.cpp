#include "instrument_serializer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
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
    writer.reset();
    failure.clear();
    if (path == nullptr || path[0] == 0)
    {
        failure = "no file name was given";
        return false;
    }
    const bool opened = writer.open (fileForPath (path));
    failure = writer.failureReason();
    return opened;
}

bool CInstrumentSerializer::openReadFile (const char* path)
{
    closeFile();
    if (path == nullptr || path[0] == 0)
    {
        failure = "no file name was given";
        return false;
    }
    if (reader.openFile (fileForPath (path)))
        return true;
    failure = reader.failureReason();
    return false;
}

bool CInstrumentSerializer::openReadMemory (const void* data, size_t size)
{
    closeFile();
    return reader.openMemory (data, size);
}

void CInstrumentSerializer::abandonWrite()
{
    writer.abandon();
}

bool CInstrumentSerializer::closeFile()
{
    const bool complete = writer.close();
    failure = writer.failureReason();
    reader.close();
    return complete;
}

bool CInstrumentSerializer::isEndOfFile() const
{
    return reader.isEndOfFile();
}

size_t CInstrumentSerializer::bytesRemaining() const
{
    return reader.bytesRemaining();
}

bool CInstrumentSerializer::writeOk() const
{
    return writer.ok();
}

uint64_t CInstrumentSerializer::readPosition() const
{
    return reader.readPosition();
}

bool CInstrumentSerializer::isTemporaryNameFor (const std::string& fileName, const std::string& targetName)
{
    return CReplacingFileWriter::isTemporaryNameFor (fileName, targetName);
}

//==============================================================================
void CInstrumentSerializer::writeBytes (const void* data, size_t count)
{
    writer.write (data, count);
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
    // A length that does not fit its field would be written wrapped: the save is lost instead.
    if ((uint64_t) text.size() > kMaxRecordLength)
    {
        writer.markFailed();
        return;
    }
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
    if ((uint64_t) (bits / 8) + name.size() + 10 > kMaxRecordLength)
    {
        writer.markFailed();
        return;
    }
    putTag (eTagCompressedWave);
    putDataLen (bits / 8 + name.size() + 10);
    putByte (channels);
    putLong (bits);
    putLong (samples);
    writeBytes (data, streamBytes);
    writeBytes (name.data(), name.size());
}

//==============================================================================
size_t CInstrumentSerializer::readBytes (void* destination, size_t count)
{
    return reader.read (destination, count);
}

unsigned char CInstrumentSerializer::getByte()
{
    unsigned char value = 0;
    if (reader.isOpen())
        readBytes (&value, 1);
    return value;
}

unsigned long CInstrumentSerializer::getLong()
{
    // Bytes past the end stay zero, as four single-byte reads would leave them.
    unsigned char bytes[4] = {};
    if (reader.isOpen())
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
    if (reader.isOpen())
        readBytes (header, 64);
}

void CInstrumentSerializer::getN_Bytes (unsigned char* buffer, unsigned long count)
{
    if (reader.isOpen())
        readBytes (buffer, count);
}
const unsigned char* CInstrumentSerializer::readView (size_t count, size_t& got)
{
    return reader.readView (count, got);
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
