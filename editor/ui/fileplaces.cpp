/*
 * Works out which folder and file name a save or export dialog starts with, and shows a status-bar
 * note once a file is written. ProposedPath joins ProposedFolder and FileNameOf. ProposedFolder
 * falls back from the project's folder to the last folder used, then the documents location, then
 * the home folder. The last folder is stored under one settings key, written by RememberFolder and
 * read by LastFolder. TSavedNote keeps the folder of the last file it was shown, so that its
 * button can open that folder.
 */
#include "editor/ui/fileplaces.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace q04::ui {

namespace {
// A QSettings built without arguments uses the application's organisation and name, so
// RememberFolder and LastFolder read and write the same store under this key.
const QString kLastFolderKey = QStringLiteral("Files/LastFolder");
}

QString LastFolder() {
    const QString folder = QSettings().value(kLastFolderKey).toString();
    // A remembered folder that has since been deleted or renamed is dropped, so callers fall
    // through to their next choice.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolder(const QString& path) {
    const QFileInfo info(path);
    // A file's path gives its containing folder and a folder's path is kept; both are made
    // absolute before they are stored.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QSettings().setValue(kLastFolderKey, folder);
}

QString ProposedFolder(const QString& projectFile) {
    if (!projectFile.isEmpty()) {
        const QString folder = QFileInfo(projectFile).absolutePath();
        if (QFileInfo(folder).isDir()) return folder;
    }
    const QString last = LastFolder();
    if (!last.isEmpty()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString FileNameOf(const QString& projectName, const QString& fallback) {
    QString name = projectName.trimmed();
    // Control characters and the characters "/\:*?"<>|" become "_", so "A/B: 1" becomes "A_B_ 1".
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);  // no hidden file by accident
    // A name made only of dots or spaces, such as "...", ends up empty and takes `fallback`
    // instead.
    return name.trimmed().isEmpty() ? fallback : name;
}

QString ProposedPath(const QString& projectFile, const QString& name, const QString& fallback, const QString& suffix) {
    return QDir(ProposedFolder(projectFile)).filePath(FileNameOf(name, fallback) + suffix);
}

TSavedNote::TSavedNote(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("SavedNote"));
    setSizeGripEnabled(false);
    openFolder_ = new QPushButton(QStringLiteral("Открыть папку"), this);
    openFolder_->setObjectName(QStringLiteral("ButOpenFolder"));
    openFolder_->setToolTip(QStringLiteral("Открыть папку с сохранённым файлом"));
    // Hidden until ShowSaved gives it a folder.
    openFolder_->hide();
    addPermanentWidget(openFolder_);
    // The lambda reads folder_ when clicked, so the button always opens the folder of the latest
    // ShowSaved.
    connect(openFolder_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder_)); });
}

void TSavedNote::ShowSaved(const QString& path) {
    const QFileInfo info(path);
    folder_ = info.absolutePath();
    // showMessage without a timeout keeps the text until the next message.
    showMessage(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    openFolder_->setToolTip(QStringLiteral("Открыть папку %1").arg(QDir::toNativeSeparators(folder_)));
    openFolder_->show();
}

}  // namespace q04::ui
