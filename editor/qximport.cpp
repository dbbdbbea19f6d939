/*
 * Turns one job of an engine job file (Windows-1251 text of two name lines and tables 1 to 4) into
 * a project, and writes a project back out as a job. jobSpans locates the jobs in the file's
 * lines. ImportJob first lets the engine's own checker accept or refuse the chosen job; then
 * Importer reads the name and the tables in order, refusing with a line reference whatever the
 * project cannot hold and noting reals that change when written. ImportCommand and
 * ExportJobCommand wrap these for the command line, each failure with its own exit status.
 */
#include "editor/qximport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

#include "common/codepage.h"
#include "common/engine_rules.h"
#include "common/fields.h"
#include "common/messages.h"
#include "common/safefile.h"
#include "common/textfile.h"
#include "editor/qxcalc.h"
#include "engine/directory1.h"
#include "engine/jobcheck.h"
#include "engine/model.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"

namespace q04::editor {
namespace {

using enginerule::kFieldWidth;
using enginerule::kLineUsed;
constexpr std::size_t kNameChars = enginerule::kNameWidth;
constexpr int kBusbarNode = 1;
constexpr int kCostRegion = 1;
constexpr int kThickWiresRule = 2;
constexpr int kProductionMarks = enginerule::kMaxLines;  // table 3 values 7..22, one per outgoing line

// Exit statuses of the command-line forms.
constexpr int kDone = 0;
// Separate codes let a script tell an unwritten output (1) from an unreadable input (3), a refused
// job (4) and a failed setup (5).
constexpr int kNotWritten = 1;
constexpr int kUnreadable = 3;
constexpr int kRefused = 4;
constexpr int kNotPrepared = 5;

// Cuts a line to the columns the tables use, its first kLineUsed characters; a shorter line is
// kept whole.
std::string tableLine(const std::string& line) { return line.substr(0, std::min(line.size(), kLineUsed)); }

// An empty line counts as blank as well.
bool isBlank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// Where one job lies in the file's lines.
struct JobSpan {
    std::size_t first = 0;   // the first name line
    std::size_t table4 = 0;  // the first table-4 line
    std::size_t end = 0;     // one past the last table-4 line (the blank line or the file's end)
    std::size_t stop = 0;    // one past the job's last line, its blank line included
    bool complete = false;   // the name and tables 1 to 3 are all there
};

// Each job takes its two name lines and tables 1 to 3 as five fixed lines, then table-4 lines up
// to the first blank one. For example, with 12 lines and a blank at index 9, the spans are first
// 0, table4 5, end 9, stop 10.
std::vector<JobSpan> jobSpans(const std::vector<std::string>& lines) {
    std::vector<JobSpan> jobs;
    const std::size_t n = lines.size();
    std::size_t pos = 0;
    while (pos < n) {
        JobSpan job;
        job.first = pos;
        // Fewer than five lines left: the job is still kept, incomplete, with every span at the
        // file's end, so it is counted.
        if (pos + 5 > n) {
            job.table4 = job.end = job.stop = n;
            jobs.push_back(job);
            break;
        }
        job.complete = true;
        job.table4 = pos + 5;
        std::size_t p = job.table4;
        while (p < n && !isBlank(tableLine(lines[p]))) ++p;
        job.end = p;
        job.stop = p < n ? p + 1 : n;
        jobs.push_back(job);
        // Whatever follows up to the next "*" or ":" line lies between the jobs.
        p = job.stop;
        while (p < n && (lines[p].empty() || (lines[p][0] != '*' && lines[p][0] != ':'))) ++p;
        if (p >= n) break;
        pos = p + 1;
    }
    return jobs;
}

// Messages are built in Windows-1251 from this file's UTF-8 literals and converted back with
// FromCp1251 before they are shown.
std::string text(const char* utf8) { return cp1251(utf8); }

std::string lineRef(std::size_t index) { return text("Строка ") + std::to_string(index + 1) + text(" файла задания: "); }

// The job as the engine's reader sees it, against the directory files in `engineDir`: nothing
// when it accepts the job; otherwise the engine's record of the refusal (Windows-1251), a
// refused value's line after it.
std::optional<std::string> engineRefusal(const std::vector<std::string>& jobLines, int jobNumber,
                                         const std::string& engineDir) {
    using Kind = engine::JobRefusal::Kind;
    // The checker reads the engine's reference files through this callback, each name joined to
    // engineDir.
    const engine::ReferenceFiles files = [&](const std::string& name) { return readFileBytes(engineDir + name); };
    const std::optional<engine::JobRefusal> refusal = engine::checkJob(jobLines, files, jobNumber);
    if (!refusal) return std::nullopt;
    if (refusal->kind == Kind::References)
        return text("Справочные файлы расчётной программы не читаются.");
    // The record is trimmed on both sides; for an all-blank record find_first_not_of gives npos,
    // which min clamps to an empty result.
    const std::string_view record = trimRight(refusal->message);
    std::string found(record.substr(std::min(record.size(), record.find_first_not_of(' '))));
    if (refusal->kind == Kind::Conversion || refusal->kind == Kind::Value) {
        // The line as the reader took it: the two name lines and tables 1 to 3 come first.
        const std::size_t index = refusal->table == 4 ? 4 + static_cast<std::size_t>(refusal->row)
                                                      : 1 + static_cast<std::size_t>(refusal->table);
        if (index < jobLines.size()) found += text("\nСтрока: ") + std::string(trimRight(tableLine(jobLines[index])));
    }
    return text("Задание не принято расчётной программой:\n") + found;
}

// The mark's name in WireMarks, or "" for a number outside the list.
std::string markName(int number) {
    const auto& marks = refdata::WireMarks();
    // Mark codes count from 1, so 0 or a code past the list gives an empty name.
    return number >= 1 && number <= marks.Count() ? marks.At(number - 1).Mark : std::string();
}

std::string asWritten(float value) { return enginerule::jobReal(value); }

// Values of one table line; the engine has accepted it, so every field converts.
struct Fields {
    std::vector<std::int64_t> ints;  // from 1; reals read as 0 here
    std::vector<float> reals;        // from 1; only the positions asked for
    std::string line;

