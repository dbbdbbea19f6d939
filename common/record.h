// Writing of fixed-format records: integer fields Iw, fixed-point fields Fw.d, text, and
// the list-directed record (one blank, then the text). Texts are bytes of the file's code
// page; records end with CR LF when written to a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace q04 {

// Iw: right-aligned in `width`; a value that does not fit is a field of asterisks.
std::string formatI(std::int64_t value, int width);

// Fw.d: rounded correctly to `decimals` places, right-aligned; the leading zero of a value
// below 1 is dropped when only that makes it fit; a value that still does not fit is a
// field of asterisks. A value that rounds to zero is written without a minus sign.
std::string formatF(double value, int width, int decimals);

// The same, appended to a record being built.
void appendI(std::string& out, std::int64_t value, int width);
void appendF(std::string& out, double value, int width, int decimals);

// The same, written into exactly `width` bytes at `field` (width >= 1).
void putI(char* field, std::int64_t value, int width);
void putF(char* field, double value, int width, int decimals);

// Builds one record field by field. Records are short: they are built on the stack and move
// to the heap only when one grows beyond kInline bytes.
class Record {
public:
    Record() = default;
    Record& text(std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
        return *this;
    }
    Record& blanks(int n) {
        if (n > 0) std::memset(grow(static_cast<size_t>(n)), ' ', static_cast<size_t>(n));
        return *this;
    }
    Record& i(std::int64_t value, int width) {
        if (width > 0) putI(grow(static_cast<size_t>(width)), value, width);
        return *this;
    }
    Record& f(double value, int width, int decimals) {
        if (width > 0) putF(grow(static_cast<size_t>(width)), value, width, decimals);
        return *this;
    }
    // Text padded with blanks (or cut) to exactly `width` bytes.
    Record& padded(std::string_view bytes, int width);
    // Writes "+" on the blank in front of the value of the field that starts at `fieldStart`
    // (a field whose value fills it, or a field of blanks, keeps no sign).
    Record& plusInFront(size_t fieldStart);
    std::string_view str() const { return {heap_.empty() ? inline_ : heap_.data(), size_}; }
    size_t size() const { return size_; }

private:
    static constexpr size_t kInline = 256;  // above the report's widest lines
    // `n` more bytes at the end of the record, to be written by the caller.
    char* grow(size_t n) {
        if (heap_.empty() && size_ + n <= kInline) {
            char* at = inline_ + size_;
            size_ += n;
            return at;
        }
        return growOnHeap(n);
    }
    char* growOnHeap(size_t n);
    char inline_[kInline];
    size_t size_ = 0;
    std::string heap_;  // the whole record once it no longer fits inline_
};

// A sequential output file of records, each ended by CR LF. The file is truncated when it
// is opened, so nothing of an earlier, longer file survives behind the new records. Records
// are collected in memory and written in pieces of about 64 KiB; close() writes the rest.
class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    void write(std::string_view record);
    void write(const Record& record) { write(record.str()); }
    // List-directed record: one blank, then the text.
    void writeList(std::string_view text);
    bool failed() const { return failed_; }

private:
    static constexpr size_t kFlushAt = 64 * 1024;
    static constexpr size_t kTypicalMaxRecord = 256;
    void flush();
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::string pending_;
};

}  // namespace q04
