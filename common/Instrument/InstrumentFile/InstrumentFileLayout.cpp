#include "InstrumentFileLayout.h"

#include "InstLayer.h"

#include <cstring>

void CInstrumentFileLayout::putMarker (CInstrumentSerializer& serializer, eTagTypes tag)
{
    serializer.putTag (tag);
    serializer.putDataLen (0);
}

void CInstrumentFileLayout::putOpening (CInstrumentSerializer& serializer, uint32_t rate, uint32_t waveCount)
{
    char header[CInstrumentSerializer::kHeaderBytes] = {};
    std::memcpy (header, CInstrumentSerializer::kHeaderText, sizeof (CInstrumentSerializer::kHeaderText) - 1);
    serializer.putHeader (header);
    serializer.putVersion (CInstrumentSerializer::kFileVersion);
    serializer.putVendor (eVendorKorvane);
    putMarker (serializer, eTagInstrumentStart);
    serializer.putLongRecord (eTagSampleRate, (long)rate);
    serializer.putLongRecord (eTagWavesCount, (long)waveCount);
}

void CInstrumentFileLayout::putClosing (CInstrumentSerializer& serializer,
                                        std::vector<CInstrumentArticulation>& articulations,
                                        const std::vector<uint32_t>& waveNumbers)
{
    putMarker (serializer, eTagWavesEnd);
    for (auto& articulation : articulations)
    {
        putMarker (serializer, eTagArticulationStart);
        serializer.putStringRecord (eTagArticulationName, articulation.name);
        serializer.putFloatRecord (eTagArticulationMinReleaseTime, articulation.ReplyMinReleaseTime());
        serializer.putFloatRecord (eTagArticulationMaxReleaseTime, articulation.ReplyMaxReleaseTime());
        for (auto& layer : articulation.layers)
        {
            putMarker (serializer, eTagLayerStart);
            serializer.putLongRecord (eTagLayerVelocity, layer.minVelocity);
            serializer.putFloatRecord (eTagLayerMinVolume, layer.minVolume);
            serializer.putFloatRecord (eTagLayerMaxVolume, layer.maxVolume);
            serializer.putFloatRecord (eTagLayerMinReleaseTime, layer.minReleaseTime);
            serializer.putFloatRecord (eTagLayerMaxReleaseTime, layer.maxReleaseTime);
            // Every slot gets its record, an empty one too (4294967295), so a sample after
            // an empty cell reads back in its own column.
            for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            {
                const auto index = layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                const uint32_t number = index < waveNumbers.size() ? waveNumbers[index] : kEmptyWaveIdx;
                serializer.putLongRecord (eTagLayerWaveIdx, (long)number);
            }
            putMarker (serializer, eTagLayerEnd);
        }
        putMarker (serializer, eTagArticulationEnd);
    }
    putMarker (serializer, eTagInstrumentEnd);
}
