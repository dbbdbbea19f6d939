// What a frame or window needs of the main window to change the project: the working document
// to read, and one entry point that changes it as one undoable step.
#pragma once

#include <QString>

#include <functional>

#include "editor/qxdata.h"

namespace q04::ui {

using DocumentEdit = std::function<void(editor::TQuorv04_Project&)>;

class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;

    // The working document (WorkProject). Read freely; change it only through ChangeDocument,
    // except for run-time fields that are not part of the document (a line's CurrentRow).
    virtual editor::TQuorv04_Project& Work() = 0;

    // Applies `edit` to the working document as one undo step labelled `label`, then refreshes
    // every view of the document (the summaries, the lines frame, the caption).
    virtual void ChangeDocument(const QString& label, const DocumentEdit& edit) = 0;
};

}  // namespace q04::ui
