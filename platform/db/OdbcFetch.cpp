#include "db/OdbcFetch.h"

#include <algorithm>

#include "db/WideText.h"

namespace db::odbc {

namespace {

constexpr SQLULEN kMaxRowArraySize = 1000;
// Wider values than this are bound no wider: longer ones are read unbound, in chunks.
constexpr SQLULEN kMaxBoundChars = 4000;
constexpr SQLULEN kMaxBoundBytes = 8000;
// Long columns (and those of unknown width) are bound this wide; the rare longer
// value is read unbound.
constexpr SQLULEN kLongBoundChars = 2000;
constexpr SQLULEN kLongBoundBytes = 4000;
constexpr std::size_t kChunkUnits = 32768;

struct ColumnPlan {
    SQLSMALLINT sql_type = 0;
    bool binary = false;
    bool is_long = false;  // may hold values wider than its bound buffer
    SQLLEN width = 0;      // bound buffer per row in bytes, terminator included
};

bool IsBinary(SQLSMALLINT t) {
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

// Characters the text form of a value of this type can take.
SQLULEN TextWidth(SQLSMALLINT t, SQLULEN size) {
    switch (t) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return size;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return std::max<SQLULEN>(size + 3, 40);  // sign, point, leading zero
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return 24;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return 40;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_GUID:
            return 64;
        default:
            return 0;  // unknown: read unbound
    }
}

ColumnPlan PlanFor(SQLSMALLINT t, SQLULEN size) {
    ColumnPlan p;
    p.sql_type = t;
    p.binary = IsBinary(t);
    if (p.binary) {
        p.is_long = t == SQL_LONGVARBINARY || size == 0 || size > kMaxBoundBytes;
        p.width = static_cast<SQLLEN>(p.is_long ? kLongBoundBytes : size);
    } else {
        SQLULEN chars = TextWidth(t, size);
        p.is_long =
            t == SQL_LONGVARCHAR || t == SQL_WLONGVARCHAR || chars == 0 || chars > kMaxBoundChars;
        if (p.is_long) chars = kLongBoundChars;
        p.width = static_cast<SQLLEN>((chars + 1) * sizeof(SQLWCHAR));
    }
    return p;
}

[[noreturn]] void Cancelled() { throw EProviderError("Operation cancelled", "HY008"); }

// Narrows UTF-16 straight into the open row's next cell.
void AddText(RowStore& store, const SQLWCHAR* text, std::size_t units) {
    char* out = store.CellSpace(2 * units);
    store.CommitCell(NarrowInto(reinterpret_cast<const char16_t*>(text), units, out));
}

// Reads one column of the current row with SQLGetData, chunk by chunk; buffer
// is scratch space of kChunkUnits + 1 units that the caller keeps.
void ReadUnbound(const Handle& stmt, SQLUSMALLINT column, const ColumnPlan& plan, RowStore& store,
                 std::vector<SQLWCHAR>& buffer) {
    SQLSMALLINT c_type = plan.binary ? SQL_C_BINARY : SQL_C_WCHAR;
    std::basic_string<SQLWCHAR> units;  // text
    std::string bytes;                  // binary
    buffer.resize(kChunkUnits + 1);
    const SQLLEN buffer_bytes = static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR));
    const SQLLEN terminator = plan.binary ? 0 : sizeof(SQLWCHAR);
    while (true) {
        SQLLEN indicator = 0;
        SQLRETURN rc = Check(
            SQLGetData(stmt.Get(), column, c_type, buffer.data(), buffer_bytes, &indicator), stmt);
        if (rc == SQL_NO_DATA) break;
        if (indicator == SQL_NULL_DATA) {
            store.AddCell(nullptr, 0);
            return;
        }
        SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > buffer_bytes - terminator)
                         ? buffer_bytes - terminator
                         : indicator;
        if (plan.binary)
            bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
        else
            units.append(buffer.data(), got / sizeof(SQLWCHAR));
        if (rc == SQL_SUCCESS) break;  // the last piece
    }
    if (plan.binary)
        store.AddCell(bytes);
    else
        store.AddCell(Narrow(units.data(), units.size()));
}

std::unique_ptr<RowStore> FetchRowByRow(const Handle& stmt, const std::vector<ColumnPlan>& plans,
                                        std::unique_ptr<RowStore> store,
                                        const std::function<bool()>& cancelled, SQLULEN max_rows) {
    Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0),
          stmt);
    std::vector<SQLWCHAR> scratch;
    while (store->RowCount() < max_rows) {
        if (cancelled()) Cancelled();
        if (Check(SQLFetch(stmt.Get()), stmt) == SQL_NO_DATA) break;
        store->BeginRow();
        for (std::size_t c = 0; c < plans.size(); ++c)
            ReadUnbound(stmt, static_cast<SQLUSMALLINT>(c + 1), plans[c], *store, scratch);
        store->EndRow();
    }
    return store;
}

