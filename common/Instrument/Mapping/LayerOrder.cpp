#include "LayerOrder.h"

#include <algorithm>

std::vector<size_t> CLayerOrder::ByLevel (const std::vector<LayerSamples>& layers)
{
    size_t columns = 0;
    for (const auto& layer : layers)
        columns = std::max (columns, layer.size());

    std::vector<float> levels;
    for (const auto& layer : layers)
        levels.push_back (CArticulationGrid::MeanLevel (layer, columns));

    std::vector<size_t> order (layers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort (order.begin(), order.end(), [&levels] (size_t a, size_t b) { return levels[a] < levels[b]; });
    return order;
}

void CLayerOrder::Apply (MappedArticulation& mapped, std::vector<LayerSamples>& samples)
{
    if (! mapped.orderByLevel || samples.size() != mapped.layers.size())
        return;

    std::vector<MappedLayer> layers;
    std::vector<LayerSamples> sorted;
    for (const size_t i : ByLevel (samples))
    {
        layers.push_back (std::move (mapped.layers[i]));
        sorted.push_back (std::move (samples[i]));
    }
    mapped.layers = std::move (layers);
    samples = std::move (sorted);
}
