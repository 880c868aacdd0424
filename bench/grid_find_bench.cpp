// The data grid's find (Ctrl+F) over one long cell of 200 KB, 400 KB and 800 KB,
// made of double-byte characters whose trail byte looks like the wanted
// letter: every trail byte is a candidate that must be turned down. Time per
// KB should stay the same as the cell grows; prints each size against the
// smallest.
// Usage: grid_find_bench [REPEATS]   (runs on Qt's offscreen platform)
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grid/DBGridEh.h"
#include "grid/GridView.h"
#include "prepared_dataset.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

namespace {

// Two rows: a short one, then the long cell of kib KB of B1 41 characters and
// a lone "A" at its very end, the one match on a character boundary.
std::unique_ptr<db::RowStore> MakeRows(int kib) {
    auto rows = std::make_unique<db::RowStore>(
        std::vector<db::ColumnDesc>{{"NOTE", db::FieldType::Memo, 0}});
    rows->BeginRow();
    rows->AddCell("short");
    rows->EndRow();
    std::string cell;
    for (int i = 0; i < kib * 512; ++i) cell += "\xB1\x41";
    cell += "zA";  // the first single-byte "A"
    rows->BeginRow();
    rows->AddCell(cell);
    rows->EndRow();
    return rows;
}

// The times of each find, in seconds, sorted.
std::vector<double> FindSeconds(TForm* form, int kib, int repeats) {
    PreparedDataSet dataset(MakeRows(kib));
    dataset.Open();
    TDataSource source;
    source.SetDataSet(&dataset);
    auto* grid = new TDBGridEh(form);
    grid->SetParent(form);
    grid->SetBounds(8, 16, 761, 353);
    grid->SetReadOnly(true);
    grid->SetDataSource(&source);
    QApplication::processEvents();
    auto* view = static_cast<grid::GridView*>(vcl::WidgetOf(grid));
    view->OpenFindDialog();
    QDialog* dialog = view->FindDialog();
    dialog->findChild<QLineEdit*>("FindText")->setText("a");
    auto* next = dialog->findChild<QPushButton*>("FindNext");
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        dataset.First();
        const auto start = std::chrono::steady_clock::now();
        next->click();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (dataset.RecNo() != 2) {
            std::fprintf(stderr, "grid_find_bench: the long cell was not found\n");
            std::exit(1);
        }
    }
    delete grid;  // before the dataset and source it links to
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    TApplication application(1, argv);
    application.Initialize();
    TForm* form = NewForm<TForm>(&application);
    form->SetBounds(0, 0, 777, 377);
    form->Show();
    QApplication::processEvents();

    std::printf("grid find over one long cell, median of %d runs\n", repeats);
    const int sizes[] = {200, 400, 800};
    double base_per_kib = 0, worst = 0;
    for (int kib : sizes) {
        const std::vector<double> times = FindSeconds(form, kib, repeats);
        const double seconds = times[times.size() / 2];
        const double per_kib = seconds / kib;
        if (base_per_kib == 0) base_per_kib = per_kib;
        worst = std::max(worst, per_kib / base_per_kib);
        std::printf(
            "  %3d KB cell: %8.3f ms (%.3f-%.3f)  (%.2f us per KB, %.2f x the 200 KB cell's)\n",
            kib, seconds * 1e3, times.front() * 1e3, times.back() * 1e3, per_kib * 1e6,
            per_kib / base_per_kib);
    }
    std::printf("  time per KB ratio  %.2f (target <= 1.50)\n", worst);
    delete form;
    return 0;
}
