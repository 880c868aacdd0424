/*
 * Models the application, its workbooks collection and its workbooks. Workbooks returns one
 * collection per application, and that collection's Add makes a workbook and records it through a
 * shared weak pointer as the active one. Cells puts then write into the active workbook's sheet,
 * and SaveAs writes that sheet to disk. Because the pointer is weak, the application keeps no
 * workbook alive: once the caller drops it, puts are refused. Close empties the sheet and marks
 * the workbook closed, so later saves and puts are refused too.
 */
#include "ole/Spreadsheet.h"

namespace {

constexpr const char* kSource = "Microsoft Excel";

[[noreturn]] void Refuse() { throw Exception("Application-defined or object-defined error"); }

class WorkbooksCollection : public OleObject {
  public:
    // The pointer is shared with the application, so an Add here and the puts there see the same
    // active workbook.
    explicit WorkbooksCollection(std::shared_ptr<std::weak_ptr<SpreadsheetWorkbook>> active)
        : OleObject(kSource) {
        DefineMethod("Add", [active](const std::vector<Variant>& args) {
            CheckArgCount(args, 0, 1);
            auto workbook = std::make_shared<SpreadsheetWorkbook>();
            *active = workbook;
            return Variant(std::shared_ptr<OleObject>(workbook));
        });
    }
};

}  // namespace

std::u16string_view CellText(std::u16string_view value) {
    // Only one apostrophe is removed: "''a" becomes "'a", and "'" alone becomes empty text, which
    // is stored as a cell because the emptiness check runs before this.
    if (!value.empty() && value.front() == u'\'') value.remove_prefix(1);
    return value;
}

std::string WorkbookFileName(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // Only a dot after the last slash counts: "out.v2/report" gains ".xls", while "report.csv" is
    // kept as given.
    if (name.find('.', base) == std::string::npos) return name + ".xls";
    return name;
}

SpreadsheetWorkbook::SpreadsheetWorkbook() : OleObject(kSource) {
    DefineMethod("SaveAs", [this](const std::vector<Variant>& args) {
        CheckArgCount(args, 1, 1);
        if (closed_) Refuse();
        // The wide name is narrowed to cp936 and then turned into UTF-8 for the file system.
        std::string name = cp936::ToUtf8(cp936::FromUtf16(args[0].AsWideString()));
        if (name.empty()) Refuse();
        SaveXlsWorkbook(sheet_, WorkbookFileName(name));
        return Variant();
    });
    DefineMethod("Close", [this](const std::vector<Variant>& args) {
        CheckArgCount(args, 0, 3);
        closed_ = true;
        // Replacing the sheet frees its rows and texts at once, not only when the workbook object
        // itself goes.
        sheet_ = XlsSheet();
        return Variant();
    });
}

SpreadsheetApplication::SpreadsheetApplication()
    : OleObject(kSource), active_(std::make_shared<std::weak_ptr<SpreadsheetWorkbook>>()) {
    auto workbooks = std::make_shared<WorkbooksCollection>(active_);
    // The lambda owns the collection, so every Workbooks get on this application returns the same
    // object.
    DefineGetter("Workbooks", [workbooks](const std::vector<Variant>& args) {
        CheckArgCount(args, 0, 0);
        return Variant(std::shared_ptr<OleObject>(workbooks));
    });
    // Capturing this is sound because the setter is stored in this object's own member table.
    DefineSetter("Cells", [this](const std::vector<Variant>& args) {
        PutCell(args);
        return Variant();
    });
}

void SpreadsheetApplication::PutCell(const std::vector<Variant>& args) {
    CheckArgCount(args, 3, 3);
    std::shared_ptr<SpreadsheetWorkbook> workbook = active_->lock();
    if (!workbook || workbook->Closed()) Refuse();
    const std::int32_t row = args[0].AsInteger();
    const std::int32_t column = args[1].AsInteger();
    // Rows and columns run from 1 here and from 0 in the sheet, hence the minus ones below:
    // Cells(1, 1) is sheet cell (0, 0).
    if (row < 1 || row > XlsSheet::kRows || column < 1 || column > XlsSheet::kColumns) Refuse();
    std::u16string wide;
    std::u16string_view value;
    // A wide text is read in place, so the usual put copies no string; any other type is converted
    // into the local and viewed there.
    if (args[2].Type() == VarType::WideString) {
        value = args[2].WideStringRef();
    } else {
        wide = args[2].AsWideString();
        value = wide;
    }
    // Empty text removes the cell instead of storing one, so it does not count toward the sheet's
    // cell total.
    if (value.empty()) {
        workbook->ActiveSheet().Clear(row - 1, column - 1);
        return;
    }
    std::u16string_view text = CellText(value);
    // The limit is applied after the apostrophe is removed, so "'" plus a text of the maximum
    // length is still accepted.
    if (text.size() > XlsSheet::kMaxTextLength) Refuse();
    workbook->ActiveSheet().SetText(row - 1, column - 1, text);
}
