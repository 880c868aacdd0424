// What a data provider offers the dataset layer: a connection that runs
// statements, fetches whole results into compact row stores, lists its tables,
// writes single-row edits to a base table, and can be cancelled from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/AnsiString.h"
#include "rtl/Exceptions.h"

// Failures of the data-access layer; the text is what the user sees.
VESKAL_EXCEPTION_CLASS(EDatabaseError, Exception);
// A provider failure: carries the SQLSTATE (ODBC) or the provider's code.
class EProviderError : public EDatabaseError {
  public:
    EProviderError(AnsiString message, std::string state = {}, std::int64_t native = 0)
        : EDatabaseError(std::move(message)), state_(std::move(state)), native_(native) {}
    const std::string& State() const { return state_; }
    std::int64_t Native() const { return native_; }

  private:
    std::string state_;
    std::int64_t native_;
};

namespace db {

// What a single-row edit reports when its key found no row, or more than one.
inline constexpr char kRowNotLocatedText[] =
    "Row cannot be located for updating. Some values may have been changed since it was last "
    "read.";
inline constexpr char kTooManyRowsText[] =
    "Key column information is insufficient or incorrect. Too many rows were affected by update.";

enum class FieldType {
    Unknown,
    String,
    WideString,
    Memo,
    WideMemo,
    SmallInt,
    Integer,
    LargeInt,
    Boolean,
    Float,
    BCD,
    FMTBcd,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    Blob,
    Guid,
};

struct ColumnDesc {
    AnsiString name;  // as the provider reports it (CP936)
    FieldType type = FieldType::Unknown;
    std::int64_t size = 0;  // characters for texts, bytes for binaries
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool auto_increment = false;
};

// All rows of a result, in one arena: a cell is NULL or bytes (CP936 text in the
// data-access layer's text form for every type but binaries, which keep raw bytes).
class RowStore {
  public:
    explicit RowStore(std::vector<ColumnDesc> columns);

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const ColumnDesc& Column(int index) const { return columns_.at(index); }
    const std::vector<ColumnDesc>& Columns() const { return columns_; }
    std::size_t RowCount() const { return rows_.size(); }

    bool IsNull(std::size_t row, int column) const;
    std::string_view Bytes(std::size_t row, int column) const;

    using Cell = std::optional<std::string>;  // nullopt = NULL
    // Appending in fetch order is the fast path; the other edits serve the cursor.
    void AppendRow(const std::vector<Cell>& cells);
    void BeginRow();
    void AddCell(const char* data, std::size_t size);  // data == nullptr: NULL
    void AddCell(std::string_view bytes) {
        AddCell(bytes.data() ? bytes.data() : "", bytes.size());
    }
    // Room for a cell of at most max_size bytes in the open row, valid until
    // CommitCell adds the cell with the first size bytes written there.
    char* CellSpace(std::size_t max_size);
    void CommitCell(std::size_t size);
    void EndRow();
    void InsertRow(std::size_t before, const std::vector<Cell>& cells);
    void ReplaceRow(std::size_t row, const std::vector<Cell>& cells);
    void EraseRow(std::size_t row);
    std::vector<Cell> Row(std::size_t row) const;
    std::size_t ArenaBytes() const { return arena_bytes_; }

    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

  private:
    // A row's cells lie together in one chunk of the arena; cell_ends_ holds
    // each cell's end relative to the row's first byte, the high bit marking
    // NULL. Chunks never move once a row is finished, so views stay valid until
    // the row is edited; an edit appends a fresh copy and repoints the row.
    // Overhead: 4 bytes a cell plus 16 a row.
    struct RowRef {
        std::uint32_t chunk;
        std::uint32_t offset;
        std::uint64_t first_cell;
    };
    struct Chunk {
        char* data;
        std::size_t size;
        std::size_t capacity;
    };
    // A growing array of plain values whose large sizes are mapped from the
    // system: it grows in place without copying or touching its pages again,
    // and goes back to the system when released.
    template <typename T>
    class Table {
      public:
        Table() = default;
        ~Table();
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;
        std::size_t size() const { return size_; }
        T& operator[](std::size_t i) { return data_[i]; }
        const T& operator[](std::size_t i) const { return data_[i]; }
        const T& at(std::size_t i) const;
        void push_back(const T& value) {
            if (size_ == capacity_) Grow();
            data_[size_++] = value;
        }
        void insert(std::size_t at, const T& value);
        void erase(std::size_t at);
        void shrink(std::size_t size) { size_ = size; }

