// Stand-in until the codec lands.
#include "WaveData.h"

CWaveData::CWaveData() = default;
CWaveData::CWaveData (const char* p) { wav_load (p); }
CWaveData::CWaveData (unsigned char* data, unsigned long bits, unsigned char channels, unsigned long rate,
                      unsigned long samples, size_t dataBytes)
    : samplesCount ((uint32_t) samples), stereo (channels == 2), channelsCount (channels),
      sampleRate ((uint32_t) rate), compressedData (data), compressedBits ((uint32_t) bits), compressedBytes (dataBytes)
{
}
CWaveData::~CWaveData()
{
    delete[] floatData;
    delete[] magnitudes;
    delete[] compressedData;
}
bool CWaveData::wav_load (const char*) { return false; }
bool CWaveData::readByJuce (const char*) { return false; }
void CWaveData::SetDisplayName (const char* name) { displayName = name; }
void CWaveData::ResampleData (unsigned int, unsigned int) {}
void CWaveData::resampleFloatData (unsigned int, unsigned int) {}
void CWaveData::compressFloatData() {}
void CWaveData::convert_and_uppend_block (long, long, int) {}
void CWaveData::decompressToFloatData (int) {}
void CWaveData::InitCounters (uint32_t&, uint32_t&, uint8_t&, uint32_t&, uint32_t&, uint32_t&, uint32_t&) const {}
void CWaveData::UpdateBlock (uint32_t&, uint32_t&, uint8_t&, uint32_t&, uint32_t&, uint32_t&) const {}
bool CWaveData::FillBufferWithSampleData (long n, float* out, uint32_t&, uint32_t&, uint8_t&, uint32_t&, uint32_t&,
                                          uint32_t&, uint32_t&) const
{
    for (long i = 0; i < n; ++i)
        out[i] = 0.0f;
    return true;
}
bool CWaveData::IsCompressedWaveDataPlayedCompletely (unsigned long) const { return true; }
void CWaveData::putBitToBuff (bool) {}
void CWaveData::putByteToBuff (unsigned char) {}
unsigned char CWaveData::ReadByteFromBuff (unsigned long) const { return 0; }
float CWaveData::replyFloatByBitCounter (unsigned long, unsigned char) const { return 0.0f; }
