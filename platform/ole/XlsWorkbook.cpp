/*
 * Builds and writes a one-sheet workbook. XlsSheet keeps each row as a vector of text indexes plus
 * one, with zero marking an empty cell. TextPool stores each distinct text once in fixed-size
 * blocks behind an open-addressing hash index. SaveXlsWorkbook writes the global records, the
 * shared texts and one label record per cell into the "Workbook" stream of a compound file, made
 * through a libgsf loaded at run time. The file is first written under a temporary name in the
 * target's folder and renamed over the target only once it is complete.
 */
#include "ole/XlsWorkbook.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <type_traits>

#include "rtl/Exceptions.h"

namespace {

// Four characters at a time; the texts of cells are mostly short.
std::uint32_t Hash(std::u16string_view text) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    // The length seeds the hash because the tail below is zero-padded: "a" and "a" followed by a
    // zero character would otherwise hash alike.
    std::uint64_t h = text.size() * kMultiplier;
    const char16_t* p = text.data();
    std::size_t n = text.size();
    for (; n >= 4; p += 4, n -= 4) {
        std::uint64_t word;
        // Four 16-bit characters make one eight-byte word; memcpy reads it without any alignment
        // requirement.
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    if (n > 0) {
        std::uint64_t word = 0;
        // The one to three remaining characters fill the low bytes of a zeroed word.
        std::memcpy(&word, p, 2 * n);
        h = (h ^ word) * kMultiplier;
    }
    // A final mixing step; the high 32 bits become the result.
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

std::uint32_t TextPool::Intern(std::u16string_view text) {
    // Growing before probing keeps the table below seven tenths full, so a probe always reaches an
    // empty slot.
    if (Count() >= grow_at_ || !slots_) Grow();  // !slots_: a pool moved from
    const std::uint32_t hash = Hash(text);
    // A slot holds the hash in its high 32 bits and the text index plus one in its low 32 bits, so
    // zero means empty: text 0 with hash 5 is stored as 5 << 32 | 1.
    const std::uint64_t tag = std::uint64_t{hash} << 32;
    const std::size_t mask = slot_count_ - 1;
    // Linear probing from the hash's home slot; slot_count_ is always a power of two, so masking
    // wraps around the table.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) {
            const std::uint32_t index = Store(text);
            slots_[i] = tag | (index + 1);
            return index;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(slot) - 1;
        // The hash is compared before the characters, so most mismatches cost no memcmp.
        if ((slot & ~0xFFFFFFFFull) != tag) continue;
        const std::u16string_view known = At(index);
        // Empty texts match on size alone, so memcmp is never handed their data pointers.
        if (known.size() == text.size() &&
            (text.empty() || std::memcmp(known.data(), text.data(), 2 * text.size()) == 0))
            return index;
    }
}

// Blocks are added, never grown: no text is copied twice, and only the
// characters written touch new memory.
std::uint32_t TextPool::Store(std::u16string_view text) {
    // Every text is shorter than a block, so a text always fits in a fresh block and never spans
    // two.
    static_assert(XlsSheet::kMaxTextLength < kBlock);
    // When the text does not fit, the rest of the current block is left unused.
    if (kBlock - used_ < text.size()) {
        // A place packs the block number above the kBlockBits offset bits within 32 bits, which
        // bounds the number of blocks.
        if (blocks_.size() == (std::size_t{1} << (32 - kBlockBits)))
            throw Exception("The sheet holds too many texts.");
        blocks_.emplace_back(new char16_t[kBlock]);
        used_ = 0;
    }
    const std::uint32_t place =
        static_cast<std::uint32_t>(blocks_.size() - 1) << kBlockBits | used_;
    if (!text.empty()) std::memcpy(blocks_.back().get() + used_, text.data(), 2 * text.size());
    used_ += static_cast<std::uint32_t>(text.size());
    // The character total feeds the output buffer estimate in WriteWorkbook.
    char_count_ += text.size();
    places_.push_back(place);
    sizes_.push_back(static_cast<std::uint16_t>(text.size()));
    return Count() - 1;
}

// Doubled at seven tenths full; the hash in each slot places it again.
void TextPool::Grow() {
    // Starts at 1024 slots and doubles, so the count stays a power of two.
    const std::size_t count = slot_count_ == 0 ? 1024 : slot_count_ * 2;
    std::unique_ptr<std::uint64_t[], Free> slots(
        static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t))));
    if (!slots) throw std::bad_alloc();
    const std::size_t mask = count - 1;
    // slots_ is null on the first growth and in a pool moved from, so there is nothing to copy.
    for (std::size_t k = 0; slots_ && k < slot_count_; ++k) {
        const std::uint64_t slot = slots_[k];
        if (slot == 0) continue;
        // Reinserted by the stored hash, so no text is read or hashed again.
        std::size_t i = (slot >> 32) & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
    slots_ = std::move(slots);
    slot_count_ = count;
    // 1024 slots grow again at 716 texts.
    grow_at_ = slot_count_ * 7 / 10;
}