    std::int64_t operator[](int i) const { return ints[static_cast<std::size_t>(i)]; }
    float real(int i) const { return reals[static_cast<std::size_t>(i)]; }
    // Tells whether a '+' stands before field i's value; tables 1 and 4 read meaning from it.
    bool plus(int i) const { return plusBeforeValue(line, i); }
};

// Reads count fixed-width fields, those in realPositions as reals and the rest as 32-bit integers;
// a field that does not convert reads as 0. Positions are 1-based, index 0 stays unused.
Fields fieldsOf(const std::string& raw, int count, std::initializer_list<int> realPositions) {
    Fields f;
    f.line = tableLine(raw);
    f.ints.assign(static_cast<std::size_t>(count) + 1, 0);
    f.reals.assign(static_cast<std::size_t>(count) + 1, 0.0f);
    FieldCursor c(f.line, kFieldWidth);
    for (int i = 1; i <= count; ++i) {
        const std::string_view field = c.next();
        if (std::find(realPositions.begin(), realPositions.end(), i) != realPositions.end())
            f.reals[static_cast<std::size_t>(i)] = parseRealField(field).value_or(0.0f);
        else
            f.ints[static_cast<std::size_t>(i)] = parseIntField(field, INT32_MIN, INT32_MAX).value_or(0);
    }
    return f;
}

int toInt(std::int64_t v) { return static_cast<int>(v); }

// Builds the project from one job, name first, then tables 1 to 4. The first refusal stops the
// work and leaves its message in message_; notes_ collect what is imported with a change. The
// lines and the span are held by reference, so they must outlive the Importer.
class Importer {
public:
    Importer(const std::vector<std::string>& lines, const JobSpan& job, int crossSections)
        : lines_(lines), job_(job), n_(crossSections) {}

    TImportResult run() {
        TImportResult result;
        // The short-circuit order matters: a table is read only after every earlier one has
        // succeeded.
        if (!name() || !table1() || !table2() || !table3() || !table4()) {
            result.Message = FromCp1251(message_);
            return result;
        }
        result.Ok = true;
        // Notes are handed over only with a successful import.
        for (const std::string& note : notes_) result.Notes << FromCp1251(note);
        result.Project = std::move(p_);
        return result;
    }

private:
    bool refuse(std::size_t index, const std::string& why) {
        message_ = lineRef(index) + why;
        return false;
    }
    // Notes a real whose written form, read back, is a different number. A written form that does
    // not parse gives no note, because value_or returns the value itself.
    void noteReal(std::size_t index, float value, const char* what) {
        const std::string written = asWritten(value);
        if (parseRealField(written).value_or(value) == value) return;
        char exact[64];
        std::snprintf(exact, sizeof exact, "%g", double{value});
        notes_.push_back(lineRef(index) + text(what) + " " + exact + text(" записывается в задание проекта как ") +
                         written + text(" (один знак после точки)."));
    }

