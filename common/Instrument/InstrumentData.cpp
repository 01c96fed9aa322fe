#include "InstrumentData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
/** The text at the start of every ".kci" file; the rest of its 64-byte header is zeros. */
constexpr char kHeaderText[] = "KORVANE COMPRESSED INSTRUMENT";
constexpr size_t kHeaderBytes = 64;
constexpr unsigned long kFileVersion = 4;

/** Channels (1 byte), bits (4) and samples (4) open every wave record's payload. */
constexpr unsigned long kWaveFieldsBytes = 9;
/** The smallest wave record: tag and length, the nine field bytes and one stream byte. */
constexpr size_t kSmallestWaveRecordBytes = 8 + kWaveFieldsBytes + 1;

/** Wave payloads are read in pieces of this size. Smaller than the serializer's read buffer,
    so each piece passes through that buffer and is still in the processor's cache when its
    block headers are checked; reading straight into the wave and checking afterwards met
    every header cold, which made a load about 1.4 times slower. */
constexpr size_t kReadPieceBytes = 32 * 1024;

/** Values per block of a stream and the widest block header the encoder writes
    (a sign bit and 24 magnitude bits). */
constexpr uint32_t kValuesPerBlock = CWaveData::kBlockSize;
constexpr unsigned kWidestSample = 25;

/** The 8 bits of `stream` that start at bit `position` (bytes fill from their top bit). */
unsigned readStreamByte (const unsigned char* stream, uint64_t position)
{
    const size_t byte = (size_t) (position / 8);
    const unsigned shift = (unsigned) (position % 8);
    const unsigned pair = ((unsigned) stream[byte] << 8) | stream[byte + 1];
    return (pair >> (8 - shift)) & 0xffu;
}

/**
    Checks that a stream of `bits` bits holds exactly `samples` values as the encoder lays
    them out: blocks of 201 values, each opened by a header of 1 to 25, the last block ending
    at bit `bits`. Only the headers are visited, one per block. The bytes may arrive in pieces:
    `visit` goes as far as the bytes read so far allow, so that each piece is checked while it
    is still in the processor's cache.
*/
class StreamLayoutCheck
{
public:
    StreamLayoutCheck (uint32_t streamBits, uint32_t streamSamples)
        : bits (streamBits), samples (streamSamples)
    {
    }

    /** Visits the headers within the first `available` bytes of `stream`. */
    void visit (const unsigned char* stream, size_t available)
    {
        // Every pass moves `position` by at least 9 bits and must stay within `bits`, so a
        // huge sample count in a short stream fails after a few passes, never loops long.
        while (ok && done < samples)
        {
            if (position + 8 > bits)
            {
                ok = false;
                return;
            }
            // A header is read from the two bytes at position / 8. Once the whole stream
            // (floor(bits / 8) + 1 bytes) is there, that never waits: position + 8 <= bits.
            if (position / 8 + 2 > available)
                return;
            const unsigned width = readStreamByte (stream, position);
            if (width < 1 || width > kWidestSample)
            {
                ok = false;
                return;
            }
            const uint32_t inBlock = std::min (kValuesPerBlock, samples - done);
            position += 8 + (uint64_t) width * inBlock;
            done += inBlock;
        }
    }

    /** After the whole stream was visited: true when it holds what the record says. */
    bool holds() const { return ok && done == samples && position == bits; }

private:
    const uint32_t bits;
    const uint32_t samples;
    uint64_t position = 0;
    uint32_t done = 0;
    bool ok = true;
};

/** The reading state of a ".kci" body: where records 8 to 19 go, and the values that carry
    over from one articulation to the next. */
struct KciReadingState
{
    unsigned long articulation = 0;
    unsigned long layer = 0;
    unsigned long slot = 0;
    float pendingMinReleaseTime = 0.1f;
    float pendingMaxReleaseTime = 0.2f;
    uint32_t fileSampleRate = 44100;
};
} // namespace

CInstrument::CInstrument (unsigned int rate)
    : sampleRate (rate)
{
    wavePool.sampleRate = rate;
}

