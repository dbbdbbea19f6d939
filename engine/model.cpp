/*
 * Output text is converted to code page 1251 before writing; reference files come from the `files`
 * hook when set, otherwise from the working directory.
 */
#include "engine/model.h"

#include "common/codepage.h"

namespace q04::engine {

void EngineState::say(std::string_view utf8Text) { out.write(cp1251(utf8Text)); }

std::optional<std::string> EngineState::readFile(const std::string& name) const {
    if (files) return files(name);
    return readFileBytes(path(name));
}

void EngineState::sayList(std::string_view utf8Text) { out.writeList(cp1251(utf8Text)); }

}  // namespace q04::engine
