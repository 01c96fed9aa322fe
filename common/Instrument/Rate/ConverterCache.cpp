#include "ConverterCache.h"

#include "WaveConverter.h"
#include "WaveData.h"

#include <algorithm>

bool CConverterCache::ConvertWave (CWaveData& wave, uint32_t fromRate, uint32_t toRate, std::string* reason)
{
    const unsigned channels = wave.IsStereo() ? 2u : 1u;
    // Nothing to filter: the wave only changes its rate, and no table is built for it.
    if (fromRate == toRate || wave.ReplySamplesCount() < channels)
        return CWaveConverter::ResampleData (wave, fromRate, toRate, nullptr, reason);

    auto found = std::find_if (converters.begin(), converters.end(), [&] (const auto& c)
                               { return c->fromRate == fromRate && c->toRate == toRate && c->channels == channels; });
    if (found == converters.end())
    {
        // Rates outside the sane range are refused before any table is built (one second of
        // frames stands for a wave that the length rule does not rule out).
        const std::string problem = CWaveConverter::ConversionProblem (fromRate, toRate, fromRate, channels);
        if (! problem.empty())
            return CWaveConverter::ResampleData (wave, fromRate, toRate, nullptr, reason);
        converters.insert (converters.begin(), std::make_unique<CRateConverter> (fromRate, toRate, channels));
        if (converters.size() > kKeptConverters)
            converters.pop_back();
    }
    else
    {
        std::rotate (converters.begin(), found, found + 1);
    }
    return CWaveConverter::ResampleData (wave, fromRate, toRate, converters.front().get(), reason);
}
