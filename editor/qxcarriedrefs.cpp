// The engine's reference files as the program carries them (its resources), for the checks
// and the ranges the dialogs offer.
#include <map>
#include <mutex>

#include "editor/qxjobcheck.h"
#include "refdata/qxreg.h"

namespace q04::editor {

// Returns a lookup from a reference file's name to its bytes among the program's embedded files.
// Each name is searched once, and its answer, found or not, is kept in a map under a mutex. Later
// calls for that name, from any thread, return the kept answer without searching again.
engine::ReferenceFiles CarriedReferences() {
    return [](const std::string& name) -> std::optional<std::string> {
        static std::mutex mutex;
        static std::map<std::string, std::optional<std::string>> known;
        const std::lock_guard lock(mutex);
        if (const auto it = known.find(name); it != known.end()) return it->second;
        std::optional<std::string> bytes;
        for (const refdata::TEmbeddedFile& file : refdata::EmbeddedFiles()) {
            if (name != file.WrittenName) continue;
            // A matching entry whose resource yields nothing leaves the answer empty. The loop
            // stops at the first entry with the name either way.
            if (const auto carried = refdata::EmbeddedBytes(file.ResId)) bytes = carried->toStdString();
            break;
        }
        return known.emplace(name, std::move(bytes)).first->second;
    };
}

// Read once, on the first call, from the carried references. It is empty when they could not be
// read, and the functions below then apply no directory limits.
const std::optional<engine::Directory1>& CarriedDirectory() {
    static const std::optional<engine::Directory1> directory = engine::readDirectory1(CarriedReferences());
    return directory;
}

enginerule::FieldRange FieldRangeOf(enginerule::JobField field) {
    const auto& d = CarriedDirectory();
    // Without a directory the field's range is taken against default-constructed bounds.
    return enginerule::rangeOf(field, d ? engine::dirBounds(*d) : enginerule::DirBounds{});
}

bool WireMade(int markCode, int sizePosition) {
    const auto& d = CarriedDirectory();
    // sizePosition is zero-based here, and wireMade receives it plus one. With no directory every
    // wire counts as made.
    return !d || engine::wireMade(*d, markCode, sizePosition + 1);
}

bool MarkOffered(int markCode, int sizePosition) {
    const auto& d = CarriedDirectory();
    // Offered only when the wire is made and the mark is selectable. With no directory every mark
    // is offered.
    return !d || (engine::wireMade(*d, markCode, sizePosition + 1) && engine::markSelectable(*d, markCode));
}

std::optional<QString> CheckJobLimits(const TQuorv04_Project& project) {
    // The problem text, if any, becomes a QString; no problem gives nullopt.
    if (auto problem = JobLimitsProblem(project, CarriedReferences())) return QString::fromStdString(*problem);
    return std::nullopt;
}

std::optional<TExistingWiresFault> CheckExistingWires(const TQuorv04_Project& project) {
    auto problem = ExistingWiresProblem(project, CarriedReferences());
    if (!problem) return std::nullopt;
    // Carries the faulty line and parcel with the message converted to a QString.
    return TExistingWiresFault{problem->Line, problem->Parcel, QString::fromStdString(problem->Message)};
}


}  // namespace q04::editor
