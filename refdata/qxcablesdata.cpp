/*
 * Reads and writes a list of cables kept as ";"-separated text lines, each holding a mark, a
 * material index and an insulation index, both 0 or 1. CableFileToRead picks the user's file
 * first, then the one beside the program, then the default carried as a Qt resource;
 * SaveToUserFile always writes the user's file. TCableList keeps items_ in file order, and the
 * positions that Add and IndexOfMark return are indices into it.
 */
#include "refdata/qxcablesdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cassert>
#include <charconv>

#include "common/codepage.h"
#include "common/safefile.h"
#include "common/textfile.h"

// The default directory is compiled into this library by rcc under the name "cables"; a static
// library drops its registration unless something refers to it, so it is done here.
static void initDefaultCables() {
    // A function-local static is initialised only once, even with several threads, so the resource
    // is registered once however often this is called.
    static const bool done = [] {
        Q_INIT_RESOURCE(cables);
        return true;
    }();
    (void)done;
}

namespace q04::refdata {
namespace {

// The unsigned comparison treats space, tab, CR, LF and other control bytes as blanks, while bytes
// from 0x80 up (Windows-1251 letters) are kept.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlankOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

// The decimal integer at the start of `field` (blanks and a sign before it allowed); 0 when
// the field does not start with one, -1 when it does not fit (so the line counts as damaged).
long long leadingInteger(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
    // std::from_chars accepts "-" but not "+", so the plus is skipped here.
    if (field.starts_with('+')) field.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec == std::errc::result_out_of_range) return -1;
    // Examples: "1" gives 1, " 1x" gives 1 (parsing stops at x), "abc" or "" gives 0, and a
    // 25-digit number gives -1.
    return ec == std::errc() ? value : 0;
}

// The first three ";"-separated fields of a trimmed line, empty ones kept; false when the
// line has fewer.
bool firstThreeFields(std::string_view line, std::string_view (&fields)[3]) {
    // Trace of "AB;1;0;x": "AB", "1", then "0", with the rest ignored. "AB;1" fails at the second
    // field, but "AB;1;" succeeds with an empty third field, which leadingInteger reads as 0.
    for (int i = 0; i < 3; ++i) {
        const size_t end = line.find(';');
        if (end == std::string_view::npos && i < 2) return false;
        fields[i] = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    }
    return true;
}

// This also rejects the -1 that leadingInteger returns on overflow.
bool isIndex(long long value) { return value == 0 || value == 1; }

}  // namespace

const std::array<std::string, 2>& ConductorNames() {
    // Built once and encoded in Windows-1251.
    static const std::array<std::string, 2> names{cp1251("алюминиевый"), cp1251("медный")};
    return names;
}

const std::array<std::string, 2>& InsulationNames() {
    static const std::array<std::string, 2> names{cp1251("пропитанная бумага"), cp1251("сшитый полиэтилен")};
    return names;
}

// exeDir must already end with a separator.
std::string CableFilePath(const std::string& exeDir) { return exeDir + "base_cable.dat"; }

std::string UserCableFilePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QFile::encodeName(dir + QStringLiteral("/base_cable.dat")).toStdString();
}

std::string DefaultCableFilePath() {
    initDefaultCables();
    return ":/defaults/base_cable.dat";
}

// Only existence is tested, so an existing but damaged or unreadable user file is still chosen
// over the others.
std::string CableFileToRead(const std::string& exeDir) {
    for (std::string path : {UserCableFilePath(), CableFilePath(exeDir)})
        if (QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(path)))) return path;
    return DefaultCableFilePath();
}

bool SaveToUserFile(const TCableList& list, QString* error) {
    const std::string path = UserCableFilePath();
    const QString dir = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
    if (!QDir().mkpath(dir)) {
        if (error) *error = QString::fromUtf8("Не удаётся создать папку %1").arg(dir);
        return false;
    }
    return list.Save(path, error);
}

// A leading space or a control byte would be stripped by trimmed on load, and a ";" would split
// the fields, so such a mark would not read back as saved.
bool IsStorableMark(std::string_view mark) {
    if (!mark.empty() && mark.front() == ' ') return false;
    for (char c : mark) {
        if (c == ';' || static_cast<unsigned char>(c) < ' ') return false;
    }
    return true;
}

bool TCableList::Load(const std::string& path) {
    fileName_ = path;
    // Through QFile, which also reads the directory the program carries (":/...").
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // fileName_ is already set, but items_ is cleared only after a successful read, so a failed
    // load keeps the previous list.
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    const std::string bytes = data.toStdString();
    items_.clear();
    for (const auto& rawLine : splitLines(bytes)) {
        std::string_view fields[3];
        if (!firstThreeFields(trimmed(rawLine), fields)) continue;
        const long long material = leadingInteger(fields[1]);
        const long long insulation = leadingInteger(fields[2]);
        // Unusable lines are skipped silently; a file with none left still loads, as an empty
        // list.
        if (!isIndex(material) || !isIndex(insulation)) continue;
        Add({std::string(fields[0]), static_cast<std::int16_t>(material), static_cast<std::int16_t>(insulation)});
    }
    return true;
}

bool TCableList::Save(const std::string& path, QString* error) const {
    std::string text;
    for (const auto& cable : items_) {
        // The CR of each "\r\n" is removed again on load by trimmed.
        text += cable.Mark + ";" + std::to_string(cable.Material) + ";" + std::to_string(cable.Insulation) + "\r\n";
    }
    return WriteFileSafely(QFile::decodeName(QByteArray::fromStdString(path)),
                           QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), error);
}

int TCableList::Add(const TCable& cable) {
    items_.push_back(cable);
    return Count() - 1;
}

void TCableList::DeleteAt(int position) {
    // An out-of-range position is ignored here, whereas Replace and At assert.
    if (position < 0 || position >= Count()) return;
    items_.erase(items_.begin() + position);
}

void TCableList::Replace(int position, const TCable& cable) {
    // The assert is compiled out under NDEBUG.
    assert(position >= 0 && position < Count() && "cable position out of range");
    items_[position] = cable;
}

int TCableList::IndexOfMark(std::string_view mark) const {
    for (int i = 0; i < Count(); ++i) {
        // Exact byte comparison, and the first match wins.
        if (items_[i].Mark == mark) return i;
    }
    return -1;
}

int TCableList::TypeCodeOf(std::string_view mark) const {
    const int i = IndexOfMark(mark);
    // An unknown mark gives 0.
    return i < 0 ? 0 : items_[i].TypeCode();
}

const TCable& TCableList::At(int position) const {
    assert(position >= 0 && position < Count() && "cable position out of range");
    return items_[position];
}

}  // namespace q04::refdata
