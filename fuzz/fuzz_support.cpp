/*
 * Keeps one scratch directory per process under the system temp directory, made on the first
 * workDir call, seeded with a copy of each regular file of the shipped directory and removed at
 * exit. writeWorkFile goes through workDir, so no call order is needed; restoreShipped puts back a
 * shipped file from the cache that shipped fills. A failed temp directory, shipped-file read or
 * work-file write aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/textfile.h"

namespace q04::fuzz {
namespace {

std::string g_dir;

void removeDir() {
    std::error_code ignored;
    if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ignored);
}

}  // namespace

const std::string& shipped(const std::string& name) {
    // Map nodes never move, so returned references stay valid across later inserts.
    static std::map<std::string, std::string> files;
    auto it = files.find(name);
    if (it == files.end()) {
        const auto bytes = readFileBytes(std::string(Q04_SHIPPED_DIR) + "/" + name);
        if (!bytes) {
            std::fprintf(stderr, "fuzz: no shipped file %s in %s\n", name.c_str(), Q04_SHIPPED_DIR);
            std::abort();
        }
        it = files.emplace(name, *bytes).first;
    }
    return it->second;
}

const std::string& workDir() {
    if (g_dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "q04fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        g_dir = pattern + "/";
        std::atexit(removeDir);
        for (const auto& entry : std::filesystem::directory_iterator(Q04_SHIPPED_DIR))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), g_dir + entry.path().filename().string());
    }
    return g_dir;
}

void writeWorkFile(const std::string& name, std::string_view bytes) {
    if (!writeFileBytes(workDir() + name, bytes)) std::abort();
}

void restoreShipped(const std::string& name) { writeWorkFile(name, shipped(name)); }

}  // namespace q04::fuzz
