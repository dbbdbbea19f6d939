// The main window (TMainForm): the project commands, the summaries of the general and the
// protection settings, the place of the lines editor, and the start-up and shut-down of the
// desktop program.
#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

#include "editor/qxdata.h"
#include "editor/ui/madeonuse.h"
#include "editor/ui/qxdocument.h"
#include "refdata/qxcablesdata.h"
#include "refdata/qxeldemanddata.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QUndoStack;
class QUrl;

namespace q04::refdata {
class TMainReg;
}

namespace q04::ui {

class TAboutBox;
class TCableEditDlg;
class TCableItemDlg;
class TElDenandDlg;
class TFormLineModif;
class TFormParcel;
class TFrameLinesGrid;
class TFormProject;
class TFormZachita;
class TFrameProName;
class TFrameSech;

// Runs the desktop program until its main window closes; returns the exit status.
int RunDesktop(int& argc, char** argv);

// The application object of the desktop program: an exception that reaches the event loop is
// shown in an error box and the program goes on.
class TQuorvexApplication : public QApplication {
public:
    TQuorvexApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static const QString kCaption;  // the window's caption without a project

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The project being edited, and short ways to its parts.
    TDocument& Document() const { return *document_; }
    editor::TQuorv04_Project& Work() const { return document_->Work(); }
    bool IsModified() const { return document_->IsModified(); }
    const QString& ProjectFileName() const { return document_->FileName(); }
    QUndoStack* UndoStack() const { return document_->UndoStack(); }

    refdata::TMainReg& MainReg() { return *reg_; }
    refdata::TCableList& Cables() { return cables_; }
    refdata::TElDemandList& Catalogue() { return catalogue_; }

    // Project commands. Each returns false when it was cancelled or failed.
    bool NewProject();
    bool OpenProject();
    bool SaveProject();
    bool SaveProjectAs();
    // "Импорт задания...": a job file becomes the working project, unsaved and without a file
    // name; a file of several jobs asks which one. A refused job is reported with its reason
    // and changes nothing.
    bool ImportJob();
    // Asks whether to save a modified project: false when the user cancels, or the save was
    // cancelled or failed, so that the command that asked stops.
    bool MaybeSave();
    // Reads `path` as the working project without asking anything; an unreadable file is
    // reported and changes nothing.
    bool LoadProjectFile(const QString& path);
    // The project given on the command line, if any (IsDesktopCall arguments).
    void OpenFromCommandLine(const QStringList& arguments);

    // The buttons of the two summary groups.
    void EditProjectSettings();
    void CleanProjectSettings();
    void EditProtection();
    void CleanProtection();

    // Both summary groups from the working document.
    void RefreshSummary();

    // Interaction with the user; tests replace them.
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual SaveAnswer AskSave();
    virtual QString ChooseOpenPath();
    // The save dialog, opened in the folder of `proposed` with its file name filled in.
    virtual QString ChooseSavePath(const QString& proposed);
    // What "Сохранить как" proposes: the project's folder (or the last folder used) and the
    // project's name.
    QString ProposedSavePath() const;
    // Hands a document to the desktop's viewer; false when none could open it.
    virtual bool OpenDocument(const QUrl& url);
    // The job file to import; empty when cancelled.
    virtual QString ChooseJobPath();
    // Which of `count` jobs to import (1 .. count); 0 when cancelled.
    virtual int AskJobNumber(int count);
    // What the import noted (values written less precisely, marks of missing lines).
    virtual void ReportNotes(const QString& text);
    // Shows a modal dialog; true when it ended with OK.
    virtual bool RunDialog(QDialog& dialog);
    // A warning question with Yes and No; true for Yes.
    virtual bool Confirm(const QString& question);
    // The project file was changed on disk since it was read or written (by another window or
    // program): what Save does about it.
    enum class DiskAnswer { Reload, Overwrite, Cancel };
    virtual DiskAnswer AskChangedOnDisk(const QString& path);
    virtual void ReportError(const QString& text);

    // Actions (menus, tool bar, keys).
    QAction* ActProjectNew;
    QAction* ActProjectOpen;
    QAction* ActProjectSave;
    QAction* ActProjectSaveAs;
    QAction* ActProjectImport;
    QAction* ActProjectExit;
    QAction* ActCalc;
    QAction* ActGuideCables;  // the cable directory dialog connects to it
    QAction* ActHelpAbout;
    QAction* ActHelpGuide;
    QAction* ActEditUndo;
    QAction* ActEditRedo;

    // Window content.
    QLabel* PanelProjectName;
    TFrameProName* ProName;
    TFrameSech* Sech;
    QPushButton* ButProjectEdit;
    QPushButton* ButProjectClean;
    QLabel* RzLabelTypeZach;
    QLabel* RzLabelZach;
    QPushButton* ButZachEdit;
    QPushButton* ButZachClean;
    QLabel* LabInfo;

    // Dialogs, each made when first used, so that the window appears sooner.
    TMadeOnUse<TAboutBox> AboutBox;
    TMadeOnUse<TCableItemDlg> CableItemDlg;
    TMadeOnUse<TCableEditDlg> CableEditDlg;
    TMadeOnUse<TElDenandDlg> ElDemandDlg;
    TMadeOnUse<TFormLineModif> FormLineModif;
    TMadeOnUse<TFormParcel> FormParcel;

    // The lines and sections editor, in the lower part of the window.
    TFrameLinesGrid* LinesGrid;
    TMadeOnUse<TFormProject> FormProject;
    TMadeOnUse<TFormZachita> FormZachita;

    // Recently opened projects, newest first.
    QStringList RecentProjects() const { return recent_; }

public slots:
    // The calculation command (F9).
    virtual void CalcExecute();
    // Opens the user guide with the desktop's viewer; without one, a box names the guide's path.
    void ShowGuide();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateContent();
    void CreateLinesGrid();
    void StartUp();
    void ShutDown();
    bool WriteProject(const QString& path);
    void UpdateCaption();
    void AddRecent(const QString& path);
    void UpdateRecentMenu();
    void ReadSettings();
    void WriteSettings() const;
    QString StartFolder() const;
    void ReportLater(const QString& text);

    std::unique_ptr<refdata::TMainReg> reg_;
    TDocument* document_ = nullptr;
    refdata::TCableList cables_;
    refdata::TElDemandList catalogue_;
    QWidget* linesHost_ = nullptr;
    TMadeOnUse<QMessageBox> savePrompt_;
    QMenu* recentMenu_ = nullptr;
    QStringList recent_;
    bool shutDown_ = false;
};

}  // namespace q04::ui
