// Reads a whole ODBC result into a RowStore: column-wise block fetch of
// rowsets, a value wider than its bound buffer read in chunks through
// SQLGetData; row by row when the driver cannot do that inside a block.
#pragma once

#include <functional>
#include <memory>

#include "db/OdbcHandle.h"

namespace db::odbc {

// Fetches every row; cancelled() is asked between fetches and ends the read
// with the "Operation cancelled" error when it answers true. get_data_in_blocks:
// the driver offers SQLGetData on any row of a block and on bound columns
// (SQL_GD_BLOCK and SQL_GD_BOUND). max_rows: stop after that many rows (0: all).
// It leaves columns bound to its buffers and SQL_ATTR_ROWS_FETCHED_PTR set: a
// statement used again must first be unbound (SQL_UNBIND) and the pointer reset.
std::unique_ptr<RowStore> FetchAll(const Handle& stmt, const std::function<bool()>& cancelled,
                                   bool get_data_in_blocks = false, std::size_t max_rows = 0);

FieldType FieldTypeOf(SQLSMALLINT sql_type, SQLULEN size, SQLSMALLINT digits);

}  // namespace db::odbc