    // The name joins both name lines, each cut to kNameChars: the first is padded so that the
    // second starts at a fixed column. When the second is blank, the first stands alone, trimmed.
    bool name() {
        // A control character (a lone carriage return, say) cannot stand in a project file's
        // value: it is kept as a blank, as the report shows it.
        auto blanked = [](std::string line) {
            for (char& c : line)
                if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = ' ';
            return line;
        };
        std::string first = blanked(lines_[job_.first]), second = blanked(lines_[job_.first + 1]);
        if (isBlank(second)) {
            p_.Name = std::string(trimRight(first.substr(0, std::min(first.size(), kNameChars))));
        } else {
            first.resize(kNameChars, ' ');
            p_.Name = first + std::string(trimRight(second.substr(0, std::min(second.size(), kNameChars))));
        }
        return true;
    }

    // Table 1 is the job's third line. A power written with '+', or one outside the project's
    // power list, is refused before the power is stored.
    bool table1() {
        const std::size_t at = job_.first + 2;
        const Fields f = fieldsOf(lines_[at], 9, {});
        p_.NumbTP = toInt(f[1]);
        p_.bNewBuild = f[2] == 0;
        p_.TransNumb = toInt(f[3]);
        if (f.plus(4))
            return refuse(at, text("трансформатор по ГОСТ 401-41 (\"+\" перед мощностью) проект не хранит."));
        if (IndexOfPower(toInt(f[4])) < 0)
            return refuse(at, text("мощность трансформатора ") + std::to_string(f[4]) +
                                  text(" кВА в проекте не предусмотрена."));
        p_.FixPower = toInt(f[4]);
        p_.WireSplice = toInt(f[5]);  // 0 star-star, 1 "Тр/Зв"
        p_.TypeLoading = toInt(f[6]);
        p_.Zone = toInt(f[7]);
        p_.MidTemp = toInt(f[8]);
        p_.bPhase = toInt(f[9]);
        return true;
    }

    bool table2() {
        const std::size_t at = job_.first + 3;
        // The project holds exactly kWireMarkRecords cross-sections. A directory of another size
        // is refused before any field is read, so the field positions below can rely on n_.
        if (n_ != kWireMarkRecords)
            return refuse(at, text("число сечений в справочнике не совпадает с числом сечений проекта."));
        // Table 2 holds n_ mark codes, then n_ allowed flags (0 means allowed), the maximum
        // profile, the cost region and two reals; with n_ = 10 that is 24 fields, the reals at 23
        // and 24.
        const Fields f = fieldsOf(lines_[at], 2 * n_ + 4, {2 * n_ + 3, 2 * n_ + 4});
        for (int i = 0; i < n_; ++i) {
            TProfileWires& mark = p_.WMark[static_cast<std::size_t>(i)];
            mark.Section = refdata::SectionOf(i);
            mark.MarkCode = toInt(f[i + 1]);
            mark.MarkName = markName(mark.MarkCode);
            mark.Allowed = f[n_ + i + 1] == 0;
        }
        p_.MaxNumbProfile = toInt(f[2 * n_ + 1]);
        if (f[2 * n_ + 2] != kCostRegion)
            return refuse(at, text("район стоимости строительства ") + std::to_string(f[2 * n_ + 2]) +
                                  text(" (таблица 2, раздел 3, графа 2) проект не хранит: в проекте всегда район 1."));
        p_.NegProfitF = f.real(2 * n_ + 3);
        p_.NegProfitL = f.real(2 * n_ + 4);
        noteReal(at, p_.NegProfitF, "допустимая потеря напряжения в фазных проводах");
        noteReal(at, p_.NegProfitL, "допустимая потеря напряжения от осветительной нагрузки");
        return true;
    }