void XlsSheet::SetText(int row, int column, std::u16string_view text) {
    // Rows are added up to the one written; rows in between stay empty vectors.
    if (rows_.size() <= static_cast<std::size_t>(row)) rows_.resize(row + 1);
    auto& cells = rows_[row];
    if (cells.size() <= static_cast<std::size_t>(column)) {
        widest_ = std::max<std::size_t>(widest_, column + 1);
        // Each row reserves the widest width seen so far, so a row filled left to right allocates
        // once.
        if (cells.capacity() < widest_) cells.reserve(widest_);
        if (cells.size() == static_cast<std::size_t>(column)) {
            cells.push_back(0);  // the usual case: cells put left to right
        } else {
            cells.resize(column + 1, 0);
        }
    }
    // The total changes only when an empty cell gets a text, so overwriting a cell keeps it.
    if (cells[column] == 0) ++cell_count_;
    // Plus one because zero marks an empty cell; the old text stays in the pool.
    cells[column] = texts_.Intern(text) + 1;
}

void XlsSheet::Clear(int row, int column) {
    // A cell outside the written area is already empty, so there is nothing to clear.
    if (rows_.size() <= static_cast<std::size_t>(row)) return;
    auto& cells = rows_[row];
    if (cells.size() <= static_cast<std::size_t>(column) || cells[column] == 0) return;
    cells[column] = 0;
    --cell_count_;
}

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D,
                        kFont = 0x0031, kXf = 0x00E0, kStyle = 0x0293, kBoundSheet = 0x0085,
                        kSst = 0x00FC, kContinue = 0x003C, kExtSst = 0x00FF, kDimensions = 0x0200,
                        kWindow2 = 0x023E, kLabelSst = 0x00FD;
// The most data bytes one record may carry; longer shared-text data continues in CONTINUE records.
constexpr std::size_t kMaxRecordData = 8224;

// An append-only little-endian byte buffer. Begin and End bracket one record at a time, since only
// one length position is kept.
class Records {
  public:
    std::string& Bytes() { return bytes_; }
    void U8(unsigned v) { bytes_.push_back(static_cast<char>(v)); }
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // Starts a record; its length is filled in by End.
    void Begin(std::uint16_t type) {
        U16(type);
        // Remembers where the length goes so that End can fill it in once the data is known.
        length_at_ = bytes_.size();
        U16(0);
    }
    void End() {
        // The length counts the bytes after the length field: Begin followed by two U16 calls
        // gives 4.
        std::size_t length = bytes_.size() - length_at_ - 2;
        bytes_[length_at_] = static_cast<char>(length & 0xFF);
        bytes_[length_at_ + 1] = static_cast<char>(length >> 8);
    }
    // n more bytes at the end, for the caller to fill.
    char* Extend(std::size_t n) {
        bytes_.resize(bytes_.size() + n);
        return bytes_.data() + bytes_.size() - n;
    }
    // Offset of the open record's type field.
    std::size_t RecordStart() const { return length_at_ - 2; }
    // Data bytes written so far into the open record.
    std::size_t RecordData() const { return bytes_.size() - length_at_ - 2; }

  private:
    std::string bytes_;
    std::size_t length_at_ = 0;
};

// kind is 0x0005 for the globals and 0x0010 for the worksheet, as the two calls pass it.
void Bof(Records& r, unsigned kind) {
    r.Begin(kBof);
    r.U16(0x0600);
    r.U16(kind);
    r.U16(0x0DBB);
    r.U16(0x07CC);
    r.U32(0);
    r.U32(0x06);
    r.End();
}

void Eof(Records& r) {
    r.Begin(kEof);
    r.End();
}

