#include "InstrumentFileReader.h"

#include "InstrumentData.h"
#include "KciRecordForms.h"
#include "SampleFile.h"
#include "StreamLayoutCheck.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
/** The smallest wave record: tag and length, the nine field bytes and one stream byte. */
constexpr size_t kSmallestWaveRecordBytes = 8 + CInstrumentSerializer::kWaveFieldsBytes + 1;

/** Wave payloads are read in pieces of this size. Smaller than the serializer's read buffer,
    so each piece passes through that buffer and is still in the processor's cache when its
    block headers are checked; reading straight into the wave and checking afterwards met
    every header cold, which made a load about 1.4 times slower. */
constexpr size_t kReadPieceBytes = 32 * 1024;

/** The reading state of a ".kci" body: where records 8 to 19 go, and the values that carry
    over from one articulation to the next. */
struct KciReadingState
{
    unsigned long articulation = 0;
    unsigned long layer = 0;
    // Counts the tag-15 records of the current layer, so it is reset whenever the layer
    // changes: a slot is then always at most one past the layer's last one, and a layer grows
    // by one slot per record, whatever order of records a damaged file brings.
    unsigned long slot = 0;
    float pendingMinReleaseTime = 0.1f;
    float pendingMaxReleaseTime = 0.2f;
    uint32_t fileSampleRate = 44100;
    bool wavesRead = false;
};

} // namespace

CInstrumentFileReader::CInstrumentFileReader (CInstrument& model)
    : instrument (model), serializer (model.serializer), lastError (model.lastError),
      articulations (model.articulations), wavePool (model.wavePool)
{
}

bool CInstrumentFileReader::load (const char* path)
{
    const uint32_t poolRateBefore = wavePool.sampleRate;
    const std::string subject = "\"" + std::string (path != nullptr ? path : "") + "\"";
    lastError.clear();
    finishLoad (false, poolRateBefore, subject);
    if (! serializer.openReadFile (path))
    {
        lastError = "Cannot open " + subject + ": " + serializer.failureReason() + ".";
        return false;
    }
    // The file is read once, through the reader's buffer, to check it; its long waves keep
    // only their heads and read the rest from the same opened file when it is asked for.
    sampleFile = serializer.openedFile();
    bool complete = readCompressedInstrument();
    // Bytes that changed while they were read are not the file that was opened: refused
    // whole, rather than kept half from one file and half from another.
    if (complete && (sampleFile == nullptr || ! sampleFile->stillAsOpened()))
    {
        lastError = "the file was changed by another program while it was being read";
        complete = false;
    }
    if (! complete && serializer.readFileChanged() && lastError != CInstrument::kCancelledText)
        lastError = "the file was changed by another program, or could not be read, while it was being read";
    return finishLoad (complete, poolRateBefore, subject);
}

bool CInstrumentFileReader::loadFromMemory (const void* data, size_t size)
{
    const uint32_t poolRateBefore = wavePool.sampleRate;
    const std::string subject = "the instrument";
    lastError.clear();
    finishLoad (false, poolRateBefore, subject);
    if (! serializer.openReadMemory (data, size))
    {
        lastError = "Cannot open the instrument: no data was given.";
        return false;
    }
    sampleFile.reset(); // every wave copies its stream
    return finishLoad (readCompressedInstrument(), poolRateBefore, subject);
}

bool CInstrumentFileReader::finishLoad (bool complete, uint32_t poolRateBefore, const std::string& subject)
{
    serializer.closeFile();
    sampleFile.reset(); // the waves that refer to it keep it
    headScratch = {};
    instrument.isLoaded = complete;
    if (complete)
    {
        lastError.clear();
        return true;
    }
    // The reading left the reason alone; the sentence names the file.
    if (! lastError.empty() && lastError != CInstrument::kCancelledText)
        lastError = "Cannot open " + subject + ": " + lastError + ".";

    wavePool.ResetData();
    instrument.rateConverters.ReleaseConverters();
    // Swapped with an empty vector so that a hostile file's many articulations give their
    // memory back at once.
    std::vector<CInstrumentArticulation>().swap (articulations);
    // An emptied model keeps the rate it had: a rate record of a rejected file must not
    // make later samples convert to it.
    wavePool.sampleRate = poolRateBefore;
    return false;
}

bool CInstrumentFileReader::damagedAt (uint64_t offset, const std::string& what)
{
    lastError = "the file is damaged at byte " + std::to_string (offset) + ": " + what;
    return false;
}

