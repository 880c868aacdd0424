#include "ole/OleClasses.h"

#include "ole/AdoxCatalog.h"
#include "ole/Spreadsheet.h"

// Builds a new list on each call, which the class table then moves its factories out of; each
// built-in factory makes a fresh object per creation.
std::vector<std::pair<AnsiString, OleFactory>> BuiltInOleClasses() {
    return {
        {"ADOX.Catalog", [] { return std::make_shared<AdoxCatalog>(); }},
        {"Excel.Application", [] { return std::make_shared<SpreadsheetApplication>(); }},
        {"Excel.Sheet", [] { return std::make_shared<SpreadsheetWorkbook>(); }},
    };
}
