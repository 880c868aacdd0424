/*
 * Connects through ODBC, makes the benchmark table once, and reads a whole result into a RawRows
 * as UTF-8. Odbc owns an environment and a connection handle and runs statements directly.
 * RawFetch binds every column as UTF-16 in column-wise blocks of row_array rows. It converts each
 * fetched value with ToUtf8 and appends it to one growing arena, recording a start offset per row
 * and an end offset per cell. Any ODBC failure prints the first diagnostic record and ends the
 * process, and RawConnection only inherits Odbc so that a RawRows can hold the connection.
 */
#include "raw_fetch.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rtl/AnsiString.h"

namespace {

// Prints the first diagnostic record of handle and ends the process with status 1; a null handle
// skips the lookup.
[[noreturn]] void Die(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (handle) SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    std::fprintf(stderr, "fetch_bench: %s failed: [%s] %s\n", what, state, text);
    std::exit(1);
}

// SQL_NO_DATA counts as success, since SQLFetch answers it at the end of a result and
// SQLExecDirect answers it for a statement that touches no rows.
void Ok(SQLRETURN rc, const char* what, SQLSMALLINT type, SQLHANDLE handle) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Die(what, type, handle);
}

// The driver string and the SQL reach the W entry points as UTF-16, passed through cp936's
// FromUtf8 and then ToUtf16.
std::u16string Utf16(const std::string& utf8) { return cp936::ToUtf16(cp936::FromUtf8(utf8)); }

struct Odbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // Opens an ODBC 3 environment and a connection; only the connect result is checked, and a
    // failed connect ends the process.
    explicit Odbc(const std::string& driver_string) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::u16string in = Utf16(driver_string);
        Ok(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(in.data()),
                             static_cast<SQLSMALLINT>(in.size()), nullptr, 0, nullptr,
                             SQL_DRIVER_NOPROMPT),
           "connect", SQL_HANDLE_DBC, dbc);
    }
    // Frees in reverse order of allocation, since the connection handle must go before its
    // environment.
    ~Odbc() {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // Executes sql on a new statement and hands that open statement to the caller, who must free
    // it; a failed execute ends the process with sql as its label.
    SQLHSTMT Run(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "statement", SQL_HANDLE_DBC, dbc);
        std::u16string text = Utf16(sql);
        Ok(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()),
                          static_cast<SQLINTEGER>(text.size())),
           sql.c_str(), SQL_HANDLE_STMT, stmt);
        return stmt;
    }
};

