// The one way the desktop program writes a file the user sees (project, job, report, JSON,
// workbook, PDF, pictures, cable directory), with the same rules for every one of them:
//   - a file the command is working from (the project, the imported job) is never written
//     over, also not through a link or another name;
//   - a regular file is replaced atomically: the bytes go into a new file beside it, are
//     flushed to the disk and checked, and only then is the new file put in the old one's
//     place; on any failure the old file stays as it was and the new one is removed;
//   - a device, a FIFO or a socket is written in place, never replaced by a regular file;
//   - a file nobody may write (mode 0444, or one this user may not write) is not replaced;
//   - a symbolic link is followed to the file it names, except a link owned by another user in
//     a sticky, world-writable directory (/tmp), which is refused: the kernel's own rule
//     (fs.protected_symlinks) for such links.
// The new file's name is ".<name>.q04-<pid>-<random>"; one left behind by a program that was
// killed is removed by the next write of the same file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q04 {

// The rules of one write. Paths are in the file system's encoding, which is also how the
// messages show them (the program takes only names that are text).
struct TFileRules {
    // Files the command works from; none of them is written over.
    std::vector<std::string> Inputs;
    // False: a symbolic link at the path is replaced itself, never followed (for the private
    // work directory, where nothing is expected to be a link).
    bool FollowLinks = true;
};

// Writes `bytes` to `path` by the rules above. False with a message naming the file and the
// reason, in Russian (UTF-8), in *error; *opened (when given) tells whether the file, or the
// new file beside it, could be opened at all, and *reason the system's reason alone.
bool WriteFileSafelyText(const std::string& path, std::string_view bytes, std::string* error,
                         const TFileRules& rules = {}, bool* opened = nullptr, std::string* reason = nullptr);

// The rules alone, without writing: false with the message WriteFileSafelyText would give when
// the path can never be written (an input, a directory, a read-only file, another user's link).
bool MayWriteFileText(const std::string& path, std::string* error, const TFileRules& rules = {});

// Asked while the writer waits for the reader of a FIFO or for room in it: true gives up the
// write (the program was asked to end). Set once by the program; none by default.
using TWriteCancelled = bool (*)();
void SetWriteCancellation(TWriteCancelled cancelled);

}  // namespace q04
