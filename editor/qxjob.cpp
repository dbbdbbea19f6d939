/*
 * Turns a project into the engine's job text, checks a project before a run, renumbers nodes when
 * lines share node numbers, and reads the engine's output back into findings and a summary.
 * JobText writes two name lines, tables 1 to 3, then one table 4 line for each section plus one
 * for each second consumer group, with node numbers from NodeNumbering through
 * TNodeMap::EngineNodeOf. WriteJobFile puts that text at the job path. FindDiagnostics needs the
 * caller to fill TEngineFindings::NameLines first, because it finds the job's part of the output
 * by the engine's echo of those lines. RunSummary turns the findings and the node map into text,
 * and WriteRunText sends that text to a file or to standard output.
 */
#include "editor/qxjob.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "common/codepage.h"
#include "common/engine_rules.h"
#include "common/engine_texts.h"
#include "common/safewrite.h"
#include "common/systemtext.h"
#include "editor/qxjobcheck.h"
#include "refdata/carried.h"
#include "refdata/qxwiresdata.h"

namespace q04::editor {
namespace {

constexpr std::size_t kNameLineChars = enginerule::kNameWidth;
constexpr int kBusbarNode = 1;
// One mark for each of the engine's outgoing lines; table 3 always carries exactly this many.
constexpr int kProductionMarks = enginerule::kMaxLines;  // table 3 values 7..22, one per outgoing line
constexpr int kCostRegion = 1;        // table 2 value 22; the costs do not depend on it
// Written as the section's rule when bSection is set, and 0 otherwise.
constexpr int kThickWiresRule = 2;    // table 4 value 7: phase and neutral of at least 35 mm2
const char* const kLineEnd = "\r\n";

// ---- job lines: every value followed by a comma -----------------------------------------------

void putInt(std::string& line, int value) {
    line += std::to_string(value);
    line += ',';
}

void putFlag(std::string& line, bool set) { line += set ? "1," : "0,"; }

// The number's format comes from enginerule::jobReal; callers pass bSpecific as the plus flag.
void putReal(std::string& line, float value, bool plus) {
    line += enginerule::jobReal(value, plus);
    line += ',';
}

// Always five values, all 0 unless the consumer has bED set.
void putMotor(std::string& line, const TUserKnot& user) {
    for (const int value : {user.WorkCurrent, user.InitCurrent, user.PowerFactor, user.InitLegVoltage,
                            user.WorkLegVoltage})
        putInt(line, user.bED ? value : 0);
}

std::string table1(const TQuorv04_Project& p) {
    std::string line;
    putInt(line, p.NumbTP);
    // The engine's flag runs the other way: 0 for a new build, 1 for an existing one.
    putInt(line, p.bNewBuild ? 0 : 1);
    putInt(line, p.TransNumb);
    putInt(line, p.FixPower);
    // Any non-zero splice is written as 1, so an import cannot tell the non-zero kinds apart.
    putInt(line, p.WireSplice == 0 ? 0 : 1);
    putInt(line, p.TypeLoading);
    putInt(line, p.Zone);
    putInt(line, p.MidTemp);
    putInt(line, p.bPhase);
    return line;
}

std::string table2(const TQuorv04_Project& p) {
    std::string line;
    for (const TProfileWires& mark : p.WMark) putInt(line, mark.MarkCode);
    // All mark codes come first, then one flag per mark, set when the mark is not allowed.
    for (const TProfileWires& mark : p.WMark) putFlag(line, !mark.Allowed);
    putInt(line, p.MaxNumbProfile);
    putInt(line, kCostRegion);
    putReal(line, p.NegProfitF, /*plus=*/false);
    putReal(line, p.NegProfitL, /*plus=*/false);
    return line;
}

std::string table3(const TQuorv04_Project& p) {
    std::string line;
    putInt(line, p.TypeZach);
    putInt(line, p.Span);
    putInt(line, p.MinZone);
    // These three flags are also inverted: 1 means the project's option is off.
    putFlag(line, !p.bIncSection);
    putFlag(line, !p.bReplDevice);
    putFlag(line, !p.bSelStandard);
    // Line c of the engine is the c-th line of the project (each starts at the busbar); its
    // mark is the "production" bit of that line's number.
    int marks = 0;
    // The first kProductionMarks lines fill the marks in project order, whatever their numbers. A
    // line is marked when its number lies in 1..kMaskLines and its mask is clear. For example,
    // with two lines where only the second has its mask cleared, the marks begin "0,1,0,".
    for (const TParcelList& l : p.Lines) {
        if (marks == kProductionMarks) break;
        putFlag(line, l.Numb >= 1 && l.Numb <= kMaskLines && !p.IsLineMaskSet(l.Numb));
        ++marks;
    }
    // Pads with zeros, so table 3 always has the same number of values.
    for (; marks < kProductionMarks; ++marks) putFlag(line, false);
    return line;
}

// Mark number and cross-section number of a given wire, or nothing when it has no nominal
// cross-section.
std::optional<std::pair<int, int>> givenWire(const TParcel& s, SectionWire wire) {
    // The mark written is always the phase wire's, for the neutral and the lamp wire too. The
    // cross-section number is its one-based position in the table of sections.
    const int position = refdata::IndexOfSection(s.Wires[wire].Section);
    if (position < 0) return std::nullopt;
    return std::pair{s.Wires[PhaseWire].MarkCode, position + 1};
}

void putGivenWires(std::string& line, const TParcel& s) {
    const auto phase = givenWire(s, PhaseWire);
    // Without a given phase wire, or with a phase count outside 1..3, all seven wire values are 0,
    // so any neutral or lamp wire is dropped as well.
    if (!phase || s.PhaseNumb < 1 || s.PhaseNumb > 3) {
        for (int i = 0; i < 7; ++i) putInt(line, 0);
        return;
    }
    putInt(line, s.PhaseNumb);
    for (const SectionWire wire : {PhaseWire, NeutralWire, LampWire}) {
        const auto given = givenWire(s, wire);
        putInt(line, given ? given->first : 0);
        putInt(line, given ? given->second : 0);
    }
}

// beg and end are the engine's node numbers, which differ from s.Beg and s.End when NodeNumbering
// renumbers.
std::string sectionLine(const TParcel& s, int beg, int end) {
    const TUserKnot& user = s.Users[0];
    std::string line;
    putInt(line, beg);
    putInt(line, end);
    putInt(line, s.Length);
    putInt(line, user.code);
    putInt(line, user.numb);
    putReal(line, user.FixPower, user.bSpecific);
    putInt(line, s.bSection ? kThickWiresRule : 0);
    putFlag(line, s.bChangeMarks);
    // A '+' directly before the lighting demand marks lamps as not included, for example "+720,".
    if (!s.bIncLamp) line += '+';
    putInt(line, s.LighDemand);
    putMotor(line, user);
    putGivenWires(line, s);
    return line;
}

// Same 21 values as a section line: zero nodes and length, the second group's code, count and
// power, zeros for the rule, the change flag and lighting, five motor values, and seven zero wire
// values.
std::string extraConsumerLine(const TUserKnot& user) {
    std::string line = "0,0,0,";
    putInt(line, user.code);
    putInt(line, user.numb);
    putReal(line, user.FixPower, user.bSpecific);
    line += "0,0,0,";
    putMotor(line, user);
    line += "0,0,0,0,0,0,0,";
    return line;
}

}  // namespace

bool WriteJobFile(const std::string& text, const std::string& jobPath, std::string* message) {
    // The work directory is the program's own and the file lives for one run: whatever is at
    // the job's place (a link included) is removed, never followed, and the file is made anew;
    // nothing needs to reach the disk before the engine reads it.
    ::unlink(jobPath.c_str());
    // O_EXCL fails if anything reappears at the path after the unlink; the file is readable only
    // by its owner.
    const int fd = ::open(jobPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (message) *message = "Не открывается файл " + jobPath + ": " + SystemReasonText(errno);
        return false;
    }
    int error = 0;
    // Loops over partial writes and retries after EINTR; any other error stops the loop.
    for (std::size_t done = 0; done < text.size() && !error;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    // A close error is kept only when writing succeeded, and EINTR from close is not treated as a
    // failure.
    if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
    if (!error) return true;
    ::unlink(jobPath.c_str());
    if (message) *message = "Не записывается файл " + jobPath + ": " + SystemReasonText(error);
    return false;
}

// Checks run in a fixed order and the first failure is returned. line and parcel are zero-based
// indices into Lines and Parcels, and -1 where the problem has no place. JobProblem runs last,
// only for a project that passes the structural checks.
std::optional<TProjectProblem> ProjectProblem(const TQuorv04_Project& p, const engine::ReferenceFiles& refs) {
    const auto fail = [](std::string message, int line = -1, int parcel = -1) {
        return std::optional<TProjectProblem>(TProjectProblem{std::move(message), line, parcel});
    };
    const auto number = [](int n) { return std::to_string(n); };
    if (p.Lines.empty()) return fail("Не введены линии.");
    for (int l = 0; l < p.LineCount(); ++l)
        if (p.Lines[l].Parcels.empty())
            return fail("Не введены участки (линия " + number(p.Lines[l].Numb) + ").", l);
    if (std::ranges::none_of(p.WMark, [](const TProfileWires& m) { return m.Allowed; }))
        return fail("Не выбраны сечения проводов.");
    for (int l = 0; l < p.LineCount(); ++l) {
        const TParcel& first = p.Lines[l].Parcels.front();
        if (first.Beg != kBusbarNode)
            return fail("Начало первого участка на линии должно иметь значение 1 (линия " + number(p.Lines[l].Numb) +
                            ", участок " + number(first.Beg) + "-" + number(first.End) + ")",
                        l, 0);
    }
    if (p.NegProfitF < p.NegProfitL)
        return fail(
            "Допустимые потери напряжения в фазных проводах должны быть не меньше,\n"
            "чем от осветительной нагрузки.");
    if (auto job = JobProblem(p, refs)) return fail(std::move(job->Message), job->Line, job->Parcel);
    return std::nullopt;
}

std::pair<std::string, std::string> JobNameLines(const std::string& name) {
    std::string text = name;
    // Bytes below 0x20 become blanks.
    std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    // Splits by bytes, the width kNameLineChars per line. A name of width + 5 bytes gives a full
    // first line and a 5-byte second one; bytes beyond twice the width are dropped.
    if (text.size() <= kNameLineChars) return {text, ""};
    return {text.substr(0, kNameLineChars), text.substr(kNameLineChars, kNameLineChars)};
}

int TNodeMap::EngineNodeOf(std::size_t lineIndex, int userNode) const {
    // The busbar, an unrenumbered map, an unknown line or an unknown node all give the user's own
    // number.
    if (!Renumbered || userNode == kBusbarNode || lineIndex >= byLine_.size()) return userNode;
    for (const auto& [user, engine] : byLine_[lineIndex])
        if (user == userNode) return engine;
    return userNode;
}

std::string TooManyNodesText() {
    // Node 1 is the busbar, so kMaxNode - 1 numbers are left for the other nodes.
    return "В сети больше узлов, чем может пронумеровать расчётная программа (не более " +
           std::to_string(enginerule::kMaxNode - kBusbarNode) + ").";
}

std::optional<TNodeMap> NodeNumbering(const TQuorv04_Project& p) {
    constexpr int kFirstNode = kBusbarNode + 1, kLastNode = enginerule::kMaxNode;
    TNodeMap map;
    // Unchanged when no node but the busbar is shared by two lines and all are in range.
    std::map<int, std::size_t> lineOfNode;
    bool unchanged = true;
    // The first pass stops as soon as any node is out of range or appears in two lines.
    for (std::size_t l = 0; l < p.Lines.size() && unchanged; ++l) {
        for (const TParcel& s : p.Lines[l].Parcels) {
            for (const int node : {s.Beg, s.End}) {
                if (node == kBusbarNode) continue;
                if (node < kFirstNode || node > kLastNode) unchanged = false;
                const auto [it, fresh] = lineOfNode.emplace(node, l);
                if (!fresh && it->second != l) unchanged = false;
            }
        }
    }
    if (unchanged) return map;
    map.Renumbered = true;
    map.byLine_.resize(p.Lines.size());
    int next = kFirstNode;
    for (std::size_t l = 0; l < p.Lines.size(); ++l) {
        for (const TParcel& s : p.Lines[l].Parcels) {
            for (const int node : {s.Beg, s.End}) {
                if (node == kBusbarNode) continue;
                auto& nodes = map.byLine_[l];
                if (std::ranges::any_of(nodes, [&](const auto& e) { return e.first == node; })) continue;
                // When the engine's numbers run out the whole numbering fails; the caller decides
                // what to do.
                if (next > kLastNode) return std::nullopt;
                nodes.emplace_back(node, next);
                map.Entries.push_back({next, p.Lines[l].Numb, node});
                ++next;
            }
        }
    }
    return map;
}

std::string JobText(const TQuorv04_Project& p) {
    const auto [name1, name2] = JobNameLines(p.Name);
    // When renumbering fails, the map stays empty and unrenumbered, so the user's numbers are
    // written as they are.
    const TNodeMap nodes = NodeNumbering(p).value_or(TNodeMap{});
    std::string job;
    for (const std::string& line : {name1, name2, table1(p), table2(p), table3(p)}) job += line + kLineEnd;
    for (std::size_t l = 0; l < p.Lines.size(); ++l) {
        for (const TParcel& s : p.Lines[l].Parcels) {
            job += sectionLine(s, nodes.EngineNodeOf(l, s.Beg), nodes.EngineNodeOf(l, s.End)) + kLineEnd;
            if (s.Ucount >= 2) job += extraConsumerLine(s.Users[1]) + kLineEnd;
        }
    }
    // A line holding one blank ends table 4.
    job += std::string(" ") + kLineEnd;
    return job;
}

namespace {

std::string trimRight(std::string_view text) {
    // Only spaces are removed; tabs and other characters stay.
    const size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(' ');
    return begin == std::string_view::npos ? std::string() : trimRight(text.substr(begin));
}

// The output as lines (LF or CR LF), trailing blanks removed.
std::vector<std::string> outputLines(std::string_view text) {
    std::vector<std::string> lines;
    // The last line is kept even without a line end; a final '\n' adds no empty line, because the
    // loop ends once the text is used up.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(trimRight(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Texts of the records in which the engine refuses a value or drops the job or the run.
bool isStopRecord(const std::string& line) {
    // Encoded once: the output is searched line by line.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const std::string_view key : enginetext::kStopKeys) k.push_back(cp1251(key));
        return k;
    }();
    // A line is a stop record if it contains any key anywhere in it.
    for (const std::string& key : keys)
        if (line.find(key) != std::string::npos) return true;
    return false;
}

}  // namespace

void FindDiagnostics(TEngineFindings& result, std::string_view output) {
    result.ReportWritten = false;
    result.NetworkBroken = false;
    result.Diagnostics.clear();
    result.EngineStops.clear();
    const std::vector<std::string> lines = outputLines(output);
    // The echo of the name: the two lines (each padded to 78 characters by the engine), then
    // both again after a blank, then an empty record.
    const std::string name1 = trimRight(result.NameLines.first), name2 = trimRight(result.NameLines.second);
    // Both the plain echo and the echo with a leading blank are matched trimmed, as outputLines
    // trims every line.
    const std::vector<std::string> echo = {name1, name2, trimRight(" " + result.NameLines.first),
                                           trimRight(" " + result.NameLines.second), ""};
    size_t begin = lines.size();
    // The first place where all five echo lines follow one another is taken.
    for (size_t i = 0; i + echo.size() <= lines.size(); ++i) {
        if (std::equal(echo.begin(), echo.end(), lines.begin() + static_cast<std::ptrdiff_t>(i))) {
            begin = i + echo.size();
            break;
        }
    }
    // begin also equals lines.size() when the echo ends the output, so that case is treated like a
    // stop before the job as well.
    if (begin == lines.size()) {
        // The engine stopped before the job: whatever it wrote holds no text of the project.
        for (const std::string& line : lines)
            if (isStopRecord(line)) result.EngineStops.push_back(trimmed(line));
        return;
    }
    // The report starts with the name again ("1" + line 1, a blank + line 2), then its headers
    // (HAP.DAT, whose first line is written only with the report).
    const std::string reportName1 = trimRight("1" + result.NameLines.first);
    const std::string reportName2 = trimRight(" " + result.NameLines.second);
    size_t end = lines.size();
    // When the report's name pair is never found, the job's part runs to the end of the output and
    // ReportWritten stays false.
    for (size_t i = begin; i + 1 < lines.size(); ++i) {
        if (lines[i] == reportName1 && lines[i + 1] == reportName2) {
            end = i;
            break;
        }
    }
    const std::string header = cp1251(enginetext::kReportHeading);
    // The heading is looked for only after the report's two name lines.
    for (size_t i = end + 2; i < lines.size() && !result.ReportWritten; ++i)
        result.ReportWritten = lines[i].find(header) != std::string::npos;
    const auto& keys = refdata::EngineDiagnosticKeys();
    std::vector<bool> seen(keys.size(), false);
    for (size_t i = begin; i < end; ++i) {
        const std::string& line = lines[i];
        if (line.find(refdata::NetworkBrokenKey()) != std::string::npos) result.NetworkBroken = true;
        for (size_t k = 0; k < keys.size(); ++k)
            if (line.find(keys[k]) != std::string::npos) seen[k] = true;
        if (isStopRecord(line)) result.EngineStops.push_back(trimmed(line));
    }
    // Each diagnostic index is listed once and in key order, while EngineStops keeps every stop
    // record in output order, duplicates included.
    for (size_t k = 0; k < keys.size(); ++k)
        if (seen[k]) result.Diagnostics.push_back(static_cast<int>(k));
}

std::string RunSummary(const TEngineFindings& findings, const TNodeMap& nodes, bool finished) {
    std::string text;
    auto utf8 = [](const std::string& cp1251Text) { return decode(cp1251Text, CodePage::Cp1251); };
    // The node table comes first so that the report's renumbered nodes can be traced back to line
    // and user node.
    if (nodes.Renumbered) {
        text += "\nУзлы расчёта: номер в отчёте = линия, узел\n";
        for (const auto& e : nodes.Entries)
            text += "  " + std::to_string(e.EngineNode) + " = линия " + std::to_string(e.LineNumb) + ", узел " +
                    std::to_string(e.UserNode) + "\n";
    }
    std::vector<std::string> found;
    if (findings.NetworkBroken) found.push_back(utf8(refdata::NetworkBrokenKey()));
    for (const int key : findings.Diagnostics)
        found.push_back(utf8(refdata::EngineDiagnosticKeys()[static_cast<std::size_t>(key)]));
    for (const std::string& stop : findings.EngineStops) found.push_back(utf8(stop));
    if (!finished)
        text += "Итог: расчёт не завершён, отчёт неполон и не может быть использован; диагностика: ";
    else
        text += findings.ReportWritten ? "Итог: отчёт получен; диагностика: " : "Итог: отчёт не получен; диагностика: ";
    // The findings are joined with "; ", or "нет" is written when there are none.
    if (found.empty()) text += "нет";
    for (std::size_t i = 0; i < found.size(); ++i) text += (i ? "; " : "") + found[i];
    return text + "\n";
}

bool WriteRunText(const std::string& text, const std::string& out, const std::string& project) {
    const auto toStandardOutput = [&] {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0;
    };
    // An empty out sends the text to standard output, and the result is whether the flush
    // succeeded.
    if (out.empty()) return toStandardOutput();
    std::string error;
    if (WriteFileSafelyText(out, text, &error, TFileRules{{project}})) return true;
    // When the file cannot be written, the error is printed and the text still goes to standard
    // output, but the result stays false.
    PrintErrorText(error);
    toStandardOutput();
    return false;
}

}  // namespace q04::editor
