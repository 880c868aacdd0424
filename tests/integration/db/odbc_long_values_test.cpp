// Long values among short ones in a result of several fetch blocks: each one
// arrives whole, in its row, whatever its length against the bound buffer.
#include "odbc_fixture.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(OdbcFixture, LongValuesInsideFetchBlocksArriveWholeInTheirRows) {
    auto connection = Open();
    // Every seventh row NULL, every seventh + 3 long (2,000 characters and more, around the
    // bound width), the rest short; the same for a binary column.
    auto rows = connection->Query(
        "SELECT g AS id, CASE g % 7 WHEN 0 THEN NULL WHEN 3 THEN repeat('汉', 1997 + g % 5) || "
        "'z' ELSE 'v' || g END AS t, CASE g % 7 WHEN 0 THEN NULL WHEN 3 THEN "
        "decode(repeat('00ff', 1998 + g % 5), 'hex') ELSE decode('41', 'hex') END AS b, "
        "repeat('x', g % 3) AS tail FROM generate_series(1, 2600) g ORDER BY g"_a);
    ASSERT_EQ(rows->RowCount(), 2600u);
    for (std::size_t r = 0; r < rows->RowCount(); ++r) {
        const int g = static_cast<int>(r) + 1;
        SCOPED_TRACE("row " + std::to_string(g));
        ASSERT_EQ(rows->Bytes(r, 0), std::to_string(g));
        if (g % 7 == 0) {
            EXPECT_TRUE(rows->IsNull(r, 1));
            EXPECT_TRUE(rows->IsNull(r, 2));
        } else if (g % 7 == 3) {
            ASSERT_TRUE(rows->Bytes(r, 1) == Repeat("汉"_a, 1997 + g % 5) + "z");
            ASSERT_TRUE(rows->Bytes(r, 2) == Repeat(std::string("\0\xff", 2), 1998 + g % 5));
        } else {
            EXPECT_EQ(rows->Bytes(r, 1), "v" + std::to_string(g));
            EXPECT_EQ(rows->Bytes(r, 2), "A");
        }
        EXPECT_EQ(rows->Bytes(r, 3), std::string(g % 3, 'x'));
    }
    EXPECT_EQ(rows->Column(1).type, db::FieldType::Memo);
}

}  // namespace
