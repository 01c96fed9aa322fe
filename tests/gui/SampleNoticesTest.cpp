// The names in the messages about samples that can no longer be read: all of a short list, the
// first few of a long one and a count of the rest.
#include "SampleNotices.h"

#include <gtest/gtest.h>

TEST (SampleNotices, ALongListOfNamesIsShortened)
{
    const struct
    {
        std::vector<std::string> names;
        const char* list;
    } cases[] = {
        {{"Kick"}, "\"Kick\""},
        {{"Kick", "Snare"}, "\"Kick\" and \"Snare\""},
        {{"a", "b", "c", "d", "e"}, "\"a\", \"b\", \"c\", \"d\" and \"e\""},
        {{"a", "b", "c", "d", "e", "f"}, "\"a\", \"b\", \"c\", \"d\", \"e\" and 1 more"},
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, "\"a\", \"b\", \"c\", \"d\", \"e\" and 3 more"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.list);
        EXPECT_EQ (SampleNotices::listOf (c.names), c.list);
        // Every message names them the same way.
        EXPECT_TRUE (SampleNotices::fileChanged (c.names).contains (c.list));
        EXPECT_TRUE (SampleNotices::beforeSave (c.names).contains (c.list));
        EXPECT_TRUE (SampleNotices::afterSave (c.names).contains (c.list));
    }
}
