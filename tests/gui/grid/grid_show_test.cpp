// What a grid shows: one column per field titled with its name, the settings of
// its form description, and result columns of the common types.
#include "GridFixture.h"

namespace {

using GridShow = GridTest;

TEST_F(GridShow, DescriptionSetsOptionsSourceAndOneColumnPerField) {
    // The column name is a double-byte name, and its title must come out unchanged below.
    Exec("create table t (id integer primary key, 常用数据表 varchar(200), n integer)"_a);
    Exec("insert into t values (1, 'a', 5)");
    // The select list orders the columns differently from the table, and the grid follows the
    // select list: 常用数据表, id, n.
    OpenQuery("select 常用数据表, id, n from t"_a);
    ShowForm();

    TDBGridEh* g = form->dbgrdh1;
    EXPECT_EQ(g->DataSource(), form->ds1);
    EXPECT_TRUE(g->ReadOnly());
    EXPECT_FALSE(g->Flat());
    EXPECT_TRUE(g->Options().Contains(dgAlwaysShowSelection));
    EXPECT_FALSE(form->dbgrdh4->Options().Contains(dgAlwaysShowSelection));
    // dbgrdh4 keeps the default Options and the listed OptionsEh, while dbgrdh1 also has
    // dgAlwaysShowSelection.
    EXPECT_TRUE(form->dbgrdh4->Options() == kDefaultGridOptions);
    EXPECT_TRUE(form->dbgrdh4->OptionsEh() == (TDBGridEhOptions{dghFixed3D, dghHighlightFocus,
                                                                dghClearSelection, dghDialogFind}));
    // The widget's geometry is the one set in the form description.
    EXPECT_EQ(vcl::WidgetOf(g)->geometry(), QRect(8, 20, 761, 353));

    ASSERT_EQ(g->Columns().Count(), 3);
    const std::vector<AnsiString> titles = {"常用数据表"_a, "id", "n"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g->Columns()[i]->TitleCaption(), titles[i]);
        // Column i is bound to query field i, so there is one column per field in query order.
        EXPECT_EQ(g->Columns()[i]->Field(), form->qry1->Fields(i));
        EXPECT_EQ(View(g)->model()->headerData(i, Qt::Horizontal).toString(),
                  vcl::ToQString(titles[i]));
    }
}

TEST_F(GridShow, UnknownEnumInOptionsFailsTheLoad) {
    // A local form whose description puts an unknown member in the grid's Options set; loading it
    // must throw EReadError.
    class TBadForm : public TForm {
      public:
        using TForm::TForm;

      protected:
        const char* FormDescription() const override {
            return "object BadForm: TBadForm\n object g: TDBGridEh\n Options = [dgNoSuch]\n "
                   "end\nend\n";
        }
    };
    EXPECT_THROW(delete NewForm<TBadForm>(Application), EReadError);
}

TEST_F(GridShow, ReadOnlyGridOpensNoEditorAndChangesNothing) {
    MakeRows(3);
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    g->SetFocus();
    // None of these gestures, from F2 to Ctrl+Delete, may open an editor or change the dataset's
    // state or its record count.
    QTest::keyClick(View(g), Qt::Key_F2);
    QTest::keyClick(View(g), Qt::Key_X);
    QTest::mouseDClick(Viewport(g), Qt::LeftButton, {}, CellCentre(g, 1, 0));
    QTest::keyClick(View(g), Qt::Key_Insert);
    QTest::keyClick(View(g), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(View(g)->findChildren<QLineEdit*>().size(), 0);
    EXPECT_EQ(form->qry1->State(), dsBrowse);
    EXPECT_EQ(form->qry1->RecordCount(), 3);
}

TEST_F(GridShow, ResultColumnsOfEveryCommonTypeOpenAndShow) {
    Exec("create table v (i integer, f float, s varchar(30), m text, b blob, d datetime)");
    // The third row's text column gets these 100000 characters.
    const std::string big(100000, 'x');
    Exec("insert into v values (42, 2.5, '数据', 'memo', x'4142', '2024-01-02 03:04:05')"_a);
    // A row of NULLs in every column.
    Exec("insert into v values (NULL, NULL, NULL, NULL, NULL, NULL)");
    Exec("insert into v values (-7, -0.125, '', '" + big + "', NULL, NULL)");
    OpenQuery("select * from v");
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    ASSERT_EQ(g->Columns().Count(), 6);
    auto* model = View(g)->model();
    ASSERT_EQ(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        // The model's text is compared with the field's DisplayText for the same record, so the
        // dataset first moves to record row + 1.
        form->qry1->SetRecNo(row + 1);
        for (int col = 0; col < 6; ++col) {
            EXPECT_EQ(model->data(model->index(row, col)).toString(),
                      vcl::ToQString(form->qry1->Fields(col)->DisplayText()))
                << row << "," << col;
        }
    }
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), QString::fromUtf8("数据"));
    // A NULL integer shows as an empty string.
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QString());
    EXPECT_EQ(model->data(model->index(2, 3)).toString().size(), 100000);
    // Every cell paints, the big text and the NULLs included.
    int drawn = 0;
    // Each cell of this grid is counted and painted with an empty draw state; the 18 checked below
    // are 3 rows times 6 columns.
    form->on_draw = [&](TDBGridEh* grid, const TRect& rect, TColumnEh* column, TGridDrawState) {
        if (grid != g) return;
        ++drawn;
        grid->DefaultDrawDataCell(rect, column->Field(), {});
    };
    Grab(g);
    EXPECT_GE(drawn, 18);
}

}  // namespace
