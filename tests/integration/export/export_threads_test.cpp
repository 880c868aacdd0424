// An export racing a thread that opens tables as a loader does, the data
// grid painting and the label's updates: run under ThreadSanitizer.
#include <atomic>

#include "ExportRoad.h"

// A loader thread keeps swapping the data query's text and reopening it while the main thread
// paints the grid and reads the label until the export ends.
TEST_F(ExportRoad, ExportRacesLoaderPaintingAndLabel) {
    ShowRows("SELECT generate_series(1, 3000) AS \"N\", 'x' AS \"T\"", "数据表：A"_a);
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        for (int i = 0; !stop; ++i) {
            SharedGuard guard(Form1->Shared());
            Form1->qry4->SetSQL("SELECT generate_series(1, " + std::to_string(50 + i % 7) +
                                ") AS \"M\"");
            // The guard is released around Open so that the export and the painter can take it
            // while the query runs.
            guard.unlock();
            try {
                Form1->qry4->Open();
            } catch (const Exception&) {
            }
            guard.lock();
            Form1->grp1->SetCaption("数据表：B "_a + std::to_string(i));
        }
    });
    Answer("race.xls");
    Command();
    QWidget* grid = vcl::WidgetOf(Form1->dbgrdh4);
    AnsiString last;
    while (!ExportIdle) {
        grid->grab();
        QCoreApplication::processEvents();
        SharedGuard guard(Form1->Shared());
        last = Form1->lbl1->Caption();
    }
    stop = true;
    loader.join();
    WaitIdle();
    EXPECT_EQ(Label(), kDone);
    XlsContent content = ReadXls(Path("race.xls"));
    ASSERT_TRUE(content.read);
    // At least the title and header; the record count depends on which query text the export read.
    EXPECT_GE(content.rows.size(), 2u);
}
