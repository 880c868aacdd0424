// "ADOX.Catalog" Create: a new store that the favourites provider opens.
#include <gtest/gtest.h>

#include "db/OpenConnection.h"
#include "ole/OleAuto.h"
#include "rtl/SysUtils.h"
#include "unit/db_sqlite/TempFolder.h"
#include "unit/ole/ComThread.h"

namespace {

// The connection string passed to the catalog's Create; unlike the system's string it has no Mode.
AnsiString CreationString(const std::string& file) {
    return Format("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;", {file});
}

// Returns the EOleException message from Create, or "<created>" when it succeeds; other exception
// types propagate.
std::string CreateFailure(const AnsiString& connection_string) {
    try {
        CreateOleObject("ADOX.Catalog").Exec("Create", {connection_string});
    } catch (const EOleException& e) {
        return e.Message();
    }
    return "<created>";
}

TEST(AdoxCatalog, CreateMakesAnEmptyStore) {
    ComThread com;
    TempFolder folder;
    std::string file = folder / "table.mdb";
    {
        Variant catalog = CreateOleObject("ADOX.Catalog");
        // Create returns an empty Variant on success; the method name matches in any case.
        EXPECT_TRUE(catalog.Exec("create", {CreationString(file)}).IsEmpty());
    }
    auto connection = db::OpenConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
                                         ";Mode=ReadWrite;Persist Security Info=false;");
    // A new store may list only system tables; if it lists none, this loop checks nothing.
    for (const auto& t : connection->Tables()) EXPECT_EQ(t.type, "SYSTEM TABLE") << t.name;
    connection->Execute(
        "Create table tablecy (ID  Counter,常用数据表 varchar(200),primary key (id))"_a);
    EXPECT_EQ(
        connection->Query("select 常用数据表,id from tablecy  order by 常用数据表"_a)->RowCount(),
        0u);
}

// Failures name the path and the reason, and an existing file keeps its bytes.
TEST(AdoxCatalog, CreateFailsWithThePathAndTheReason) {
    ComThread com;
    TempFolder folder;
    std::string existing = folder / "table.mdb";
    WriteBytes(existing, "not mine");
    std::string missing_folder = folder / "gone/table.mdb";
    EXPECT_EQ(CreateFailure(CreationString(existing)),
              "Cannot create file \"" + existing + "\". File exists");
    EXPECT_EQ(ReadBytes(existing), "not mine");
    EXPECT_EQ(CreateFailure(CreationString(missing_folder)),
              "Cannot create file \"" + missing_folder + "\". No such file or directory");
    // A provider the catalog does not know is refused before any file is touched.
    EXPECT_EQ(CreateFailure("Provider=MSDASQL.1;Data Source=x"),
              "Provider cannot be found. It may not be properly installed.");
}

}  // namespace
