// Reads a whole ODBC result into a RowStore: column-wise block fetch of
// rowsets when every column fits a bound buffer, otherwise row by row with
// long values read in chunks through SQLGetData, in ascending column order.
#pragma once

#include <functional>
#include <memory>

#include "db/OdbcHandle.h"

namespace db::odbc {

// Column descriptions of the statement's result (one catalog round trip).
std::vector<ColumnDesc> DescribeResult(const Handle& stmt);

// Fetches every row; cancelled() is asked between fetches and ends the read
// with the "Operation cancelled" error when it answers true.
std::unique_ptr<RowStore> FetchAll(const Handle& stmt, const std::function<bool()>& cancelled);

FieldType FieldTypeOf(SQLSMALLINT sql_type, SQLULEN size, SQLSMALLINT digits);

}  // namespace db::odbc
