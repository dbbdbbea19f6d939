/*
 * Qt-facing wrappers over the std::string writer in safewrite.cpp. Each one passes the path and
 * every input path through NameOfPath and toStdString, calls WriteFileSafelyText or
 * MayWriteFileText, and converts the resulting texts back to QString only when the call fails.
 */
#include "common/safefile.h"

#include "common/messages.h"

namespace q04 {
namespace {

// Input paths go through the same conversion as the target, so that the writer's sameFile test
// compares names in one encoding. FollowLinks is copied unchanged.
TFileRules rulesOf(const TWriteRules& rules) {
    TFileRules text;
    for (const QString& input : rules.Inputs) text.Inputs.push_back(NameOfPath(input).toStdString());
    text.FollowLinks = rules.FollowLinks;
    return text;
}

}  // namespace

bool WriteFileSafely(const QString& path, QByteArrayView bytes, QString* error, const TWriteRules& rules, bool* opened,
                     QString* reason) {
    std::string errorText, reasonText;
    const bool written = WriteFileSafelyText(NameOfPath(path).toStdString(),
                                             std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
                                             &errorText, rulesOf(rules), opened, &reasonText);
    // On success, *error and *reason are left untouched. *opened was already filled by the inner
    // call, whichever way it went.
    if (written) return true;
    if (error) *error = QString::fromStdString(errorText);
    if (reason) *reason = QString::fromStdString(reasonText);
    return false;
}

bool MayWriteFile(const QString& path, QString* error, const TWriteRules& rules) {
    std::string errorText;
    if (MayWriteFileText(NameOfPath(path).toStdString(), &errorText, rulesOf(rules))) return true;
    if (error) *error = QString::fromStdString(errorText);
    return false;
}

}  // namespace q04
