// The export of the opened table's rows to a workbook, read back with an
// independent reader.
#include <filesystem>

#include "ExportRoad.h"
#include "support/UnavailableOleClasses.h"

namespace {

namespace fs = std::filesystem;

// Two rows with a text starting with '=', one starting with a quote, a NULL, an empty text,
// Chinese text, a number and a leap-day date; the workbook must keep each as the data layer writes
// it.
const AnsiString kValues =
    "SELECT * FROM (VALUES ('=1+1', '''quoted', NULL::text, '数据表格', 12.5, DATE '2024-02-29'), "
    "('plain', '', 'x', '中文', -3, DATE '1999-12-31')) AS t(\"F\", \"Q\", \"N\", \"CN\", \"NUM\", \"D\")"_a;

// Walks the query from First to Eof, leaving it at Eof, and turns each record into a JSON row of
// its fields' texts converted from cp936 to UTF-8.
std::vector<std::string> ColumnTexts(TDataSet* query) {
    std::vector<std::string> rows;
    for (query->First(); !query->Eof(); query->Next()) {
        std::vector<std::string> cells;
        for (int i = 0; i < query->FieldCount(); ++i) {
            cells.push_back(cp936::ToUtf8(query->Fields(i)->AsString()));
        }
        rows.push_back(JsonRow(cells));
    }
    return rows;
}

TEST_F(ExportRoad, WritesTitleHeaderAndOneRowOfTextsPerRecord) {
    ShowRows(kValues, "数据表：SCOTT.VALS 数据可写"_a);
    // Numbers and dates in the data layer's own text form.
    std::vector<std::string> records = ColumnTexts(Form1->qry4);
    ASSERT_EQ(records.size(), 2u);
    // The NULL field comes out as an empty text, the same as the empty string in the second row.
    EXPECT_EQ(records[0].substr(0, 40), R"(["=1+1", "'quoted", "", "数据表格", )");
    Export("out.xls");
    // The dialog was offered this default name before the test's answer replaced it.
    EXPECT_EQ(offered_, std::vector<AnsiString>{"oracle导出数据表.xls"_a});
    EXPECT_EQ(Label(), kDone);
    XlsContent content = ReadXls(Path("out.xls"));
    ASSERT_TRUE(content.read);
    // The title row is the caption with a fixed suffix, then the field names, then one row per
    // record; four rows in all for two records.
    std::vector<std::string> expected = {JsonRow({"数据表：SCOTT.VALS 数据可写导出之数据"}),
                                         JsonRow({"F", "Q", "N", "CN", "NUM", "D"})};
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(content.rows, expected);
    EXPECT_EQ(content.shape, R"({"sheets": 1, "rows": 4, "columns": 6})");
    EXPECT_EQ(CheckXlsRecords(Path("out.xls")).faults, "");
}

TEST_F(ExportRoad, EmptyTableGivesTitleAndHeaderOnly) {
    ShowRows("SELECT 1 AS \"A\", 'x' AS \"B\" WHERE false", "数据表：SCOTT.NONE"_a);
    // The name has no extension; the file is found as empty.xls below, so the extension is added.
    Export("empty");
    EXPECT_EQ(Label(), kDone);
    EXPECT_EQ(
        ReadXls(Path("empty.xls")).rows,
        (std::vector<std::string>{JsonRow({"数据表：SCOTT.NONE导出之数据"}), JsonRow({"A", "B"})}));
}

// The label gains one '>' per record and starts over every 35: 36 records leave one mark, 70 leave
// none.
TEST_F(ExportRoad, LabelCountsRecordsInRunsOf35) {
    struct Case {
        int records;
        int marks;
    } cases[] = {{1, 1}, {34, 34}, {35, 0}, {36, 1}, {70, 0}};
    // A regular file named plain makes any path under plain/ impossible to save, so the label is
    // left as the records left it.
    std::ofstream(Path("plain")) << "a regular file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        ShowRows("SELECT generate_series(1, " + std::to_string(c.records) + ") AS \"N\"",
                 "数据表"_a);
        // A save that fails leaves the label as the last record left it.
        Export("plain/cannot.xls");
        EXPECT_EQ(Label(), kProgress + std::string(c.marks, '>'));
        Export("done.xls");
        EXPECT_EQ(Label(), kDone);
    }
}

TEST_F(ExportRoad, CancelledDialogStartsNothing) {
    ShowRows("SELECT 1 AS \"A\"", "数据表"_a);
    // A null name cancels the dialog: the label stays empty and no file is written under the
    // default name.
    Export(nullptr);
    EXPECT_EQ(Label(), "");
    EXPECT_TRUE(ExportIdle);
    EXPECT_FALSE(fs::exists(Path("oracle导出数据表.xls")));
}