void CInstrument::loadWave (unsigned long waveIdx, unsigned long articulation, unsigned long layer,
                            unsigned long slot, unsigned long)
{
    if (articulation >= articulations.size())
        articulations.resize (articulation + 1);
    articulations[articulation].AddWaveIdx (waveIdx, layer, slot, 0);
}

void CInstrument::SetSampleRate (unsigned int rate)
{
    if (! CWaveData::IsSaneSampleRate (rate))
    {
        lastError = "the sample rate of " + std::to_string (rate) + " Hz is outside " +
                    std::to_string (CWaveData::kMinSampleRate) + " Hz to " +
                    std::to_string (CWaveData::kMaxSampleRate) + " Hz";
        return;
    }
    sampleRate = rate;
    lastError.clear();
    // Each wave from its own rate: after a refused conversion it may not be at the pool's.
    // One converter per pair serves every wave.
    size_t refused = 0;
    for (uint32_t i = 0; i < wavePool.wavesCount; ++i)
    {
        auto* wave = wavePool.ReplyWaveData (i);
        std::string reason;
        if (wave->sampleRate != rate && ! wavePool.ConvertWave (*wave, wave->sampleRate, rate, &reason))
        {
            if (refused++ == 0)
                lastError = reason;
        }
    }
    if (refused > 1)
        lastError += " (and " + std::to_string (refused - 1) + " more samples)";
    wavePool.ReleaseConverters();
    wavePool.sampleRate = rate;
}

void CInstrument::MoveContentTo (CInstrument& other)
{
    other.articulations = std::move (articulations);
    articulations.clear();
    other.wavePool.ResetData();
    other.wavePool.items = std::move (wavePool.items);
    other.wavePool.wavesCount = (uint32_t) other.wavePool.items.size();
    other.wavePool.sampleRate = wavePool.sampleRate;
    wavePool.items.clear();
    wavePool.wavesCount = 0;
    other.isLoaded = isLoaded;
    isLoaded = false;
}

//==============================================================================
bool CInstrument::loadWaveToPool (const char* path, unsigned long& index)
{
    lastError.clear();
    // No file has an empty path; without this test the query would find a wave adopted from
    // an instrument file, whose path is empty.
    if (path == nullptr || path[0] == 0)
    {
        lastError = "no file was given";
        return false;
    }
    if (wavePool.CheckWavePathAlreadyLoaded (path, index))
        return true;

    auto wave = std::make_unique<CWaveData>();
    std::string reason;
    if (! wave->wav_load (path, &reason))
    {
        lastError = reason;
        return false;
    }
    if (wave->ReplyFramesCount() == 0)
    {
        lastError = "the file holds no audio frames";
        return false;
    }
    wave->path = path;

    // Converted before it joins the pool, so the pool never holds a wave at another rate.
    if (wave->sampleRate != wavePool.sampleRate &&
        ! wavePool.ConvertWave (*wave, wave->sampleRate, wavePool.sampleRate, &reason))
    {
        lastError = reason;
        return false;
    }
    index = wavePool.AddWaveData (wave.release());
    return true;
}

