#pragma once

/** The four release times an articulation's layers are interpolated from: the minimum and
    maximum of the top (loudest) and of the bottom (softest) layer. The defaults are those of a
    new articulation panel in the editor. */
struct CReleaseValues
{
    float topMin = 0.3f;
    float topMax = 1.0f;
    float bottomMin = 0.3f;
    float bottomMax = 0.5f;
};
