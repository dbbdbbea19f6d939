/*
 * Keeps the edited project, the snapshot of its last save and a stamp of its file, and records
 * each change as a full before-and-after copy on a QUndoStack. Change pushes a step whose redo,
 * run by the push at once, installs the new copy and emits Changed. Replace, Open and ResetToNew
 * drop the history and emit Replaced, and Save takes the working copy as saved and emits SavedAs.
 * FileChangedOnDisk compares the file with the stamp taken at the last read or write.
 */
#include "editor/ui/qxdocument.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

#include "refdata/qxwiresdata.h"

namespace q04::ui {

using editor::TQuorv04_Project;

TFileStamp TFileStamp::Of(const QString& path) {
    TFileStamp stamp;
    QFile file(path);
    const QFileInfo info(path);
    // A missing, non-regular or unreadable file keeps the default stamp with size -1, which
    // FileChangedOnDisk takes as a file that is gone.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return stamp;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return stamp;
    stamp.Size = info.size();
    stamp.Modified = info.lastModified();
    stamp.Hash = hash.result();
    return stamp;
}

// One change: the document before and after it, and where it happened.
class TDocument::TStep : public QUndoCommand {
public:
    TStep(TDocument& doc, const QString& label, TQuorv04_Project before, TQuorv04_Project after, TDocumentPlace where)
        : QUndoCommand(label), doc_(doc), before_(std::move(before)), after_(std::move(after)), where_(where) {}

    // Both directions put back a whole copy and report the same place, so the views return to
    // where the change was made.
    void undo() override { show(before_); }
    void redo() override { show(after_); }

private:
    void show(const TQuorv04_Project& project) {
        doc_.work_ = project;
        emit doc_.Changed(where_);
    }

    TDocument& doc_;
    TQuorv04_Project before_;
    TQuorv04_Project after_;
    TDocumentPlace where_;
};

TDocument::TDocument(QObject* parent) : QObject(parent), undo_(new QUndoStack(this)) {
    setObjectName(QStringLiteral("Document"));
}

TDocument::~TDocument() {
    // The history goes first and quietly: nothing of it reaches the views any more.
    undo_->blockSignals(true);
    delete undo_;
}

void TDocument::Change(const QString& label, const DocumentEdit& edit, TDocumentPlace where) {
    TQuorv04_Project after = work_;
    edit(after);
    // An edit that leaves the document equal under Equals, such as one that only touches run-time
    // state, is still applied, but Changed is emitted directly and no undo step is made.
    if (after.Equals(work_)) {
        work_ = std::move(after);
        emit Changed(where);
        return;
    }
    // QUndoStack::push calls redo at once, which installs `after` and emits Changed; the step
    // keeps its own copies of both states.
    undo_->push(new TStep(*this, label, work_, std::move(after), where));
}

void TDocument::ResetSettings(TQuorv04_Project& project) {
    project.ResetSettings();
    // With an empty wire catalogue the marks stay as ResetSettings left them.
    if (refdata::WireMarks().Count() > 0)
        for (editor::TProfileWires& mark : project.WMark) mark.MarkName = refdata::WireMarks().At(0).Mark;
}

void TDocument::ResetProtection(TQuorv04_Project& project) { project.ResetProtection(); }

void TDocument::ResetToNew() {
    // Starts from a copy of the working document, so whatever ClearLines and the two resets leave
    // alone carries over into the new project.
    TQuorv04_Project fresh = work_;
    fresh.ClearLines();
    ResetSettings(fresh);
    ResetProtection(fresh);
    // A new project has no file yet: the next Save asks for a name.
    Replace(fresh, QString(), true);
}

void TDocument::Replace(const TQuorv04_Project& project, const QString& fileName, bool saved) {
    work_ = project;
    // An unsaved replacement is compared with a default project, so IsModified reports it as
    // changed.
    saved_ = saved ? project : TQuorv04_Project();
    stamp_ = fileName.isEmpty() ? TFileStamp() : TFileStamp::Of(fileName);
    fileName_ = fileName;
    undo_->clear();
    emit Replaced();
}

bool TDocument::Open(const QString& path, QString* error) {
    TQuorv04_Project loaded = work_;
    const TFileStamp stamp = TFileStamp::Of(path);
    if (!loaded.LoadFromFile(path, error)) return false;
    Replace(loaded, QFileInfo(path).absoluteFilePath(), true);
    // What was read, not what the file may hold a moment later.
    stamp_ = stamp;
    return true;
}

bool TDocument::Save(const QString& path, QString* error) {
    if (!work_.SaveToFile(path, error)) return false;
    fileName_ = QFileInfo(path).absoluteFilePath();
    stamp_ = TFileStamp::Of(fileName_);
    saved_ = work_;
    emit SavedAs();
    return true;
}

bool TDocument::FileChangedOnDisk() const {
    if (fileName_.isEmpty()) return false;
    const TFileStamp now = TFileStamp::Of(fileName_);
    // A file that is gone holds nothing that writing it could destroy.
    if (now.Size < 0) return false;
    // Only size and hash are compared: a newer modification time over the same content counts as
    // unchanged.
    return now.Size != stamp_.Size || now.Hash != stamp_.Hash;
}

}  // namespace q04::ui
