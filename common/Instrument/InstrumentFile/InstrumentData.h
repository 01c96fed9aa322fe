#pragma once

#include "ConverterCache.h"
#include "InstArticulation.h"
#include "PoolConversion.h"
#include "WaveDataPool.h"
#include "instrument_serializer.h"

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/**
    The in-memory instrument: articulations, the pool of samples, and the rate at which
    the samples are held (the audio device's). Written to and read from ".kci" files.
*/
class CInstrument
{
public:
    explicit CInstrument (unsigned int sampleRate);
    ~CInstrument() = default;

    CInstrument (const CInstrument&) = delete;
    CInstrument& operator= (const CInstrument&) = delete;

    void loadWave (unsigned long waveIdx, unsigned long articulation, unsigned long layer,
                   unsigned long slot, unsigned long);
    /** Converts every sample to `rate` on all cores and waits for it: PrepareSampleRate and
        CommitSampleRate in one. A refused conversion changes nothing and leaves in lastError
        the first sample's reason, followed by "(and N more samples)". */
    void SetSampleRate (unsigned int rate);
    /** The first phase of a rate change, for a caller that shows progress and offers a cancel:
        may run on any thread while the model stays usable; reads the pool only. `threads` 0
        means every hardware thread. */
    CPoolConversion PrepareSampleRate (unsigned int rate, unsigned threads, CPoolConversion::Progress& progress,
                                       const std::atomic<bool>& cancel) const;
    /** The second phase, on the thread that owns the model, with nothing reading the samples
        (stop the audition first): swaps the converted samples in and sets the rates. False, the
        model unchanged and lastError set (kCancelledText after a cancel), when the preparation
        did not succeed. */
    bool CommitSampleRate (CPoolConversion& conversion);

    /** Puts the sample file at `path` into the pool at the pool's rate, or finds it there
        when it was read from the same path before and the file is unchanged since; false
        (pool and `index` unchanged) when the file cannot be read or holds no frames. */
    bool loadWaveToPool (const char* path, unsigned long& index);
    /** What loadWaveToPool does before the wave joins the pool: reads the file at `path`, with
        its path set, converted to `rate`. Touches no model, so several threads may read at once,
        each with its own `converters`. Null, with `reason`, when the file cannot be used. */
    static std::unique_ptr<CWaveData> ReadWaveForPool (const char* path, uint32_t rate, CConverterCache& converters,
                                                       std::string& reason);
    /** Reads a ".kci" file; on failure the model is empty and false is returned. A damaged or
        hostile file is rejected, never trusted: nothing in it is allocated or indexed before
        it is checked against the bytes that remain. The instrument's `sampleRate` is kept (one
        made at rate 0 takes the file's rate and converts nothing). */
    bool LoadCompressedInstrument (const char* path);
    /** The same, from bytes in memory. */
    bool LoadCompressedInstrumentFromMemory (const void* data, size_t size);
    /** Writes a ".kci" file; true only when the whole file is on disk. The file that was
        at `path` before is replaced only by a complete new one, which keeps its permissions
        (and its owner where the process may set it). What the format cannot hold (a record
        longer than a 32-bit length, samples at no audio rate) is refused before anything is
        written. */
    bool ConvertInstrument (const char* path);

    /** Hands this model's articulations, samples and rates over to `other`, leaving this
        one empty; used to take over a model loaded on the side. */
    void MoveContentTo (CInstrument& other);

    /** Why the last LoadCompressedInstrument, ConvertInstrument or loadWaveToPool failed, as one sentence a
        user can read (what is wrong and, for a damaged file, at which byte); empty after a
        success. The editor's message boxes and the command-line tool show the same words. */
    std::string lastError;
    /** After a successful ConvertInstrument: the display names of the samples it left out,
        because the instrument file they were opened from was changed since (their cells were
        saved empty). Empty when every sample was written as it was opened. */
    std::vector<std::string> samplesLeftOut;
    /** Pool indices of samples that some slot uses and that can no longer be read as they
        were opened (their file was changed since): a save would leave them out. */
    std::vector<uint32_t> UnreadableSamples() const;
    /** Reads the rest of every sample of an opened file into memory the samples own, for a
        player that renders faster than real time or must never wait for a disk (a render, a
        plugin): what it plays is then the same whatever the disk does. False, with lastError,
        when the file can no longer give a sample as it was opened. */
    bool BringSamplesIntoMemory();

    /** Set by a caller that runs a load or a save on another thread: when it turns true, the
        operation stops at the next record and fails with kCancelledText, leaving the file that
        was there (a save) or an empty model (a load). */
    const std::atomic<bool>* cancelRequested = nullptr;
    /** Set by a caller that shows a save's progress: called on the saving thread after each
        sample is written, with the fraction of the samples written so far. */
    std::function<void (double)> saveProgress;
    static constexpr const char* kCancelledText = "Cancelled.";

    CInstrumentSerializer serializer;
    std::vector<CInstrumentArticulation> articulations;
    CWaveDataPool wavePool;
    /** Converts samples that join the pool at another rate (a drop, a file being read). */
    CConverterCache rateConverters;
    bool isLoaded = false;
    uint32_t sampleRate = 0;

private:
    // The ".kci" reader and writer, which ask cancelled() between records.
    friend class CInstrumentFileReader;
    friend class CInstrumentFileWriter;

    /** True (with lastError kCancelledText) once the caller asked to stop. */
    bool cancelled();
};