void Globals(Records& r) {
    Bof(r, 0x0005);
    // Declares the code page before any text is written.
    r.Begin(kCodePage);
    r.U16(1200);  // texts are UTF-16
    r.End();
    r.Begin(kWindow1);
    for (unsigned v : {0u, 0u, 0x3000u, 0x1E00u, 0x0038u, 0u, 0u, 1u, 0x0258u}) r.U16(v);
    r.End();
    // Index 4 is never used, so five records make fonts 0 to 3 and 5.
    for (int i = 0; i < 5; ++i) {
        r.Begin(kFont);
        for (unsigned v : {200u, 0u, 0x7FFFu, 400u, 0u}) r.U16(v);
        r.U32(0);
        // The name's length in characters and an 8-bit flag; the characters follow.
        r.U8(5);
        r.U8(0);
        r.Bytes() += "Arial";
        r.End();
    }
    // Fifteen style formats, then the cell format 15 that every cell uses.
    for (int i = 0; i < 16; ++i) {
        r.Begin(kXf);
        r.U16(0);
        r.U16(0);
        r.U16(i < 15 ? 0xFFF5 : 0x0001);
        r.U8(0x20);
        r.U8(0);
        r.U8(0);
        r.U8(i < 15 ? 0xF4 : 0x00);
        r.U32(0);
        r.U32(0);
        r.U16(0x20C0);
        r.End();
    }
    // A built-in style record that points at style format 0.
    r.Begin(kStyle);
    r.U16(0x8000);
    r.U8(0);
    r.U8(0xFF);
    r.End();
}

// True when any character lies beyond 0xFF; such a text is stored with two bytes per character,
// any other with one, so "café" takes one byte each.
bool Wide(std::u16string_view text) {
    for (char16_t c : text) {
        if (c > 0xFF) return true;
    }
    return false;
}

// The shared texts: SST, CONTINUE records where one grows beyond its limit,
// and EXTSST with where every bucket of texts starts.
void SharedTexts(Records& r, const TextPool& texts, std::uint64_t cells, std::size_t base) {
    const std::uint32_t count = texts.Count();
    std::uint32_t per_bucket = 8;
    while ((count + per_bucket - 1) / per_bucket > 128) per_bucket *= 2;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> buckets;

    r.Begin(kSst);
    // The first count is the number of cells that use the texts; the second is the number of
    // distinct texts.
    r.U32(static_cast<std::uint32_t>(cells));
    r.U32(count);
    auto next_record = [&] {
        r.End();
        r.Begin(kContinue);
    };
    for (std::uint32_t index = 0; index < count; ++index) {
        std::u16string_view text = texts.At(index);
        const bool wide = Wide(text);
        const std::size_t size = wide ? 2 : 1;
        // The length and flags never part from the first character.
        if (kMaxRecordData - r.RecordData() < 3 + size) next_record();
        // Recorded after any record change above, so the offset points into the record where the
        // text actually starts: the absolute stream position and the offset from that record's
        // type field.
        if (index % per_bucket == 0) {
            buckets.emplace_back(static_cast<std::uint32_t>(base + r.Bytes().size()),
                                 static_cast<std::uint16_t>(r.Bytes().size() - r.RecordStart()));
        }
        r.U16(static_cast<unsigned>(text.size()));
        r.U8(wide ? 1 : 0);
        std::size_t done = 0;
        while (done < text.size()) {
            // room is the number of whole characters that still fit; it is zero when, say, one
            // byte is left for a wide text.
            std::size_t room = (kMaxRecordData - r.RecordData()) / size;
            if (room == 0) {
                next_record();
                // A text carried on into a CONTINUE record restarts with its flags byte.
                r.U8(wide ? 1 : 0);
                continue;
            }
            std::size_t n = std::min(room, text.size() - done);
            char* out = r.Extend(n * size);
            if (wide) {
                std::memcpy(out, text.data() + done, 2 * n);  // little-endian host
            } else {
                // Each character here is at most 0xFF, so its low byte is the whole character.
                for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(text[done + i]);
            }
            done += n;
        }
    }
    r.End();
    r.Begin(kExtSst);
    // The bucket size is followed by eight bytes per bucket: position, offset and a zero.
    r.U16(per_bucket);
    for (auto [position, offset] : buckets) {
        r.U32(position);
        r.U16(offset);
        r.U16(0);
    }
    r.End();
}

// The compound file library and its object system, loaded at the first export:
// linked, they and the nine libraries they bring cost about a tenth of the
// program's start, which one that never exports should not pay. A machine
// without them is told so once on standard error, since the export itself
// fails without a message.
struct GsfLibrary {
    void (*init)();
    GsfOutput* (*output_stdio_new_FILE)(const char*, FILE*, gboolean);
    GsfOutfile* (*outfile_msole_new)(GsfOutput*);
    GsfOutput* (*outfile_new_child)(GsfOutfile*, const char*, gboolean);
    gboolean (*output_write)(GsfOutput*, size_t, const guint8*);
    gboolean (*output_close)(GsfOutput*);
    gboolean (*output_is_closed)(const GsfOutput*);
    void (*object_unref)(gpointer);