TEST_F(ExportRoad, SecondCommandWhileRunningOnlyRenamesTheRunningExport) {
    ShowRows("SELECT 1 AS \"A\"", "数据表"_a);
    // The second command is tried once with a new name and once cancelled.
    for (const char* second : {"second.xls", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(second ? second : "cancelled");
        offered_.clear();
        {
            // The export waits at its first step on the window's objects.
            SharedGuard hold(Form1->Shared());
            Answer("first.xls");
            Command();
            EXPECT_FALSE(ExportIdle);
            Answer(second);
            Command();
        }
        WaitIdle();
        EXPECT_EQ(offered_,
                  (std::vector<AnsiString>{"oracle导出数据表.xls"_a, "oracle导出数据表.xls"_a}));
        // The first name is dropped: the running export saves under the second answer only.
        EXPECT_FALSE(fs::exists(Path("first.xls")));
        // The bare default name lands in the current folder.
        const std::string saved =
            second ? Path(second) : cp936::ToUtf8(GetCurrentDir()) + "/oracle导出数据表.xls";
        // Three rows: title, header and the single record.
        EXPECT_EQ(ReadXls(saved).rows.size(), 3u);
        fs::remove(saved);
    }
}

TEST_F(ExportRoad, ReadsEachInputWhenItsStepComes) {
    ShowRows("SELECT 1 AS \"OLD\"", "数据表：OLD"_a);
    {
        // The export is held before it reads the query and caption, so the table opened meanwhile
        // is the one exported.
        SharedGuard hold(Form1->Shared());
        Answer("tables.xls");
        Command();
        // Another table opened before the export reached the window's objects.
        ShowRows("SELECT 'n' AS \"NEW\", 2 AS \"TWO\"", "数据表：NEW"_a);
    }
    WaitIdle();
    EXPECT_EQ(ReadXls(Path("tables.xls")).rows,
              (std::vector<std::string>{JsonRow({"数据表：NEW导出之数据"}), JsonRow({"NEW", "TWO"}),
                                        JsonRow({"n", "2"})}));
}

TEST_F(ExportRoad, SpreadsheetApplicationUnavailable) {
    ShowRows("SELECT 1 AS \"A\"", "数据表"_a);
    // With either OLE class missing, the export neither writes a file nor touches the label.
    for (const char* missing : {"Excel.Application", "excel.sheet"}) {
        SCOPED_TRACE(missing);
        UnavailableOleClasses without({missing});
        Export("missing.xls");
        EXPECT_EQ(Label(), "");
        EXPECT_FALSE(fs::exists(Path("missing.xls")));
    }
    // Once the classes are back in scope, the same export succeeds again.
    Export("present.xls");
    EXPECT_EQ(Label(), kDone);
    EXPECT_TRUE(fs::exists(Path("present.xls")));
}

TEST_F(ExportRoad, SaveThatCannotBeWrittenLeavesNothing) {
    ShowRows("SELECT 'new' AS \"A\"", "数据表"_a);
    std::ofstream(Path("plain")) << "a regular file";
    Export("plain/book.xls");
    EXPECT_EQ(Label(), kProgress + ">");
    // An existing file that cannot be replaced: a folder of that name.
    fs::create_directory(Path("taken.xls"));
    Export("taken.xls");
    EXPECT_EQ(Label(), kProgress + ">");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // Only the fixture's own entries and the folder named taken.xls remain, so failed saves leave
    // no partial file.
    EXPECT_EQ(names, (std::vector<std::string>{"app", "plain", "registry.hive", "taken.xls"}));
    EXPECT_EQ(ReadFile(Path("plain")), "a regular file");
}

TEST_F(ExportRoad, MoreRecordsThanASheetHoldsSavesNothing) {
    // The title, the header and 65,534 records fill the sheet; one more does not fit.
    ShowRows("SELECT generate_series(1, 65535) AS \"N\"", "数据表"_a);
    Export("full.xls");
    EXPECT_FALSE(fs::exists(Path("full.xls")));
    // 65534 % 35 is 14: the label counted every record that fit before the save was refused.
    EXPECT_EQ(Label(), kProgress + std::string(65534 % 35, '>'));
    ShowRows("SELECT generate_series(1, 65534) AS \"N\"", "数据表"_a);
    Export("fits.xls");
    XlsContent content = ReadXls(Path("fits.xls"));
    // 65536 rows: the title, the header and 65534 records.
    ASSERT_EQ(content.rows.size(), 65536u);
    EXPECT_EQ(content.rows.back(), JsonRow({"65534"}));
}

TEST_F(ExportRoad, ClosingTheWindowDuringAnExportStillWritesTheFile) {
    ShowRows("SELECT generate_series(1, 20000) AS \"N\", 'text' AS \"T\"", "数据表"_a);
    Answer("closing.xls");
    Command();
    Form1->Close();
    // As the program's end: the message loop has ended, the windows still exist.
    WaitForExport();
    EXPECT_TRUE(ExportIdle);
    DestroyWindows();
    XlsContent content = ReadXls(Path("closing.xls"));
    ASSERT_TRUE(content.read);
    // 20002 rows: title, header and all 20000 records, written in full after the window was
    // closed.
    ASSERT_EQ(content.rows.size(), 20002u);
    EXPECT_EQ(content.rows.back(), JsonRow({"20000", "text"}));
}

}  // namespace
