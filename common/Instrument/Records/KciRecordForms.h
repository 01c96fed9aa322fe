#pragma once

#include <cstdint>

/** What the reader knows of each record form of a ".kci" file, beside the serializer that
    writes them: its name in a message and the length a record of a fixed form has. */
struct KciRecordForms
{
    /** What a record is called in a message ("layer velocity"); "unknown" for other tags. */
    static const char* name (uint32_t tag);
    /** The length every record of a fixed form has: 0 for markers, 4 for values; -1 for the
        others (names and waves), whose length varies, and for tags the reader does not know. */
    static long fixedLength (uint32_t tag);
};
