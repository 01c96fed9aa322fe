#include "instrument_serializer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
  #include <fcntl.h>
  #include <sys/stat.h>
  #include <unistd.h>
  #define KORV_POSIX_FILES 1
#else
  #define KORV_POSIX_FILES 0
#endif

namespace
{
/** Links followed at most, as the system's own path lookup does (Linux stops at 40). */
constexpr int kMaxLinkHops = 40;

const char* const kTempMark = "_temp";

std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}

/** The file a chain of symbolic links finally names; the chain itself when it loops. */
juce::File followLinks (juce::File file, bool& looped)
{
    looped = false;
    for (int hop = 0; file.isSymbolicLink(); ++hop)
    {
        if (hop == kMaxLinkHops)
        {
            looped = true;
            return file;
        }
        file = file.getLinkedTarget();
    }
    return file;
}

/** A system message as the end of a sentence of ours: lower case, no full stop. */
std::string clause (const juce::String& systemMessage)
{
    return systemMessage.trim().trimCharactersAtEnd (".").toLowerCase().toStdString();
}

/** The system's words for a failed write, in the terms a user knows. */
std::string describeWriteFailure (const juce::String& systemMessage, const juce::File& folder, size_t wanted)
{
    // A write that the system cut short reports no error of its own, and each system words
    // "no space" its own way: a volume left without room for one more buffer tells why.
    if (folder.getBytesFreeOnVolume() < (juce::int64) wanted)
        return "the disk is full";
    // JUCE's POSIX streams report strerror's text: matching it against the same function's
    // text for a full disk or quota is exact on the platform that produced it.
    const juce::String noSpace (std::strerror (ENOSPC));
   #ifdef EDQUOT
    const juce::String noQuota (std::strerror (EDQUOT));
   #else
    const juce::String noQuota (noSpace);
   #endif
    if (systemMessage == noSpace || systemMessage == noQuota)
        return "the disk is full";
    if (systemMessage.isEmpty())
        return "the file could not be written";
    return "the file could not be written (" + clause (systemMessage) + ")";
}

/** Gives `copy` the permission bits and, where the process may, the owner of `original`. */
void copyModeAndOwner (const juce::File& original, const juce::File& copy)
{
   #if KORV_POSIX_FILES
    struct stat info {};
    if (::stat (original.getFullPathName().toRawUTF8(), &info) != 0)
        return;
    const auto copyPath = copy.getFullPathName();
    // The owner first: changing it clears set-id bits, which chmod then puts back. Only root
    // may give a file away; for anyone else this fails and the new file stays theirs.
    [[maybe_unused]] const int owned = ::chown (copyPath.toRawUTF8(), info.st_uid, info.st_gid);
    ::chmod (copyPath.toRawUTF8(), info.st_mode & 07777);
   #else
    juce::ignoreUnused (original, copy);
   #endif
}

/** Puts the folder's new entry on the disk, so a power cut after a save cannot bring back
    the old file or lose the name. Windows has no such call for folders. */
void syncFolder (const juce::File& folder)
{
   #if KORV_POSIX_FILES
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
   #else
    juce::ignoreUnused (folder);
   #endif
}

/** True when the file's permission bits let nobody write it: the user marked it read-only. */
bool isMarkedReadOnly (const juce::File& file)
{
   #if KORV_POSIX_FILES
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & 0222) == 0;
   #else
    return ! file.hasWriteAccess();
   #endif
}

/** Removes the temporaries that earlier saves to `target` left behind (a killed save). */
void removeLeftoverTemporaries (const juce::File& target)
{
    const auto name = target.getFileName().toStdString();
    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, "*",
                                                            juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (! file.isSymbolicLink() && CInstrumentSerializer::isTemporaryNameFor (file.getFileName().toStdString(), name))
            file.deleteFile();
    }
}

/** A new name for the temporary of a save to `target`: hidden, beside it, of the form that
    isTemporaryNameFor recognises. */
