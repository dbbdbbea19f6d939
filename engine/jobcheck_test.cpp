/*
 * Checks that checkJob reports the engine reader's first refusal of a job with the kind, table,
 * row, value number and section the reader records. A work directory supplies the reference files.
 * Each case builds a job from fixed table lines, changes one value, and compares every field of
 * the refusal except its message. One further check compares the message text itself. A second
 * test drops one reference file at a time, then probes the directory-1 queries on the files that
 * are present.
 */
#include "engine/jobcheck.h"

#include <gtest/gtest.h>

#include "common/codepage.h"
#include "common/textfile.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::WorkDir;
using Kind = JobRefusal::Kind;

// Table lines the reader accepts. Each case below replaces only the line or value it is about, so
// the refusal it expects comes from that change alone.
const std::string kT1 = "1,0,1,0,0,1,1,-10,0,";
const std::string kT2 = "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,0.0,";
const std::string kT3 = "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";
// Value 9 is left empty here, so the reader gives the lighting its default for the 120 m length.
const std::string kSection = "1,2,120,347,6,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,";
// Value 1 of 0 makes this an extra-consumer line. It adds consumers to the node ending the section
// line above it.
const std::string kExtra = "0,0,0,347,3,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";

// Two name lines, tables 1-3 and then the table-4 lines. There is no trailing blank line, so the
// end of the lines closes table 4.
std::vector<std::string> job(const std::string& t1, const std::string& t2, const std::string& t3,
                             std::vector<std::string> t4) {
    std::vector<std::string> lines = {cp1251("ПОСЕЛОК"), "", t1, t2, t3};
    lines.insert(lines.end(), t4.begin(), t4.end());
    return lines;
}

// `n` section lines 1-2, 2-3, ...
std::vector<std::string> sections(int n) {
    // Line i joins node i to node i + 1. Each start node is therefore an existing node, and the
    // chain never repeats one.
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i)
        lines.push_back(std::to_string(i) + "," + std::to_string(i + 1) + ",50,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");
    return lines;
}

// Bytes come from the work directory. The file named `missing` reads as absent, which lets a test
// take away one reference file.
ReferenceFiles filesOf(const WorkDir& dir, const std::string& missing = "") {
    return [path = dir.path(), missing](const std::string& name) -> std::optional<std::string> {
        if (name == missing) return std::nullopt;
        return readFileBytes(path + name);
    };
}

// One scenario: the job lines, and the refusal expected from them (nothing when the job is
// accepted).
struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::optional<JobRefusal> expected;  // message not compared
};

TEST(JobCheck, RefusalsSayWhereAsTheReaderDecides) {
    const WorkDir dir;
    const Case cases[] = {
        {"Accepted", job(kT1, kT2, kT3, {kSection, kExtra}), std::nullopt},
        {"SubstationNumber", job("10000,0,1,0,0,1,1,-10,0,", kT2, kT3, {kSection}), JobRefusal{Kind::Value, 1, 0, 1, 0, ""}},
        {"PhaseLossInSection4",
         job(kT1, "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,16.0,0.0,", kT3, {kSection}),
         JobRefusal{Kind::Value, 2, 0, 1, 4, ""}},
        {"Span", job(kT1, kT2, "1,101,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", {kSection}),
         JobRefusal{Kind::Value, 3, 0, 2, 0, ""}},
        {"LengthBeyondItsField", job(kT1, kT2, kT3, {kSection, "2,3,40000,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"}),
         JobRefusal{Kind::Conversion, 4, 2, 3, 0, ""}},
        {"ConsumerCode", job(kT1, kT2, kT3, {kSection, kExtra, "2,3,50,385,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"}),
         JobRefusal{Kind::Value, 4, 3, 4, 0, ""}},
        {"ExtraConsumersFirst", job(kT1, kT2, kT3, {kExtra}), JobRefusal{Kind::Value, 4, 1, 1, 0, ""}},
        {"TooManySections", job(kT1, kT2, kT3, sections(160)), JobRefusal{Kind::TooMany, 4, 160, 0, 0, ""}},
        {"NoSection", job(kT1, kT2, kT3, {}), JobRefusal{Kind::NoSection, 4, 1, 0, 0, ""}},
        {"Incomplete", {"", "", kT1, kT2}, JobRefusal{Kind::Incomplete, 0, 0, 0, 0, ""}},
    };
    for (const Case& c : cases) {
        // A fresh set of reference files for each case, with none missing.
        const std::optional<JobRefusal> got = checkJob(c.lines, filesOf(dir));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        // An accepted case has nothing more to compare.
        if (!got) continue;
        const JobRefusal& e = *c.expected;
        EXPECT_EQ(int(got->kind), int(e.kind)) << c.name;
        EXPECT_EQ(got->table, e.table) << c.name;
        EXPECT_EQ(got->row, e.row) << c.name;
        EXPECT_EQ(got->value, e.value) << c.name;
        EXPECT_EQ(got->section, e.section) << c.name;
    }
    // The message is the reader's own record.
    const auto refused = checkJob(job(kT1, kT2, kT3, {kSection, "2,2,50,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"}),
                                  filesOf(dir));
    ASSERT_TRUE(refused);
    EXPECT_EQ(decode(refused->message, CodePage::Cp1251), " ОШИБКА В ГРАФЕ  2 СТРОКИ   2 ТАБЛИЦЫ 4");
}

// Each of these files is read before any job value can be judged, so its absence gives References
// instead of a refusal naming a value.
TEST(JobCheck, MissingReferenceFilesAreNoRefusalOfTheJob) {
    const WorkDir dir;
    for (const char* missing : {"SPRAV1.DAT", "SPR5.DAT", "FORMAT.DAT"}) {
        const auto got = checkJob(job(kT1, kT2, kT3, {kSection}), filesOf(dir, missing));
        ASSERT_TRUE(got) << missing;
        EXPECT_EQ(int(got->kind), int(Kind::References)) << missing;
    }
    EXPECT_FALSE(readDirectory1(filesOf(dir, "SPRAV1.DAT")));
    const auto d = readDirectory1(filesOf(dir));
    ASSERT_TRUE(d);
    // Probes directory 1 through its bounds, wireMade at a known wire, at mark 0 and past the last
    // size, and markSelectable on a mark that table 8 excludes.
    EXPECT_EQ(dirBounds(*d).loadKinds, 28);
    EXPECT_TRUE(wireMade(*d, 7, 10));
    EXPECT_FALSE(wireMade(*d, 3, 8));
    EXPECT_FALSE(wireMade(*d, 0, 1));
    EXPECT_FALSE(wireMade(*d, 7, 11));
    EXPECT_FALSE(markSelectable(*d, 8));
}

}  // namespace
}  // namespace q04::engine