//==============================================================================
bool CInstrument::ConvertInstrument (const char* path)
{
    isLoaded = true;

    // Only the samples that some slot uses are stored, once each, in ascending pool order;
    // waveNumbers maps a pool index to its position in the file. A slot whose index the pool
    // does not hold is written as empty rather than pointing at a wave that is not there.
    const uint32_t poolSize = wavePool.wavesCount;
    std::vector<char> used (poolSize, 0);
    for (auto& articulation : articulations)
        for (auto& layer : articulation.layers)
            for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            {
                const auto index = layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                if (index < poolSize)
                    used[index] = 1;
            }

    std::vector<uint32_t> waveNumbers (poolSize, kEmptyWaveIdx);
    uint32_t storedCount = 0;
    for (uint32_t i = 0; i < poolSize; ++i)
    {
        if (! used[i])
            continue;
        // A wave must hold the bytes it claims, or the record would read past its array.
        const auto* wave = wavePool.ReplyWaveData (i);
        const size_t streamBytes = (size_t) wave->ReplyCompressedDataSizeInBits() / 8 + 1;
        if (wave->ReplyDataPtr() != nullptr && wave->ReplyCompressedDataSizeInBytes() < streamBytes)
            return false;
        waveNumbers[i] = storedCount++;
    }

    if (! serializer.openWriteFile (path))
        return false;

    char header[kHeaderBytes] = {};
    std::memcpy (header, kHeaderText, sizeof (kHeaderText) - 1);
    serializer.putHeader (header);
    serializer.putVersion (kFileVersion);
    serializer.putVendor (eVendorKorvane);
    serializer.putTag (eTagInstrumentStart);
    serializer.putDataLen (0);

    // The rate of the stored waves; the pool holds them all at one rate, so sample 0 tells it.
    // Without a pool sample the pool's own rate is written: a rate of 0 is no audio rate, and the
    // same instrument would otherwise be written differently depending on unused samples.
    const uint32_t fileRate = poolSize > 0 ? wavePool.ReplyWaveData (0)->sampleRate : wavePool.sampleRate;
    serializer.putLongRecord (eTagSampleRate, (long) fileRate);
    serializer.putLongRecord (eTagWavesCount, (long) storedCount);
    for (uint32_t i = 0; i < poolSize && serializer.writeOk(); ++i)
    {
        if (waveNumbers[i] == kEmptyWaveIdx)
            continue;
        const auto* wave = wavePool.ReplyWaveData (i);
        serializer.putCompressedWaveRecord (eTagCompressedWave, wave->IsStereo() ? 2 : 1, wave->ReplyDataPtr(),
                                            wave->ReplyCompressedDataSizeInBits(), wave->ReplySamplesCount(),
                                            wave->displayName);
    }
    serializer.putTag (eTagWavesEnd);
    serializer.putDataLen (0);

    for (auto& articulation : articulations)
    {
        serializer.putTag (eTagArticulationStart);
        serializer.putDataLen (0);
        serializer.putStringRecord (eTagArticulationName, articulation.name);
        serializer.putFloatRecord (eTagArticulationMinReleaseTime, articulation.ReplyMinReleaseTime());
        serializer.putFloatRecord (eTagArticulationMaxReleaseTime, articulation.ReplyMaxReleaseTime());
        for (auto& layer : articulation.layers)
        {
            serializer.putTag (eTagLayerStart);
            serializer.putDataLen (0);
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
                const uint32_t number = index < poolSize ? waveNumbers[index] : kEmptyWaveIdx;
                serializer.putLongRecord (eTagLayerWaveIdx, (long) number);
            }
            serializer.putTag (eTagLayerEnd);
            serializer.putDataLen (0);
        }
        serializer.putTag (eTagArticulationEnd);
        serializer.putDataLen (0);
    }
    serializer.putTag (eTagInstrumentEnd);
    serializer.putDataLen (0);
    return serializer.closeFile();
}

//==============================================================================
bool CInstrument::LoadCompressedInstrument (const char* path)
{
    const uint32_t poolRateBefore = wavePool.sampleRate;
    finishLoad (false, poolRateBefore);
    if (! serializer.openReadFile (path))
        return false;
    return finishLoad (readCompressedInstrument(), poolRateBefore);
}

bool CInstrument::LoadCompressedInstrumentFromMemory (const void* data, size_t size)
{
    const uint32_t poolRateBefore = wavePool.sampleRate;
    finishLoad (false, poolRateBefore);
    if (! serializer.openReadMemory (data, size))
        return false;
    return finishLoad (readCompressedInstrument(), poolRateBefore);
}

