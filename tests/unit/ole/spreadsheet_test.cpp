// The spreadsheet application behind automation: cells put on the added
// workbook, saved as a workbook file that an independent reader opens.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "ole/OleAuto.h"
#include "ole/XlsWorkbook.h"
#include "support/XlsCells.h"
#include "unit/ole/ComThread.h"

// Every change of the process's file mask made from this program, counted:
// the mask is the whole process's, and other threads create files meanwhile.
std::atomic<int> mask_changes{0};
// Replaces the library's umask for this program: every call is counted and then passed to the
// kernel directly, so the tests can see whether a save touched the mask.
extern "C" mode_t umask(mode_t mask) {
    ++mask_changes;
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

namespace fs = std::filesystem;

class Spreadsheet : public ::testing::Test {
  protected:
    // Each test gets a new folder under /tmp, an application object and one added workbook, in
    // that order.
    void SetUp() override {
        char pattern[] = "/tmp/veskal-xls.XXXXXX";
        dir_ = mkdtemp(pattern);
        application_ = CreateOleObject("Excel.Application");
        workbook_ = application_.Exec("Workbooks").Exec("Add");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Put(int row, int column, const std::u16string& value) {
        // Cells is set on the application with the row and column as indices, both counting from
        // 1.
        application_.Set("Cells", {row, column}, Variant(value));
    }
    void SaveAs(const std::string& name) {
        // The name is turned from UTF-8 to CP936 and then to UTF-16 before it is passed to SaveAs.
        workbook_.Exec("SaveAs", {Variant(cp936::ToUtf16(cp936::FromUtf8(name)))});
    }
    // Returns the names in the test folder, so tests can check that nothing extra was left behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename());
        return names;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ComThread com_;
    std::string dir_;
    Variant application_;
    Variant workbook_;
};

TEST_F(Spreadsheet, TextsComeBackAsTheyWerePut) {
    struct Case {
        std::u16string put;
        const char* cell;  // as the reader shows it
    } cases[] = {
        {u"plain", "plain"},
        {u"'text behind an apostrophe", "text behind an apostrophe"},
        {u"''quoted", "'quoted"},
        {u"'=1+1", "=1+1"},
        {u"'", ""},
        {u"'12.50", "12.50"},
        {u"数据表：SCOTT.EMP 数据可写导出之数据", "数据表：SCOTT.EMP 数据可写导出之数据"},
        {u"'\u00e9t\u00e9", "\u00e9t\u00e9"},
    };
    int column = 1;
    for (const Case& c : cases) Put(1, column++, c.put);
    SaveAs(dir_ + "/book.xls");
    XlsContent content = ReadXls(dir_ + "/book.xls");
    ASSERT_TRUE(content.read);
    // Eight cases in row 1, columns 1 to 8, give a shape of one row by eight columns.
    EXPECT_EQ(content.shape, R"({"sheets": 1, "rows": 1, "columns": 8})");
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.cell);
    ASSERT_EQ(content.rows.size(), 1u);
    EXPECT_EQ(content.rows[0], JsonRow(expected));
}

TEST_F(Spreadsheet, ManyAndLongTextsCrossRecordBoundaries) {
    // Enough distinct texts for many continuation records, and long ones, wide
    // and narrow, that are split across them.
    std::vector<std::string> expected_rows;
    // 3000 rows of two distinct texts plus one repeated text give many strings in total.
    for (int row = 1; row <= 3000; ++row) {
        std::string a = "row " + std::to_string(row);
        std::string b = "行" + std::to_string(row * 7);
        Put(row, 1, cp936::ToUtf16(cp936::FromUtf8(a)));
        Put(row, 2, cp936::ToUtf16(cp936::FromUtf8(b)));
        Put(row, 3, u"'same");
        expected_rows.push_back(JsonRow({a, b, "same"}));
    }
    std::u16string narrow(20000, u'n'), wide(20000, u'宽');
    // Texts of 20000 characters, narrow and wide, have to be split across records.
    Put(3001, 1, narrow);
    Put(3001, 2, wide);
    // Column 256 and row 65536 are the sheet's largest, so the shape reaches 65536 rows by 256
    // columns.
    Put(3001, 256, u"last column");
    Put(65536, 1, u"last row");
    SaveAs(dir_ + "/many.xls");
    XlsContent content = ReadXls(dir_ + "/many.xls");
    ASSERT_TRUE(content.read);
    EXPECT_EQ(content.shape, R"({"sheets": 1, "rows": 65536, "columns": 256})");
    ASSERT_EQ(content.rows.size(), 65536u);
    for (int i = 0; i < 3000; ++i) {
        // Each row is compared up to but not including its last character.
        ASSERT_EQ(content.rows[i].substr(0, expected_rows[i].size() - 1),
                  expected_rows[i].substr(0, expected_rows[i].size() - 1))
            << "row " << i + 1;
    }
    std::string long_row = content.rows[3000];
    // The row opens with a quote and then 20000 'n' characters: 2 + 20000 = 20002 characters.
    EXPECT_EQ(long_row.substr(0, 20002), "[\"" + std::string(20000, 'n'));
    std::string wide_utf8;
    for (int i = 0; i < 20000; ++i) wide_utf8 += "宽";
    EXPECT_NE(long_row.find("\"" + wide_utf8 + "\""), std::string::npos);
    EXPECT_NE(long_row.find("\"last column\"]"), std::string::npos);
    EXPECT_EQ(content.rows[65535], "[\"last row\"]");
}

TEST_F(Spreadsheet, TheStreamsRecordsHoldTogether) {
    // Texts of every length up to a few hundred characters, narrow and wide,
    // repeated and not, so that records end at every kind of place: between
    // texts, inside a text's characters, just before a text's header; then
    // the longest texts a cell takes, each across several records.
    struct Sheet {
        const char* name;
        int texts;
        // Counts expected from CheckXlsRecords for one saved file: distinct strings, buckets, text
        // cells, and whether continuation records appear.
        long strings, buckets, cells;
        bool continued;
    } sheets[] = {
        {"none", 0, 0, 0, 0, false},
        {"one", 1, 2, 1, 2, false},
        {"eight a bucket", 1023, 1024, 128, 1029, true},
        {"sixteen a bucket", 1024, 1025, 65, 1030, true},
        {"many, and the longest", 40000, 40003, 79, 40202, true},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        // Each case puts its cells on a newly added workbook; the counts for "one" show that
        // earlier cells do not carry over.
        workbook_ = application_.Exec("Workbooks").Exec("Add");
        for (int i = 0; i < sheet.texts; ++i) {
            // Length cycles from 0 to 300 characters, wide when i is a multiple of 3, followed by
            // 0 to 10 digits and a closing letter, so texts end at many positions within a record.
            std::u16string text(i % 301, i % 3 ? u'n' : u'宽');
            text += std::u16string(u"0123456789").substr(0, i % 11);
            // Text i goes to row i / 200 + 1 and column i % 200 + 1, e.g. i = 450 goes to row 3,
            // column 51.
            Put(i / 200 + 1, i % 200 + 1, u"'" + text + char16_t(u'a' + i % 26));
            Put(i / 200 + 1, 256, u"'same");
        }
        if (sheet.texts > 10000) {
            // The largest text a cell takes, in both widths, so each spans several continuation
            // records.
            Put(65536, 1, std::u16string(XlsSheet::kMaxTextLength, u'宽'));
            Put(65536, 2, std::u16string(XlsSheet::kMaxTextLength, u'n'));
        }
        const std::string path = dir_ + "/records.xls";
        SaveAs(path);
        XlsRecords records = CheckXlsRecords(path);
        EXPECT_EQ(records.faults, "");
        EXPECT_EQ(records.strings, sheet.strings);
        EXPECT_EQ(records.buckets, sheet.buckets);
        EXPECT_EQ(records.cells, sheet.cells);
        EXPECT_EQ(records.continues > 0, sheet.continued);
    }
}

TEST_F(Spreadsheet, PutsOutsideTheSheetFail) {
    // Rows run from 1 to 65536 and columns from 1 to 256; zero, negative and one-past-the-end
    // indices are all refused.
    const std::pair<int, int> outside[] = {{0, 1}, {1, 0}, {65537, 1}, {1, 257}, {-1, -1}};
    for (auto [row, column] : outside) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        EXPECT_THROW(Put(row, column, u"'x"), EOleException);
    }
    EXPECT_NO_THROW(Put(65536, 256, u"'x"));
}