    // The loaded library, or nullptr where it or one of its functions is missing.
    static const GsfLibrary* Get() {
        // The loading runs once per process; a failure is kept as nullptr, so the message is
        // printed only once.
        static const GsfLibrary* const library = Load();
        return library;
    }

  private:
    static const GsfLibrary* Load() {
        // RTLD_NOW resolves every symbol now, and RTLD_LOCAL keeps the library's symbols out of
        // the global namespace.
        void* handle = dlopen(VESKAL_GSF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return Missing();
        // Static, so the returned pointer stays valid for the rest of the program; the handle is
        // never closed.
        static GsfLibrary l;
        bool found = true;
        auto bind = [&](auto& function, const char* name) {
            if (!found) return;  // dlerror names the first one missing
            void* symbol = dlsym(handle, name);
            found = symbol != nullptr;
            // Each symbol is cast to the exact type of the member it fills.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
        };
        bind(l.init, "gsf_init");
        bind(l.output_stdio_new_FILE, "gsf_output_stdio_new_FILE");
        bind(l.outfile_msole_new, "gsf_outfile_msole_new");
        bind(l.outfile_new_child, "gsf_outfile_new_child");
        bind(l.output_write, "gsf_output_write");
        bind(l.output_close, "gsf_output_close");
        bind(l.output_is_closed, "gsf_output_is_closed");
        bind(l.object_unref, "g_object_unref");
        if (!found) return Missing();
        // The library is initialised before any of its other functions is called.
        l.init();
        return &l;
    }
    static const GsfLibrary* Missing() {
        std::fprintf(stderr, "Workbooks cannot be written without %s: %s\n", VESKAL_GSF_SONAME,
                     dlerror());
        return nullptr;
    }
};

// The compound file around the records, written into an open file.
class CompoundFile {
  public:
    CompoundFile(const std::string& path, FILE* file) : gsf_(GsfLibrary::Get()) {
        if (!gsf_) Fail();
        // keep_open TRUE leaves the FILE open when the output closes, since SaveXlsWorkbook
        // flushes and closes it itself.
        sink_ = gsf_->output_stdio_new_FILE(path.c_str(), file, TRUE);
        if (!sink_) Fail();
        outfile_ = gsf_->outfile_msole_new(sink_);
        // A failed outfile leaves the stream null, and the single check below covers both.
        stream_ = outfile_ ? gsf_->outfile_new_child(outfile_, "Workbook", FALSE) : nullptr;
        if (!stream_) Fail();
    }
    ~CompoundFile() {
        // An unfinished file is thrown away by the caller; only let go here.
        if (stream_) gsf_->object_unref(stream_);
        if (outfile_) gsf_->object_unref(outfile_);
        if (sink_) gsf_->object_unref(sink_);
    }
    void Write(const std::string& bytes) {
        if (!bytes.empty() && !gsf_->output_write(stream_, bytes.size(),
                                                  reinterpret_cast<const guint8*>(bytes.data()))) {
            Fail();
        }
    }
    // The stream closes before the outfile, which finishes the compound file's structure; the sink
    // is closed last unless closing the outfile already did it.
    void Finish() {
        if (!gsf_->output_close(stream_) ||
            !gsf_->output_close(reinterpret_cast<GsfOutput*>(outfile_)))
            Fail();
        if (!gsf_->output_is_closed(sink_) && !gsf_->output_close(sink_)) Fail();
    }