juce::File temporaryFor (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    for (;;)
    {
        const auto hex = juce::String::toHexString ((juce::int64) (juce::uint32) juce::Random::getSystemRandom().nextInt())
                             .paddedLeft ('0', 8);
        const auto candidate = folder.getChildFile ("." + target.getFileNameWithoutExtension() + kTempMark + hex
                                                    + target.getFileExtension());
        if (! candidate.exists())
            return candidate;
    }
}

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
    failure.clear();

    if (path == nullptr || path[0] == 0)
    {
        failure = "no file name was given";
        return false;
    }

    // Through symbolic links the file they finally name is replaced, not a link.
    bool looped = false;
    const auto target = followLinks (fileForPath (path), looped);
    const auto folder = target.getParentDirectory();
    if (looped)
        failure = "its symbolic links form a loop";
    else if (target.isDirectory())
        failure = "it is a folder";
    else if (! folder.exists())
        failure = "the folder " + quoted (folder) + " does not exist";
    else if (! folder.isDirectory())
        failure = quoted (folder) + " is not a folder";
    else if (! folder.hasWriteAccess())
        failure = "the folder " + quoted (folder) + " is not writable";
    else if (target.existsAsFile() && isMarkedReadOnly (target))
        failure = "the file is read-only";
    if (! failure.empty())
        return false;

    removeLeftoverTemporaries (target);

    const auto temporary = temporaryFor (target);
    writeTarget = std::make_unique<juce::TemporaryFile> (target, temporary);
    writeFile = std::make_unique<juce::FileOutputStream> (temporary, kWriteBufferBytes);
    if (writeFile->failedToOpen() || ! writeFile->setPosition (0) || writeFile->truncate().failed())
    {
        const auto message = writeFile->getStatus().getErrorMessage();
        failure = "the folder " + quoted (folder) + " is not writable"
                  + (message.isEmpty() ? std::string() : " (" + clause (message) + ")");
        writeFile.reset();
        writeTarget.reset();
        return false;
    }
    // Before any byte is written, so a private file's contents are never readable by others.
    if (target.existsAsFile())
        copyModeAndOwner (target, temporary);
    return true;
}

bool CInstrumentSerializer::openReadFile (const char* path)
{
    closeFile();
    if (path == nullptr || path[0] == 0)
    {
        failure = "no file name was given";
        return false;
    }

    const auto file = fileForPath (path);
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
    readTotal = size;
    endOfFile = false;
    return true;
}

void CInstrumentSerializer::abandonWrite()
{
    writeFile.reset();
    if (writeTarget != nullptr)
        writeTarget->deleteTemporaryFile();
    writeTarget.reset();
}

bool CInstrumentSerializer::closeFile()
{
    bool complete = true;
    failure.clear();
    if (writeFile != nullptr)
    {
        // flush() also asks the system to put the bytes on the disk, so the rename below
        // can never leave a name pointing at data that a power cut would lose.
        writeFile->flush();
        const auto status = writeFile->getStatus();
        complete = ! writeFailed && status.wasOk();
        writeFile.reset();
        if (! complete)
            failure = describeWriteFailure (status.getErrorMessage(), writeTarget->getFile().getParentDirectory(),
                                            kWriteBufferBytes);

        // The size on disk catches a short write that the stream's buffer did not report.
        if (complete && writeTarget->getFile().getSize() != (juce::int64) bytesWritten)
        {
            complete = false;
            failure = "the file could not be written completely";
        }
        if (complete && ! writeTarget->overwriteTargetFileWithTemporary())
        {
            complete = false;
            failure = "the old file could not be replaced";
        }
        if (complete)
            syncFolder (writeTarget->getTargetFile().getParentDirectory());
        else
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
    readTotal = 0;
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

uint64_t CInstrumentSerializer::readPosition() const
{
    return isReading() ? readTotal - bytesRemaining() : 0;
}

bool CInstrumentSerializer::isTemporaryNameFor (const std::string& fileName, const std::string& targetName)
{
    // "." + the target's name without its extension + "_temp" + 1 to 8 hex digits + the
    // extension: what this program names the file a save writes before it replaces the target.
    const auto dot = targetName.find_last_of ('.');
    // Split as juce::File splits it: a name that starts with its only dot is all extension.
    const auto stem = dot == std::string::npos ? targetName : targetName.substr (0, dot);
    const auto extension = dot == std::string::npos ? std::string() : targetName.substr (dot);
    const std::string prefix = "." + stem + kTempMark;
    if (fileName.size() <= prefix.size() + extension.size() || fileName.compare (0, prefix.size(), prefix) != 0
        || fileName.compare (fileName.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const auto digits = fileName.substr (prefix.size(), fileName.size() - prefix.size() - extension.size());
    return digits.size() <= 8 && digits.find_first_not_of ("0123456789abcdefABCDEF") == std::string::npos;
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
    // A length that does not fit its field would be written wrapped: the save is lost instead.
    if ((uint64_t) text.size() > kMaxRecordLength)
    {
        writeFailed = true;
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
        writeFailed = true;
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

const unsigned char* CInstrumentSerializer::readView (size_t count, size_t& got)
{
    got = 0;
    if (! isReading() || count == 0)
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