bool CInstrument::finishLoad (bool complete, uint32_t poolRateBefore)
{
    serializer.closeFile();
    isLoaded = complete;
    if (complete)
        return true;

    wavePool.ResetData();
    // Swapped with an empty vector so that a hostile file's many articulations give their
    // memory back at once.
    std::vector<CInstrumentArticulation>().swap (articulations);
    // An emptied model keeps the rate it had: a rate record of a rejected file must not
    // make later samples convert to it.
    wavePool.sampleRate = poolRateBefore;
    return false;
}

bool CInstrument::readCompressedInstrument()
{
    char header[kHeaderBytes];
    serializer.getHeader (header);
    header[kHeaderBytes - 1] = 0;
    if (std::strcmp (header, kHeaderText) != 0)
        return false;
    if (serializer.getVersion() != kFileVersion)
        return false;
    if (serializer.getVendor() == -1)
        return false;
    if (serializer.getTag() != eTagInstrumentStart)
        return false;
    serializer.getDataLen();

    KciReadingState state;
    // Records 8 and 11 to 19 belong to an articulation that a tag-7 record opened; the
    // articulation index only moves past existing articulations, so this is the whole test.
    const auto articulationOpen = [&] { return state.articulation < articulations.size(); };

    // Every record takes at least its 8 bytes of tag and length, and every read past the end
    // stops the loop, so any file ends the loop after at most size / 8 passes.
    while (! serializer.isEndOfFile())
    {
        const auto tag = serializer.getTag();
        const unsigned long length = serializer.getDataLen();
        if (serializer.isEndOfFile())
            return false;

        switch (tag)
        {
            case eTagSampleRate:
                state.fileSampleRate = (uint32_t) serializer.getLong();
                wavePool.sampleRate = state.fileSampleRate;
                break;

            case eTagWavesCount:
            {
                const unsigned long count = serializer.getLong();
                // A count that the remaining bytes cannot hold is a lie; check before looping.
                if (count > serializer.bytesRemaining() / kSmallestWaveRecordBytes)
                    return false;
                for (unsigned long k = 0; k < count; ++k)
                    if (! readWaveRecord (state.fileSampleRate))
                        return false;
                // Tag 6 is expected here; another tag is passed over as the body loop would,
                // and tag 3 ends the file.
                const auto next = serializer.getTag();
                serializer.getDataLen();
                if (next == eTagInstrumentEnd)
                    return ! serializer.isEndOfFile();
                break;
            }

            case eTagArticulationStart:
                if (state.articulation >= articulations.size())
                    articulations.resize (state.articulation + 1);
                state.layer = 0;
                break;

            case eTagArticulationName:
            {
                if (! articulationOpen() || length > serializer.bytesRemaining())
                    return false;
                std::string name (length, '\0');
                serializer.getN_BytesNoCrypt (reinterpret_cast<unsigned char*> (name.data()), length);
                articulations[state.articulation].name = std::move (name);
                break;
            }

            case eTagArticulationMinReleaseTime:
                state.pendingMinReleaseTime = serializer.getFloat();
                break;

            case eTagArticulationMaxReleaseTime:
                state.pendingMaxReleaseTime = serializer.getFloat();
                break;

            case eTagLayerStart:
                if (! articulationOpen())
                    return false;
                state.slot = 0;
                break;

            case eTagLayerVelocity:
            {
                const auto velocity = (int32_t) (uint32_t) serializer.getLong();
                if (! articulationOpen())
                    return false;
                articulations[state.articulation].SetLayerVelocity (state.layer, velocity);
                break;
            }

            case eTagLayerMinVolume:
            case eTagLayerMaxVolume:
            {
                const float volume = serializer.getFloat();
                if (! articulationOpen())
                    return false;
                if (tag == eTagLayerMinVolume)
                    articulations[state.articulation].SetLayerMinVolume (state.layer, volume);
                else
                    articulations[state.articulation].SetLayerMaxVolume (state.layer, volume);
                break;
            }

            case eTagLayerWaveIdx:
            {
                const auto number = (uint32_t) serializer.getLong();
                // A wave number is a position in the file's list of waves, which is also the
                // pool index because the pool was emptied first; 4294967295 is an empty slot.
                if (! articulationOpen() || (number != kEmptyWaveIdx && number >= wavePool.wavesCount))
                    return false;
                loadWave (number, state.articulation, state.layer, state.slot, 0);
                ++state.slot;
                break;
            }

            case eTagLayerMinReleaseTime:
            case eTagLayerMaxReleaseTime:
            {
                const float time = serializer.getFloat();
                // These two set a layer that an earlier record of the layer created.
                if (! articulationOpen() || state.layer >= articulations[state.articulation].layers.size())
                    return false;
                if (tag == eTagLayerMinReleaseTime)
                    articulations[state.articulation].SetMinReleaseTimeForLayer (state.layer, time);
                else
                    articulations[state.articulation].SetMaxReleaseTimeForLayer (state.layer, time);
                break;
            }

            case eTagLayerEnd:
                if (! articulationOpen())
                    return false;
                ++state.layer;
                break;

            case eTagArticulationEnd:
                if (! articulationOpen())
                    return false;
                articulations[state.articulation].SetMinReleaseTime (state.pendingMinReleaseTime);
                articulations[state.articulation].SetMaxReleaseTime (state.pendingMaxReleaseTime);
                ++state.articulation;
                state.layer = 0;
                break;

            case eTagInstrumentEnd:
                return true;

            default:
                // Any other tag is a marker that this reader passes over; its length is not
                // used to skip anything.
                break;
        }
    }
    return false;
}

