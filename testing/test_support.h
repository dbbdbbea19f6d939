// Shared helpers of the engine tests: a private work directory holding the shipped files,
// an engine state bound to it, and the output read back as UTF-8 lines.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model.h"

namespace q04::engine::testing {

// Directory of the shipped engine files of this build (set by the test runner).
std::string shippedDir();
// The source tree (for the bundled samples) and the engine program of this build.
std::string sourceDir();
std::string netcalcPath();

class WorkDir {
public:
    // A fresh temporary directory; with `withShipped` every shipped file is copied into it.
    explicit WorkDir(bool withShipped = true);
    ~WorkDir();
    const std::string& path() const { return path_; }  // ends with "/"
    // Writes a file given as UTF-8 text, converted to code page 1251, lines ended by CR LF.
    void writeText(const std::string& name, const std::string& utf8) const;
    void writeBytes(const std::string& name, const std::string& bytes) const;
    // outputg.DAT as UTF-8 lines.
    std::vector<std::string> outputLines() const;
    std::string outputText() const;  // lines joined with "\n"

private:
    std::string path_;
};

// An engine state working in `dir`, its output opened, its console reading `console`.
std::unique_ptr<EngineState> makeState(const WorkDir& dir, const std::string& console = "");

}  // namespace q04::engine::testing

namespace q04::engine::testing {
// Lines joined with "\n", for failure messages.
std::string join(const std::vector<std::string>& lines);
}  // namespace q04::engine::testing
