// Shared parts of the grid tests: a favourites-store file with a table, a form
// read from its description with two grids on one query, and helpers that
// click, press keys and look at grabbed pixels.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/ADODB.h"
#include "db/SqliteConnection.h"
#include "grid/Confirm.h"
#include "grid/DBGridEh.h"
#include "grid/GridView.h"
#include "rtl/Streaming.h"
#include "vcl/FormReader.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

// dbgrdh1 keeps its selection when unfocused; dbgrdh4 has the default options.
class TGridForm : public TForm {
  public:
    // The query and its data source are made in code and linked. The source is named ds1 so the
    // description's "DataSource = ds1" lines can refer to it by that name.
    explicit TGridForm(TComponent* owner) : TForm(owner) {
        qry1 = new TADOQuery(this);
        qry1->SetName("qry1");
        ds1 = new TDataSource(this);
        ds1->SetName("ds1");
        ds1->SetDataSet(qry1);
    }
    TADOQuery* qry1;
    TDataSource* ds1;
    // These stay null until reading the description fills them through DeclarePublished.
    TDBGridEh* dbgrdh1 = nullptr;
    TDBGridEh* dbgrdh4 = nullptr;
    TEdit* edt1 = nullptr;

    // Tests assign these hooks to observe grid events. While a hook is empty, its event is
    // ignored.
    std::function<void(TColumnEh*)> on_click;
    std::function<void(Word, TShiftState)> on_key_up;
    std::function<void(TDBGridEh*, const TRect&, TColumnEh*, TGridDrawState)> on_draw;

    void dbgrdh1CellClick(TColumnEh* Column) {
        if (on_click) on_click(Column);
    }
    // Key arrives by reference, as the event signature requires. The hook receives a copy, so a
    // test cannot change the key.
    void dbgrdh1KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
        if (on_key_up) on_key_up(Key, Shift);
    }
    void dbgrdh1DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                               TGridDrawState State) {
        // Both grids share this handler, so Sender is cast to the grid, letting tests tell the two
        // apart by pointer.
        if (on_draw) on_draw(static_cast<TDBGridEh*>(Sender), Rect, Column, State);
    }

  protected:
    // Both grids read the same ds1. dbgrdh1 has the full option set and all three events, while
    // dbgrdh4 keeps default options and only the drawing event. edt1 has TabOrder 2, so a Tab from
    // it wraps to dbgrdh1 at 0.
    const char* FormDescription() const override {
        return R"(
object GridForm: TGridForm
  Caption = 'grids'
  Width = 800
  Height = 780
  object edt1: TEdit
    Left = 0  Top = 0  Width = 100  Height = 16
    TabOrder = 2
  end
  object dbgrdh1: TDBGridEh
    Left = 8
    Top = 20
    Width = 761
    Height = 353
    DataSource = ds1
    Flat = False
    Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
    OptionsEh = [dghFixed3D, dghHighlightFocus, dghClearSelection, dghDialogFind]
    ReadOnly = True
    TabOrder = 0
    TitleFont.Charset = DEFAULT_CHARSET
    TitleFont.Color = clWindowText
    TitleFont.Height = -11
    TitleFont.Name = 'MS Sans Serif'
    TitleFont.Style = []
    OnCellClick = dbgrdh1CellClick
    OnDrawColumnCell = dbgrdh1DrawColumnCell
    OnKeyUp = dbgrdh1KeyUp
  end
  object dbgrdh4: TDBGridEh
    Left = 8
    Top = 400
    Width = 761
    Height = 353
    DataSource = ds1
    ReadOnly = True
    TabOrder = 1
    OnDrawColumnCell = dbgrdh1DrawColumnCell
  end
end
)";
    }
    // Binds the names used in the description to this class's fields and handlers.
    void DeclarePublished(TPublished& p) override {
        p.Field("dbgrdh1", dbgrdh1);
        p.Field("dbgrdh4", dbgrdh4);
        p.Field("edt1", edt1);
        p.Method("dbgrdh1CellClick", &TGridForm::dbgrdh1CellClick);
        p.Method("dbgrdh1KeyUp", &TGridForm::dbgrdh1KeyUp);
        p.Method("dbgrdh1DrawColumnCell", &TGridForm::dbgrdh1DrawColumnCell);
    }
};

class GridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGridClasses();
        Application->ResetForTesting();
        // Message boxes are recorded in boxes instead of being shown, so tests can check their
        // texts without a modal dialog.
        Application->SetMessageBoxHook([this](TMsgDlgType, const AnsiString&,
                                              const AnsiString& text) { boxes.push_back(text); });
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veskal-grid-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX with unique characters, creates the directory and
        // returns null on failure, which stops the set-up.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
        // The store is created before the form, so the connection string set just after names an
        // existing file.
        db::CreateSqliteStore(dir_ + "/table.mdb");
        form.reset(NewForm<TGridForm>(Application));
        form->qry1->SetConnectionString(ConnectionString());
    }
    void TearDown() override {
        grid::SetConfirmHook(nullptr);
        form.reset();
        Application->SetMessageBoxHook(nullptr);
        Application->ResetForTesting();
        std::error_code ignored;
        // remove_all with an error_code does not throw, so a leftover directory cannot fail the
        // test.
        std::filesystem::remove_all(dir_, ignored);
    }

    AnsiString ConnectionString() const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_ +
               "/table.mdb;Mode=ReadWrite;Persist Security Info=false;";
    }
    void Exec(const AnsiString& sql) {
        TADOQuery q;
        q.SetConnectionString(ConnectionString());
        q.SetSQL(sql);
        q.ExecSQL();
    }
    // A table t of `rows` rows: name 'r1', 'r2', ... and n = 10 * row number.
    void MakeRows(int rows) {
        // MakeRows(2), for example, gives rows (1, 'r1', 10) and (2, 'r2', 20).
        Exec("create table t (id integer primary key, name varchar(20), n integer)");
        for (int i = 1; i <= rows; ++i) {
            Exec("insert into t values (" + std::to_string(i) + ", 'r" + std::to_string(i) + "', " +
                 std::to_string(10 * i) + ")");
        }
    }
    void OpenQuery(const AnsiString& sql = "select name, n from t order by id") {
        form->qry1->SetSQL(sql);
        form->qry1->Open();
        // Processing events lets the grids take up the opened dataset before the test inspects
        // them.
        QApplication::processEvents();
    }
    void ShowForm() {
        form->Show();
        // The window must be active before focus and painting checks can be relied on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(vcl::WidgetOf(form.get())));
        QApplication::processEvents();
    }
    static grid::GridView* View(TDBGridEh* g) {
        return static_cast<grid::GridView*>(vcl::WidgetOf(g));
    }
    static QWidget* Viewport(TDBGridEh* g) { return View(g)->viewport(); }
    // Centre of a data cell in viewport coordinates.
    static QPoint CellCentre(TDBGridEh* g, int row, int col) {
        // visualRect is in viewport coordinates, so the centre is too.
        return View(g)->visualRect(View(g)->model()->index(row, col)).center();
    }
    // Pending updates are flushed first. RGB32 makes pixel() return values that compare directly
    // with qRgb.
    static QImage Grab(TDBGridEh* g) {
        QApplication::processEvents();
        return View(g)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<TGridForm> form;
    std::vector<AnsiString> boxes;
    std::string dir_;
};

// Pixels of an image region whose colour is close to a pure colour.
inline bool IsReddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110; }
inline bool IsBluish(QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110; }

// The bounds start inverted, so the first ink pixel sets all four sides. A right of -1 means no
// ink was found.
struct InkBounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Scans the half-open rectangle from Left to Right-1 and from Top to Bottom-1; the bounds it
// returns are inclusive. Ink at (5, 7) and (9, 8) gives left 5, right 9, top 7, bottom 8. The
// rectangle must lie inside the image.
inline InkBounds FindInk(const QImage& image, const TRect& r, bool (*ink)(QRgb)) {
    InkBounds b;
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            if (!ink(image.pixel(x, y))) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}
