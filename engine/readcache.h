// What the job reader takes from the reference files that do not change during a run: the
// consumer loads of SPR5.DAT, zone rows and protection directories already read. Every job
// names them again; they are read from disk once and kept for the jobs that follow.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/model.h"

namespace q04::engine {

struct ReadCache {
    std::optional<std::string> spr5;                                  // the whole file
    std::map<std::pair<std::string, int>, ZoneRow> zoneRows;          // (file, load kind)
    std::map<std::string, ProtectionDirectory> protectionDirectories;  // by file name
};

inline ReadCache& readCache(EngineState& s) {
    if (!s.readCache) s.readCache = std::make_shared<ReadCache>();
    return *s.readCache;
}

}  // namespace q04::engine