TEST_F(Spreadsheet, MembersAnswerInAnyCase) {
    application_.Set("cElLs", {1, 1}, Variant(std::u16string(u"a")));
    application_.Set("CELLS", {1, 2}, Variant(std::u16string(u"b")));
    // An 8-bit CP936 text is accepted as well as a UTF-16 one and reads back the same.
    application_.Set("cells", {1, 3}, Variant(cp936::FromUtf8("中")));  // an 8-bit text too
    // No extension is given here, and the file is read back as case.xls.
    workbook_.Exec("saveas", {Variant(cp936::ToUtf16(dir_) + u"/case")});
    workbook_.Exec("CLOSE");
    EXPECT_EQ(ReadXls(dir_ + "/case.xls").rows,
              std::vector<std::string>{JsonRow({"a", "b", "中"})});
    // After Close the application no longer accepts cells.
    EXPECT_THROW(application_.Set("Cells", {1, 1}, Variant(std::u16string(u"x"))), EOleException);
    EXPECT_THROW(application_.Exec("NoSuchMember"), EOleError);
}

TEST_F(Spreadsheet, EmptyWorkbookOpens) {
    SaveAs(dir_ + "/empty.xls");
    XlsContent content = ReadXls(dir_ + "/empty.xls");
    ASSERT_TRUE(content.read);
    // A workbook saved with no cells still has one sheet, with zero rows and zero columns.
    EXPECT_EQ(content.shape, R"({"sheets": 1, "rows": 0, "columns": 0})");
}

