// Result columns of every common type come through the ODBC road into the
// data grid: big texts and binaries, wide numerics, dates, NULLs and a
// character that code page 936 lacks.
#include <QImage>

#include "LoginRoad.h"

TEST_F(LoginRoad, EveryCommonTypeOpensAndShowsInTheDataGrid) {
    LogIn();
    ASSERT_TRUE(MainVisible());
    // One row with eight columns of different server types is opened directly in the data query.
    Form1->qry4->SetSQL(
        "SELECT repeat('x', 3000000) AS \"BIG\", decode(repeat('ab', 1500000), 'escape') AS "
        "\"BIN\", "
        "1234567890123456789012345678.0123456789::numeric(38,10) AS \"NUM\", "
        "DATE '2024-02-29' AS \"D\", TIMESTAMP '2024-02-29 13:14:15' AS \"TS\", "
        "NULL::varchar AS \"NUL\", U&'\\+020000' AS \"OUTSIDE\", "_a +
        "'数据'::text AS \"CN\""_a);
    Form1->qry4->Open();
    TDataSet* q = Form1->qry4;
    EXPECT_EQ(q->FieldByName("BIG")->AsString().size(), 3000000u);
    // Decoding 1,500,000 copies of "ab" with 'escape' gives 3,000,000 bytes, the same length as
    // BIG.
    EXPECT_EQ(q->FieldByName("BIN")->AsString().size(), 3000000u);
    EXPECT_EQ(q->FieldByName("NUM")->AsString(), "1234567890123456789012345678.0123456789");
    EXPECT_EQ(q->FieldByName("NUM")->Alignment(), taRightJustify);
    EXPECT_EQ(q->FieldByName("D")->AsString().substr(0, 10), "2024-02-29");
    EXPECT_EQ(q->FieldByName("TS")->AsString().substr(0, 19), "2024-02-29 13:14:15");
    EXPECT_TRUE(q->FieldByName("NUL")->IsNull());
    // The character U+20000 has no code page 936 form and arrives as a question mark.
    EXPECT_EQ(q->FieldByName("OUTSIDE")->AsString(), "?");
    EXPECT_EQ(q->FieldByName("CN")->AsString(), "数据"_a);

    // Processing events lets the grid build its columns before they are counted and before the
    // widget is grabbed.
    QCoreApplication::processEvents();
    TDBGridEh* grid = Form1->dbgrdh4;
    ASSERT_EQ(grid->Columns().Count(), 8);
    EXPECT_EQ(grid->Columns()[0]->TitleCaption(), "BIG");
    EXPECT_EQ(grid->Columns()[7]->TitleCaption(), "CN");
    const QImage shot = vcl::WidgetOf(grid)->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(761, 353));
}
