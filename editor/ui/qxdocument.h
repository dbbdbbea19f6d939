// The project being edited: the working document every window edits, the snapshot of its last
// save, the file it belongs to and what that file held when it was read or written, and the
// undo history of its changes. The main window owns one; the frames, the calculation command
// and the tests work on it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#include "editor/qxdata.h"

class QUndoStack;

namespace q04::ui {

using DocumentEdit = std::function<void(editor::TQuorv04_Project&)>;

// Where a change happened: the line (position in the document), the section in it and the
// sections grid's row to show; -1 where none is meant. Undo and redo show it again.
struct TDocumentPlace {
    int Line = -1;
    int Parcel = -1;
    int Row = -1;
};

// What a file held at one moment: its size, modification time and content hash. A missing
// file has size -1.
struct TFileStamp {
    qint64 Size = -1;
    QDateTime Modified;
    QByteArray Hash;

    static TFileStamp Of(const QString& path);
    bool operator==(const TFileStamp&) const = default;
};

class TDocument : public QObject {
    Q_OBJECT
public:
    explicit TDocument(QObject* parent = nullptr);
    ~TDocument() override;

    // The working document (WorkProject). Read freely; change it only through Change, except
    // for run-time state that is not part of the document (a line's CurrentRow).
    editor::TQuorv04_Project& Work() { return work_; }
    const editor::TQuorv04_Project& Work() const { return work_; }
    // The snapshot of the last save, open or new project; "modified" means Work() differs.
    const editor::TQuorv04_Project& Saved() const { return saved_; }
    bool IsModified() const { return editor::IsModified(work_, saved_); }
    // The absolute path of the project file; empty until a project is opened or saved.
    const QString& FileName() const { return fileName_; }
    QUndoStack* UndoStack() const { return undo_; }

    // Applies `edit` as one undo step labelled `label`; Changed(where) follows once. An edit
    // that changes nothing counted as the document (at most run-time state) is no undo step.
    void Change(const QString& label, const DocumentEdit& edit, TDocumentPlace where = {});

    // A new project: no lines, the general and the protection settings reset, saved as it is,
    // no file. Replaced follows.
    void ResetToNew();
    // `project` becomes the working document as a whole, with no undo history: saved as it is
    // when `saved`, otherwise it counts as modified until it is saved. Replaced follows.
    void Replace(const editor::TQuorv04_Project& project, const QString& fileName, bool saved);

    // The reset rules of the settings buttons ("Очистить"): the general settings to those of a
    // new project with every wire mark the first of the list; the protection settings likewise.
    static void ResetSettings(editor::TQuorv04_Project& project);
    static void ResetProtection(editor::TQuorv04_Project& project);

    // Reads `path` as the working document (Replace); false, with *error naming the file and
    // the reason, and nothing changed, when it is not a project that can be read whole.
    bool Open(const QString& path, QString* error);
    // Writes the working document to `path` and takes it as saved there; false with *error
    // and the document still modified when it cannot be written.
    bool Save(const QString& path, QString* error);
    // True when the project file holds something else than what this document read or wrote
    // last (another window or program saved it); a file that is gone counts as unchanged.
    bool FileChangedOnDisk() const;

signals:
    // After every edit, undo and redo, once.
    void Changed(q04::ui::TDocumentPlace where);
    // After the document was replaced as a whole (new, open, import).
    void Replaced();
    // After a save: the document is no longer modified and may have a new file name.
    void SavedAs();

private:
    class TStep;

    editor::TQuorv04_Project work_;
    editor::TQuorv04_Project saved_;
    QString fileName_;
    TFileStamp stamp_;  // the project file when it was read or written last
    QUndoStack* undo_;
};

}  // namespace q04::ui
