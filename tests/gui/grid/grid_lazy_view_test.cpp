// A grid on a window never shown follows its dataset without a view; the view,
// made on first need, starts from the rows, columns and current row it holds.
#include "GridFixture.h"

namespace {

using GridLazyView = GridTest;

TEST_F(GridLazyView, ViewMadeLateShowsWhatTheDatasetDidMeanwhile) {
    MakeRows(5);
    TDBGridEh* g = form->dbgrdh1;
    OpenQuery();
    ASSERT_EQ(g->ExistingWidget(), nullptr);
    EXPECT_EQ(g->Columns().Count(), 2);
    OpenQuery("select id, name, n from t order by id");
    form->qry1->SetCurrentRow(3);
    g->SetSelectedIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(g->Columns().Count(), 3);
    EXPECT_EQ(g->ExistingWidget(), nullptr);

    ShowForm();
    grid::GridView* view = View(g);
    EXPECT_EQ(view->model()->rowCount(), 5);
    EXPECT_EQ(view->model()->columnCount(), 3);
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "name");
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_EQ(view->currentIndex().column(), 2);
    EXPECT_FALSE(view->horizontalHeader()->isHidden());                  // dgTitles
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);  // ReadOnly
}

}  // namespace
