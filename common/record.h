// Writing of fixed-format records: integer fields Iw, fixed-point fields Fw.d, text, and
// the list-directed record (one blank, then the text). Texts are bytes of the file's code
// page; records end with CR LF when written to a file.
#pragma once

#include <cstdint>
#include <cstdio>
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

// Builds one record field by field.
class Record {
public:
    Record() { buf_.reserve(kTypicalRecord); }
    Record& text(std::string_view bytes) { buf_ += bytes; return *this; }
    Record& blanks(int n) { buf_.append(static_cast<size_t>(n > 0 ? n : 0), ' '); return *this; }
    Record& i(std::int64_t value, int width) { appendI(buf_, value, width); return *this; }
    Record& f(double value, int width, int decimals) { appendF(buf_, value, width, decimals); return *this; }
    // Text padded with blanks (or cut) to exactly `width` bytes.
    Record& padded(std::string_view bytes, int width);
    const std::string& str() const { return buf_; }
    size_t size() const { return buf_.size(); }

private:
    static constexpr size_t kTypicalRecord = 136;  // the report's widest lines, without regrowing
    std::string buf_;
};

// A sequential output file of records, each ended by CR LF. The file is truncated when it
// is opened, so nothing of an earlier, longer file survives behind the new records.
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
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace q04
