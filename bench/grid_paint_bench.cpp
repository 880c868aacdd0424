// Painting one screen of the main window's data grid (761 x 353) over 1,000
// rows and over 1,000,000 rows, each with the window's row-colouring handler
// bound and with no handler. The rows come from a favourites-store file read
// whole into the query at open, so nothing but painting is measured. Prints the
// medians, the cost of the colouring at each size (target <= 1.2) and the large
// screen against the small one (target <= 1.2: only the cells on screen are read).
// Usage: grid_paint_bench [REPEATS]   (runs on Qt's offscreen platform)
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Unit1.h"
#include "db/DataClasses.h"
#include "db/SqliteConnection.h"
#include "vcl/QtBridge.h"

namespace {

AnsiString StoreString(const std::string& file) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
           ";Mode=ReadWrite;Persist Security Info=false;";
}

// A table t of `rows` rows of six columns, made by one statement.
void MakeTable(const std::string& file, int rows) {
    db::CreateSqliteStore(file);
    TADOQuery q;
    q.SetConnectionString(StoreString(file));
    q.SetSQL(
        "create table t (ID integer, NAME varchar(30), AMOUNT float, NOTE varchar(60), "
        "CREATED varchar(19), CODE varchar(8))");
    q.ExecSQL();
    q.SetSQL(
        "insert into t with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
        std::to_string(rows) +
        ") select i, 'name ' || i, i * 0.25, case when i % 7 = 0 then null else 'a note of some "
        "length' end, '2024-01-02 03:04:05', case when i % 3 = 0 then 'C' else null end from n");
    q.ExecSQL();
}

double MedianPaintSeconds(QWidget* view, int repeats) {
    for (int i = 0; i < 5; ++i) view->grab();  // warm caches and fonts
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        view->grab();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Paint {
    double bound = 0, unbound = 0;
};

// The data grid over t, on a screen in the middle of the result, as after
// scrolling there; painted alternately with and without its handler.
Paint MeasureRows(const std::string& dir, int rows, int repeats) {
    const std::string file = dir + "/rows" + std::to_string(rows) + ".mdb";
    MakeTable(file, rows);
    Form1->qry4->Close();
    Form1->qry4->SetConnectionString(StoreString(file));
    Form1->qry4->SetSQL("select * from t order by ID");
    Form1->qry4->Open();
    Form1->qry4->SetRecNo(rows / 2);
    QApplication::processEvents();
    QWidget* view = vcl::WidgetOf(Form1->dbgrdh4);
    const TDrawColumnEhCellEvent handler = Form1->dbgrdh4->OnDrawColumnCell;
    std::vector<double> bound, unbound;
    for (int round = 0; round < 5; ++round) {
        Form1->dbgrdh4->OnDrawColumnCell = handler;
        bound.push_back(MedianPaintSeconds(view, repeats));
        Form1->dbgrdh4->OnDrawColumnCell = nullptr;
        unbound.push_back(MedianPaintSeconds(view, repeats));
    }
    Form1->dbgrdh4->OnDrawColumnCell = handler;
    Form1->qry4->Close();
    std::sort(bound.begin(), bound.end());
    std::sort(unbound.begin(), unbound.end());
    return {bound[bound.size() / 2], unbound[unbound.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    std::string dir = (std::filesystem::temp_directory_path() / "veskal-paint-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 2;
    TApplication application(1, argv);
    application.Initialize();
    RegisterDataClasses();
    RegisterGridClasses();
    Application->CreateForm(Form1);
    Form1->Show();
    QApplication::processEvents();

    const int per_round = repeats;
    const Paint small = MeasureRows(dir, 1000, per_round);
    const Paint large = MeasureRows(dir, 1000000, per_round);
    const double small_ratio = small.bound / small.unbound;
    const double large_ratio = large.bound / large.unbound;
    std::printf(
        "grid paint, one screen 761x353, colouring bound / none: 1,000 rows %.3f / %.3f ms, "
        "1,000,000 rows %.3f / %.3f ms\n",
        small.bound * 1e3, small.unbound * 1e3, large.bound * 1e3, large.unbound * 1e3);
    std::printf("colouring ratio, 1,000 rows (target <= 1.2): %.3f\n", small_ratio);
    std::printf("colouring ratio, 1,000,000 rows (target <= 1.2): %.3f\n", large_ratio);
    std::printf("ratio 1,000,000 / 1,000 rows, coloured (target <= 1.2): %.3f\n",
                large.bound / small.bound);
    delete Form1;
    Form1 = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    const bool met = small_ratio <= 1.2 && large_ratio <= 1.2 && large.bound / small.bound <= 1.2;
    return met ? 0 : 1;
}
