// The per-user cache of the engine and its files.
//
// Writing the engine and its directories into every run's work directory costs more than the
// calculation itself. They are written once per user and build instead, into
// <cache root>/engine-<hash>/, where the hash is the build's own hash of the files it carries
// (computed when the program is built). The directory is private (mode 0700) and its files
// read-only; a stamp written last records each file's size and modification time, so a
// cheap look (one stat per file) tells an intact cache from a damaged or half-written one,
// which is then written anew. A run's work directory holds its own files (the job, the
// engine's output and work file) and symbolic links to the cached ones.
#pragma once

#include <QString>

#include <string>

#include "refdata/carried.h"

namespace q04::refdata {

class TMainReg;

// The cache directory of this build under `root` (file system encoding, ending with "/"),
// checked and, when missing or damaged, written anew. Empty with a message in *error when
// no usable cache can be had there (the root is not the user's own private directory, the
// disk is full, ...).
std::string EnsureEngineCache(const std::string& root, QString* error);

// Puts the engine files of `reg` (EngineFiles) into its work directory: links to the cache
// under `cacheRoot` (DefaultEngineCacheRoot() when empty); the work file "WORK.FIL" is left
// to the engine, which creates it. Without a usable cache the files are written into the
// work directory as before (EngineFiles().ExtractAll). False with a message in *error when
// neither works.
[[nodiscard]] bool PlaceEngineFiles(const TMainReg& reg, QString* error, const std::string& cacheRoot = {});

}  // namespace q04::refdata