bool CInstrumentFileReader::readCompressedInstrument()
{
    char header[CInstrumentSerializer::kHeaderBytes];
    serializer.getHeader (header);
    header[CInstrumentSerializer::kHeaderBytes - 1] = 0;
    if (std::strcmp (header, CInstrumentSerializer::kHeaderText) != 0)
    {
        lastError = "it is not an instrument file (its header is wrong)";
        return false;
    }
    const uint64_t versionAt = serializer.readPosition();
    const auto versionTag = serializer.getTag();
    const unsigned long versionLength = serializer.getDataLen();
    const unsigned long version = serializer.getLong();
    if (serializer.isEndOfFile())
        return damagedAt (versionAt, "the file ends inside its version record");
    if (versionTag != eTagVersion || versionLength != 4)
        return damagedAt (versionAt, "the version record is missing");
    if (version != CInstrumentSerializer::kFileVersion)
    {
        lastError = "the file format version is " + std::to_string (version) + "; only version "
                    + std::to_string (CInstrumentSerializer::kFileVersion) + " can be read";
        return false;
    }
    const uint64_t vendorAt = serializer.readPosition();
    if (serializer.getVendor() == -1 && serializer.readPosition() - vendorAt == 4)
        return damagedAt (vendorAt, "the vendor record is missing");
    const uint64_t startAt = serializer.readPosition();
    if (serializer.getTag() != eTagInstrumentStart)
        return damagedAt (startAt, "the instrument start record is missing");
    serializer.getDataLen();

    KciReadingState state;
    // Records 8 and 11 to 19 belong to an articulation that a tag-7 record opened; the
    // articulation index only moves past existing articulations, so this is the whole test.
    const auto articulationOpen = [&] { return state.articulation < articulations.size(); };

    // Every record takes at least its 8 bytes of tag and length, and every read past the end
    // stops the loop, so any file ends the loop after at most size / 8 passes.
    while (! serializer.isEndOfFile())
    {
        if (instrument.cancelled())
            return false;
        const uint64_t at = serializer.readPosition();
        const auto tag = serializer.getTag();
        const unsigned long length = serializer.getDataLen();
        if (serializer.isEndOfFile())
            return damagedAt (at, "the file ends before the instrument end record");

        const auto name = [&] { return std::string (KciRecordForms::name (tag)) + " record"; };
        const long expected = KciRecordForms::fixedLength (tag);
        if (expected >= 0 && (long) length != expected)
            return damagedAt (at, "a " + name() + " has length " + std::to_string (length) + " instead of "
                                      + std::to_string (expected));
        if (expected > 0 && serializer.bytesRemaining() < (size_t) expected)
            return damagedAt (at, "the file ends inside a " + name());
        const bool needsArticulation = tag == eTagArticulationName || (tag >= eTagLayerStart && tag <= eTagArticulationEnd);
        if (needsArticulation && ! articulationOpen())
            return damagedAt (at, "a " + name() + " stands outside an articulation");

        switch (tag)
        {
            case eTagSampleRate:
            {
                const auto rate = (uint32_t) serializer.getLong();
                // The waves are made at the rate read before them; a later record would claim
                // another rate for waves already made.
                if (state.wavesRead)
                    return damagedAt (at, "a sample rate record comes after the samples");
                // 0 is what the writer stores for an instrument without samples.
                if (rate != 0 && ! CWaveData::IsSaneSampleRate (rate))
                    return damagedAt (at, "the sample rate record says " + std::to_string (rate)
                                              + " Hz, which is not an audio rate ("
                                              + CWaveData::SaneSampleRateRange() + ")");
                state.fileSampleRate = rate;
                if (rate != 0)
                    wavePool.sampleRate = rate;
                // An instrument made at rate 0 takes the file's rate: nothing is converted (a
                // tool that describes or copies a file keeps its samples as they are).
                if (instrument.sampleRate == 0 && rate != 0)
                    instrument.sampleRate = rate;
                break;
            }

            case eTagWavesCount:
            {
                const unsigned long count = serializer.getLong();
                if (state.wavesRead)
                    return damagedAt (at, "a second waves count record");
                state.wavesRead = true;
                // A count that the remaining bytes cannot hold is a lie; check before looping.
                if (count > serializer.bytesRemaining() / kSmallestWaveRecordBytes)
                    return damagedAt (at, "the waves count " + std::to_string (count)
                                              + " is more than the rest of the file can hold");
                if (count > 0 && state.fileSampleRate == 0)
                    return damagedAt (at, "the samples are stored at 0 Hz");
                for (unsigned long k = 0; k < count; ++k)
                    if (instrument.cancelled() || ! readWaveRecord (state.fileSampleRate))
                        return false;
                // Tag 6 is expected here; another tag is passed over as the body loop would,
                // and tag 3 ends the file.
                const uint64_t nextAt = serializer.readPosition();
                const auto next = serializer.getTag();
                serializer.getDataLen();
                if (serializer.isEndOfFile())
                    return damagedAt (nextAt, "the file ends before the instrument end record");
                if (next == eTagInstrumentEnd)
                    return true;
                break;
            }

            case eTagArticulationStart:
                // The index is at most the count, so this adds one articulation at most.
                if (state.articulation >= articulations.size())
                    articulations.resize (state.articulation + 1);
                state.layer = 0;
                state.slot = 0;
                break;

            case eTagArticulationName:
            {
                if (length > serializer.bytesRemaining())
                    return damagedAt (at, "an articulation name record is longer than the file");
                std::string text (length, '\0');
                serializer.getN_BytesNoCrypt (reinterpret_cast<unsigned char*> (text.data()), length);
                articulations[state.articulation].name = std::move (text);
                break;
            }

            case eTagArticulationMinReleaseTime:
                state.pendingMinReleaseTime = serializer.getFloat();
                break;

            case eTagArticulationMaxReleaseTime:
                state.pendingMaxReleaseTime = serializer.getFloat();
                break;

            case eTagLayerStart:
                state.slot = 0;
                break;

            case eTagLayerVelocity:
                articulations[state.articulation].SetLayerVelocity (state.layer,
                                                                    (int32_t) (uint32_t) serializer.getLong());
                break;

            case eTagLayerMinVolume:
                articulations[state.articulation].SetLayerMinVolume (state.layer, serializer.getFloat());
                break;

            case eTagLayerMaxVolume:
                articulations[state.articulation].SetLayerMaxVolume (state.layer, serializer.getFloat());
                break;

            case eTagLayerWaveIdx:
            {
                const auto number = (uint32_t) serializer.getLong();
                // A wave number is a position in the file's list of waves, which is also the
                // pool index because the pool was emptied first; 4294967295 is an empty slot.
                if (number != kEmptyWaveIdx && number >= wavePool.wavesCount)
                    return damagedAt (at, "a layer slot refers to wave number " + std::to_string (number)
                                              + ", which the file does not hold");
                instrument.loadWave (number, state.articulation, state.layer, state.slot, 0);
                ++state.slot;
                break;
            }

            case eTagLayerMinReleaseTime:
            case eTagLayerMaxReleaseTime:
            {
                const float time = serializer.getFloat();
                // These two set a layer that an earlier record of the layer created.
                if (state.layer >= articulations[state.articulation].layers.size())
                    return damagedAt (at, "a layer release time record comes before its layer's other records");
                if (tag == eTagLayerMinReleaseTime)
                    articulations[state.articulation].SetMinReleaseTimeForLayer (state.layer, time);
                else
                    articulations[state.articulation].SetMaxReleaseTimeForLayer (state.layer, time);
                break;
            }

            case eTagLayerEnd:
                ++state.layer;
                state.slot = 0;
                break;

            case eTagArticulationEnd:
                articulations[state.articulation].SetMinReleaseTime (state.pendingMinReleaseTime);
                articulations[state.articulation].SetMaxReleaseTime (state.pendingMaxReleaseTime);
                ++state.articulation;
                state.layer = 0;
                state.slot = 0;
                break;

            case eTagInstrumentEnd:
                return true;

            default:
                // Any other tag is a marker that this reader passes over; its length is not
                // used to skip anything.
                break;
        }
    }
    return damagedAt (serializer.readPosition(), "the file ends before the instrument end record");
}