    // Fields 4 to 6 are flags where 0 means yes. Fields 7 onward hold one production mark per
    // outgoing line; they are kept in production_ until table 4 shows how many lines exist.
    bool table3() {
        const std::size_t at = job_.first + 4;
        const Fields f = fieldsOf(lines_[at], 6 + kProductionMarks, {});
        p_.TypeZach = toInt(f[1]);
        p_.Span = toInt(f[2]);
        p_.MinZone = toInt(f[3]);
        p_.bIncSection = f[4] == 0;
        p_.bReplDevice = f[5] == 0;
        p_.bSelStandard = f[6] == 0;
        for (int c = 1; c <= kProductionMarks; ++c) production_[static_cast<std::size_t>(c - 1)] = f[6 + c] != 0;
        return true;
    }

    // One given wire of values 16..21; nothing when it is not given.
    std::optional<TProfileWires> wire(std::int64_t mark, std::int64_t section) const {
        if (mark == 0 && section == 0) return std::nullopt;
        TProfileWires w;
        w.Section = refdata::SectionOf(toInt(section) - 1);
        return w;
    }

    // Reads each table-4 line either as a section or as a second consumer group and refuses what
    // the project cannot hold. It then groups the sections into lines by walking each one up to a
    // section that starts at the busbar.
    bool table4() {
        struct Row {
            std::size_t at;
            TParcel parcel;
        };
        std::vector<Row> rows;
        std::map<int, std::size_t> sectionEndingAt;  // end node -> position in rows
        for (std::size_t at = job_.table4; at < job_.end; ++at) {
            const Fields f = fieldsOf(lines_[at], 21, {6});
            TUserKnot user;
            user.code = toInt(f[4]);
            user.numb = toInt(f[5]);
            user.FixPower = f.real(6);
            user.bSpecific = f.plus(6);
            user.WorkCurrent = toInt(f[10]);
            user.InitCurrent = toInt(f[11]);
            user.PowerFactor = toInt(f[12]);
            user.InitLegVoltage = toInt(f[13]);
            user.WorkLegVoltage = toInt(f[14]);
            user.bED = f[10] != 0 || f[11] != 0 || f[12] != 0 || f[13] != 0 || f[14] != 0;
            noteReal(at, user.FixPower, "нагрузка одного потребителя");

            if (f[1] == 0) {  // extra consumers at the end node of the section above
                TParcel& s = rows.back().parcel;
                // After one extra row, Ucount already equals kUserGroups, so a further extra row
                // for the same section is refused.
                if (s.Ucount >= kUserGroups)
                    return refuse(at, text("третья группа потребителей на участке ") + std::to_string(s.Beg) + "-" +
                                          std::to_string(s.End) + text("; в проекте не более двух групп на участок."));
                s.Ucount = kUserGroups;
                s.Users[1] = user;
                continue;
            }
            TParcel s(toInt(f[1]));
            s.End = toInt(f[2]);
            s.Length = toInt(f[3]);
            s.Users[0] = user;
            // Codes 1 and 3 are refused. Code 2 sets the thick-wires rule; any other code leaves
            // it off.
            if (f[7] == 1 || f[7] == 3)
                return refuse(at, text("код участка ") + std::to_string(f[7]) +
                                      text(" (нулевой провод сечением фазного) проект не хранит: только 0 или 2."));
            s.bSection = f[7] == kThickWiresRule;
            s.bChangeMarks = f[8] != 0;
            // An empty lighting field: the engine's default of 3 W per metre, written out.
            FieldCursor c(f.line, kFieldWidth);
            std::string_view lightField;
            for (int i = 1; i <= 9; ++i) lightField = c.next();
            const bool lightDefault = isBlank(lightField) && !f.plus(9) &&
                                      std::count(f.line.begin(), f.line.end(), ',') >= 9;
            s.LighDemand = lightDefault ? 3 * s.Length : toInt(f[9]);
            s.bIncLamp = !f.plus(9);
            // Given wires: the phase wire's mark, cross-sections of all three.
            for (TProfileWires& w : s.Wires) w.Section = 0;
            // A phase count of 0 is taken as 1.
            s.PhaseNumb = f[15] != 0 ? toInt(f[15]) : 1;
            const auto phase = wire(f[16], f[17]);
            if (phase) {
                s.Wires[PhaseWire] = *phase;
                s.Wires[PhaseWire].MarkCode = toInt(f[16]);
                s.Wires[PhaseWire].MarkName = markName(toInt(f[16]));
                // The cable flag follows from the phase mark lying in the cable range; without a
                // given phase wire it keeps its default.
                s.bCable = f[16] >= refdata::kFirstCableMark && f[16] <= refdata::kLastCableMark;
            }
            const char* names[] = {nullptr, "нулевого", "фонарного"};
            for (const SectionWire which : {NeutralWire, LampWire}) {
                // Each wire's mark and section are the fields at 16 + 2 * which and the one after
                // it; the neutral and lamp wires, indexed 1 and 2 as in names, use fields 18-19
                // and 20-21.
                const int v = 16 + 2 * which;
                const auto given = wire(f[v], f[v + 1]);
                if (!given) continue;
                if (!phase)
                    return refuse(at, text("сечение ") + text(names[which]) +
                                          text(" провода задано без фазного провода; проект так не хранит."));
                if (f[v] != f[16])
                    return refuse(at, text("марка ") + text(names[which]) + text(" провода (") + std::to_string(f[v]) +
                                          text(") отличается от марки фазного (") + std::to_string(f[16]) +
                                          text("); у участка проекта одна марка."));
                s.Wires[which] = *given;
            }
            // A node may end only one section. The map also lets the line grouping find a
            // section's parent from its start node.
            const auto [it, fresh] = sectionEndingAt.emplace(s.End, rows.size());
            if (!fresh)
                return refuse(at, text("узел ") + std::to_string(s.End) + text(" уже конец участка в строке ") +
                                      std::to_string(rows[it->second].at + 1) +
                                      text("; номера узлов в проекте не должны повторяться."));
            rows.push_back({at, s});
        }
        // Lines: the subtree of every section that starts at the busbar, in table order.
        std::vector<int> lineOf(rows.size(), -1);
        int lines = 0;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].parcel.Beg == kBusbarNode) lineOf[r] = lines++;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::size_t up = r;
            // The step count bounds the walk: in a loop of sections no ancestor ever has a line,
            // so after more steps than there are rows the section is refused. A start node that no
            // section ends at is a break and is refused too.
            for (std::size_t steps = 0; lineOf[up] < 0; ++steps) {
                const auto parent = sectionEndingAt.find(rows[up].parcel.Beg);
                if (parent == sectionEndingAt.end() || steps > rows.size())
                    return refuse(rows[r].at, text("участок ") + std::to_string(rows[r].parcel.Beg) + "-" +
                                                  std::to_string(rows[r].parcel.End) +
                                                  text(" не питается от шин ТП (узел 1): сеть замкнута либо имеет разрыв."));
                up = parent->second;
            }
            lineOf[r] = lineOf[up];
        }
        for (int l = 0; l < lines; ++l) p_.AddLine().Numb = l + 1;
        for (std::size_t r = 0; r < rows.size(); ++r)
            p_.Lines[static_cast<std::size_t>(lineOf[r])].Parcels.push_back(rows[r].parcel);
        for (int c = 1; c <= kProductionMarks; ++c) {
            const bool marked = production_[static_cast<std::size_t>(c - 1)];
            if (c <= lines && c <= kMaskLines)
                p_.SetLineMask(c, !marked);
            else if (marked)
                notes_.push_back(lineRef(job_.first + 4) + text("признак производственных потребителей линии ") +
                                 std::to_string(c) + text(" не перенесён: в задании ") + std::to_string(lines) +
                                 text(" линий."));
        }
        return true;
    }

    const std::vector<std::string>& lines_;
    const JobSpan& job_;
    const int n_;
    TQuorv04_Project p_;
    std::string message_;
    std::vector<std::string> notes_;
    std::array<bool, kProductionMarks> production_{};
};

