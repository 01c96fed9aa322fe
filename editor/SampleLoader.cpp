#include "SampleLoader.h"

#include "InstrumentData.h"
#include "WaveLevel.h"

#include <algorithm>
#include <thread>

namespace
{
int threadsToUse (int asked)
{
    return asked > 0 ? asked : (int) std::max (1u, std::thread::hardware_concurrency());
}
} // namespace

SampleLoader::SampleLoader (int threads) : threadCount (threadsToUse (threads)), pool (threadsToUse (threads))
{
}

SampleLoader::~SampleLoader()
{
    for (auto& weak : batches)
        if (auto batch = weak.lock())
            batch->cancel();
    // A worker stops at its next file; the one it reads is finished first (no read is torn).
    pool.removeAllJobs (true, -1);
}

SampleLoader::Result SampleLoader::read (const std::string& path, uint32_t rate, CConverterCache& converters)
{
    Result result;
    // Taken before the read: a file that changes while it is read is read again next time.
    result.stamp = CWaveDataPool::StampOf (path);
    result.wave = CInstrument::ReadWaveForPool (path.c_str(), rate, converters, result.refusal);
    if (result.wave != nullptr)
        result.level = CWaveLevel::Measure (*result.wave);
    else if (result.refusal.empty())
        result.refusal = "it could not be read as a sample";
    return result;
}

void SampleLoader::work (const std::shared_ptr<Batch>& batch)
{
    // Each worker keeps its converters from file to file: zita's tables are built once a pair.
    CConverterCache converters;
    for (size_t i = batch->next++; i < batch->paths.size() && ! batch->isCancelled(); i = batch->next++)
    {
        auto result = std::make_shared<Result> (read (batch->paths[i], batch->rate, converters));
        result->item = i;
        std::weak_ptr<Batch> weak = batch;
        juce::MessageManager::callAsync ([weak, result]
                                         {
                                             const auto alive = weak.lock();
                                             if (alive != nullptr && ! alive->isCancelled() && alive->deliver)
                                                 alive->deliver (*result);
                                         });
    }
}

std::shared_ptr<SampleLoader::Batch> SampleLoader::load (std::vector<std::string> paths, uint32_t rate,
                                                         Delivery deliver)
{
    auto batch = std::make_shared<Batch>();
    batch->paths = std::move (paths);
    batch->rate = rate;
    batch->deliver = std::move (deliver);

    batches.erase (std::remove_if (batches.begin(), batches.end(), [] (const auto& b) { return b.expired(); }),
                   batches.end());
    batches.push_back (batch);

    const int workers = (int) std::min<size_t> ((size_t) threadCount, batch->paths.size());
    for (int w = 0; w < workers; ++w)
        pool.addJob ([batch] { work (batch); });
    return batch;
}
