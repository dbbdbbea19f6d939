// Writing the calculation's text to the file the user names (--out).
#pragma once

#include <QString>

#include <string>

namespace q04::editor {

// Writes `bytes` to `path`:
//   - a path that is the project file itself (`projectPath`, through links too) is refused;
//   - a device, a FIFO or a socket (also through a link) is written in place, never replaced;
//   - a regular file is replaced atomically (a new file put in its place only when complete),
//     through a link to it the link's target.
// False with a message naming the path and the reason in *error.
// Replaces the regular file `path` atomically with `bytes` (QSaveFile, with the data flushed to
// the disk before the new file takes the old one's place). On failure *reason holds why (the
// system's text, e.g. "No space left on device") and *opened whether the file could be created.
bool SaveBytes(const std::string& bytes, const QString& path, QString* reason, bool* opened = nullptr);

bool WriteOutputFile(const std::string& bytes, const QString& path, const QString& projectPath, QString* error);

}  // namespace q04::editor
