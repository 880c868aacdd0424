/*
 * Tests db::RowStore, a table of byte cells over a fixed list of columns. Rows are added whole
 * through AppendRow, InsertRow and ReplaceRow, or cell by cell between BeginRow and EndRow. They
 * are read back through Bytes, IsNull and Row. The checks cover null against empty, refused
 * widths, views that outlive edits to other rows, multi-megabyte cells and erasure in a large
 * table.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/Provider.h"

namespace {

using Cell = db::RowStore::Cell;

db::RowStore MakeStore(int columns) {
    std::vector<db::ColumnDesc> cols(columns);
    // The columns are named C0, C1, ... and carry no other description.
    for (int i = 0; i < columns; ++i) cols[i].name = "C" + std::to_string(i);
    return db::RowStore(std::move(cols));
}

TEST(RowStore, KeepsNullsEmptyTextsAndBinaryBytesApart) {
    auto store = MakeStore(3);
    store.AppendRow({Cell("abc"), std::nullopt, Cell("")});
    store.BeginRow();
    // A null pointer with length 0 stores a null, unlike Cell(""), which stores an empty text.
    store.AddCell(nullptr, 0);
    store.AddCell(std::string_view("\0\xFF\x01", 3));
    store.AddCell("数据表"_a);
    store.EndRow();

    ASSERT_EQ(store.RowCount(), 2u);
    EXPECT_EQ(store.Bytes(0, 0), "abc");
    EXPECT_TRUE(store.IsNull(0, 1));
    EXPECT_FALSE(store.IsNull(0, 2));
    EXPECT_EQ(store.Bytes(0, 2), "");
    EXPECT_TRUE(store.IsNull(1, 0));
    EXPECT_EQ(store.Bytes(1, 1), std::string_view("\0\xFF\x01", 3));
    EXPECT_EQ(store.Bytes(1, 2), "数据表"_a);
    EXPECT_EQ(store.Row(0), (std::vector<Cell>{Cell("abc"), std::nullopt, Cell("")}));
}

TEST(RowStore, EditsKeepOtherRowsAndTheirViews) {
    auto store = MakeStore(2);
    for (int i = 0; i < 5; ++i) store.AppendRow({Cell(std::to_string(i)), Cell("x")});
    // This view into row 4 is taken before any edit and must still read "4" after them.
    std::string_view kept = store.Bytes(4, 0);

    store.ReplaceRow(1, {Cell("one, longer than before"), std::nullopt});
    store.InsertRow(0, {Cell("first"), Cell("y")});
    store.InsertRow(store.RowCount(), {Cell("last"), Cell("z")});
    // After "first" is inserted at the front, index 3 holds the row "2".
    store.EraseRow(3);  // the row "2"

    std::vector<std::string> firsts;
    for (std::size_t r = 0; r < store.RowCount(); ++r) firsts.emplace_back(store.Bytes(r, 0));
    EXPECT_EQ(firsts, (std::vector<std::string>{"first", "0", "one, longer than before", "3", "4",
                                                "last"}));
    EXPECT_TRUE(store.IsNull(2, 1));
    EXPECT_EQ(kept, "4");
    // Six rows remain, so index 6 is one past the end.
    EXPECT_THROW(store.EraseRow(6), std::out_of_range);
    EXPECT_THROW(store.ReplaceRow(6, {Cell("a"), Cell("b")}), std::out_of_range);
}

TEST(RowStore, RefusesRowsOfTheWrongWidthAndStaysUsable) {
    auto store = MakeStore(2);
    EXPECT_THROW(store.AppendRow({Cell("a")}), std::logic_error);
    store.BeginRow();
    store.AddCell("a", 1);
    // The refused one-cell row is thrown away, so the next AppendRow lands at index 0.
    EXPECT_THROW(store.EndRow(), std::logic_error);
    store.AppendRow({Cell("b"), Cell("c")});
    ASSERT_EQ(store.RowCount(), 1u);
    EXPECT_EQ(store.Bytes(0, 0), "b");
    EXPECT_THROW(store.Bytes(0, 2), std::out_of_range);
}

TEST(RowStore, LargeCellsBetweenSmallRowsStayIntact) {
    auto store = MakeStore(2);
    std::string big(3 * 1024 * 1024 + 17, 'q');
    // Every 4099th byte is changed, so a copy shifted by any offset would not compare equal.
    for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
    std::string half(700 * 1024, 'h');
    store.AppendRow({Cell("small"), Cell("1")});
    // A row growing cell by cell past the chunk size moves while it is open.
    store.BeginRow();
    store.AddCell(half);
    store.AddCell(big);
    store.EndRow();
    store.AppendRow({Cell("after"), std::nullopt});
    store.AppendRow({Cell(big), Cell(half)});

    EXPECT_EQ(store.Bytes(0, 0), "small");
    EXPECT_EQ(store.Bytes(1, 0), half);
    EXPECT_EQ(store.Bytes(1, 1), big);
    EXPECT_EQ(store.Bytes(2, 0), "after");
    EXPECT_EQ(store.Bytes(3, 0), big);
    EXPECT_EQ(store.Bytes(3, 1), half);
    // The count is "small" 5 + "1" 1 + each of half and big twice + "after" 5. The null cell adds
    // no bytes.
    EXPECT_EQ(store.ArenaBytes(), 5 + 1 + 2 * (half.size() + big.size()) + 5);
}

TEST(RowStore, ManySmallRowsReadBackInOrder) {
    auto store = MakeStore(6);
    const std::size_t rows = 200000;
    for (std::size_t r = 0; r < rows; ++r) {
        store.BeginRow();
        for (int c = 0; c < 6; ++c) {
            std::string v = std::to_string(r * 6 + c);
            // The last column of every seventh row is null.
            if (c == 5 && r % 7 == 0)
                store.AddCell(nullptr, 0);
            else
                store.AddCell(v);
        }
        store.EndRow();
    }
    for (std::size_t r = 0; r < rows; r += 997) {
        EXPECT_EQ(store.Bytes(r, 3), std::to_string(r * 6 + 3));
        EXPECT_EQ(store.IsNull(r, 5), r % 7 == 0);
    }
    EXPECT_EQ(store.Bytes(rows - 1, 0), std::to_string((rows - 1) * 6));
    // Rows erased from the middle of a table that size keep the others in order.
    store.EraseRow(1);
    store.EraseRow(rows - 3);
    ASSERT_EQ(store.RowCount(), rows - 2);
    // After the first erase, original row r sits at index r - 1, so index 1 holds row 2, whose
    // first cell is 12.
    EXPECT_EQ(store.Bytes(1, 0), std::to_string(2 * 6));
    // The second erase removed original row rows - 2. Index rows - 4 now holds original rows - 3,
    // and index rows - 3 holds the last row.
    EXPECT_EQ(store.Bytes(rows - 4, 0), std::to_string((rows - 3) * 6));
    EXPECT_EQ(store.Bytes(rows - 3, 0), std::to_string((rows - 1) * 6));
}

}  // namespace