      private:
        void Grow();
        T* data_ = nullptr;
        std::size_t size_ = 0, capacity_ = 0;  // in values
    };
    void Reserve(std::size_t extra);
    void Store(const std::vector<Cell>& cells);
    RowRef Finish();
    std::uint32_t CellEnd(std::uint64_t index) const;

    std::vector<ColumnDesc> columns_;
    Table<RowRef> rows_;
    Table<std::uint32_t> cell_ends_;
    std::vector<Chunk> chunks_;
    std::size_t arena_bytes_ = 0;
    std::size_t next_chunk_ = 0;  // the size of the next shared chunk
    // The row being built: where it begins and how many cells it has so far.
    std::size_t open_offset_ = 0;
    std::uint64_t open_first_cell_ = 0;
    int open_cells_ = -1;                  // -1: no row open
    std::size_t space_ = ~std::size_t{0};  // room CellSpace granted; ~0: none
};

struct TableEntry {
    AnsiString name;
    AnsiString type;  // "TABLE", "VIEW", "SYSTEM TABLE", ...
};

// A single-row edit's target: the base table and how to find the row.
struct RowLocator {
    AnsiString table;                    // as written in the query's FROM clause
    std::vector<AnsiString> columns;     // key columns, or all columns when no key
    std::vector<RowStore::Cell> values;  // their original values
};

class Connection {
  public:
    virtual ~Connection() = default;
    // Query fetches at most this many rows of a result (0: all); the server
    // is asked to stop there too where it can.
    void SetMaxRows(std::size_t rows) { max_rows_ = rows; }
    std::size_t MaxRows() const { return max_rows_; }
    virtual std::unique_ptr<RowStore> Query(const AnsiString& sql) = 0;
    virtual std::int64_t Execute(const AnsiString& sql) = 0;
    // Ends the statement that runs on another thread; that one then fails, and
    // so does every later statement until ResetCancel(), so that a cancel that
    // falls between two statements of one operation is not lost.
    virtual void Cancel() = 0;
    // Lets statements run again after a Cancel(); called as an operation starts.
    virtual void ResetCancel() {}
    virtual std::vector<TableEntry> Tables() = 0;
    // Primary key columns of a table, empty when it has none or is unknown.
    virtual std::vector<AnsiString> KeyColumns(const AnsiString& table) = 0;
    // Edits; values bound as parameters, names quoted by the provider. Insert
    // leaves NULL values out, so the table fills those columns (counters,
    // defaults), and answers the row as stored, generated values filled in;
    // Update and Delete raise EDatabaseError when no row matches the locator.
    virtual std::vector<RowStore::Cell> InsertRow(const AnsiString& table,
                                                  const std::vector<AnsiString>& columns,
                                                  const std::vector<RowStore::Cell>& values) = 0;
    virtual void UpdateRow(const RowLocator& where, const std::vector<AnsiString>& columns,
                           const std::vector<RowStore::Cell>& values) = 0;
    virtual void DeleteRow(const RowLocator& where) = 0;

  private:
    std::size_t max_rows_ = 0;
};

struct ConnectOptions {
    bool read_only = false;  // Mode=Read
    int connect_timeout_seconds = 15;
    int command_timeout_seconds = 30;
    // Rows the driver brings per round trip when it streams; 0: its default.
    // A query that reads only its first rows needs no more.
    std::size_t rows_per_fetch = 0;
};

}  // namespace db