void printError(const QString& text) { PrintError(text); }

}  // namespace

// Counts the jobs that jobSpans finds, an incomplete trailing one included.
int JobCountOf(const std::string& text) { return static_cast<int>(jobSpans(splitLines(text)).size()); }

TImportResult ImportJob(const std::string& fileText, int jobNumber, const std::string& engineDir) {
    TImportResult result;
    // A job written in a UTF-8 editor is taken as such: Windows-1251 Cyrillic text is never
    // valid UTF-8, so a file that decodes as UTF-8 with letters beyond ASCII is UTF-8.
    std::string text = fileText;
    // A text with no byte above 0x7F is left as it is. When the UTF-8 conversion fails, the text
    // is taken as Windows-1251 unchanged.
    if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        if (std::optional<std::string> converted = encode(text, CodePage::Cp1251)) text = std::move(*converted);
    const std::vector<std::string> lines = splitLines(text);
    const std::vector<JobSpan> jobs = jobSpans(lines);
    if (jobs.empty()) {
        result.Message = QStringLiteral("Файл задания пуст.");
        return result;
    }
    // Job numbers count from 1.
    if (jobNumber < 1 || jobNumber > static_cast<int>(jobs.size())) {
        result.Message = QStringLiteral("В файле заданий: %1; задания %2 в нём нет.").arg(jobs.size()).arg(jobNumber);
        return result;
    }
    const JobSpan& job = jobs[static_cast<std::size_t>(jobNumber - 1)];
    const auto begin = lines.begin() + static_cast<std::ptrdiff_t>(job.first);
    const auto end = lines.begin() + static_cast<std::ptrdiff_t>(job.stop);
    // The checker sees only this job's lines, its trailing blank included, together with the job's
    // number as given.
    if (auto refused = engineRefusal(std::vector<std::string>(begin, end), jobNumber, engineDir)) {
        result.Message = FromCp1251(*refused);
        return result;
    }
    // The reader accepted the job, so directory 1 reads.
    const engine::ReferenceFiles files = [&](const std::string& name) { return readFileBytes(engineDir + name); };
    const std::optional<engine::Directory1> directory = engine::readDirectory1(files);
    // A directory that does not read gives 0 sections, which table2 then compares with
    // kWireMarkRecords.
    return Importer(lines, job, directory ? directory->dirConst(engine::DirConst::Sizes) : 0).run();
}

