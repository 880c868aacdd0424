#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "db/Provider.h"

namespace db {

namespace {

// Small rows share 1 MiB chunks; a row larger than an eighth of that gets a
// chunk of its own, trimmed to size when it ends, so the unused tail of the
// arena stays below an eighth of its size.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
constexpr std::uint32_t kNullBit = 0x80000000u;
constexpr std::size_t kMaxRowBytes = kNullBit - 1;
constexpr std::size_t kNoSpace = ~std::size_t{0};

char* Allocate(std::size_t size) {
    auto* p = static_cast<char*>(std::malloc(size ? size : 1));
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

RowStore::RowStore(std::vector<ColumnDesc> columns) : columns_(std::move(columns)) {}

RowStore::~RowStore() {
    for (auto& c : chunks_) std::free(c.data);
}

void RowStore::Reserve(std::size_t extra) {
    std::size_t row_bytes = chunks_.empty() ? 0 : chunks_.back().size - open_offset_;
    std::size_t needed = row_bytes + extra;
    if (needed > kMaxRowBytes) throw std::length_error("row too large for the row store");
    if (!chunks_.empty() && chunks_.back().capacity - chunks_.back().size >= extra) return;

    // Grow geometrically so that a row of many large cells is copied O(log n) times.
    std::size_t capacity = needed <= kChunkSize / 8 ? kChunkSize : needed * 2;
    if (!chunks_.empty() && open_offset_ == 0) {
        // The open row owns its chunk from the start: nothing else moves with it.
        Chunk& c = chunks_.back();
        auto* p = static_cast<char*>(std::realloc(c.data, capacity));
        if (!p) throw std::bad_alloc();
        c.data = p;
        c.capacity = capacity;
        return;
    }
    if (chunks_.size() >= 0xFFFFFFFFu) throw std::length_error("row store arena exhausted");
    Chunk fresh{Allocate(capacity), row_bytes, capacity};
    if (row_bytes) std::memcpy(fresh.data, chunks_.back().data + open_offset_, row_bytes);
    if (!chunks_.empty()) chunks_.back().size = open_offset_;
    chunks_.push_back(fresh);
    open_offset_ = 0;
}

void RowStore::BeginRow() {
    if (open_cells_ >= 0) throw std::logic_error("RowStore::BeginRow: a row is already open");
    open_offset_ = chunks_.empty() ? 0 : chunks_.back().size;
    open_first_cell_ = cell_ends_.size();
    open_cells_ = 0;
    space_ = kNoSpace;
}

void RowStore::AddCell(const char* data, std::size_t size) {
    space_ = kNoSpace;
    if (open_cells_ < 0) throw std::logic_error("RowStore::AddCell: no row open");
    if (open_cells_ >= ColumnCount()) throw std::logic_error("RowStore::AddCell: too many cells");
    std::uint32_t end;
    if (data == nullptr) {
        std::size_t row_bytes = chunks_.empty() ? 0 : chunks_.back().size - open_offset_;
        end = static_cast<std::uint32_t>(row_bytes) | kNullBit;
    } else {
        Reserve(size);
        Chunk& c = chunks_.back();
        if (size) std::memcpy(c.data + c.size, data, size);
        c.size += size;
        end = static_cast<std::uint32_t>(c.size - open_offset_);
    }
    cell_ends_.push_back(end);
    ++open_cells_;
}

char* RowStore::CellSpace(std::size_t max_size) {
    if (open_cells_ < 0) throw std::logic_error("RowStore::CellSpace: no row open");
    if (open_cells_ >= ColumnCount()) throw std::logic_error("RowStore::CellSpace: too many cells");
    Reserve(max_size);
    space_ = max_size;
    Chunk& c = chunks_.back();
    return c.data + c.size;
}

void RowStore::CommitCell(std::size_t size) {
    if (space_ == kNoSpace || size > space_)
        throw std::logic_error("RowStore::CommitCell: more bytes than CellSpace granted");
    space_ = kNoSpace;
    Chunk& c = chunks_.back();
    c.size += size;
    cell_ends_.push_back(static_cast<std::uint32_t>(c.size - open_offset_));
    ++open_cells_;
}

RowStore::RowRef RowStore::Finish() {
    space_ = kNoSpace;
    if (open_cells_ != ColumnCount()) {
        // Drop the partial row so the store stays consistent.
        cell_ends_.resize(open_first_cell_);
        if (!chunks_.empty()) chunks_.back().size = open_offset_;
        open_cells_ = -1;
        throw std::logic_error("RowStore::EndRow: wrong number of cells");
    }
    open_cells_ = -1;
    if (chunks_.empty()) chunks_.push_back(Chunk{Allocate(kChunkSize), 0, kChunkSize});
    Chunk& c = chunks_.back();
    std::size_t row_bytes = c.size - open_offset_;
    arena_bytes_ += row_bytes;
    if (c.capacity > kChunkSize) {
        // A row with a chunk of its own: give back the slack and close the chunk.
        if (auto* p = static_cast<char*>(std::realloc(c.data, c.size ? c.size : 1))) c.data = p;
        c.capacity = c.size;
    }
    return RowRef{static_cast<std::uint32_t>(chunks_.size() - 1),
                  static_cast<std::uint32_t>(open_offset_), open_first_cell_};
}

void RowStore::EndRow() { rows_.push_back(Finish()); }

void RowStore::Store(const std::vector<Cell>& cells) {
    if (cells.size() != columns_.size())
        throw std::logic_error("RowStore: a row needs one cell per column");
    BeginRow();
    for (const Cell& cell : cells) {
        if (cell)
            AddCell(*cell);
        else
            AddCell(nullptr, 0);
    }
}

void RowStore::AppendRow(const std::vector<Cell>& cells) {
    Store(cells);
    EndRow();
}

void RowStore::ReplaceRow(std::size_t row, const std::vector<Cell>& cells) {
    if (row >= rows_.size()) throw std::out_of_range("RowStore::ReplaceRow");
    Store(cells);
    rows_[row] = Finish();
}

void RowStore::EraseRow(std::size_t row) {
    if (row >= rows_.size()) throw std::out_of_range("RowStore::EraseRow");
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
}

bool RowStore::IsNull(std::size_t row, int column) const {
    const RowRef& r = rows_.at(row);
    if (column < 0 || column >= ColumnCount()) throw std::out_of_range("RowStore::IsNull");
    return (cell_ends_[r.first_cell + column] & kNullBit) != 0;
}

std::string_view RowStore::Bytes(std::size_t row, int column) const {
    const RowRef& r = rows_.at(row);
    if (column < 0 || column >= ColumnCount()) throw std::out_of_range("RowStore::Bytes");
    std::uint32_t end = cell_ends_[r.first_cell + column] & ~kNullBit;
    std::uint32_t begin = column == 0 ? 0 : cell_ends_[r.first_cell + column - 1] & ~kNullBit;
    return std::string_view(chunks_[r.chunk].data + r.offset + begin, end - begin);
}

std::vector<RowStore::Cell> RowStore::Row(std::size_t row) const {
    std::vector<Cell> cells;
    cells.reserve(columns_.size());
    for (int c = 0; c < ColumnCount(); ++c) {
        if (IsNull(row, c))
            cells.emplace_back(std::nullopt);
        else
            cells.emplace_back(std::string(Bytes(row, c)));
    }
    return cells;
}

}  // namespace db
