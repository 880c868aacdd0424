// Single-row edits of OdbcConnection.
#include "db/OdbcConnection.h"
#include "db/OdbcFetch.h"

namespace db {

using odbc::Check;
using odbc::Handle;

namespace {

// Keeps an edit that must hit exactly one row inside a transaction of its own.
class SingleRowTransaction {
  public:
    // Turning autocommit off opens the transaction. When active is false the object does nothing,
    // so edits without a row check use it too. It holds a reference to the connection handle,
    // which must outlive it.
    SingleRowTransaction(const Handle& dbc, bool active) : dbc_(dbc), active_(active) {
        if (active_)
            Check(SQLSetConnectAttrW(dbc_.Get(), SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
                  dbc_);
    }
    // If the commit throws, active_ is still set and the destructor rolls back.
    void Commit() {
        if (!active_) return;
        Check(SQLEndTran(SQL_HANDLE_DBC, dbc_.Get(), SQL_COMMIT), dbc_);
        Restore();
    }
    // Reached without Commit when the edit threw or changed the wrong number of rows. Return codes
    // are ignored here, since a throw from a destructor would end the program.
    ~SingleRowTransaction() {
        if (!active_) return;
        SQLEndTran(SQL_HANDLE_DBC, dbc_.Get(), SQL_ROLLBACK);
        Restore();
    }

  private:
    void Restore() {
        // Cleared first so the destructor does not end the transaction a second time.
        active_ = false;
        SQLSetConnectAttrW(dbc_.Get(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    const Handle& dbc_;
    bool active_;
};

}  // namespace

// A prepared statement with every value bound as a parameter of the type the
// server expects there; the bound texts live as long as the statement.
class OdbcConnection::BoundStatement {
  public:
    BoundStatement(OdbcConnection& owner, const AnsiString& sql,
                   const std::vector<const RowStore::Cell*>& params)
        : stmt(owner.NewStatement()), texts_(params.size()), indicators_(params.size()) {
        odbc::WString text = odbc::Wide(sql);
        Check(SQLPrepareW(stmt.Get(), text.data(), static_cast<SQLINTEGER>(text.size())), stmt);
        for (std::size_t i = 0; i < params.size(); ++i) Bind(i, *params[i]);
    }
    Handle stmt;

  private:
    // ODBC numbers parameters from 1. A parameter the driver cannot describe is sent as wide text
    // of unknown size.
    void Bind(std::size_t i, const RowStore::Cell& value) {
        auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLSMALLINT type = SQL_WVARCHAR, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeParam(stmt.Get(), number, &type, &size, &digits, &nullable)))
            type = SQL_WVARCHAR, size = 0, digits = 0;
        SQLPOINTER data = nullptr;
        SQLLEN length = 0;
        SQLSMALLINT c_type = SQL_C_WCHAR;
        if (!value) {
            indicators_[i] = SQL_NULL_DATA;
        } else if (odbc::IsBinaryType(type)) {
            c_type = SQL_C_BINARY;
            // Binary data is bound in place, so the caller's cell must live until SQLExecute, as
            // it does through params.
            data = const_cast<char*>(value->data());
            length = static_cast<SQLLEN>(value->size());
            indicators_[i] = length;
        } else {
            texts_[i] = odbc::Wide(*value);
            data = texts_[i].data();
            length = static_cast<SQLLEN>(texts_[i].size() * sizeof(SQLWCHAR));
            indicators_[i] = length;
            // For text types, the size is the length in UTF-16 units, at least 1: "abc" binds 6
            // bytes with size 3, and an empty string gets size 1.
            if (type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_WCHAR ||
                type == SQL_WVARCHAR || type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR)
                size = std::max<SQLULEN>(texts_[i].size(), 1);
        }
        // A type the driver gave no size falls back to the byte length, so the size is never 0.
        if (size == 0) size = std::max<SQLLEN>(length, 1);
        Check(SQLBindParameter(stmt.Get(), number, SQL_PARAM_INPUT, c_type, type, size, digits,
                               data, length, &indicators_[i]),
              stmt);
    }

    std::vector<odbc::WString> texts_;
    std::vector<SQLLEN> indicators_;
};

std::int64_t OdbcConnection::RunEdit(const AnsiString& sql,
                                     const std::vector<const RowStore::Cell*>& params,
                                     bool single_row) {
    BoundStatement bound(*this, sql, params);
    Running running(*this, bound.stmt);
    SingleRowTransaction transaction(dbc_, single_row);
    SQLRETURN rc = Check(SQLExecute(bound.stmt.Get()), bound.stmt);
    SQLLEN count = 0;
    // SQL_NO_DATA (no row matched) skips SQLRowCount and leaves count at 0, which a single-row
    // edit reports as a row not located.
    if (rc != SQL_NO_DATA) Check(SQLRowCount(bound.stmt.Get(), &count), bound.stmt);
    if (single_row) {
        if (count == 0) throw EDatabaseError(kRowNotLocatedText);
        // The throw comes while the transaction is open, so its destructor undoes every change.
        if (count > 1) throw EDatabaseError(kTooManyRowsText);  // rolled back
        transaction.Commit();
    }
    return count;
}

std::unique_ptr<RowStore> OdbcConnection::RunReturning(
    const AnsiString& sql, const std::vector<const RowStore::Cell*>& params, bool single_row) {
    BoundStatement bound(*this, sql, params);
    Running running(*this, bound.stmt);
    SingleRowTransaction transaction(dbc_, single_row);
    // An edit that matched no row answers no result at all.
    auto rows = Check(SQLExecute(bound.stmt.Get()), bound.stmt) == SQL_NO_DATA
                    ? std::make_unique<RowStore>(std::vector<ColumnDesc>{})
                    : odbc::FetchAll(
                          bound.stmt, [&running] { return running.CancelRequested(); },
                          get_data_in_blocks_);
    if (single_row) {
        // The rows answered stand for the edited rows, so their count decides the outcome as in
        // RunEdit.
        if (rows->RowCount() == 0) throw EDatabaseError(kRowNotLocatedText);
        if (rows->RowCount() > 1) throw EDatabaseError(kTooManyRowsText);  // rolled back
        transaction.Commit();
    }
    return rows;
}

}  // namespace db
