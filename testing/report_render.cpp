/*
 * Rebuilds report records in Windows-1251 from a TResults, one string per record without line
 * ends. Helpers encode UTF-8 text with cp, pad it to fixed widths and print optional numbers with
 * putNum. RenderReport emits the title, the substation line, the section table, the wire totals
 * and the current and load blocks in order, inserting the stored header lines of blocks 0 to 4
 * between them. RenderProtectionRows builds the protection device rows from the same model; the
 * two functions share no state.
 */
#include "testing/report_render.h"

#include <cmath>
#include <cstdint>

#include "common/codepage.h"
#include "common/record.h"

namespace q04::testing {
namespace {

using namespace q04::editor;

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
// If encoding fails, the result holds one '?' per input byte, not per letter, so a two-letter
// Cyrillic word of 4 UTF-8 bytes becomes 4 '?'.
std::string cp(std::string_view utf8Text) { return encode(utf8Text, CodePage::Cp1251).value_or(std::string(utf8Text.size(), '?')); }

// An empty value gives `width` spaces and a NaN gives `width` asterisks. Negative `decimals`
// rounds to an integer with llround, halves away from zero, so 2.5 prints as 3.
void putNum(std::string& out, const TNum& v, int width, int decimals) {
    if (!v) out.append(static_cast<std::size_t>(width), ' ');
    else if (std::isnan(*v)) out.append(static_cast<std::size_t>(width), '*');
    else if (decimals < 0) appendI(out, static_cast<std::int64_t>(std::llround(*v)), width);
    else appendF(out, *v, width, decimals);
}
std::string trimmedCopy(const std::string& s) { return std::string(trimRight(s)); }
std::string padded(const std::string& utf8Text, int width) {
    std::string s = cp(utf8Text);
    // Truncates longer text and pads shorter text with spaces, so every column keeps its width.
    // The width counts encoded bytes, which is one byte per letter in Windows-1251.
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

}  // namespace

std::vector<std::string> RenderReport(const TResults& r) {
    std::vector<std::string> out;
    // A model without a written report gives no records at all, not even the three leading empty
    // ones.
    if (!r.ReportWritten) return out;
    for (int i = 0; i < 3; ++i) out.emplace_back();
    out.push_back("1" + cp(r.ObjectName1));
    out.push_back(" " + cp(r.ObjectName2));
    out.emplace_back();
    {
        std::string l(10, ' ');
        l += cp1251("ТП N") + formatI(r.Substation.Number, 4) + "   " + cp1251("МОЩНОСТЬ") +
             formatI(r.Substation.Transformers, 2) + "*" + formatI(r.Substation.PowerKva, 4) + cp1251(" КВА  ГОСТ ") +
             padded(r.Substation.Standard, 8);
        out.push_back(l);
    }
    out.emplace_back();
    // Copies the stored header lines of block `b` unchanged, so the column titles come from the
    // model and are not rebuilt.
    auto headers = [&](int b) { out.insert(out.end(), r.HeaderLines[b].begin(), r.HeaderLines[b].end()); };
    headers(0);
    {
        std::string l;
        for (const TNum& v : r.Substation.Loads) putNum(l, v, 8, -1);
        out.push_back(trimmedCopy(l));
    }
    headers(1);
    for (const TResultSection& s : r.Sections) {
        std::string l = " " + formatI(s.StartNode, 4) + formatI(s.EndNode, 4) + formatI(s.Length, 5);
        // A phase count of zero is written as two blanks rather than "0".
        l += s.PhaseCount ? formatI(s.PhaseCount, 2) : "  ";
        l += padded(s.PhaseWire, 8) + " " + padded(s.NeutralWire, 8) + "  " + padded(s.LampWire, 8);
        if (!s.Device.empty()) {
            l += " " + padded(s.Device, 16);
            // Both branches fill 6 columns: either a current with one decimal, or a 4-wide integer
            // followed by two spaces.
            if (s.DeviceCurrentFractional) putNum(l, s.DeviceCurrent, 6, 1);
            else { putNum(l, s.DeviceCurrent, 4, -1); l += "  "; }
            l += " ";
        } else {
            // 24 blanks match the device block: 1 + 16 + 6 + 1 columns.
            l += std::string(24, ' ');
        }
        l += s.ExPhaseCount ? formatI(s.ExPhaseCount, 1) : " ";
        l += " " + padded(s.ExPhaseWire, 8) + " " + padded(s.ExNeutralWire, 8) + " " + padded(s.ExLampWire, 8);
        out.push_back(l);
    }
    out.emplace_back();
    out.emplace_back();
    {
        std::string l = std::string(11, ' ') + cp1251("ОБЩАЯ ДЛИНА ВЛ");
        putNum(l, r.TotalKm, 7, 3);
        out.push_back(l + cp1251(" КМ"));
    }
    out.push_back(std::string(14, ' ') + cp1251("ПРОВОД  РАСХОД,КМ"));
    for (const TWireUse& w : r.WireUse) {
        std::string l = std::string(14, ' ') + padded(w.Wire, 8);
        putNum(l, w.Km, 9, 3);
        out.push_back(l);
    }
    headers(2);
    {
        // Starts the busbar fault currents after 79 blank columns; trimming afterwards drops
        // trailing blanks left by empty values.
        std::string l(79, ' ');
        putNum(l, r.Substation.Ik1, 7, 3);
        putNum(l, r.Substation.Ik2, 7, 3);
        putNum(l, r.Substation.Ik3, 7, 3);
        out.push_back(trimmedCopy(l));
    }
    for (const TResultSection& s : r.Sections) {
        std::string l = formatI(s.StartNode, 4) + formatI(s.EndNode, 4);
        // An unloaded section keeps only its two node numbers.
        if (s.Loaded) {
            l += "    ";
            putNum(l, s.DayLoad, 6, 1); l += "  "; putNum(l, s.EveningLoad, 6, 1); l += "    ";
            putNum(l, s.DayLoss, 7, 2); l += "  "; putNum(l, s.EveningLoss, 7, 2); l += "    ";
            putNum(l, s.Ip, 7, 1); l += "  "; putNum(l, s.Iu, 7, 1); l += "  "; putNum(l, s.I0, 7, 1); l += "    ";
            putNum(l, s.Ik1, 7, 3); putNum(l, s.Ik2, 7, 3); putNum(l, s.Ik3, 7, 3); l += "  ";
            putNum(l, s.MotorStartU, 6, 1); l += "  ";
            // The run-voltage and motor-node columns appear only when MotorRunU holds a value.
            if (s.MotorRunU) {
                putNum(l, s.MotorRunU, 6, 1);
                l += "  " + formatI(s.MotorStartNode, 4);
            }
        }
        out.push_back(trimmedCopy(l));
    }
    out.push_back(" " + formatI(r.ExtendedMask, 7) + formatI(r.JobBit, 12));
    // Blocks 3 and 4 are written only when the job bit is set in the extended mask.
    if (r.ExtendedMask & r.JobBit) {
        headers(3);
        for (const TResultSection& s : r.Sections) {
            std::string l = formatI(s.StartNode, 4) + formatI(s.EndNode, 4);
            // Runs from 0 to kPeriods inclusive, so each row has kPeriods + 1 load and
            // power-factor pairs.
            for (int p = 0; p <= kPeriods; ++p) {
                putNum(l, s.S[static_cast<std::size_t>(p)], 7, 1);
                putNum(l, s.Cos[static_cast<std::size_t>(p)], 6, 2);
            }
            out.push_back(trimmedCopy(l));
        }
        headers(4);
        for (const TResultSection& s : r.Sections) {
            std::string l = formatI(s.EndNode, 5);
            for (const TNum& v : s.NodeLoss) putNum(l, v, 8, 2);
            out.push_back(trimmedCopy(l));
        }
    }
    return out;
}

std::vector<std::string> RenderProtectionRows(const TResults& r) {
    std::vector<std::string> out;
    // Columns are 1-based and inclusive, counted in `l` before the leading space is added.
    auto blankAt = [](std::string& s, int first, int last) {
        for (int c = first; c <= last; ++c) s[static_cast<std::size_t>(c - 1)] = ' ';
    };
    auto zero = [](const TNum& v) { return !v || (IsValue(v) && *v == 0); };
    for (const TProtFeeder& f : r.Protection.Typical) {
        std::string l = cp1251("ФИДЕР") + formatI(f.Feeder, 3) + ". " + padded(f.Device, 16);
        // Missing values print as 0, and the zero tests below then blank some of those fields
        // again.
        putNum(l, f.In.value_or(0), 7, 1);
        putNum(l, f.Ibr.value_or(0), 7, 0);
        l += ' ';
        putNum(l, f.Iem.value_or(0), 7, 1);
        putNum(l, f.Izs.value_or(0), 7, 1);
        // Columns 46 to 48 are the last three of the 7-wide Iem field (42 to 48); 53 to 55 are the
        // last three of the Izs field.
        if (zero(f.Iem)) blankAt(l, 46, 48);
        if (zero(f.Izs)) blankAt(l, 53, 55);
        out.push_back(" " + l);
    }
    for (const TProtLine& p : r.Protection.Lines) {
        std::string l = formatI(p.Line, 2) + " " + padded(p.Device, 16);
        putNum(l, p.In.value_or(0), 7, 1);
        putNum(l, p.I1.value_or(0), 8, 1);
        putNum(l, p.Ibr.value_or(0), 7, 0);
        l += ' ';
        putNum(l, p.Imax.value_or(0), 7, 0);
        l += ' ';
        putNum(l, p.Iem.value_or(0), 6, 1);
        putNum(l, p.I2.value_or(0), 8, 1);
        putNum(l, p.CutoffRatio.value_or(0), 7, 3);
        l += formatI(p.Reach, 6) + " ";
        // In a line row, Iem occupies columns 51 to 56 and CutoffRatio occupies 65 to 71; the
        // blanked ranges are the tail of each field.
        if (zero(p.Iem)) blankAt(l, 54, 56);
        if (zero(p.CutoffRatio)) blankAt(l, 67, 71);
        // Only bits 8 to 128 get a mark. Column 27 is the start of I1, 42 the space after Ibr, 57
        // the start of I2, 72 the start of Reach and 78 the trailing space.
        const std::pair<int, int> marks[] = {{27, 8}, {42, 16}, {57, 32}, {72, 64}, {78, 128}};
        for (const auto& [col, bit] : marks)
            if (p.Defects & bit) l[static_cast<std::size_t>(col - 1)] = '*';
        out.push_back(" " + l);
    }
    return out;
}

}  // namespace q04::testing
