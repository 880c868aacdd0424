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

// Paint times of each round, in seconds.
struct Paint {
    std::vector<double> bound, unbound;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "median (min-max)" in milliseconds.
std::string Spread(const std::vector<double>& v) {
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(v) * 1e3, *low * 1e3, *high * 1e3);
    return text;
}

// One round over the table of `file`: the data grid on a screen in the middle
// of the result, as after scrolling there, painted with and without its handler.
void MeasureRound(const std::string& file, int rows, int repeats, Paint& paint) {
    Form1->qry4->Close();
    Form1->qry4->SetConnectionString(StoreString(file));
    Form1->qry4->SetSQL("select * from t order by ID");
    Form1->qry4->Open();
    Form1->qry4->SetRecNo(rows / 2);
    QApplication::processEvents();
    QWidget* view = vcl::WidgetOf(Form1->dbgrdh4);
    const TDrawColumnEhCellEvent handler = Form1->dbgrdh4->OnDrawColumnCell;
    paint.bound.push_back(MedianPaintSeconds(view, repeats));
    Form1->dbgrdh4->OnDrawColumnCell = nullptr;
    paint.unbound.push_back(MedianPaintSeconds(view, repeats));
    Form1->dbgrdh4->OnDrawColumnCell = handler;
    Form1->qry4->Close();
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

    // The two sizes take turns, round by round.
    const std::string small_file = dir + "/rows1000.mdb";
    const std::string large_file = dir + "/rows1000000.mdb";
    MakeTable(small_file, 1000);
    MakeTable(large_file, 1000000);
    Paint small, large;
    for (int round = 0; round < 5; ++round) {
        MeasureRound(small_file, 1000, repeats, small);
        MeasureRound(large_file, 1000000, repeats, large);
    }
    const double small_ratio = Median(small.bound) / Median(small.unbound);
    const double large_ratio = Median(large.bound) / Median(large.unbound);
    std::printf("grid paint, one screen 761x353, ms per paint, median (min-max) of 5 rounds\n");
    std::printf("  1,000 rows:     colouring bound %s, none %s\n", Spread(small.bound).c_str(),
                Spread(small.unbound).c_str());
    std::printf("  1,000,000 rows: colouring bound %s, none %s\n", Spread(large.bound).c_str(),
                Spread(large.unbound).c_str());
    std::printf("colouring ratio, 1,000 rows (target <= 1.2): %.3f\n", small_ratio);
    std::printf("colouring ratio, 1,000,000 rows (target <= 1.2): %.3f\n", large_ratio);
    const double size_ratio = Median(large.bound) / Median(small.bound);
    std::printf("ratio 1,000,000 / 1,000 rows, coloured (target <= 1.2): %.3f\n", size_ratio);
    delete Form1;
    Form1 = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    const bool met = small_ratio <= 1.2 && large_ratio <= 1.2 && size_ratio <= 1.2;
    return met ? 0 : 1;
}
