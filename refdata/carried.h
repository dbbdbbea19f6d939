// The files the program carries inside itself, by resource number, and their per-user cache
// as a run finds and uses it: the part of the engine files that needs no Qt, so that the
// command line's quick path (editor/quickcalc.h) and the program share it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace q04::refdata {

// One file the program carries inside itself, by resource number.
struct TEmbeddedFile {
    std::int32_t ResId;
    const char* WrittenName;  // the name it is written under in the work directory
    bool Executable;          // written with its execute permissions set
};

// The engine program's file name in the work directory.
inline constexpr const char* kEngineFileName = "netcalc04";
inline constexpr std::int32_t kWorkFileResId = 2038;   // WORK.FIL: the engine writes it, never reads it
inline constexpr std::int32_t kCatalogueResId = 2040;  // read by the window from its own copy

// Every file the program carries, in resource-number order. Resource 2015 is not carried.
std::span<const TEmbeddedFile> EmbeddedFiles();
// The carried file with this number, or nullptr.
const TEmbeddedFile* FindEmbeddedFile(std::int32_t resId);
// The files the cache holds: every carried file the engine reads.
std::vector<const TEmbeddedFile*> CachedFiles();

// The build's hash of the files it carries (hexadecimal).
std::string EmbeddedFilesHash();

// The default cache root: the user's cache directory (XDG_CACHE_HOME when it is an absolute
// path, else $HOME/.cache) + "Quorvex04/"; empty when there is none.
std::string DefaultEngineCacheRoot();

// The cache directory of this build under `root` (ending with "/" or not): "<root>/engine-<hash>/".
std::string EngineCacheDir(const std::string& root);
// The stamp a cache directory holds, written last: each cached file's size and time.
inline constexpr const char* kEngineCacheStampName = ".complete";

// The cache directory of this build under `root` (EngineCacheDir) when it is intact
// (the cheap look: private, stamped, every file read-only with the stamped size and time),
// marked as in use; empty otherwise (then EnsureEngineCache writes it anew).
std::string IntactEngineCache(const std::string& root);
// The look alone, for a cache directory ending with "/".
bool EngineCacheIntact(const std::string& dir);
// The stamp line of one cached file, or false when it is not a read-only regular file of ours.
bool EngineCacheStampLine(const std::string& dir, const TEmbeddedFile& file, std::string& line);

// Puts links to the cached engine files into `workDir` (ending with "/"): one link ".engine" to
// the cache and, for every file the engine reads, a link through it; whatever was at those
// names goes, and so does the work file, which the engine creates. False when a link cannot
// be made (the link to the cache is then removed again).
bool LinkEngineFiles(const std::string& workDir, const std::string& cacheDir);

// Texts of the engine's diagnostics that the calculation command looks for in the output,
// Windows-1251: the closed-or-broken-network message, and the seventeen others in order. The
// engine writes its messages from the same texts (common/engine_texts.h).
const std::string& NetworkBrokenKey();
const std::vector<std::string>& EngineDiagnosticKeys();

}  // namespace q04::refdata