  private:
    [[noreturn]] void Fail() { throw Exception("The workbook file cannot be written."); }
    const GsfLibrary* gsf_;
    GsfOutput* sink_ = nullptr;
    GsfOutfile* outfile_ = nullptr;
    GsfOutput* stream_ = nullptr;
};

void WriteWorkbook(const XlsSheet& sheet, CompoundFile& file) {
    // The globals are built whole in memory because BOUNDSHEET needs the sheet's position, which
    // is known only once their length is.
    Records globals;
    // The shared texts take at most two bytes a character and three a text.
    globals.Bytes().reserve(4096 + 2 * sheet.Texts().CharCount() + 3 * sheet.Texts().Count() +
                            (sheet.Texts().CharCount() * 2 + 3 * sheet.Texts().Count()) / 8000 * 5);
    Globals(globals);
    globals.Begin(kBoundSheet);
    // Where the sheet's four-byte position is patched in below.
    const std::size_t sheet_position_at = globals.Bytes().size();
    globals.U32(0);
    globals.U16(0);  // visible worksheet
    globals.U8(6);
    globals.U8(0);
    globals.Bytes() += "Sheet1";
    globals.End();
    // base is 0 because the globals begin the stream.
    SharedTexts(globals, sheet.Texts(), sheet.CellCount(), 0);
    Eof(globals);
    // The sheet begins right after the globals' EOF.
    const std::uint32_t sheet_position = static_cast<std::uint32_t>(globals.Bytes().size());
    std::memcpy(&globals.Bytes()[sheet_position_at], &sheet_position, 4);  // little-endian host
    file.Write(globals.Bytes());

    const auto& rows = sheet.Rows();
    // The last row and column are one past the last used: cells only at (2, 3) and (4, 1) give
    // rows 2 to 5 and columns 1 to 4. An empty sheet gives all zeros.
    std::size_t first_row = 0, last_row = 0, first_column = 0, last_column = 0;
    bool any = false;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            if (rows[row][column] == 0) continue;
            if (!any) first_row = row, first_column = column;
            any = true;
            first_column = std::min(first_column, column);
            last_row = row + 1;
            last_column = std::max(last_column, column + 1);
        }
    }
    Records out;
    // Output is flushed once it passes 64 KiB, so this reserve avoids regrowth before the first
    // flush.
    out.Bytes().reserve((1u << 16) + 8192);
    Bof(out, 0x0010);
    out.Begin(kDimensions);
    out.U32(static_cast<std::uint32_t>(first_row));
    out.U32(static_cast<std::uint32_t>(last_row));
    out.U16(static_cast<unsigned>(first_column));
    out.U16(static_cast<unsigned>(last_column));
    out.U16(0);
    out.End();
    out.Begin(kWindow2);
    for (unsigned v : {0x06B6u, 0u, 0u, 64u, 0u, 0u, 0u, 0u, 0u}) out.U16(v);
    out.End();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            std::uint32_t cell = rows[row][column];
            if (cell == 0) continue;
            // Type, length 10, row, column, cell format 15, text index.
            const std::uint16_t head[5] = {kLabelSst, 10, static_cast<std::uint16_t>(row),
                                           static_cast<std::uint16_t>(column), 15};
            const std::uint32_t index = cell - 1;
            // Four bytes of header and ten of data.
            char* record = out.Extend(14);
            std::memcpy(record, head, 10);  // little-endian host
            std::memcpy(record + 10, &index, 4);
        }
        // Flushed only between rows, which bounds memory for large sheets.
        if (out.Bytes().size() > (1u << 16)) {
            file.Write(out.Bytes());
            out.Bytes().clear();
        }
    }
    Eof(out);
    file.Write(out.Bytes());
    file.Finish();
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reports errno as it is at the call, so callers must keep it unchanged until then.
[[noreturn]] void CannotWrite() {
    throw Exception("The workbook file cannot be written: " + AnsiString(std::strerror(errno)));
}

// A new file under a short name of its own in folder, whatever the length of
// the target's name; created only where nothing stands, with the mode the
// process's file mask leaves of 0666.
int CreateTemporary(int folder, std::string& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".~xls";
        // Eight characters, each picked from the 62 letters and digits.
        for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Any error other than a name clash ends the search with errno set; after 100 clashes the
        // function returns -1 with errno EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

void SaveXlsWorkbook(const XlsSheet& sheet, const std::string& path) {
    // The temporary file and the rename both use this folder, so the rename stays within one file
    // system and replaces the target in a single step.
    const int folder = open(Folder(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) CannotWrite();
    std::string temp;
    const int fd = CreateTemporary(folder, temp);
    FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!stream) {
        // Saved because close and unlinkat may change errno before CannotWrite reports it.
        const int error = errno;
        if (fd >= 0) {
            close(fd);
            unlinkat(folder, temp.c_str(), 0);
        }
        close(folder);
        errno = error;
        CannotWrite();
    }
    try {
        {
            CompoundFile file(temp, stream);
            WriteWorkbook(sheet, file);
        }
        // No fsync: the rename already keeps a crash of the program from
        // leaving a partial file under the name, and the save stays quick.
        if (std::fflush(stream) != 0) CannotWrite();
        FILE* done = stream;
        // The stream is cleared before fclose so that the catch below never closes it a second
        // time, even when fclose fails.
        stream = nullptr;
        if (std::fclose(done) != 0 ||
            renameat(folder, temp.c_str(), folder, BaseName(path).c_str()) != 0)
            CannotWrite();
    } catch (...) {
        if (stream) std::fclose(stream);
        // On any failure the temporary file is removed and the target is left as it was.
        unlinkat(folder, temp.c_str(), 0);
        close(folder);
        throw;
    }
    close(folder);
}
