/*
 * Answers two lookups over the record tags defined in instrument_serializer.h: the name used for a
 * tag in a message, and the fixed byte length a record of that tag has. Both are plain switches on
 * the tag, with a default case for every tag not listed.
 */
#include "KciRecordForms.h"

#include "instrument_serializer.h"

const char* KciRecordForms::name (uint32_t tag)
{
    switch (tag)
    {
        case eTagVersion: return "version";
        case eTagInstrumentStart: return "instrument start";
        case eTagInstrumentEnd: return "instrument end";
        case eTagWavesCount: return "waves count";
        case eTagCompressedWave: return "wave";
        case eTagWavesEnd: return "waves end";
        case eTagArticulationStart: return "articulation start";
        case eTagArticulationName: return "articulation name";
        // The min and max tags share one name, so a message does not tell them apart.
        case eTagArticulationMinReleaseTime:
        case eTagArticulationMaxReleaseTime: return "articulation release time";
        case eTagLayerStart: return "layer start";
        case eTagLayerVelocity: return "layer velocity";
        case eTagLayerMinVolume:
        case eTagLayerMaxVolume: return "layer volume";
        case eTagLayerWaveIdx: return "layer slot";
        case eTagLayerMinReleaseTime:
        case eTagLayerMaxReleaseTime: return "layer release time";
        case eTagLayerEnd: return "layer end";
        case eTagArticulationEnd: return "articulation end";
        case eTagSampleRate: return "sample rate";
        case eTagVendor: return "vendor";
        default: return "unknown";
    }
}

long KciRecordForms::fixedLength (uint32_t tag)
{
    switch (tag)
    {
        case eTagInstrumentEnd:
        case eTagWavesEnd:
        case eTagArticulationStart:
        case eTagLayerStart:
        case eTagLayerEnd:
        // These markers carry no payload.
        case eTagArticulationEnd: return 0;
        case eTagWavesCount:
        case eTagArticulationMinReleaseTime:
        case eTagArticulationMaxReleaseTime:
        case eTagLayerVelocity:
        case eTagLayerMinVolume:
        case eTagLayerMaxVolume:
        case eTagLayerWaveIdx:
        case eTagLayerMinReleaseTime:
        case eTagLayerMaxReleaseTime:
        // Each of these carries one 4-byte value.
        case eTagSampleRate: return 4;
        // Returns -1 for the wave, articulation name and vendor records, and for any unknown tag.
        // The version and instrument start tags are named above but not listed here, so they also
        // get -1.
        default: return -1;
    }
}
