// Stand-in until the file format lands.
#include "instrument_serializer.h"

struct CInstrumentSerializer::Impl
{
};

CInstrumentSerializer::~CInstrumentSerializer() { delete impl; }
CInstrumentSerializer::Impl& CInstrumentSerializer::state()
{
    if (impl == nullptr)
        impl = new Impl();
    return *impl;
}
bool CInstrumentSerializer::openWriteFile (const char*) { return false; }
bool CInstrumentSerializer::openReadFile (const char*) { return false; }
bool CInstrumentSerializer::openReadMemory (const void*, size_t) { return false; }
bool CInstrumentSerializer::closeFile() { return false; }
bool CInstrumentSerializer::isEndOfFile() const { return true; }
size_t CInstrumentSerializer::bytesRemaining() const { return 0; }
bool CInstrumentSerializer::writeOk() const { return false; }
void CInstrumentSerializer::putByte (unsigned char) {}
void CInstrumentSerializer::putLong (unsigned long) {}
void CInstrumentSerializer::putFloat (float) {}
void CInstrumentSerializer::putTag (eTagTypes) {}
void CInstrumentSerializer::putDataLen (unsigned long) {}
void CInstrumentSerializer::putHeader (const char*) {}
void CInstrumentSerializer::putVersion (unsigned long) {}
void CInstrumentSerializer::putVendor (eVendorTypes) {}
void CInstrumentSerializer::putLongRecord (eTagTypes, long) {}
void CInstrumentSerializer::putFloatRecord (eTagTypes, float) {}
void CInstrumentSerializer::putStringRecord (eTagTypes, std::string) {}
void CInstrumentSerializer::putCompressedWaveRecord (eTagTypes, unsigned char, const unsigned char*, unsigned long,
                                                     unsigned long, std::string) {}
unsigned char CInstrumentSerializer::getByte() { return 0; }
unsigned long CInstrumentSerializer::getLong() { return 0; }
float CInstrumentSerializer::getFloat() { return 0.0f; }
eTagTypes CInstrumentSerializer::getTag() { return (eTagTypes) 0; }
unsigned long CInstrumentSerializer::getDataLen() { return 0; }
void CInstrumentSerializer::getHeader (char*) {}
void CInstrumentSerializer::getN_Bytes (unsigned char*, unsigned long) {}
void CInstrumentSerializer::getN_BytesNoCrypt (unsigned char*, unsigned long) {}
unsigned long CInstrumentSerializer::getVersion() { return 0; }
long CInstrumentSerializer::getVendor() { return -1; }