bool CInstrumentFileReader::readWaveRecord (uint32_t fileSampleRate)
{
    const uint64_t at = serializer.readPosition();
    const auto damaged = [&] (const std::string& what) { return damagedAt (at, "a wave record " + what); };
    serializer.getTag(); // always 5; not examined
    const unsigned long length = serializer.getDataLen();
    const unsigned char channels = serializer.getByte();
    const auto bits = (uint32_t) serializer.getLong();
    const auto samples = (uint32_t) serializer.getLong();
    if (serializer.isEndOfFile())
        return damaged ("is cut off");
    if (length < CInstrumentSerializer::kWaveFieldsBytes + 1)
        return damaged ("is shorter than its fields");
    if (channels != 1 && channels != 2)
        return damaged ("has " + std::to_string (channels) + " channels");
    if (bits > CWaveData::kMaxStreamBits)
        return damaged ("holds a stream longer than the format allows");
    // The nine field bytes are read already.
    if (length - CInstrumentSerializer::kWaveFieldsBytes > serializer.bytesRemaining())
        return damaged ("is longer than the file");
    const size_t streamBytes = (size_t) bits / 8 + 1;
    if (length < CInstrumentSerializer::kWaveFieldsBytes + streamBytes)
        return damaged ("is shorter than its stream");

    // The stream is checked piece by piece as it passes through the reader's buffer. Read from
    // memory, or short, a wave owns its whole stream: one array, allocated once at its final
    // size, with the zeroed tail that lets its decoder read whole words anywhere. A long wave
    // of an opened file keeps the blocks of its first kHeadFrames frames (collected as they
    // pass) and reads the rest from the file when it is asked for.
    const size_t dataBytes = length - CInstrumentSerializer::kWaveFieldsBytes;
    const uint64_t dataAt = serializer.readPosition();
    const uint32_t headValues = CWaveData::kHeadFrames * channels;
    // The widest head: whole blocks up to the one that holds the last head value, every value
    // at 25 bits, a header per block, and the byte the last one ends in.
    const uint64_t headBlocks = headValues / CWaveData::kBlockSize + 1;
    const size_t headBytesAtMost =
        std::min (streamBytes, (size_t) ((headBlocks * (CWaveData::kBlockSize * 25ull + 8)) / 8 + 1));
    const bool keepsHead = sampleFile != nullptr && samples > headValues;
    std::unique_ptr<unsigned char[]> data;
    if (keepsHead)
        headScratch.resize (headBytesAtMost);
    else
        data.reset (new unsigned char[dataBytes + CWaveData::kStreamPadding]);
    nameScratch.clear();
    StreamLayoutCheck layout (bits, samples, headValues);
    for (size_t done = 0; done < dataBytes;)
    {
        size_t got = 0;
        const unsigned char* piece = serializer.readView (std::min (dataBytes - done, kReadPieceBytes), got);
        if (got == 0)
            return damaged ("is longer than the file");
        if (data != nullptr)
        {
            std::memcpy (data.get() + done, piece, got);
        }
        else
        {
            if (done < headBytesAtMost)
                std::memcpy (headScratch.data() + done, piece, std::min (got, headBytesAtMost - done));
            if (done + got > streamBytes)
            {
                const size_t from = std::max (done, streamBytes);
                nameScratch.append (reinterpret_cast<const char*> (piece) + (from - done), done + got - from);
            }
        }
        layout.visit (piece, got);
        done += got;
    }
    if (! layout.holds())
        return damaged ("holds a stream that does not match its " + std::to_string (samples) + " values");

    std::unique_ptr<CWaveData> wave;
    if (data != nullptr)
    {
        std::memset (data.get() + dataBytes, 0, CWaveData::kStreamPadding);
        // Bits after the stream's end are zero in every stream the encoder makes; a file may hold
        // anything there, and the decoders may look at them.
        data[bits / 8] &= (unsigned char) (0xff00u >> (bits % 8));
        if (dataBytes > streamBytes)
            nameScratch.assign (reinterpret_cast<const char*> (data.get() + streamBytes), dataBytes - streamBytes);
        wave.reset (new CWaveData (data.release(), bits, channels, fileSampleRate, samples, dataBytes));
    }
    else
    {
        // The head ends with a block; the bits after it (the next header) are not the head's.
        const uint64_t headBits = layout.headBits();
        const size_t headBytes = (size_t) (headBits / 8) + 1;
        if (headBytes > headScratch.size())
            return damaged ("holds a stream that does not match its " + std::to_string (samples) + " values");
        auto* head = new unsigned char[headBytes + CWaveData::kStreamPadding];
        std::memcpy (head, headScratch.data(), headBytes);
        BlockStreamFormat::closeStream (head, headBits);
        wave.reset (new CWaveData (sampleFile, dataAt, head, headBits, bits, channels, fileSampleRate, samples, dataBytes));
    }
    if (! nameScratch.empty())
        wave->SetDisplayName (nameScratch.c_str());

    if (fileSampleRate != instrument.sampleRate)
    {
        // The pool's converter for the pair serves every wave of the file: its tables are
        // built once per load, not once per wave.
        std::string reason;
        if (! instrument.rateConverters.ConvertWave (*wave, fileSampleRate, instrument.sampleRate, &reason))
        {
            lastError = "the sample at byte " + std::to_string (at) + " cannot be converted: " + reason;
            return false;
        }
        wavePool.sampleRate = instrument.sampleRate;
    }
    // A conversion that was refused leaves the wave at its old rate, or empty when its result
    // would not fit a stream: the file cannot be used at this rate.
    if (wave->sampleRate != instrument.sampleRate || wave->ReplyDataPtr() == nullptr)
    {
        lastError = "the sample at byte " + std::to_string (at) + " cannot be converted from "
                    + std::to_string (fileSampleRate) + " Hz to " + std::to_string (instrument.sampleRate) + " Hz";
        return false;
    }
    wavePool.AddWaveData (wave.release());
    return true;
}