TEST_F(Spreadsheet, NameWithoutExtensionGetsXls) {
    Put(1, 1, u"x");
    // A name without an extension gets ".xls"; one with another extension keeps it.
    SaveAs(dir_ + "/导出");
    SaveAs(dir_ + "/kept.dat");
    std::vector<std::string> names = Entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.dat", "导出.xls"}));
}

TEST_F(Spreadsheet, AFailedSaveLeavesNothingAndKeepsAnExistingFile) {
    Put(1, 1, u"new");
    std::ofstream(dir_ + "/plain") << "a regular file";
    std::ofstream(dir_ + "/existing.xls") << "old contents";
    // A folder that cannot be made: its parent is a regular file.
    EXPECT_THROW(SaveAs(dir_ + "/plain/book.xls"), EOleException);
    // A target that is a folder: the new file is complete but cannot replace it.
    fs::create_directory(dir_ + "/folder.xls");
    std::ofstream(dir_ + "/folder.xls/inside") << "x";
    EXPECT_THROW(SaveAs(dir_ + "/folder.xls"), EOleException);
    std::vector<std::string> names = Entries();
    std::sort(names.begin(), names.end());
    // Only the three entries made by the test remain, so the failed saves left no partial or
    // temporary file, and the existing file was not touched.
    EXPECT_EQ(names, (std::vector<std::string>{"existing.xls", "folder.xls", "plain"}));
    EXPECT_EQ(Contents(dir_ + "/existing.xls"), "old contents");
    // A successful save replaces the existing file's contents.
    SaveAs(dir_ + "/existing.xls");
    EXPECT_EQ(ReadXls(dir_ + "/existing.xls").rows, std::vector<std::string>{JsonRow({"new"})});
}

TEST_F(Spreadsheet, SavesUnderTheLongestNameTheFolderTakes) {
    Put(1, 1, u"long");
    // 251 + 4 = 255 bytes, the longest name the folder takes.
    const std::string longest = std::string(251, 'n') + ".xls";
    SaveAs(dir_ + "/" + longest);
    EXPECT_EQ(Entries(), std::vector<std::string>{longest});
    EXPECT_EQ(ReadXls(dir_ + "/" + longest).rows, std::vector<std::string>{JsonRow({"long"})});
    // One byte more is refused by the file system itself.
    EXPECT_THROW(SaveAs(dir_ + "/" + std::string(252, 'n') + ".xls"), EOleException);
    EXPECT_EQ(Entries(), std::vector<std::string>{longest});
}

TEST_F(Spreadsheet, TheFileMaskGivesTheModeAndStaysUnchanged) {
    Put(1, 1, u"x");
    // umask both sets and returns the mask, so any save that read the mask would change it for
    // every thread; the counter must not move during the save.
    const mode_t before = umask(027);
    const int changes = mask_changes;
    SaveAs(dir_ + "/masked.xls");
    EXPECT_EQ(mask_changes, changes);
    umask(before);
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/masked.xls").c_str(), &st), 0);
    // The new file gets 0666 with the mask's bits cleared: 0666 & ~027 = 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// No fixture here, so creation is first tried before COM is initialised on this thread and must
// fail, then succeeds once ComThread is in scope.
TEST(SpreadsheetClasses, CreatableOnlyWithCom) {
    for (const char* id : {"Excel.Application", "excel.sheet", "EXCEL.APPLICATION"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(CreateOleObject(id), EOleSysError);
        ComThread com;
        EXPECT_EQ(CreateOleObject(id).Type(), VarType::Dispatch);
    }
}

}  // namespace
