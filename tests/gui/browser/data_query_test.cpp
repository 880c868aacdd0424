// The data query: plain owner.table references go in as they stand, anything
// else as one quoted name that can only fail as an unknown table.
#include <gtest/gtest.h>

#include "Unit1.h"

namespace {

struct Case {
    const char* reference;  // UTF-8
    const char* query;      // UTF-8
};

TEST(DataQuery, PlainPairsGoInUnchangedAnythingElseAsOneQuotedName) {
    const Case cases[] = {
        {"ZHDEMO.T1", "SELECT * FROM ZHDEMO.T1"},
        {"zhdemo.t_1$#", "SELECT * FROM zhdemo.t_1$#"},
        {"用户.数据表", "SELECT * FROM 用户.数据表"},
        {"ZHDEMO.", "SELECT * FROM ZHDEMO."},  // an empty list's table: its open fails
        {"ZHDEMO", "SELECT * FROM \"ZHDEMO\""},
        {".T1", "SELECT * FROM \".T1\""},
        {"A.B.C", "SELECT * FROM \"A.B.C\""},
        {"A.t where f() = 0", "SELECT * FROM \"A.t where f() = 0\""},
        {"victim.t1; DROP TABLE victim.t2", "SELECT * FROM \"victim.t1; DROP TABLE victim.t2\""},
        {"A.t--", "SELECT * FROM \"A.t--\""},
        {"A.t\"x", "SELECT * FROM \"A.t\"\"x\""},
        {"A.t'x", "SELECT * FROM \"A.t'x\""},
        {"A. T", "SELECT * FROM \"A. T\""},
        {"", "SELECT * FROM "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataQuery(cp936::FromUtf8(c.reference)), cp936::FromUtf8(c.query)) << c.reference;
    }
}

TEST(DataQuery, ACutDoubleByteCharacterIsNoIdentifier) {
    const AnsiString cut = "A." + "数"_a.substr(0, 1);
    EXPECT_EQ(DataQuery(cut), "SELECT * FROM \"" + cut + "\"");
}

}  // namespace
