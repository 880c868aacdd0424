// The benchmark's raw ODBC side: the test table made once, and a block-fetch
// loop that keeps every row in one byte arena with offsets (the baseline).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Creates the table with its rows unless it is there already, in one transaction.
void EnsureBenchTable(const std::string& driver_string, const std::string& table);

// Every row of a result as UTF-8 bytes: cell ends relative to the row's start
// (high bit = NULL), rows' starts into the arena.
struct RawConnection;

class RawRows {
  public:
    RawRows() = default;
    ~RawRows();
    RawRows(const RawRows&) = delete;
    RawRows& operator=(const RawRows&) = delete;

    std::size_t rows = 0;
    std::size_t arena_bytes = 0;

  private:
    friend RawRows* RawFetch(const std::string&, const std::string&, std::size_t, bool);
    void Grow(std::size_t extra);
    RawConnection* connection_ = nullptr;
    char* arena_ = nullptr;
    std::size_t capacity_ = 0;
    std::uint32_t* ends_ = nullptr;
    std::size_t ends_size_ = 0, ends_capacity_ = 0;
    std::uint64_t* starts_ = nullptr;
    std::size_t starts_capacity_ = 0;
};

// Connects, runs sql and fetches it all with column-wise binding, row_array rows a
// block. The connection closes before it answers, or with keep_connection when the
// rows are released, as a query that stays open keeps its own.
RawRows* RawFetch(const std::string& driver_string, const std::string& sql, std::size_t row_array,
                  bool keep_connection = false);
