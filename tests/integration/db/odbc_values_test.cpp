// Values of every kind come back in their text form (binaries raw).
#include "odbc_fixture.h"

namespace {

// Every value is read through Bytes as text, except bytea, which keeps its raw bytes.
TEST_F(OdbcFixture, ValuesOfEachTypeInTheirTextForm) {
    auto connection = Open();
    auto rows = connection->Query(
        "SELECT NULL::text AS n, 12345678901234567890123456.0123456789::numeric(38,10) AS num, "
        "date '2024-01-02' AS d, timestamp '2024-01-02 03:04:05' AS ts, 42 AS i, "
        "1.5::float8 AS f, '\\x00ff41'::bytea AS b, 'a' || chr(131072) || 'b' AS outside, "
        "'数据'::varchar(10) AS cn"_a);
    ASSERT_EQ(rows->RowCount(), 1u);
    EXPECT_TRUE(rows->IsNull(0, 0));
    // All 36 digits survive, so the numeric is never passed through a floating-point type.
    EXPECT_EQ(rows->Bytes(0, 1), "12345678901234567890123456.0123456789");
    EXPECT_EQ(rows->Bytes(0, 2), "2024-01-02");
    EXPECT_EQ(rows->Bytes(0, 3), "2024-01-02 03:04:05");
    EXPECT_EQ(rows->Bytes(0, 4), "42");
    EXPECT_EQ(rows->Bytes(0, 5), "1.5");
    // The literal is split so 'A' is not read as part of the \xff escape, and the length 3 keeps
    // the leading NUL byte.
    EXPECT_EQ(rows->Bytes(0, 6), std::string_view("\0\xff"
                                                  "A",
                                                  3));
    // chr(131072) is a code point outside the Basic Multilingual Plane; with no form in the narrow
    // encoding it is replaced by '?'.
    EXPECT_EQ(rows->Bytes(0, 7), "a?b");
    EXPECT_EQ(rows->Bytes(0, 8), "数据"_a);
    // numeric(38,10) is reported as FMTBcd, while numeric(10,2) in the next test is reported as
    // BCD.
    EXPECT_EQ(rows->Column(1).type, db::FieldType::FMTBcd);
    EXPECT_EQ(rows->Column(2).type, db::FieldType::Date);
    EXPECT_EQ(rows->Column(3).type, db::FieldType::DateTime);
    EXPECT_EQ(rows->Column(4).type, db::FieldType::Integer);
    EXPECT_EQ(rows->Column(6).type, db::FieldType::Blob);
}

TEST_F(OdbcFixture, ColumnsAreDescribedAsTheDriverTypesThem) {
    auto connection = Open();
    auto rows = connection->Query(
        "SELECT 'x'::varchar(10) AS v, 'y'::char(3) AS c, NULL::text AS t, 1::numeric(38,10) AS "
        "wide, 1::numeric(10,2) AS narrow, 7::smallint AS s, 42 AS i, 8::bigint AS b, "
        "1.5::float8 AS f, date '2024-01-02' AS d, time '01:02:03' AS tm, "
        "timestamp '2024-01-02 03:04:05' AS ts, '\\x00'::bytea AS bin");
    struct Expected {
        db::FieldType type;
        std::int64_t size;
        int scale;
    };
    using T = db::FieldType;
    // One entry per selected column, in order: text with no length is reported as Memo of 8190,
    // time and timestamp carry scale 6, and bytea has size 0.
    const Expected expected[] = {
        {T::String, 10, 0}, {T::String, 3, 0},   {T::Memo, 8190, 0},  {T::FMTBcd, 38, 10},
        {T::BCD, 10, 2},    {T::SmallInt, 5, 0}, {T::Integer, 10, 0}, {T::LargeInt, 19, 0},
        {T::Float, 15, 0},  {T::Date, 10, 0},    {T::Time, 8, 6},     {T::DateTime, 26, 6},
        {T::Blob, 0, 0},
    };
    // Checks the count first, so indexing expected by column cannot run past its end.
    ASSERT_EQ(rows->ColumnCount(), static_cast<int>(std::size(expected)));
    for (int c = 0; c < rows->ColumnCount(); ++c) {
        SCOPED_TRACE(rows->Column(c).name);
        EXPECT_EQ(rows->Column(c).type, expected[c].type);
        EXPECT_EQ(rows->Column(c).size, expected[c].size);
        EXPECT_EQ(rows->Column(c).scale, expected[c].scale);
    }
}

TEST_F(OdbcFixture, LongTextAndBinaryArriveWhole) {
    auto connection = Open();
    auto rows = connection->Query(
        "SELECT g AS id, repeat('汉z', 1500000) AS t, decode(repeat('00ff7f', 1000000), 'hex') "
        "AS b, CASE WHEN g = 2 THEN NULL ELSE 'short' END AS s FROM generate_series(1, 3) g"_a);
    ASSERT_EQ(rows->RowCount(), 3u);
    std::string text;
    // The expected values are built in C++, independently of the server's repeat and decode.
    for (int i = 0; i < 1500000; ++i) text += "汉z"_a;
    std::string binary;
    for (int i = 0; i < 1000000; ++i) binary += std::string("\0\xff\x7f", 3);
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(rows->Bytes(r, 0), std::to_string(r + 1));
        EXPECT_TRUE(rows->Bytes(r, 1) == text);
        EXPECT_TRUE(rows->Bytes(r, 2) == binary);
        // Only the second row (r == 1, g = 2) has a NULL, so the long values around it must not
        // spill into its slot.
        EXPECT_EQ(rows->IsNull(r, 3), r == 1);
    }
}

TEST_F(OdbcFixture, BlockFetchOfManyRows) {
    auto connection = Open();
    auto rows = connection->Query(
        "SELECT g AS id, ('row ' || g)::varchar(20) AS name, CASE WHEN g % 10 = 0 THEN NULL "
        "ELSE g * 2 END AS twice FROM generate_series(1, 25017) g ORDER BY g");
    ASSERT_EQ(rows->RowCount(), 25017u);
    // The last row, index 25016, must hold g = 25017, so no rows of the final block are lost.
    EXPECT_EQ(rows->Bytes(25016, 1), "row 25017");
    // Index 9 is g = 10, a multiple of ten, so NULL; index 10 is g = 11, doubled to 22.
    EXPECT_TRUE(rows->IsNull(9, 2));
    EXPECT_EQ(rows->Bytes(10, 2), "22");
}

}  // namespace