bool CInstrument::readWaveRecord (uint32_t fileSampleRate)
{
    serializer.getTag(); // always 5; not examined
    const unsigned long length = serializer.getDataLen();
    if (serializer.isEndOfFile() || length < kWaveFieldsBytes + 1 || length > serializer.bytesRemaining())
        return false;

    const unsigned char channels = serializer.getByte();
    const auto bits = (uint32_t) serializer.getLong();
    const auto samples = (uint32_t) serializer.getLong();
    const size_t streamBytes = (size_t) bits / 8 + 1;
    if ((channels != 1 && channels != 2) || length < kWaveFieldsBytes + streamBytes)
        return false;

    // The wave adopts the record's own bytes: one array, allocated once at its final size and
    // kept by the wave, with the zeroed tail that lets its decoder read whole words anywhere.
    const size_t dataBytes = length - kWaveFieldsBytes;
    std::unique_ptr<unsigned char[]> data (new unsigned char[dataBytes + CWaveData::kStreamPadding]);
    StreamLayoutCheck layout (bits, samples);
    for (size_t done = 0; done < dataBytes;)
    {
        const size_t piece = std::min (dataBytes - done, kReadPieceBytes);
        serializer.getN_Bytes (data.get() + done, piece);
        if (serializer.isEndOfFile())
            return false;
        done += piece;
        layout.visit (data.get(), done);
    }
    if (! layout.holds())
        return false;
    std::memset (data.get() + dataBytes, 0, CWaveData::kStreamPadding);

    // Bits after the stream's end are zero in every stream the encoder makes; a file may hold
    // anything there, and the decoders may look at them.
    data[bits / 8] &= (unsigned char) (0xff00u >> (bits % 8));

    const size_t nameBytes = dataBytes - streamBytes;
    std::unique_ptr<CWaveData> wave (new CWaveData (data.release(), bits, channels, fileSampleRate, samples,
                                                    dataBytes));
    if (nameBytes > 0)
    {
        const std::string name (reinterpret_cast<const char*> (wave->ReplyDataPtr() + streamBytes), nameBytes);
        wave->SetDisplayName (name.c_str());
    }

    if (fileSampleRate != sampleRate)
    {
        // The pool's converter for the pair serves every wave of the file: its tables are
        // built once per load, not once per wave.
        std::string reason;
        if (! wavePool.ConvertWave (*wave, fileSampleRate, sampleRate, &reason))
        {
            lastError = reason;
            return false;
        }
        wavePool.sampleRate = sampleRate;
    }
    wavePool.AddWaveData (wave.release());
    return true;
}
