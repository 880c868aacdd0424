// The spreadsheet application as automation sees it: an application object
// whose workbooks collection adds workbooks, texts put into the cells of the
// active sheet of the workbook added last, and a workbook's saving as an
// Excel 97-2003 file. The application stays invisible and needs no Quit.
#pragma once

#include <memory>

#include "ole/OleObject.h"
#include "ole/XlsWorkbook.h"

class SpreadsheetWorkbook : public OleObject {
  public:
    SpreadsheetWorkbook();
    XlsSheet& ActiveSheet() { return sheet_; }
    bool Closed() const { return closed_; }

  private:
    XlsSheet sheet_;
    bool closed_ = false;
};

class SpreadsheetApplication : public OleObject {
  public:
    SpreadsheetApplication();

  private:
    void PutCell(const std::vector<Variant>& args);
    std::shared_ptr<std::weak_ptr<SpreadsheetWorkbook>> active_;
};

// What a text put into a cell becomes: the rest after a leading apostrophe.
std::u16string_view CellText(std::u16string_view value);
// The file name saveas writes: the name given, with ".xls" when it has none.
std::string WorkbookFileName(const std::string& name);
