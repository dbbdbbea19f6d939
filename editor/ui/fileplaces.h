// Where the desktop program proposes to put the files the user saves or exports, and the note
// it shows once one is written.
#pragma once

#include <QStatusBar>
#include <QString>

class QPushButton;

namespace q04::ui {

// The folder a save or export dialog opens in: the project's own folder when it has a file,
// otherwise the last folder the user saved to or opened from (remembered across runs), otherwise
// the user's documents folder. Never the working directory or the program's own folder.
QString ProposedFolder(const QString& projectFile);
// The folder of `path` becomes the last folder used.
void RememberFolder(const QString& path);
// The last folder used, when it still exists; empty otherwise.
QString LastFolder();
// A file name (without suffix) made from a project's name: characters no file name may hold
// become "_"; `fallback` when nothing is left.
QString FileNameOf(const QString& projectName, const QString& fallback);
// ProposedFolder(projectFile) joined with FileNameOf(name, fallback) + suffix (".xlsx" ...).
QString ProposedPath(const QString& projectFile, const QString& name, const QString& fallback, const QString& suffix);

// A status bar that confirms a written file: "Сохранено: <path>" and a button "Открыть папку"
// that opens the folder with the desktop's file manager.
class TSavedNote : public QStatusBar {
    Q_OBJECT
public:
    explicit TSavedNote(QWidget* parent = nullptr);
    // Shows the note for the file at `path`; it stays until the next one.
    void ShowSaved(const QString& path);
    QString Folder() const { return folder_; }
    QPushButton* ButOpenFolder() const { return openFolder_; }

private:
    QPushButton* openFolder_ = nullptr;
    QString folder_;
};

}  // namespace q04::ui
