// Painting one screen of the data grid (761 x 353, as the main window's data
// grid) over 1,000 rows and over 1,000,000 rows, with the row colouring that
// the system's drawing handlers do. The grid reads only the cells on screen,
// so the two should cost the same: prints both medians and their ratio.
// Usage: grid_paint_bench [REPEATS]   (runs on Qt's offscreen platform)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grid/DBGridEh.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

namespace {

// A dataset over rows built in memory: no database in the measurement.
class PreparedDataSet : public TDataSet {
  public:
    explicit PreparedDataSet(std::unique_ptr<db::RowStore> rows) : rows_(std::move(rows)) {}

  protected:
    std::unique_ptr<db::RowStore> OpenResult() override { return std::move(rows_); }
    db::Connection& EditConnection() override { Fail("read-only"); }
    AnsiString BaseTable() const override { return {}; }

  private:
    std::unique_ptr<db::RowStore> rows_;
};

std::unique_ptr<db::RowStore> MakeRows(int count) {
    using db::FieldType;
    auto rows = std::make_unique<db::RowStore>(
        std::vector<db::ColumnDesc>{{"ID", FieldType::Integer, 10},
                                    {"NAME", FieldType::String, 30},
                                    {"AMOUNT", FieldType::Float, 15},
                                    {"NOTE", FieldType::String, 60},
                                    {"CREATED", FieldType::DateTime, 19},
                                    {"CODE", FieldType::String, 8}});
    for (int i = 1; i <= count; ++i) {
        const std::string id = std::to_string(i);
        rows->BeginRow();
        rows->AddCell(id);
        rows->AddCell("name " + id);
        rows->AddCell(std::to_string(i * 0.25));
        rows->AddCell(i % 7 ? std::string_view("a note of some length") : std::string_view());
        rows->AddCell("2024-01-02 03:04:05");
        rows->AddCell(i % 3 ? nullptr : "C", 1);
        rows->EndRow();
    }
    return rows;
}

double MedianPaintSeconds(TForm* form, int row_count, int repeats) {
    PreparedDataSet dataset(MakeRows(row_count));
    dataset.Open();
    TDataSource source;
    source.SetDataSet(&dataset);
    auto* grid = new TDBGridEh(form);
    grid->SetParent(form);
    grid->SetBounds(8, 16, 761, 353);
    grid->SetReadOnly(true);
    grid->SetDataSource(&source);
    grid->OnDrawColumnCell = [&](TObject*, const TRect& rect, int, TColumnEh* column,
                                 TGridDrawState state) {
        grid->Canvas()->Font().SetColor(dataset.RecNo() % 2 != 0 ? clRed : clBlue);
        grid->DefaultDrawDataCell(rect, column->Field(), state);
    };
    // A screen in the middle of the result, as after scrolling there.
    dataset.SetCurrentRow(row_count / 2);
    QApplication::processEvents();
    QWidget* view = vcl::WidgetOf(grid);
    for (int i = 0; i < 5; ++i) view->grab();  // warm caches and fonts
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        view->grab();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    delete grid;  // before the dataset and source it links to
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    TApplication application(1, argv);
    application.Initialize();
    TForm* form = NewForm<TForm>(&application);
    form->SetBounds(0, 0, 777, 377);
    form->Show();
    QApplication::processEvents();

    const double small = MedianPaintSeconds(form, 1000, repeats);
    const double large = MedianPaintSeconds(form, 1000000, repeats);
    std::printf("grid paint, one screen 761x353: 1,000 rows %.3f ms, 1,000,000 rows %.3f ms\n",
                small * 1e3, large * 1e3);
    std::printf("ratio (target <= 1.2): %.3f\n", large / small);
    delete form;
    return large / small <= 1.2 ? 0 : 1;
}
