// A worker thread opens and reopens the grid's query while the grid paints: the
// grid catches up on the main thread and the worker never waits for it.
#include <QThread>
#include <atomic>
#include <thread>

#include "GridFixture.h"
#include "win/ComObj.h"

namespace {

using GridThread = GridTest;

TEST_F(GridThread, QueryOpenedOnAWorkerShowsWithoutTheWorkerTouchingWidgets) {
    MakeRows(50);
    Exec("create table w (a varchar(10), b integer, c integer)");
    Exec("insert into w values ('x', 1, 2)");
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    std::atomic<int> off_main_draws{0};
    QThread* main_thread = QThread::currentThread();
    form->on_draw = [&](TDBGridEh* grid, const TRect& rect, TColumnEh* column,
                        TGridDrawState state) {
        if (QThread::currentThread() != main_thread) ++off_main_draws;
        grid->DefaultDrawDataCell(rect, column->Field(), state);
    };

    TADOQuery* query = form->qry1;
    query->SetSQL("select name, n from t order by id");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        CoInitialize();
        for (int round = 0; round < 20; ++round) {
            query->SetSQL(round % 2 ? "select * from w" : "select name, n from t order by id");
            query->Open();
            query->SetRecNo(round % 2 ? 1 : 40);
        }
        CoUninitialize();
        done = true;
    });
    // The main thread keeps painting while the worker works.
    // Painted straight into an image of the raster engine's own format: image
    // conversions would run on Qt's worker pool, which ThreadSanitizer cannot see into.
    QImage image(View(g)->size(), QImage::Format_ARGB32_Premultiplied);
    while (!done) {
        View(g)->render(&image);
        QApplication::processEvents();
    }
    worker.join();
    QApplication::processEvents();

    EXPECT_EQ(off_main_draws, 0);
    ASSERT_EQ(g->Columns().Count(), 3);  // the last round opened w
    EXPECT_EQ(g->Columns()[2]->TitleCaption(), "c");
    EXPECT_EQ(View(g)->model()->rowCount(), 1);

    std::thread reopen([&] {
        CoInitialize();
        query->SetSQL("select name, n from t order by id");
        query->Open();
        query->SetRecNo(45);
        CoUninitialize();
    });
    reopen.join();
    QApplication::processEvents();
    EXPECT_EQ(View(g)->model()->rowCount(), 50);
    EXPECT_EQ(View(g)->currentIndex().row(), 44);
    EXPECT_EQ(g->Columns().Count(), 2);
    View(g)->render(&image);
}

// Click and key handlers may take locks of their own that a worker takes before
// the dataset's: the grid raises them without holding the dataset's lock.
TEST_F(GridThread, CellClickAndKeyUpRunWithoutTheDatasetLock) {
    MakeRows(3);
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    auto dataset_free = [&] {
        bool free = false;
        std::thread probe([&] {
            if (form->qry1->Lock().try_lock()) {
                free = true;
                form->qry1->Lock().unlock();
            }
        });
        probe.join();
        return free;
    };
    std::vector<bool> seen;
    form->on_click = [&](TColumnEh*) { seen.push_back(dataset_free()); };
    form->on_key_up = [&](Word, TShiftState) { seen.push_back(dataset_free()); };
    QTest::mouseClick(Viewport(g), Qt::LeftButton, {}, CellCentre(g, 1, 0));
    g->SetFocus();
    QTest::keyClick(View(g), Qt::Key_Down);
    QTest::keyClick(View(g), Qt::Key_Tab);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
}

}  // namespace
