/*
 * Gives readers one block of instrument bytes, either a read-only mapping of a file or an owned
 * copy of memory, shared through std::shared_ptr. On POSIX, map opens a descriptor before mapping
 * and then checks with stat that the path still names that same file, at the mapped length.
 * stillIntact later asks that descriptor for the file's current size.
 */
#include "InstrumentFileBytes.h"

#include <cstring>
#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

CInstrumentFileBytes::~CInstrumentFileBytes()
{
#if ! JUCE_WINDOWS
    // A copy never opens a descriptor, so it keeps -1 and nothing is closed.
    if (descriptor >= 0)
        ::close (descriptor);
#endif
}

std::shared_ptr<CInstrumentFileBytes> CInstrumentFileBytes::map (const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str())));
    std::shared_ptr<CInstrumentFileBytes> result (new CInstrumentFileBytes());
    result->filePath = path;
#if ! JUCE_WINDOWS
    // Opened before the mapping, and checked to be the same file afterwards: the size asked
    // later is the size of the file that is mapped, whatever is renamed over its name.
    result->descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (result->descriptor < 0)
        return nullptr;
#endif
    result->mapping = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly);
    // An empty or unmappable file gives null; dropping the result closes any opened descriptor.
    if (result->mapping->getData() == nullptr || result->mapping->getSize() == 0)
        return nullptr;
    result->bytes = static_cast<const unsigned char*> (result->mapping->getData());
    result->byteCount = result->mapping->getSize();
#if ! JUCE_WINDOWS
    struct stat held {}, named {};
    // Equal inode and device prove the name still names the descriptor's file.
    if (::fstat (result->descriptor, &held) != 0 || ::stat (file.getFullPathName().toRawUTF8(), &named) != 0
        || held.st_ino != named.st_ino || held.st_dev != named.st_dev || (uint64_t) held.st_size != result->byteCount)
        return nullptr;
#endif
    return result;
}

std::shared_ptr<CInstrumentFileBytes> CInstrumentFileBytes::copy (const void* data, size_t size)
{
    std::shared_ptr<CInstrumentFileBytes> result (new CInstrumentFileBytes());
    // At least one byte is allocated, so a zero-size copy still has a non-null data pointer.
    result->owned.reset (new unsigned char[size > 0 ? size : 1]);
    if (size > 0)
        std::memcpy (result->owned.get(), data, size);
    result->bytes = result->owned.get();
    result->byteCount = size;
    return result;
}

bool CInstrumentFileBytes::stillIntact() const
{
#if JUCE_WINDOWS
    return true;
#else
    if (mapping == nullptr)
        return true;
    struct stat held {};
    // A file shorter than the mapping, e.g. 100 bytes under a 200-byte map, fails.
    return ::fstat (descriptor, &held) == 0 && (uint64_t) held.st_size >= byteCount;
#endif
}
