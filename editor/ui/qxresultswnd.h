// TFormResults: the results of one calculation in a window of their own (non-modal), with the
// tabs Summary, Sections, Voltage profile, Short circuit, Network diagram and Report, and the
// export to Excel and PDF, and "Сравнить с..." (another results window or a project file).
#pragma once

#include <QDateTime>
#include <QWidget>

#include "editor/qxdrawing.h"
#include "editor/qxcompare.h"
#include "editor/qxresults.h"

class QTabWidget;
class QListWidget;
class QGraphicsView;
class QGraphicsScene;
class QPlainTextEdit;
class QLineEdit;
class QComboBox;
class QChartView;

namespace q04::ui {

class TSavedNote;

class TFormResults : public QWidget {
    Q_OBJECT
public:
    TFormResults(editor::TResults results, editor::TResultLimits limits, const QString& projectName,
                 const QDateTime& calculated, QWidget* parent = nullptr);

    const editor::TResults& Results() const { return results_; }
    // The results as a variant of a comparison, named by the project and the time.
    editor::TCompareVariant Variant() const;
    // The project has changed since the calculation: the title says so.
    void MarkOutdated() { SetOutdated(true); }
    // The title says whether the project has changed since the calculation; undo back to the
    // calculated state takes the note away again.
    void SetOutdated(bool outdated);
    bool Outdated() const { return outdated_; }

    QTabWidget* Tabs() const { return tabs_; }
    QListWidget* DiagnosticsList() const { return diagnostics_; }
    QGraphicsView* Diagram() const { return diagram_; }

    // The project's file, whose folder the export dialogs open in (without one, the last
    // folder used).
    void SetProjectFile(const QString& path) { projectFile_ = path; }
    // What an export dialog proposes: the folder (see SetProjectFile) and the project's name
    // followed by `suffix`.
    QString ProposedExportPath(const QString& suffix) const;
    // The note under the window that names the last file written.
    TSavedNote* SavedNote() const { return saved_; }

    // Exports; false after showing the error. An empty path asks with a save dialog. A file
    // written is named in the note at the bottom, with a button that opens its folder.
    bool ExportExcel(QString path = {});
    bool ExportPdf(QString path = {});
    // The network's drawing (sheet, title block, table of lines) as PNG, SVG, PDF or DXF, by
    // the file's suffix.
    bool SaveDiagram(QString path = {});
    // What the drawing's title block says of the project (by default its name alone).
    void SetDrawingTitle(editor::TDrawingTitle title) { drawingTitle_ = std::move(title); }
    const editor::TDrawingTitle& DrawingTitle() const { return drawingTitle_; }

signals:
    // A diagnostic or a section was clicked: the line (0-based, in the project's order) and
    // the section's nodes as the user entered them.
    void sectionActivated(int lineIndex, int userStart, int userEnd);

private:
    QWidget* summaryTab();
    QWidget* sectionsTab();
    QWidget* chartTab(bool voltage);
    QWidget* diagramTab();
    QWidget* reportTab();
    void updateTitle();
    void activateSection(int section);
    void find(bool backwards);
    bool exported(const QString& path);

    editor::TResults results_;
    editor::TResultLimits limits_;
    QString project_;
    QString projectFile_;
    TSavedNote* saved_ = nullptr;
    QDateTime calculated_;
    bool outdated_ = false;
    editor::TDrawingTitle drawingTitle_;
    QTabWidget* tabs_ = nullptr;
    QListWidget* diagnostics_ = nullptr;
    QGraphicsView* diagram_ = nullptr;
    QGraphicsScene* scene_ = nullptr;
    QPlainTextEdit* report_ = nullptr;
    QLineEdit* findText_ = nullptr;
};

}  // namespace q04::ui