std::unique_ptr<RowStore> FetchBlocks(const Handle& stmt, const std::vector<ColumnPlan>& plans,
                                      std::unique_ptr<RowStore> store,
                                      const std::function<bool()>& cancelled, SQLULEN max_rows) {
    SQLHSTMT h = stmt.Get();
    SQLULEN fetched = 0;
    const SQLULEN row_array = std::min(kMaxRowArraySize, max_rows);
    Check(SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0), stmt);
    Check(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(row_array), 0),
          stmt);
    Check(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), stmt);

    // The driver writes every byte that the rows read: no need to clear the buffers.
    std::vector<std::unique_ptr<char[]>> buffers(plans.size());
    std::vector<std::vector<SQLLEN>> indicators(plans.size(), std::vector<SQLLEN>(row_array));
    for (std::size_t c = 0; c < plans.size(); ++c) {
        buffers[c].reset(new char[plans[c].width * row_array]);
        Check(SQLBindCol(h, static_cast<SQLUSMALLINT>(c + 1),
                         plans[c].binary ? SQL_C_BINARY : SQL_C_WCHAR, buffers[c].get(),
                         plans[c].width, indicators[c].data()),
              stmt);
    }
    std::vector<SQLWCHAR> scratch;
    while (store->RowCount() < max_rows) {
        if (cancelled()) Cancelled();
        if (Check(SQLFetch(h), stmt) == SQL_NO_DATA) break;
        fetched = std::min<SQLULEN>(fetched, max_rows - store->RowCount());
        for (SQLULEN r = 0; r < fetched; ++r) {
            store->BeginRow();
            for (std::size_t c = 0; c < plans.size(); ++c) {
                const ColumnPlan& p = plans[c];
                SQLLEN ind = indicators[c][r];
                const char* cell = buffers[c].get() + r * p.width;
                SQLLEN room = p.width - (p.binary ? 0 : sizeof(SQLWCHAR));
                if (ind == SQL_NULL_DATA) {
                    store->AddCell(nullptr, 0);
                } else if (ind == SQL_NO_TOTAL || ind > room) {
                    // Wider than its buffer (a long value, or the driver reported a
                    // smaller size than it sends): position on the row and read the
                    // whole value unbound.
                    Check(SQLSetPos(h, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION,
                                    SQL_LOCK_NO_CHANGE),
                          stmt);
                    ReadUnbound(stmt, static_cast<SQLUSMALLINT>(c + 1), p, *store, scratch);
                } else if (p.binary) {
                    store->AddCell(cell, static_cast<std::size_t>(ind));
                } else {
                    AddText(*store, reinterpret_cast<const SQLWCHAR*>(cell),
                            static_cast<std::size_t>(ind) / sizeof(SQLWCHAR));
                }
            }
            store->EndRow();
        }
    }
    // The columns stay bound to these buffers and the rows-fetched pointer set:
    // the caller unbinds and resets them, or frees the statement.
    return store;
}

}  // namespace

FieldType FieldTypeOf(SQLSMALLINT t, SQLULEN size, SQLSMALLINT digits) {
    switch (t) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return FieldType::String;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            return FieldType::Memo;
        case SQL_TINYINT:
        case SQL_SMALLINT:
            return FieldType::SmallInt;
        case SQL_INTEGER:
            return FieldType::Integer;
        case SQL_BIGINT:
            return FieldType::LargeInt;
        case SQL_BIT:
            return FieldType::Boolean;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return FieldType::Float;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return size <= 18 && digits <= 4 ? FieldType::BCD : FieldType::FMTBcd;
        case SQL_TYPE_DATE:
            return FieldType::Date;
        case SQL_TYPE_TIME:
            return FieldType::Time;
        case SQL_TYPE_TIMESTAMP:
            return FieldType::DateTime;
        case SQL_BINARY:
            return FieldType::Bytes;
        case SQL_VARBINARY:
            return FieldType::VarBytes;
        case SQL_LONGVARBINARY:
            return FieldType::Blob;
        case SQL_GUID:
            return FieldType::Guid;
        default:
            return FieldType::Unknown;
    }
}

