// A document host for the window tests: the working document, one undo step per change (a
// copy of the document before and after), and the lines frame refreshed after each change.
#pragma once

#include <QUndoStack>

#include "editor/ui/dochost.h"
#include "editor/ui/frlinesgrid.h"

namespace q04::ui::test {

class TTestHost : public TDocumentHost {
public:
    editor::TQuorv04_Project Doc;
    QUndoStack Stack;
    TFrameLinesGrid* Frame = nullptr;

    editor::TQuorv04_Project& Work() override { return Doc; }

    void ChangeDocument(const QString& label, const DocumentEdit& edit) override {
        editor::TQuorv04_Project before = Doc;
        edit(Doc);
        Stack.push(new Step(*this, label, std::move(before), Doc));
    }

    void Refresh() {
        if (Frame) Frame->Refresh();
    }

private:
    class Step : public QUndoCommand {
    public:
        Step(TTestHost& host, const QString& label, editor::TQuorv04_Project before, editor::TQuorv04_Project after)
            : QUndoCommand(label), host_(host), before_(std::move(before)), after_(std::move(after)) {}
        void undo() override {
            host_.Doc = before_;
            host_.Refresh();
        }
        void redo() override {
            host_.Doc = after_;
            host_.Refresh();
        }

    private:
        TTestHost& host_;
        editor::TQuorv04_Project before_;
        editor::TQuorv04_Project after_;
    };
};

}  // namespace q04::ui::test
