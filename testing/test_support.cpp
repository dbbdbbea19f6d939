/*
 * Gives engine tests a private temporary directory, optionally seeded with every shipped file,
 * where they write inputs and read the engine's outputg.DAT back as UTF-8 lines. Locations come
 * from environment variables, with build-time defaults when a variable is unset or empty. Text is
 * written as CR LF lines in code page 1251 and read back by splitting lines and decoding that code
 * page. makeState gives a new EngineState the directory and opens outputg.DAT there, the file
 * outputLines later reads.
 */
#include "testing/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "common/codepage.h"
#include "common/textfile.h"

namespace fs = std::filesystem;

namespace q04::engine::testing {

namespace {
std::string fromEnvironment(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
}  // namespace

// Each directory gets a trailing "/" so callers can append file names directly; netcalcPath names
// a program and gets none.
std::string shippedDir() { return fromEnvironment("Q04_SHIPPED_DIR", Q04_DEFAULT_SHIPPED_DIR) + "/"; }
std::string sourceDir() { return fromEnvironment("Q04_SOURCE_DIR", Q04_DEFAULT_SOURCE_DIR) + "/"; }
std::string netcalcPath() { return fromEnvironment("Q04_NETCALC", Q04_DEFAULT_NETCALC); }

WorkDir::WorkDir(bool withShipped) {
    std::string templ = (fs::temp_directory_path() / "q04test-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in the buffer, so templ then holds the name of the directory
    // it created.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = templ + "/";
    if (withShipped)
        for (const auto& e : fs::directory_iterator(shippedDir())) fs::copy_file(e.path(), path_ + e.path().filename().string());
}

WorkDir::~WorkDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void WorkDir::writeText(const std::string& name, const std::string& utf8) const {
    std::string crlf;
    for (const char c : utf8) {
        // Each LF gets a CR put before it: "a\nb" becomes "a\r\nb".
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    writeBytes(name, cp1251(crlf));
}

void WorkDir::writeBytes(const std::string& name, const std::string& bytes) const {
    if (!writeFileBytes(path_ + name, bytes)) throw std::runtime_error("cannot write " + name);
}

std::vector<std::string> WorkDir::outputLines() const {
    const auto bytes = readFileBytes(path_ + "outputg.DAT");
    // A missing output file gives an empty list rather than an exception.
    if (!bytes) return {};
    std::vector<std::string> lines;
    for (const auto& l : splitLines(*bytes)) lines.push_back(decode(l, CodePage::Cp1251));
    return lines;
}

std::string WorkDir::outputText() const {
    std::string text;
    for (const auto& l : outputLines()) text += l + "\n";
    return text;
}

std::unique_ptr<EngineState> makeState(const WorkDir& dir, const std::string& console) {
    auto s = std::make_unique<EngineState>();
    s->dir = dir.path();
    if (!s->out.open(dir.path() + "outputg.DAT")) throw std::runtime_error("cannot open the output");
    // The state keeps only a raw pointer to its console, so each stream is held in this
    // thread-local list for the rest of the thread.
    static thread_local std::vector<std::unique_ptr<std::istringstream>> consoles;
    consoles.push_back(std::make_unique<std::istringstream>(console));
    s->console = consoles.back().get();
    return s;
}

}  // namespace q04::engine::testing

namespace q04::engine::testing {
std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}
}  // namespace q04::engine::testing
