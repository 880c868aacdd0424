// One worksheet of texts kept compactly (each distinct text once, a 32-bit
// index per cell) and its saving as an Excel 97-2003 workbook: BIFF8 records
// in a compound file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Texts stored once each: characters in blocks that never move (a text lies
// inside one block), a place and a length per text, and an open-addressing
// table of indexes.
class TextPool {
  public:
    std::uint32_t Intern(std::u16string_view text);
    std::u16string_view At(std::uint32_t index) const {
        const std::uint32_t place = places_[index];
        return {blocks_[place >> kBlockBits].get() + (place & (kBlock - 1)), sizes_[index]};
    }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(places_.size()); }
    std::size_t CharCount() const { return char_count_; }

  private:
    // Longer than any text of a cell, so that each text fits in one.
    static constexpr std::uint32_t kBlockBits = 16;
    static constexpr std::uint32_t kBlock = 1u << kBlockBits;
    std::uint32_t Store(std::u16string_view text);
    void Grow();
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::uint32_t used_ = kBlock;        // characters used in the last block
    std::vector<std::uint32_t> places_;  // block << kBlockBits | offset
    std::vector<std::uint16_t> sizes_;
    std::size_t char_count_ = 0;
    // Each slot: the text's 32-bit hash above its index + 1; 0 is a free slot.
    // The whole hash spares text compares and a growth reading the texts.
    // Taken zeroed from the system (calloc): a large table's pages come clear,
    // without a pass that writes them first.
    struct Free {
        void operator()(std::uint64_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint64_t[], Free> slots_;
    std::size_t slot_count_ = 0;
    std::size_t grow_at_ = 0;
};

class XlsSheet {
  public:
    static constexpr int kRows = 65536;
    static constexpr int kColumns = 256;
    static constexpr std::size_t kMaxTextLength = 32767;

    // row and column count from 0 and lie inside the sheet; the text fits.
    void SetText(int row, int column, std::u16string_view text);
    void Clear(int row, int column);

    const TextPool& Texts() const { return texts_; }
    // Per row, the text index + 1 of each column (0: empty); rows may be short.
    const std::vector<std::vector<std::uint32_t>>& Rows() const { return rows_; }
    std::uint64_t CellCount() const { return cell_count_; }

  private:
    TextPool texts_;
    std::vector<std::vector<std::uint32_t>> rows_;
    std::size_t widest_ = 0;  // a new row starts with room for the widest so far
    std::uint64_t cell_count_ = 0;
};

// Writes the sheet as the only worksheet of a workbook at path. The workbook
// is written beside path under a passing name and renamed over path once
// complete, so a failure leaves path as it was. Raises Exception on failure.
void SaveXlsWorkbook(const XlsSheet& sheet, const std::string& path);
