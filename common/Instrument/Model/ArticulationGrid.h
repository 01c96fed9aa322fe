#pragma once

#include "InstArticulation.h"
#include "ReleaseValues.h"

#include <vector>

/** One cell of a grid row: the pool index of its sample (kEmptyWaveIdx for an empty cell) and
    the sample's measured level (0 for an empty cell). */
struct CGridCell
{
    unsigned long waveIdx = kEmptyWaveIdx;
    float level = 0.0f;
};

/** One row of the grid, that is one velocity layer. A value the row was given (by the user, a
    file or a mapping) is kept; the others are computed by the grid's rules. */
struct CGridRow
{
    std::vector<CGridCell> cells;
    bool hasVelocity = false;
    /** The row's lowest velocity, as a velocity box holds it. */
    float velocity = 0.0f;
    bool hasVolumes = false;
    float minVolume = 0.0f;
    float maxVolume = 0.0f;
    bool hasReleaseTimes = false;
    float minReleaseTime = 0.0f;
    float maxReleaseTime = 0.0f;
};

/**
    How a grid of samples becomes an articulation's layers, the one rule the editor, the
    command-line tool and the player share: rows top first (the loudest layer first), each row's
    mean level over the grid's width, velocities spread as "Auto" spreads them, volumes by the
    volume law (CLayerMath) and release times interpolated from the release values, wherever a
    row was not given its own.
*/
class CArticulationGrid
{
public:
    /** Rows top first: row r becomes layer rows.size() − 1 − r. */
    std::vector<CGridRow> rows;
    /** The width every row's mean level is taken over; a row with fewer cells counts the
        missing ones as empty. */
    size_t columns = 0;
    CReleaseValues release;

    /** The widest row's cell count, the width of a grid whose rows may differ in length. */
    size_t ReplyWidestRow() const;

    /** The mean level of `cells` over `columns` cells, an empty or missing one counting 0;
        0 when there are no columns. */
    static float MeanLevel (const std::vector<CGridCell>& cells, size_t columns);

    /** Gives every row what it was not given: its "Auto" velocity, its volumes by the volume
        law and its release times interpolated between the bottom and the top values. */
    void Complete();

    /** Writes the rows, as `Complete` leaves them, into `articulation`'s layers: velocity,
        volumes, release times and a slot for every cell, an empty one too. The articulation's
        own release times are the top values. */
    void FillArticulation (CInstrumentArticulation& articulation) const;

    /** The velocity at which layer `layer` of `articulation` reaches its maximum volume and
        release time: the lowest velocity of the layer above, 127 for the top layer. */
    static int SpanTopVelocity (const CInstrumentArticulation& articulation, unsigned long layer);
};