// UTF-16 to UTF-8 into out (room for 3 bytes a unit); answers the bytes written.
std::size_t ToUtf8(const char16_t* in, std::size_t units, char* out) {
    char* o = out;
    for (std::size_t i = 0; i < units; ++i) {
        // Three bytes a unit is the most this writes: a surrogate pair takes four bytes for two
        // units.
        std::uint32_t c = in[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        // A high surrogate followed by a low one is one code point beyond U+FFFF, written as four
        // bytes; a surrogate without its partner takes the three-byte branch. Example: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            // in[++i] consumes the low surrogate, so the loop does not visit it again.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // The byte count is how far o moved from out.
    return static_cast<std::size_t>(o - out);
}

// Grows a malloc'd array to hold needed elements, doubling the capacity or starting at 4,096, and
// never going below needed; realloc keeps the contents, and a failure aborts. Example: capacity
// 4,096 and needed 5,000 give 8,192; capacity 0 and needed 10 give 4,096; capacity 4,096 and
// needed 20,000 give 20,000.
template <typename T>
void GrowArray(T*& data, std::size_t& capacity, std::size_t needed) {
    // Only when nothing grows do pointers into data stay valid.
    if (needed <= capacity) return;
    std::size_t fresh = std::max<std::size_t>(needed, capacity ? capacity * 2 : 4096);
    auto* p = static_cast<T*>(std::realloc(data, fresh * sizeof(T)));
    if (!p) std::abort();
    data = p;
    capacity = fresh;
}

}  // namespace

// A complete type that RawRows can delete; the inherited constructor lets RawFetch build it from a
// driver string.
struct RawConnection : Odbc {
    using Odbc::Odbc;
};

void EnsureBenchTable(const std::string& driver_string, const std::string& table) {
    Odbc odbc(driver_string);
    // PostgreSQL's catalog holds the unquoted BENCH.T1M of the statements below folded to lower
    // case.
    SQLHSTMT probe = odbc.Run(
        "SELECT count(*) FROM pg_tables WHERE schemaname = 'bench' AND "
        "tablename = 't1m'");
    SQLINTEGER present = 0;
    SQLLEN ind = 0;
    Ok(SQLFetch(probe), "probe", SQL_HANDLE_STMT, probe);
    // count(*) is read as a 32-bit integer; any nonzero count means the table is there, and
    // nothing is made.
    SQLGetData(probe, 1, SQL_C_SLONG, &present, 0, &ind);
    SQLFreeHandle(SQL_HANDLE_STMT, probe);
    if (present) return;
    std::fprintf(stderr, "fetch_bench: creating %s (1,000,000 rows)...\n", table.c_str());
    // With autocommit off, the schema, table, rows and statistics are committed together by
    // SQLEndTran below; a failing statement ends the process before that commit.
    SQLSetConnectAttr(odbc.dbc, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    const char* statements[] = {
        "CREATE SCHEMA IF NOT EXISTS BENCH",
        "CREATE TABLE BENCH.T1M (\"ID\" integer PRIMARY KEY, \"AMOUNT\" numeric(38,10), "
        "\"NAME\" varchar(40), \"CREATED\" timestamp, \"REMARK\" varchar(200), \"NOTE\" text)",
        // Every value follows from the row number: a Chinese name, a mostly NULL remark and
        // a note of 90 to 109 characters.
        "INSERT INTO BENCH.T1M SELECT g, (g * 1234.5678901234)::numeric(38,10), "
        "'客户名称' || chr(19968 + g % 20902) || chr(19968 + (g * 7) % 20902) || '-' || g, "
        "timestamp '2020-01-01 00:00:00' + g * interval '1 minute', "
        "CASE WHEN g % 20 = 0 THEN 'remark ' || repeat('r', g % 150) END, "
        "substr(repeat(md5(g::text), 4), 1, 90 + g % 20) FROM generate_series(1, 1000000) g",
        "ANALYZE BENCH.T1M",
    };
    // Run answers an open statement, and each one is freed at once because none has rows to read.
    for (const char* sql : statements) SQLFreeHandle(SQL_HANDLE_STMT, odbc.Run(sql));
    Ok(SQLEndTran(SQL_HANDLE_DBC, odbc.dbc, SQL_COMMIT), "commit", SQL_HANDLE_DBC, odbc.dbc);
}

// Deleting connection_ disconnects when RawFetch kept the connection; free accepts the null arrays
// of an empty result.
RawRows::~RawRows() {
    delete connection_;
    std::free(arena_);
    std::free(ends_);
    std::free(starts_);
}

RawRows* RawFetch(const std::string& driver_string, const std::string& sql, std::size_t row_array,
                  bool keep_connection) {
    auto odbc = std::make_unique<RawConnection>(driver_string);
    SQLHSTMT stmt = odbc->Run(sql);
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    std::vector<SQLLEN> widths(count);
    std::vector<std::vector<char16_t>> buffers(count);
    std::vector<std::vector<SQLLEN>> indicators(count, std::vector<SQLLEN>(row_array));
    SQLULEN fetched = 0;
    // Column-wise binding with an array size of row_array makes each SQLFetch fill up to row_array
    // rows of every bound buffer and store their number in fetched; all three attributes must be
    // in place before the first fetch.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(row_array), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    for (SQLSMALLINT c = 0; c < count; ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(stmt, c + 1, name, 256, &name_length, &type, &size, &digits, &nullable);
        // As wide as the column, at most 2,000 characters (text reports 8,190): the
        // table's values are all shorter, and small buffers keep the block in cache.
        SQLULEN chars = std::clamp<SQLULEN>(size + 3, 64, 2000);
        // One extra char16_t per slot leaves room for the terminator the driver writes. Example:
        // varchar(40) reports 40, so 43 is raised to 64 characters and a slot is 130 bytes; text's
        // 8,190 is cut to 2,000, a slot of 4,002 bytes.
        widths[c] = static_cast<SQLLEN>((chars + 1) * sizeof(char16_t));
        // The slots of a column sit back to back, with row r's at r * (chars + 1) units, the
        // widths[c] / 2 stride read below.
        buffers[c].resize((chars + 1) * row_array);
        Ok(SQLBindCol(stmt, c + 1, SQL_C_WCHAR, buffers[c].data(), widths[c], indicators[c].data()),
           "bind", SQL_HANDLE_STMT, stmt);
    }
    auto* out = new RawRows;
    std::size_t cells = 0;
    while (true) {
        SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        Ok(rc, "fetch", SQL_HANDLE_STMT, stmt);
        // Room for the block's rows and for fetched * count cell ends is made once per block, so
        // the inner loop writes without checks.
        GrowArray(out->starts_, out->starts_capacity_, out->rows + fetched);
        GrowArray(out->ends_, out->ends_capacity_, cells + fetched * count);
        for (SQLULEN r = 0; r < fetched; ++r) {
            // Cell ends are stored relative to this start, in 32 bits, while the row starts need
            // 64.
            std::size_t row_start = out->arena_bytes;
            out->starts_[out->rows++] = row_start;
            for (SQLSMALLINT c = 0; c < count; ++c) {
                SQLLEN ind = indicators[c][r];
                // A NULL cell takes no bytes: its end repeats the previous end with the high bit
                // set. Example: a row of "ab", NULL, "c" gives ends 2, 0x80000002 and 3.
                if (ind == SQL_NULL_DATA) {
                    out->ends_[cells++] =
                        static_cast<std::uint32_t>(out->arena_bytes - row_start) | 0x80000000u;
                    continue;
                }
                // An indicator at least as large as the slot means the value was truncated, and
                // SQL_NO_TOTAL means its length is unknown; either ends the run rather than store
                // part of a value.
                if (ind == SQL_NO_TOTAL || ind >= widths[c]) {
                    std::fprintf(stderr, "fetch_bench: a value does not fit its buffer\n");
                    std::exit(1);
                }
                // The indicator counts bytes without the terminator, so halving it gives UTF-16
                // units.
                std::size_t units = static_cast<std::size_t>(ind) / sizeof(char16_t);
                // Grow may move the arena, so the write position is computed only after it.
                out->Grow(units * 3);
                out->arena_bytes += ToUtf8(buffers[c].data() + r * (widths[c] / 2), units,
                                           out->arena_ + out->arena_bytes);
                out->ends_[cells++] = static_cast<std::uint32_t>(out->arena_bytes - row_start);
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // Released to the RawRows, the connection lives until the rows are deleted; otherwise the
    // unique_ptr disconnects on return, after the statement has been freed.
    if (keep_connection) out->connection_ = odbc.release();
    return out;
}

// Makes room for extra more bytes past arena_bytes, which itself stays unchanged.
void RawRows::Grow(std::size_t extra) { GrowArray(arena_, capacity_, arena_bytes + extra); }
