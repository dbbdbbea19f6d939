// The program's private work directories in the system's temporary directory, without Qt
// (common/workdirs.h gives them to the windows): one per running program, named
// "Quorvex04-<pid>-XXXXXX", mode 0700, removed when the program ends; one left behind by a
// program that was killed is removed by the next program that starts.
#pragma once

#include <string>

namespace q04 {

// The temporary directory in the file system's encoding: the one the environment names
// (TMPDIR) when it is an absolute path to a writable directory, otherwise /tmp; never the
// current directory. Ends with "/"; empty when there is none.
std::string TempDirName();

// The name pattern of this program's new work directory ("<temp>Quorvex04-<pid>-XXXXXX", the X's
// to be replaced); empty when there is no temporary directory.
std::string WorkDirPattern();

// A new private work directory (mode 0700, ending with "/"); empty when none can be made.
std::string MakeWorkDirName();

// Removes a directory and everything in it; links are removed, never followed. True when
// nothing of it is left.
bool RemoveTree(const std::string& dir);

// Removes the work directories of this user's programs that no longer run (a directory of
// ours, not a link, whose process is gone). Returns how many were removed.
int RemoveDeadWorkDirs();

}  // namespace q04
