/*
 * Builds the fixed texts of the log-in: Jet connection strings for the favourites file, the
 * favourites table's statement, seeds and query, the user list query, and the ODBC log-in string.
 * Each Format call fills its %s placeholders in order. The ODBC string nests a second, ODBC-style
 * string inside the quoted Extended Properties value of an OLE DB string.
 */
#include "LoginTexts.h"

#include "db/ConnectionString.h"
#include "rtl/SysUtils.h"

AnsiString FavouritesCreationString(const AnsiString& file_name) {
    return Format("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;", {file_name});
}

AnsiString FavouritesConnectionString(const AnsiString& file_name) {
    return Format(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Mode=ReadWrite;Persist Security "
        "Info=false;",
        {file_name});
}

AnsiString FavouritesCreateStatement() {
    // The column has an autonumber key, so appended seed rows need only their table name.
    return "Create table tablecy (ID  Counter,常用数据表 varchar(200),primary key (id))"_a;
}

std::array<AnsiString, 4> FavouritesSeeds() {
    return {"KPLWE6620370008452.T_RUDATASOURCETYPE", "MVQN572906004387.KJBASEUNITINFO",
            "MVQN572906004387.KJASSISTANTREF", "MVQN572906004387.KJBASEUNITACCOUNT"};
}

AnsiString FavouritesQuery() { return "select 常用数据表,id from tablecy  order by 常用数据表"_a; }

AnsiString UserListQuery() { return "SELECT username as 用户 FROM ALL_USERS  order by 用户"_a; }

AnsiString OdbcConnectionString(const AnsiString& password, const AnsiString& user,
                                const AnsiString& sid) {
    const AnsiString format = AnsiString(
                                  "Provider=MSDASQL.1;Password=%s;Persist Security Info=True;User "
                                  "ID=%s;Mode=Read;Extended Properties=") +
                              "\"" + "DSN=%s;UID=%s;PWD=%s;SERVER=%s;" + "\"";
    // Placeholders in order: Password and User ID at the OLE DB level with OLE DB quoting, then
    // DSN, UID, PWD and SERVER inside the double quotes, escaped for ODBC and for the surrounding
    // quotes, so one value can never end the quoted part early.
    return Format(format, {db::QuoteOleDbValue(password), db::QuoteOleDbValue(user),
                           db::OdbcValueInOleDbQuotes(sid), db::OdbcValueInOleDbQuotes(user),
                           db::OdbcValueInOleDbQuotes(password), db::OdbcValueInOleDbQuotes(sid)});
}
