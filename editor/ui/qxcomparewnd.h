// TFormCompare: two calculations side by side in a window of their own: what changed (the
// summary, the substation, the totals, the diagnostics), the sections with changed cells marked,
// the voltage profiles and the short-circuit currents of both variants on one plot per line;
// export to Excel and PDF. "Сравнить с..." of a results window opens it.
#pragma once

#include <QWidget>

#include "editor/qxcompare.h"

class QTabWidget;
class QListWidget;
class QMenu;

namespace q04::ui {

class TFormResults;
class TSavedNote;

class TFormCompare : public QWidget {
    Q_OBJECT
public:
    TFormCompare(editor::TCompareVariant a, editor::TCompareVariant b, QWidget* parent = nullptr);

    const editor::TComparison& Comparison() const { return comparison_; }
    QTabWidget* Tabs() const { return tabs_; }
    QListWidget* SummaryList() const { return summary_; }

    // Exports; false after showing the error. An empty path asks with a save dialog.
    bool ExportExcel(QString path = {});
    bool ExportPdf(QString path = {});

private:
    QWidget* summaryTab();
    QWidget* sectionsTab();
    QWidget* chartTab(bool voltage);
    QString baseName() const;
    bool exported(const QString& path);
    TSavedNote* saved_ = nullptr;

    editor::TCompareVariant a_, b_;
    editor::TComparison comparison_;
    QTabWidget* tabs_ = nullptr;
    QListWidget* summary_ = nullptr;
};

// Opens the comparison of `a` (variant A) with another results window `b` (variant B).
TFormCompare* CompareWindows(TFormResults* a, TFormResults* b);

// Calculates the project file in a work directory of its own, under a wait window that can
// cancel it, and then opens its comparison with `a`; an error is shown in a message box.
void CompareWithProject(TFormResults* a, const QString& projectPath);

// The "Сравнить с..." menu of a results window: every other open results window, then a
// project file to calculate.
QMenu* CompareMenu(TFormResults* from);

}  // namespace q04::ui
