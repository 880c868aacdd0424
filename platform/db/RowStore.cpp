#include <malloc.h>
#include <sys/mman.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "db/Provider.h"

namespace db {

namespace {

// Small rows share chunks that grow from 4 KiB to 1 MiB, so that a result of a
// few rows takes a few KiB; a row larger than an eighth of 1 MiB gets a chunk
// of its own, trimmed to size when it ends, and every chunk holds at least
// eight rows' room, so the unused tail of the arena stays below an eighth of
// its size.
constexpr std::size_t kFirstChunkSize = std::size_t{4} << 10;
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
constexpr std::uint32_t kNullBit = 0x80000000u;
constexpr std::size_t kMaxRowBytes = kNullBit - 1;
constexpr std::size_t kNoSpace = ~std::size_t{0};
// Chunks this large are mapped from the system and unmapped when released, so
// that a large result's memory goes back at once (the allocator keeps freed
// heap pages).
constexpr std::size_t kMappedSize = std::size_t{256} << 10;

// Releasing a store of more than this also returns the allocator's free pages.
constexpr std::size_t kTrimBytes = std::size_t{16} << 20;

bool Mapped(std::size_t capacity) { return capacity >= kMappedSize; }

char* Allocate(std::size_t size) {
    if (Mapped(size)) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<char*>(p);
    }
    auto* p = static_cast<char*>(std::malloc(size ? size : 1));
    if (!p) throw std::bad_alloc();
    return p;
}

void Release(char* data, std::size_t capacity) {
    if (Mapped(capacity))
        munmap(data, capacity);
    else
        std::free(data);
}

// Moves a chunk's first used bytes into room of the new capacity; answers
// nullptr (the old room kept) when no memory is left.
char* Resize(char* data, std::size_t capacity, std::size_t used, std::size_t fresh) {
    if (Mapped(capacity) && Mapped(fresh)) {
        void* p = mremap(data, capacity, fresh, MREMAP_MAYMOVE);
        return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    if (!Mapped(capacity) && !Mapped(fresh))
        return static_cast<char*>(std::realloc(data, fresh ? fresh : 1));
    char* p = nullptr;
    try {
        p = Allocate(fresh);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memcpy(p, data, std::min(used, fresh));
    Release(data, capacity);
    return p;
}

}  // namespace

RowStore::RowStore(std::vector<ColumnDesc> columns) : columns_(std::move(columns)) {}

RowStore::~RowStore() {
    for (auto& c : chunks_) Release(c.data, c.capacity);
    // Fetching a large result leaves the driver's freed blocks in the allocator,
    // which keeps their pages: hand them back along with the result's own.
    if (arena_bytes_ > kTrimBytes) malloc_trim(0);
}

template <typename T>
RowStore::Table<T>::~Table() {
    if (data_) Release(reinterpret_cast<char*>(data_), capacity_ * sizeof(T));
}

template <typename T>
const T& RowStore::Table<T>::at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("RowStore: no such row");
    return data_[i];
}

template <typename T>
void RowStore::Table<T>::Grow() {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t fresh = capacity_ ? capacity_ * 2 : 64;
    char* p = data_ ? Resize(reinterpret_cast<char*>(data_), capacity_ * sizeof(T),
                             size_ * sizeof(T), fresh * sizeof(T))
                    : Allocate(fresh * sizeof(T));
    if (!p) throw std::bad_alloc();
    data_ = reinterpret_cast<T*>(p);
    capacity_ = fresh;
}

template <typename T>
void RowStore::Table<T>::insert(std::size_t at, const T& value) {
    if (size_ == capacity_) Grow();
    std::memmove(data_ + at + 1, data_ + at, (size_ - at) * sizeof(T));
    data_[at] = value;
    ++size_;
}

template <typename T>
void RowStore::Table<T>::erase(std::size_t at) {
    std::memmove(data_ + at, data_ + at + 1, (size_ - at - 1) * sizeof(T));
    --size_;
}

template class RowStore::Table<RowStore::RowRef>;
template class RowStore::Table<std::uint32_t>;

void RowStore::Reserve(std::size_t extra) {
    std::size_t row_bytes = chunks_.empty() ? 0 : chunks_.back().size - open_offset_;
    std::size_t needed = row_bytes + extra;
    if (needed > kMaxRowBytes) throw std::length_error("row too large for the row store");
    if (!chunks_.empty() && chunks_.back().capacity - chunks_.back().size >= extra) return;

    // Grow geometrically so that a row of many large cells is copied O(log n) times.
    std::size_t capacity =
        needed <= kChunkSize / 8
            ? std::max(next_chunk_, std::min(kChunkSize, std::bit_ceil(std::max<std::size_t>(
                                                             needed * 8, kFirstChunkSize))))
            : needed * 2;
    if (!chunks_.empty() && open_offset_ == 0) {
        // The open row owns its chunk from the start: nothing else moves with it.
        Chunk& c = chunks_.back();
        char* p = Resize(c.data, c.capacity, c.size, capacity);
        if (!p) throw std::bad_alloc();
        c.data = p;
        c.capacity = capacity;
        return;
    }
    if (capacity <= kChunkSize) next_chunk_ = std::min(kChunkSize, capacity * 4);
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
        cell_ends_.shrink(open_first_cell_);
        if (!chunks_.empty()) chunks_.back().size = open_offset_;
        open_cells_ = -1;
        throw std::logic_error("RowStore::EndRow: wrong number of cells");
    }
    open_cells_ = -1;
    if (chunks_.empty()) {
        chunks_.push_back(Chunk{Allocate(kFirstChunkSize), 0, kFirstChunkSize});
        next_chunk_ = kFirstChunkSize * 4;
    }
    Chunk& c = chunks_.back();
    std::size_t row_bytes = c.size - open_offset_;
    arena_bytes_ += row_bytes;
    if (c.capacity > kChunkSize) {
        // A row with a chunk of its own: give back the slack and close the chunk.
        if (char* p = Resize(c.data, c.capacity, c.size, c.size ? c.size : 1)) {
            c.data = p;
            c.capacity = c.size ? c.size : 1;
        }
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

void RowStore::InsertRow(std::size_t before, const std::vector<Cell>& cells) {
    if (before > rows_.size()) throw std::out_of_range("RowStore::InsertRow");
    Store(cells);
    RowRef ref = Finish();
    rows_.insert(before, ref);
}

void RowStore::ReplaceRow(std::size_t row, const std::vector<Cell>& cells) {
    if (row >= rows_.size()) throw std::out_of_range("RowStore::ReplaceRow");
    Store(cells);
    rows_[row] = Finish();
}

void RowStore::EraseRow(std::size_t row) {
    if (row >= rows_.size()) throw std::out_of_range("RowStore::EraseRow");
    rows_.erase(row);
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
