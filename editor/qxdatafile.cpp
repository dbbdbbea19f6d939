// The project file by the program's file names and write rules (QString paths).
#include <QFileInfo>

#include "common/messages.h"
#include "common/safefile.h"
#include "editor/qxdata.h"

namespace q04::editor {

// Serialises the project to INI text with ToIniText and passes a view over that string's bytes to
// WriteFileSafely; that call's result, and any error text it sets, go straight back to the caller.
bool TQuorv04_Project::SaveToFile(const QString& path, QString* error) const {
    const std::string text = ToIniText();
    return WriteFileSafely(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), error);
}

// Loads by the name NameOfPath derives from the path, not by the path itself; on failure
// LoadFromName's message is converted into *error when the caller gave one, and dropped otherwise.
bool TQuorv04_Project::LoadFromFile(const QString& path, QString* error) {
    std::string message;
    if (LoadFromName(NameOfPath(path).toStdString(), &message)) return true;
    if (error != nullptr) *error = QString::fromStdString(message);
    return false;
}

// Keeps the file name up to its first dot, so "/x/net.v2.dat" gives "net"; a name without a dot
// comes back whole, and one starting with a dot gives an empty name.
QString ProjectNameOf(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

}  // namespace q04::editor