namespace {

struct ColumnFacts {
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

bool NumericAttribute(const Handle& stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLLEN& value) {
    value = 0;
    return SQL_SUCCEEDED(SQLColAttributeW(stmt.Get(), column, field, nullptr, 0, nullptr, &value));
}

bool SizedByLength(SQLSMALLINT t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR ||
           t == SQL_WVARCHAR || t == SQL_WLONGVARCHAR || IsBinary(t) || t == SQL_TYPE_DATE ||
           t == SQL_TYPE_TIME || t == SQL_TYPE_TIMESTAMP;
}

// The column size of a type whose precision field stays 0, as ODBC defines it.
SQLULEN FixedSize(SQLSMALLINT t) {
    switch (t) {
        case SQL_BIT:
            return 1;
        case SQL_TINYINT:
            return 3;
        case SQL_SMALLINT:
            return 5;
        case SQL_INTEGER:
            return 10;
        case SQL_BIGINT:
            return 19;
        case SQL_REAL:
            return 7;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return 15;
        default:
            return 0;
    }
}

// Type, size and digits as SQLDescribeCol gives them, asked field by field: some
// drivers run a catalog query per result to answer the concise type or the
// nullability, which nothing here needs. Answers false where the driver cannot
// answer a field.
// Only the fields the type needs are asked for: texts and binaries are sized
// by their length and have no scale, other types by their precision.
bool FactsByField(const Handle& stmt, SQLUSMALLINT column, ColumnFacts& facts) {
    SQLLEN type = 0, length = 0, precision = 0, scale = 0;
    if (!NumericAttribute(stmt, column, SQL_DESC_TYPE, type)) return false;
    const bool text = type != SQL_DATETIME && SizedByLength(static_cast<SQLSMALLINT>(type));
    if ((type == SQL_DATETIME || text) && !NumericAttribute(stmt, column, SQL_DESC_LENGTH, length))
        return false;
    if (!text && (!NumericAttribute(stmt, column, SQL_DESC_PRECISION, precision) ||
                  !NumericAttribute(stmt, column, SQL_DESC_SCALE, scale)))
        return false;
    if (type == SQL_DATETIME) {
        // The kind is in a subcode; a driver that does not give it still gives the
        // length of the text form: 10 for a date, 8 to 18 for a time, 19 and more
        // for a timestamp.
        SQLLEN code = 0;
        if (!NumericAttribute(stmt, column, SQL_DESC_DATETIME_INTERVAL_CODE, code) || code == 0)
            code = length == 10 ? SQL_CODE_DATE : length < 19 ? SQL_CODE_TIME : SQL_CODE_TIMESTAMP;
        type = code == SQL_CODE_DATE   ? SQL_TYPE_DATE
               : code == SQL_CODE_TIME ? SQL_TYPE_TIME
                                       : SQL_TYPE_TIMESTAMP;
    }
    facts.type = static_cast<SQLSMALLINT>(type);
    const bool datetime = facts.type == SQL_TYPE_DATE || facts.type == SQL_TYPE_TIME ||
                          facts.type == SQL_TYPE_TIMESTAMP;
    SQLLEN size = 0;
    if (SizedByLength(facts.type))
        size = length;
    else if (facts.type == SQL_NUMERIC || facts.type == SQL_DECIMAL)
        size = precision;
    else
        size = precision > 0 ? precision : static_cast<SQLLEN>(FixedSize(facts.type));
    facts.size = size > 0 ? static_cast<SQLULEN>(size) : 0;
    facts.digits = static_cast<SQLSMALLINT>(datetime ? precision : scale);
    return true;
}

}  // namespace

// Column descriptions of the statement's result and how to fetch each column
// (a column counts as nullable).
static std::vector<ColumnDesc> Describe(const Handle& stmt, std::vector<ColumnPlan>& plans) {
    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(stmt.Get(), &count), stmt);
    std::vector<ColumnDesc> columns;
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[512];
        SQLSMALLINT name_length = 0;
        ColumnFacts f;
        if (FactsByField(stmt, c, f)) {
            Check(SQLDescribeColW(stmt.Get(), c, name, 512, &name_length, nullptr, nullptr, nullptr,
                                  nullptr),
                  stmt);
        } else {
            Check(SQLDescribeColW(stmt.Get(), c, name, 512, &name_length, &f.type, &f.size,
                                  &f.digits, nullptr),
                  stmt);
        }
        ColumnDesc d;
        d.name = Narrow(name, std::min<std::size_t>(name_length, 511));
        d.type = FieldTypeOf(f.type, f.size, f.digits);
        d.size = static_cast<std::int64_t>(f.size);
        d.precision = static_cast<int>(f.size);
        d.scale = f.digits;
        columns.push_back(std::move(d));
        plans.push_back(PlanFor(f.type, f.size));
    }
    return columns;
}

std::unique_ptr<RowStore> FetchAll(const Handle& stmt, const std::function<bool()>& cancelled,
                                   bool get_data_in_blocks, std::size_t max_rows) {
    const SQLULEN limit = max_rows ? static_cast<SQLULEN>(max_rows) : ~SQLULEN{0};
    std::vector<ColumnPlan> plans;
    auto store = std::make_unique<RowStore>(Describe(stmt, plans));
    if (plans.empty()) return store;
    bool any_long = std::any_of(plans.begin(), plans.end(), [](auto& p) { return p.is_long; });
    // Long values inside a block need SQLGetData on a positioned row of a block.
    return any_long && !get_data_in_blocks
               ? FetchRowByRow(stmt, plans, std::move(store), cancelled, limit)
               : FetchBlocks(stmt, plans, std::move(store), cancelled, limit);
}

}  // namespace db::odbc
