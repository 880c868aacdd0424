// The fetch loop's table-driven narrowing must give exactly the bytes of the
// general converter, substitutions included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "db/Provider.h"
#include "db/WideText.h"

namespace {

std::string Narrowed(const std::u16string& text) {
    std::string out(2 * text.size(), '\0');
    out.resize(db::NarrowInto(text.data(), text.size(), out.data()));
    return out;
}

TEST(NarrowInto, EveryCodeUnitAloneMatchesTheConverter) {
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
        const std::u16string text(1, static_cast<char16_t>(c));
        ASSERT_EQ(Narrowed(text), cp936::FromUtf16(text)) << "U+" << std::hex << c;
    }
}

TEST(NarrowInto, SurrogatesAndMixedTextsMatchTheConverter) {
    const std::u16string cases[] = {
        u"",
        u"plain ASCII text",
        u"数据表：客户",
        u"abcdefg汉字 and more ASCII \u00E9",
        u"\u20AC and \u0080",
        u"a\U00020000b",  // a pair: one "?"
        u"x\xD800y z",    // a high surrogate takes the unit after it
        u"x\xDC00y",      // a lone low surrogate
        u"end\xD800",     // a high surrogate at the end
        u"\xD800\xD800\xDC00\xDC00",
        std::u16string(u"nul\0inside", 10),
    };
    for (const std::u16string& text : cases) EXPECT_EQ(Narrowed(text), cp936::FromUtf16(text));

    // Random texts drawn from ASCII, Chinese, symbols and surrogates.
    std::mt19937 random(936);
    const char16_t pool[] = {u'a',      u'7',      u' ',      u'汉',     u'字',
                             u'\u00E9', u'\u20AC', u'\uFFFD', u'\uFEFF', 0xD83D,
                             0xDE00,    0xDBFF,    0xDC01,    u'\u3000', u'\u0080'};
    for (int i = 0; i < 5000; ++i) {
        std::u16string text(random() % 12, u' ');
        for (char16_t& unit : text) unit = pool[random() % std::size(pool)];
        ASSERT_EQ(Narrowed(text), cp936::FromUtf16(text)) << "case " << i;
    }
}

TEST(RowStore, CellSpaceAddsTheBytesWrittenAndRefusesMore) {
    db::RowStore store(std::vector<db::ColumnDesc>(2));
    store.BeginRow();
    char* space = store.CellSpace(8);
    std::memcpy(space, "abc", 3);
    store.CommitCell(3);
    store.CellSpace(2);
    EXPECT_THROW(store.CommitCell(3), std::logic_error);
    store.AddCell(nullptr, 0);
    EXPECT_THROW(store.CommitCell(0), std::logic_error);  // the space went with the NULL cell
    store.EndRow();
    ASSERT_EQ(store.RowCount(), 1u);
    EXPECT_EQ(store.Bytes(0, 0), "abc");
    EXPECT_TRUE(store.IsNull(0, 1));
}

}  // namespace