// Reads the whole file as bytes into text. A directory, a failed open or a read error gives false,
// with the system reason in *error when error is given. errno is cleared first so that a stale
// value is not reported; when it stays 0, EIO is used.
bool ReadJobFile(const QString& path, std::string& text, QString* error) {
    QFile file(path);
    const auto fail = [&](int reason) {
        if (error) *error = QStringLiteral("Не читается файл %1: %2").arg(ShownPath(path), SystemReason(reason));
        return false;
    };
    if (QFileInfo(path).isDir()) return fail(EISDIR);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) return fail(errno ? errno : EIO);
    text = file.readAll().toStdString();
    if (file.error() != QFileDevice::NoError) return fail(EIO);
    return true;
}

// Imports job jobNumber of jobPath into projectPath and reports on standard error; notes are
// printed but do not fail the import. The engine files are extracted before the job is checked,
// because the checker reads them from the work directory.
int ImportCommand(const QString& jobPath, const QString& projectPath, int jobNumber) {
    std::string text;
    QString error;
    if (!ReadJobFile(jobPath, text, &error)) {
        printError(error);
        return kUnreadable;
    }
    // The engine's directories, written to a private work directory of their own.
    refdata::TMainReg reg;
    if (reg.WorkDir().empty() || !reg.EngineFiles().ExtractAll(&error)) {
        printError(error.isEmpty() ? QStringLiteral("Не удаётся создать рабочий каталог во временном каталоге") : error);
        return kNotPrepared;
    }
    const TImportResult result = ImportJob(text, jobNumber, reg.WorkDir());
    if (!result.Ok) {
        printError(result.Message);
        return kRefused;
    }
    for (const QString& note : result.Notes) printError(note);
    // Never over the job being imported.
    QString refused;
    if (!MayWriteFile(projectPath, &refused, {{jobPath}})) {
        printError(refused);
        return kNotWritten;
    }
    QString saveError;
    if (!result.Project.SaveToFile(projectPath, &saveError)) {
        printError(saveError);
        return kNotWritten;
    }
    return kDone;
}

// Writes a project as a job file. The project must load, pass CheckProject and get a node
// numbering before JobText is built, and the write refuses to replace the project file itself.
int ExportJobCommand(const QString& projectPath, const QString& jobPath) {
    TQuorv04_Project project;
    QString error;
    if (!project.LoadFromFile(projectPath, &error)) {
        printError(error);
        return kUnreadable;
    }
    if (const auto failed = CheckProject(project)) {
        printError(*failed);
        return kRefused;
    }
    if (!NodeNumbering(project)) {
        printError(TooManyNodesMessage());
        return kRefused;
    }
    const std::string job = JobText(project);
    QString writeError;
    if (WriteFileSafely(jobPath, QByteArrayView(job.data(), static_cast<qsizetype>(job.size())), &writeError,
                        {{projectPath}}))
        return kDone;
    printError(writeError);
    return kNotWritten;
}

}  // namespace q04::editor
