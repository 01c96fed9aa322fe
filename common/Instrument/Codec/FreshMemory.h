#pragma once

#include <cstddef>

/**
    Fresh memory that is about to be written in full. On these machines the first write to a
    page of newly allocated memory costs a page fault of about 13 µs; asking the system to map
    a whole range at once (Linux's MADV_POPULATE_WRITE) saves the fault's entry and exit per
    page, though the system still has to clear every page. Where the system has no such
    request, the pages are mapped by their first write as usual.
*/
namespace FreshMemory
{
/** Maps the whole pages inside [start, start + bytes) for writing, if the system can; the
    contents are unchanged. Only a hint: nothing fails when it cannot be done. */
void prepareForWriting (void* start, size_t bytes);
} // namespace FreshMemory
