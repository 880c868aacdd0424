/*
 * Builds the query that lists an owner's tables; the owner O'X goes in as 'O''X'.
 */
#include "TableListQuery.h"

AnsiString TableListQuery(const AnsiString& owner) {
    AnsiString quoted;
    for (char c : owner) {
        quoted.push_back(c);
        if (c == '\'') quoted.push_back('\'');
    }
    return "SELECT TABLE_NAME as 用户表 FROM SYS.ALL_TABLES WHERE OWNER = '"_a + quoted + "'" +
           " order by 用户表"_a;
}
