/*
 * Builds the desktop program and its main window. RunDesktop sets up the application, the Qt
 * translations and the termination handlers, then shows a TMainForm, lets it open a project named
 * on the command line and runs the event loop. TMainForm keeps reg_, the cable list, the consumer
 * catalogue and a TDocument with its undo stack. The project commands replace the document (new,
 * open, import) or edit it through TDocument::Change under an undo caption, and the document's
 * Changed, Replaced and SavedAs signals refresh the summaries and the title. Dialogs are made on
 * first use and kept, and the recent-file list and window layout are stored in QSettings.
 */
#include "editor/ui/qx4main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QInputDialog>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

#include "editor/qxcalc.h"
#include "editor/qxcalccli.h"
#include "editor/qxguide.h"
#include "editor/qxsignals.h"
#include "editor/qximport.h"
#include "editor/ui/cptext.h"
#include "editor/ui/fileplaces.h"
#include "editor/ui/frproname.h"
#include "editor/ui/frsech.h"
#include "editor/ui/qxaboutdlg.h"
#include "editor/ui/frlinesgrid.h"
#include "editor/ui/qxcalccmd.h"
#include "editor/ui/qxcableeditdlg.h"
#include "editor/ui/qxcableitemdlg.h"
#include "editor/ui/qxeldemanddlg.h"
#include "editor/ui/qxlinemodifdlg.h"
#include "editor/ui/qxparceldlg.h"
#include "editor/ui/qxprojectdlg.h"
#include "editor/ui/qxzachitadlg.h"
#include "editor/ui/uiutil.h"
#include "refdata/enginecache.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"

// The icons of the program's own set live in a static library: register them explicitly.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace q04::ui {

namespace {

// At most this many recent projects are kept; AddRecent drops the oldest past the eighth.
constexpr int kMaxRecent = 8;
// One filter and one suffix serve both file dialogs; with the default suffix a typed name such as
// "net" is saved as "net.q04".
const QString kFilter = QStringLiteral("Quorvex04 (*.q04)");
const QString kSuffix = QStringLiteral("q04");
// Named in ShowGuide's not-found message; the path itself comes from editor::GuidePath.
const QString kGuideFile = QStringLiteral("QUORVEX04.pdf");

// Turns a path in the local 8-bit file-name encoding, such as reg_->ExeDir(), into a QString.
QString fromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// A theme icon where the desktop has one, the program's own otherwise.
QIcon icon(const char* themeName, const char* own) {
    // For example, icon("document-new", "new") takes the desktop theme's icon, else
    // ":/icons/new.svg" from the resources that initIconResources registers.
    return QIcon::fromTheme(QString::fromLatin1(themeName), QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(own))));
}

// A tool tip that names the command's key: "Расчёт (F9)".
QString withKey(const QString& hint, const QKeySequence& key) {
    // An empty key leaves the hint unchanged, so commands without a shortcut get a plain tool tip.
    return key.isEmpty() ? hint : QStringLiteral("%1 (%2)").arg(hint, key.toString(QKeySequence::NativeText));
}

// Makes an action owned by parent with its object name, status tip and shortcut. The tool tip is
// built from act->shortcut() after the key is set, so it names the key in the platform's own text.
QAction* action(QObject* parent, const char* name, const QString& caption, const QString& hint, const QIcon& image,
                const QKeySequence& key = {}) {
    auto* act = new QAction(image, caption, parent);
    act->setObjectName(QString::fromLatin1(name));
    act->setStatusTip(hint);
    if (!key.isEmpty()) act->setShortcut(key);
    act->setToolTip(withKey(hint, act->shortcut()));
    return act;
}

}  // namespace

TQuorvexApplication::TQuorvexApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// An exception thrown by a handler is caught here instead of unwinding through Qt's event loop.
// Its message, or a generic one for non-standard exceptions, is shown against the active window,
// and the event counts as not handled.
bool TQuorvexApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showError(activeWindow(), QString::fromUtf8(error.what()));
    } catch (...) {
        showError(activeWindow(), QStringLiteral("Непредвиденная ошибка"));
    }
    return false;
}

int RunDesktop(int& argc, char** argv) {
    TQuorvexApplication app(argc, argv);
    // The names are set before the window is made, because the default-constructed QSettings in
    // ReadSettings, AddRecent and WriteSettings take their storage location from them.
    QApplication::setApplicationName(QStringLiteral("Quorvex04"));
    QApplication::setOrganizationName(QStringLiteral("Quorvex04"));
    // The desktop entry and the icon that the installation puts in place; the built-in copy of
    // the icon when the program runs from the build tree.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvex04.Quorvex04"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("org.quorvex04.Quorvex04"), QIcon(QStringLiteral(":/icons/quorvex04.svg"))));
    // The standard dialogs and buttons in Russian, where the desktop has the translations.
    QTranslator qtTexts;
    // The translator stays alive until the function returns, past exec and past the window's
    // destruction, because the application holds it by pointer. If the Russian qtbase file cannot
    // be loaded, nothing is installed and the standard texts stay as they are.
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    // SIGTERM, SIGINT and SIGHUP end every event loop, a modal box's too, without asking
    // anything; the window then goes, ending a running engine and removing the work directory,
    // and the program ends with the signal.
    editor::InstallTerminationHandlers();
    // Stays 0 when a termination signal arrived before exec could start.
    int status = 0;
    {
        // The block destroys the window before FinishTermination gets the status, so the window's
        // teardown is finished first.
        TMainForm window;
        // On a termination signal the event loop ends with status 0 and the block closes.
        editor::WatchTermination(&window, [] { QCoreApplication::exit(0); });
        window.show();
        // Opened after show, so any box raised while opening has a visible window under it.
        window.OpenFromCommandLine(QApplication::arguments());
        // A signal while a box of the opening was up: exec would start afresh and miss it.
        if (editor::TerminationRequested() == 0) status = QApplication::exec();
    }
    return editor::FinishTermination(status);
}

// The title's fixed part; UpdateCaption puts the project name before it.
const QString TMainForm::kCaption =
    QStringLiteral("Quorvex04 - Расчёт сетей 0.4 кВ на потери напряжения и токи короткого замыкания");

// The order of steps matters. The document must exist before CreateActions takes the undo and redo
// actions from its stack, and the actions before CreateMenus places them. CreateContent's
// linesHost_ and labels must exist before CreateLinesGrid and before StartUp, whose fresh project
// refreshes them. recentMenu_ must exist before ReadSettings fills it.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    initIconResources();
    setObjectName("MainForm");
    // reg_ comes first because the dialogs, StartUp and ShowGuide read its directories, zones and
    // schemes.
    reg_ = std::make_unique<refdata::TMainReg>();
    // Every number the program shows or reads has "." as its decimal separator.
    QLocale::setDefault(QLocale::c());
    document_ = new TDocument(this);
    CreateActions();
    CreateMenus();
    CreateContent();

    // Each dialog is made when first used and lives as long as the window.
    AboutBox = TMadeOnUse<TAboutBox>([this] { return new TAboutBox(this); });
    // Save is the default button and Cancel the escape button, so Enter saves, while Escape or
    // closing the box counts as Cancel in AskSave.
    savePrompt_ = TMadeOnUse<QMessageBox>([this] {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Сохранение"), QStringLiteral("Сохранить проект ?"),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box->setDefaultButton(QMessageBox::Save);
        box->setEscapeButton(QMessageBox::Cancel);
        box->button(QMessageBox::Save)->setText(QStringLiteral("&Сохранить"));
        box->button(QMessageBox::Discard)->setText(QStringLiteral("&Не сохранять"));
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
        return box;
    });
    CableItemDlg = TMadeOnUse<TCableItemDlg>([this] { return new TCableItemDlg(this); });
    CableEditDlg = TMadeOnUse<TCableEditDlg>([this] {
        // Making the cable editor makes the item dialog first, since the editor is given it by
        // reference; the editor then reads the directory found in the program's directory.
        auto* dialog = new TCableEditDlg(cables_, *CableItemDlg, this);
        dialog->LoadDirectory(reg_->ExeDir());
        return dialog;
    });
    ElDemandDlg = TMadeOnUse<TElDenandDlg>([this] { return new TElDenandDlg(catalogue_, this); });
    FormLineModif = TMadeOnUse<TFormLineModif>([this] { return new TFormLineModif(&cables_, this); });
    FormParcel = TMadeOnUse<TFormParcel>([this] {
        auto* dialog = new TFormParcel(this);
        dialog->SetReferences(CableEditDlg.get(), &catalogue_, ElDemandDlg.get());
        return dialog;
    });
    CreateLinesGrid();
    FormProject = TMadeOnUse<TFormProject>([this] { return new TFormProject(reg_->Zones(), this); });
    FormZachita = TMadeOnUse<TFormZachita>([this] { return new TFormZachita(reg_->Schemes(), this); });

    // StartUp's fresh project fills the summaries and the title; ReadSettings then restores the
    // geometry, the tool bar state and the recent list.
    StartUp();
    ReadSettings();
    fitOnShow(this, 0.8, 0.85);
}

TMainForm::~TMainForm() {
    // The document goes with the window's children, after this object is gone: nothing of it
    // may reach this window any more.
    disconnect(document_, nullptr, this, nullptr);
    // The undo stack's indexChanged is connected to UpdateCaption separately in CreateContent, so
    // it needs its own disconnect.
    disconnect(document_->UndoStack(), nullptr, this, nullptr);
}

// Sets each command's caption, status and tool tip, icon and key; ActProjectImport has neither
// icon nor key.
void TMainForm::CreateActions() {
    ActProjectNew = action(this, "ActProjectNew", QStringLiteral("&Новый проект"), QStringLiteral("Новый проект"),
                           icon("document-new", "new"), QKeySequence::New);
    ActProjectOpen = action(this, "ActProjectOpen", QStringLiteral("&Открыть проект"), QStringLiteral("Открыть проект"),
                            icon("document-open", "open"), QKeySequence::Open);
    ActProjectSave = action(this, "ActProjectSave", QStringLiteral("&Сохранить проект"),
                            QStringLiteral("Сохранить проект"), icon("document-save", "save"), QKeySequence::Save);
    ActProjectSaveAs = action(this, "ActProjectSaveAs", QStringLiteral("Сохранить проект &как ..."),
                              QStringLiteral("Сохранить проект как ..."), icon("document-save-as", "saveas"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ActProjectImport = action(this, "ActProjectImport", QStringLiteral("&Импорт задания..."),
                              QStringLiteral("Импорт задания расчётной программы в новый проект"), QIcon());
    ActProjectExit = action(this, "ActProjectExit", QStringLiteral("&Выйти"), QStringLiteral("Выйти"),
                            icon("application-exit", "exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    ActCalc = action(this, "ActCalc", QStringLiteral("&Рассчитать"), QStringLiteral("Расчёт"),
                     icon("accessories-calculator", "calc"), QKeySequence(Qt::Key_F9));
    ActCalc->setIconText(QStringLiteral("Расчёт"));  // the tool bar's caption
    ActGuideCables = action(this, "ActGuideCables", QStringLiteral("&Кабели"), QStringLiteral("Справочник кабелей"),
                            QIcon(QStringLiteral(":/icons/cables.svg")));
    ActHelpAbout = action(this, "ActHelpAbout", QStringLiteral("О &программе"), QStringLiteral("О программе"),
                          icon("help-about", "about"));
    ActHelpGuide = action(this, "ActHelpGuide", QStringLiteral("&Справка"), QStringLiteral("Справка"),
                          icon("help-contents", "help"), QKeySequence(Qt::Key_F1));
    // The undo stack's actions enable and disable themselves, and put the next step's caption
    // after the given prefix.
    ActEditUndo = document_->UndoStack()->createUndoAction(this, QStringLiteral("&Отменить"));
    ActEditUndo->setObjectName("ActEditUndo");
    ActEditUndo->setIcon(icon("edit-undo", "undo"));
    ActEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActEditRedo = document_->UndoStack()->createRedoAction(this, QStringLiteral("&Повторить"));
    ActEditRedo->setObjectName("ActEditRedo");
    ActEditRedo->setIcon(icon("edit-redo", "redo"));
    ActEditRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Their captions name the step and change with it; the tool tip follows with the key.
    for (QAction* step : {ActEditUndo, ActEditRedo}) {
        // The mnemonic '&' is dropped, so a step named "Данные по защите" gives the tool tip
        // "Отменить Данные по защите (Ctrl+Z)".
        auto follow = [step] { step->setToolTip(withKey(step->text().remove(QLatin1Char('&')), step->shortcut())); };
        follow();
        // changed fires when the stack moves and the caption changes, so the tool tip is rebuilt
        // each time.
        connect(step, &QAction::changed, this, follow);
    }

    connect(ActProjectNew, &QAction::triggered, this, [this] { NewProject(); });
    connect(ActProjectOpen, &QAction::triggered, this, [this] { OpenProject(); });
    connect(ActProjectSave, &QAction::triggered, this, [this] { SaveProject(); });
    connect(ActProjectSaveAs, &QAction::triggered, this, [this] { SaveProjectAs(); });
    connect(ActProjectImport, &QAction::triggered, this, [this] { ImportJob(); });
    // Exit goes through close, so closeEvent asks about saving just as it does for the window's
    // own close button.
    connect(ActProjectExit, &QAction::triggered, this, &QWidget::close);
    connect(ActCalc, &QAction::triggered, this, &TMainForm::CalcExecute);
    connect(ActHelpAbout, &QAction::triggered, this, [this] { RunDialog(*AboutBox); });
    connect(ActHelpGuide, &QAction::triggered, this, &TMainForm::ShowGuide);
}

// The lines and sections editor fills the lower part and follows every change of the document.
void TMainForm::CreateLinesGrid() {
    // linesHost_ from CreateContent must already exist; the grid fills its layout.
    LinesGrid = new TFrameLinesGrid(linesHost_);
    LinesGrid->setObjectName("FrameLinesGrid");
    linesHost_->layout()->addWidget(LinesGrid);
    LinesGrid->AttachProject(document_);
    // The section dialog is handed over as a getter, so the grid reaches FormParcel only when it
    // asks for it.
    LinesGrid->SetSectionDialog([this] { return FormParcel.get(); });
    // The line-modification dialog is filled from the line and writes back only when accepted; a
    // cancelled dialog returns false and leaves the line untouched.
    LinesGrid->SetLineModifier([this](QWidget*, editor::TParcelList& line) {
        FormLineModif->FillFromLine(line);
        if (!RunDialog(*FormLineModif)) return false;
        FormLineModif->ApplyToLine(line);
        return true;
    });
    connect(ActGuideCables, &QAction::triggered, this, [this] {
        // FormParcel is given the same cable editor, so the flag is reset each time the editor is
        // opened from here.
        CableEditDlg->SelectMode = false;
        RunDialog(*CableEditDlg);
    });
}

void TMainForm::CreateMenus() {
    QMenu* project = menuBar()->addMenu(QStringLiteral("&Проект"));
    project->setObjectName("MenuProject");
    project->addAction(ActProjectNew);
    project->addAction(ActProjectOpen);
    project->addAction(ActProjectSave);
    project->addAction(ActProjectSaveAs);
    project->addAction(ActProjectImport);
    // Filled by UpdateRecentMenu and disabled while the list is empty.
    recentMenu_ = project->addMenu(QStringLiteral("&Недавние проекты"));
    recentMenu_->setObjectName("RecentMenu");
    project->addSeparator();
    project->addAction(ActProjectExit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Пр&авка"));
    edit->setObjectName("MenuEdit");
    edit->addAction(ActEditUndo);
    edit->addAction(ActEditRedo);

    // A menu, not a bare item that acts when clicked: "Рассчитать" with its key, and the cable
    // directory the calculation reads.
    QMenu* calc = menuBar()->addMenu(QStringLiteral("&Расчёт"));
    calc->setObjectName("MenuCalc");
    calc->addAction(ActCalc);
    calc->addSeparator();
    calc->addAction(ActGuideCables);

    QMenu* help = menuBar()->addMenu(QStringLiteral("П&омощь"));
    help->setObjectName("MenuHelp");
    help->addAction(ActHelpGuide);
    help->addSeparator();
    help->addAction(ActHelpAbout);

    // The object name lets restoreState in ReadSettings find this tool bar again.
    QToolBar* tools = addToolBar(QStringLiteral("Панель инструментов"));
    tools->setObjectName("ToolBar");
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(ActProjectNew);
    tools->addAction(ActProjectSave);
    tools->addAction(ActProjectOpen);
    tools->addSeparator();
    tools->addAction(ActEditUndo);
    tools->addAction(ActEditRedo);
    // Undo and redo are known by their arrows; their captions name the step and vary.
    for (QAction* step : {ActEditUndo, ActEditRedo})
        if (auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(step)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tools->addSeparator();
    tools->addAction(ActGuideCables);
    tools->addAction(ActCalc);
    tools->addSeparator();
    tools->addAction(ActHelpGuide);
    tools->addAction(ActProjectExit);
    compactWhenNarrow(tools);
}

void TMainForm::CreateContent() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    // Shows "Проект: " and the name, as set by UpdateCaption; it is empty for a project with no
    // file.
    PanelProjectName = new QLabel(central);
    PanelProjectName->setObjectName("PanelProjectName");
    PanelProjectName->setFrameShape(QFrame::StyledPanel);
    PanelProjectName->setMargin(3);
    QFont bold = PanelProjectName->font();
    bold.setBold(true);
    PanelProjectName->setFont(bold);
    // The minimum height keeps the panel one line tall even when it has no text.
    PanelProjectName->setMinimumHeight(PanelProjectName->fontMetrics().height() + 10);
    layout->addWidget(PanelProjectName);

    // General settings.
    auto* general = new QGroupBox(QStringLiteral("Общие данные по проекту"), central);
    general->setObjectName("GroupProject");
    ProName = new TFrameProName(general);
    ProName->setObjectName("ProName");
    Sech = new TFrameSech(general);
    Sech->setObjectName("Sech");
    ButProjectEdit = new QPushButton(QStringLiteral("&Изменить"), general);
    ButProjectEdit->setObjectName("ButProjectEdit");
    ButProjectClean = new QPushButton(QStringLiteral("О&чистить"), general);
    ButProjectClean->setObjectName("ButProjectClean");
    auto* generalButtons = new QVBoxLayout;
    generalButtons->addWidget(ButProjectEdit);
    generalButtons->addWidget(ButProjectClean);
    generalButtons->addStretch(1);
    auto* generalBox = new QHBoxLayout(general);
    // The project-name frame takes 3 parts of the width and the sections frame 5, while the
    // buttons keep their own width.
    generalBox->addWidget(ProName, 3);
    generalBox->addWidget(Sech, 5);
    generalBox->addLayout(generalButtons);
    layout->addWidget(general);

    // Protection settings.
    auto* protection = new QGroupBox(QStringLiteral("Данные по защите отходящих линий"), central);
    protection->setObjectName("GroupZach");
    RzLabelTypeZach = new QLabel(protection);
    RzLabelTypeZach->setObjectName("RzLabelTypeZach");
    RzLabelZach = new QLabel(protection);
    RzLabelZach->setObjectName("RzLabelZach");
    // Both values are shown in sunken frames, like read-only fields.
    for (QLabel* value : {RzLabelTypeZach, RzLabelZach}) {
        value->setFrameShape(QFrame::StyledPanel);
        value->setFrameShadow(QFrame::Sunken);
        value->setMargin(2);
    }
    ButZachEdit = new QPushButton(QStringLiteral("Из&менить"), protection);
    ButZachEdit->setObjectName("ButZachEdit");
    ButZachClean = new QPushButton(QStringLiteral("Оч&истить"), protection);
    ButZachClean->setObjectName("ButZachClean");
    auto* protectionGrid = new QGridLayout(protection);
    protectionGrid->addWidget(new QLabel(QStringLiteral("Тип защиты"), protection), 0, 0);
    protectionGrid->addWidget(RzLabelTypeZach, 0, 1);
    protectionGrid->addWidget(new QLabel(QStringLiteral("Защита"), protection), 1, 0);
    protectionGrid->addWidget(RzLabelZach, 1, 1);
    protectionGrid->addWidget(ButZachEdit, 0, 2);
    protectionGrid->addWidget(ButZachClean, 1, 2);
    // Column 1, the values, takes all spare width, so the captions and buttons keep their size.
    protectionGrid->setColumnStretch(1, 1);
    layout->addWidget(protection);

    // The lines and sections editor fills the rest.
    linesHost_ = new QWidget(central);
    linesHost_->setObjectName("LinesGrid");
    auto* linesLayout = new QVBoxLayout(linesHost_);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the lines area all the height the group boxes leave.
    layout->addWidget(linesHost_, 1);
    // On a small screen (or at a large scale) the window's content scrolls rather than making the
    // window taller than the screen.
    setCentralWidget(scrollable(central));

    LabInfo = new QLabel(QStringLiteral("  Quorvex - расчёты распределительных электрических сетей"), this);
    LabInfo->setObjectName("LabInfo");
    statusBar()->addWidget(LabInfo, 1);

    connect(ButProjectEdit, &QPushButton::clicked, this, &TMainForm::EditProjectSettings);
    connect(ButProjectClean, &QPushButton::clicked, this, &TMainForm::CleanProjectSettings);
    connect(ButZachEdit, &QPushButton::clicked, this, &TMainForm::EditProtection);
    connect(ButZachClean, &QPushButton::clicked, this, &TMainForm::CleanProtection);
    // Undo and redo move the stack index, so the title's modified mark follows them as well.
    connect(document_->UndoStack(), &QUndoStack::indexChanged, this, &TMainForm::UpdateCaption);
    // The summaries and the caption follow every change; the lines frame follows by itself.
    connect(document_, &TDocument::Changed, this, [this] {
        RefreshSummary();
        UpdateCaption();
    });
    connect(document_, &TDocument::Replaced, this, [this] {
        RefreshSummary();
        UpdateCaption();
    });
    // Saving under a new name changes only the file name, so the summaries are left as they are.
    connect(document_, &TDocument::SavedAs, this, &TMainForm::UpdateCaption);
}

// Start-up: the cable directory, the wire marks, the engine and its files in the private work
// directory, the consumer catalogue (whose file is needed only for this), then a fresh project.
void TMainForm::StartUp() {
    // The user's own copy of the cable directory when there is one, else the one shipped (its
    // dialog, once made, reads it again as it is on disk then).
    cables_.Load(refdata::CableFileToRead(reg_->ExeDir()));
    refdata::WireMarks();

    // One error text is shared by the extraction and the engine files; the short-circuit skips
    // PlaceEngineFiles when the extraction failed.
    QString error;
    if (!reg_->CatalogueFiles().ExtractAll(&error) || !refdata::PlaceEngineFiles(*reg_, &error)) ReportLater(error);
    // The catalogue is read from the first extracted catalogue file, and its error is reported
    // only when no earlier error was.
    if (reg_->CatalogueFiles().Count() > 0) {
        QString catalogueError;
        if (!catalogue_.Load(reg_->CatalogueFiles().At(0).Path, &catalogueError) && error.isEmpty())
            ReportLater(catalogueError);
    }
    // The extracted catalogue files are removed once read, whether or not loading worked.
    reg_->CatalogueFiles().RemoveAll();

    document_->ResetToNew();
}

// The window is the timer's context, so a report still pending when the window is destroyed is
// dropped; the text is captured as a copy.
void TMainForm::ReportLater(const QString& text) {
    // Shown once the window is up and the event loop runs.
    QTimer::singleShot(0, this, [this, text] { ReportError(text); });
}

void TMainForm::ShutDown() {
    // Guarded so the engine files are removed once, however many times ShutDown is called.
    if (shutDown_) return;
    shutDown_ = true;
    // The cable directory was written as it was edited (TCableEditDlg): writing this window's
    // whole list now would drop what other windows added meanwhile.
    reg_->EngineFiles().RemoveAll();
}

// A refused save keeps the window open; otherwise the settings are written before ShutDown removes
// the engine files.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (!MaybeSave()) {
        event->ignore();
        return;
    }
    WriteSettings();
    ShutDown();
    event->accept();
}

void TMainForm::RefreshSummary() {
    ProName->ShowProject(Work(), reg_->Zones());
    Sech->ShowProject(Work());
    const refdata::TFNameList& schemes = reg_->Schemes();
    // An unknown number gives an index outside the list. For example, a TypeZach of 7 that the
    // schemes lack shows as "7" with no tool tip.
    const int scheme = schemes.IndexOfNumber(Work().TypeZach);
    const bool known = scheme < schemes.Count();
    RzLabelTypeZach->setText(known ? fromCp1251(schemes.At(scheme).DisplayText()) : QString::number(Work().TypeZach));
    RzLabelTypeZach->setToolTip(known ? fromCp1251(schemes.At(scheme).Caption) : QString());
    RzLabelZach->setText(Work().bSelStandard ? QStringLiteral("Типовая") : QStringLiteral("По расчётному току"));
}

void TMainForm::UpdateCaption() {
    // A name "Сеть" gives the title "Сеть[*] - " followed by kCaption. Qt shows the modified mark
    // in place of "[*]" while setWindowModified is on and hides it otherwise.
    const QString name = editor::ProjectNameOf(ProjectFileName());
    PanelProjectName->setText(name.isEmpty() ? QString() : QStringLiteral("Проект: ") + name);
    setWindowTitle(name.isEmpty() ? kCaption + QStringLiteral("[*]") : name + QStringLiteral("[*] - ") + kCaption);
    setWindowModified(IsModified());
}

bool TMainForm::MaybeSave() {
    if (!IsModified()) return true;
    switch (AskSave()) {
        // A save that fails, or whose file dialog is cancelled, returns false, so the pending
        // action stops just as with Cancel.
        case SaveAnswer::Save: return SaveProject();
        case SaveAnswer::Discard: return true;
        case SaveAnswer::Cancel: return false;
    }
    // Reached only for a value outside the three answers, which is treated as Cancel.
    return false;
}

bool TMainForm::NewProject() {
    if (!MaybeSave()) return false;
    document_->ResetToNew();
    return true;
}

bool TMainForm::OpenProject() {
    // The save question comes before the file dialog, so cancelling the file choice after saving
    // leaves the saved project open.
    if (!MaybeSave()) return false;
    const QString path = ChooseOpenPath();
    if (path.isEmpty()) return false;
    return LoadProjectFile(path);
}

bool TMainForm::LoadProjectFile(const QString& path) {
    QString error;
    if (!document_->Open(path, &error)) {
        ReportError(error);
        // When opening failed and the file is gone, its entry leaves the recent menu, matched in
        // the absolute form that AddRecent stored. QSettings gets the shorter list at the next
        // AddRecent or at close.
        if (!QFileInfo::exists(path)) {
            recent_.removeAll(QFileInfo(path).absoluteFilePath());
            UpdateRecentMenu();
        }
        return false;
    }
    AddRecent(path);
    return true;
}

bool TMainForm::ImportJob() {
    if (!MaybeSave()) return false;
    const QString path = ChooseJobPath();
    if (path.isEmpty()) return false;
    std::string text;
    QString error;
    if (!editor::ReadJobFile(path, text, &error)) {
        ReportError(QStringLiteral("Не удаётся прочитать файл %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const int count = editor::JobCountOf(text);
    // A file with one job, or with none counted, imports job 1 without asking; a cancelled
    // question gives 0 and stops the import.
    const int number = count > 1 ? AskJobNumber(count) : 1;
    if (number < 1) return false;
    // The job is turned into a project using the work directory from reg_.
    const editor::TImportResult result = editor::ImportJob(text, number, reg_->WorkDir());
    if (!result.Ok) {
        ReportError(result.Message);
        return false;
    }
    // Not saved yet: the project has no file and counts as modified until it is saved.
    document_->Replace(result.Project, QString(), false);
    // Import notes are shown one per line, after the new project is in place.
    if (!result.Notes.empty()) ReportNotes(result.Notes.join('\n'));
    return true;
}

QString TMainForm::ChooseJobPath() {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Импорт задания"), StartFolder(),
                                        QStringLiteral("Задания (*.txt *.dat *.TXT *.DAT);;Все файлы (*)"));
}

int TMainForm::AskJobNumber(int count) {
    bool ok = false;
    // The spin box starts at 1 and runs from 1 to count in steps of 1, for example 1 to 3 for
    // three jobs. Cancelling returns 0.
    const int number = QInputDialog::getInt(this, QStringLiteral("Импорт задания"),
                                            QStringLiteral("В файле %1 заданий. Номер задания:").arg(count), 1, 1,
                                            count, 1, &ok);
    return ok ? number : 0;
}

void TMainForm::ReportNotes(const QString& text) {
    QMessageBox::information(this, QStringLiteral("Импорт задания"), text);
}

void TMainForm::OpenFromCommandLine(const QStringList& arguments) {
    // Only a call with the program and exactly one argument that editor::IsDesktopCall accepts
    // opens a file; LoadProjectFile reports any failure.
    if (arguments.size() == 2 && editor::IsDesktopCall(arguments)) LoadProjectFile(arguments[1]);
}

bool TMainForm::SaveProject() {
    // A project never saved goes to Save As.
    if (ProjectFileName().isEmpty()) return SaveProjectAs();
    if (document_->FileChangedOnDisk()) {
        // Another window or program saved the file since it was read here: its work is not
        // overwritten without asking.
        switch (AskChangedOnDisk(ProjectFileName())) {
            // Reloading discards this window's edits, and its result becomes the save's result.
            case DiskAnswer::Reload: return LoadProjectFile(ProjectFileName());
            case DiskAnswer::Overwrite: break;
            case DiskAnswer::Cancel: return false;
        }
    }
    // Reached when the file is unchanged on disk or the user chose to overwrite it.
    return WriteProject(ProjectFileName());
}

QString TMainForm::ProposedSavePath() const {
    // The file's own name, or for a project never saved the name the project was given.
    const QString name = ProjectFileName().isEmpty() ? fromCp1251(Work().Name) : editor::ProjectNameOf(ProjectFileName());
    return ProposedPath(ProjectFileName(), name, QStringLiteral("проект"), QStringLiteral(".") + kSuffix);
}

bool TMainForm::SaveProjectAs() {
    const QString path = ChooseSavePath(ProposedSavePath());
    if (path.isEmpty()) return false;
    return WriteProject(path);
}

bool TMainForm::WriteProject(const QString& path) {
    QString error;
    // A successful save also puts the file on the recent list and remembers its folder, through
    // AddRecent.
    if (!document_->Save(path, &error)) {
        ReportError(error);
        return false;
    }
    AddRecent(path);
    return true;
}

void TMainForm::EditProjectSettings() {
    // The dialog is kept between uses, so it is refilled from the current project each time. A
    // cancelled dialog leaves the document untouched; an accepted one is read back inside Change
    // as one undoable step under the given caption. EditProtection follows the same steps.
    FormProject->Fill(Work());
    if (!RunDialog(*FormProject)) return;
    document_->Change(QStringLiteral("Общие данные по проекту"),
                   [this](editor::TQuorv04_Project& project) { FormProject->ReadBack(project); });
}

void TMainForm::CleanProjectSettings() {
    // Clearing asks first, then the reset goes through Change, so it can be undone like any edit.
    if (!Confirm(QStringLiteral("Вы уверены, что хотите очистить данные по проекту ?"))) return;
    document_->Change(QStringLiteral("Очистка данных по проекту"),
                   [](editor::TQuorv04_Project& project) { TDocument::ResetSettings(project); });
}

void TMainForm::EditProtection() {
    FormZachita->Fill(Work());
    if (!RunDialog(*FormZachita)) return;
    document_->Change(QStringLiteral("Данные по защите"),
                   [this](editor::TQuorv04_Project& project) { FormZachita->ReadBack(project); });
}

void TMainForm::CleanProtection() {
    if (!Confirm(QStringLiteral("Вы уверены, что хотите очистить данные по защите ?"))) return;
    document_->Change(QStringLiteral("Очистка данных по защите"),
                   [](editor::TQuorv04_Project& project) { TDocument::ResetProtection(project); });
}

void TMainForm::CalcExecute() {
    // The command lives beside the window from its first use (editor/ui/qxcalccmd.h).
    auto* command = findChild<TCalcCommand*>(QStringLiteral("CalcCommand"));
    if (!command) command = new TCalcCommand(this);
    command->Execute();
}

void TMainForm::ShowGuide() {
    // Beside the program, installed under share/doc/quorvex04, or in the build tree.
    const QString exeDir = fromLocal(reg_->ExeDir());
    const QString guide = editor::GuidePath(exeDir);
    // The guide opens in the desktop's viewer; if that fails, a box says why.
    if (!guide.isEmpty() && OpenDocument(QUrl::fromLocalFile(guide))) return;
    // Said where the user looks, and kept until read: the path to open by hand.
    QString text;
    // When no guide was found, the box lists each place searched, one per line; otherwise the
    // guide exists but no viewer opened it.
    if (guide.isEmpty()) {
        QStringList places;
        for (const QString& place : editor::GuideCandidates(exeDir)) places << QDir::toNativeSeparators(place);
        text = QStringLiteral("Руководство пользователя %1 не найдено. Оно ищется здесь:\n%2")
                   .arg(kGuideFile, places.join(QLatin1Char('\n')));
    } else {
        text = QStringLiteral("Не удаётся открыть руководство пользователя: не найдена программа для просмотра PDF.\n\n"
                              "Руководство: %1")
                   .arg(QDir::toNativeSeparators(guide));
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Справка"), text, QMessageBox::Ok, this);
    box.setObjectName("GuideBox");
    // Selectable text lets the user copy the path.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

bool TMainForm::OpenDocument(const QUrl& url) { return QDesktopServices::openUrl(url); }

TMainForm::SaveAnswer TMainForm::AskSave() {
    savePrompt_->exec();
    // With Cancel as the escape button, closing the box reports Cancel as the clicked button, and
    // anything other than Save or Discard counts as Cancel.
    const auto answer = savePrompt_->standardButton(savePrompt_->clickedButton());
    if (answer == QMessageBox::Save) return SaveAnswer::Save;
    if (answer == QMessageBox::Discard) return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

QString TMainForm::StartFolder() const { return ProposedFolder(ProjectFileName()); }

QString TMainForm::ChooseOpenPath() {
    QFileDialog dialog(this, QStringLiteral("Открыть проект"), StartFolder(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(kSuffix);
    // Hidden is added to the dialog's filter, so hidden files and folders are listed too.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // The folder is remembered as the start of the next dialog.
    RememberFolder(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

QString TMainForm::ChooseSavePath(const QString& proposed) {
    // Starts in the proposed file's folder with its file name already filled in.
    QFileDialog dialog(this, QStringLiteral("Сохранить проект как"), QFileInfo(proposed).absolutePath(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(kSuffix);
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    RememberFolder(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

// Only OK-style acceptance gives true; rejecting or closing the dialog gives false.
bool TMainForm::RunDialog(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

bool TMainForm::Confirm(const QString& question) { return askYesNo(this, QStringLiteral("Вопрос"), question); }

TMainForm::DiskAnswer TMainForm::AskChangedOnDisk(const QString& path) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Сохранение"),
                    QStringLiteral("Файл %1 изменён другой программой или другим окном после того, как был прочитан.\n\n"
                                   "Загрузить его заново (изменения в этом окне пропадут), записать поверх него "
                                   "или отменить сохранение?")
                        .arg(QDir::toNativeSeparators(path)),
                    QMessageBox::NoButton, this);
    QPushButton* reload = box.addButton(QStringLiteral("&Загрузить заново"), QMessageBox::DestructiveRole);
    QPushButton* overwrite = box.addButton(QStringLiteral("&Записать поверх"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter or Escape neither reloads nor
    // overwrites; the roles set the buttons' order.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == reload) return DiskAnswer::Reload;
    if (box.clickedButton() == overwrite) return DiskAnswer::Overwrite;
    return DiskAnswer::Cancel;
}

void TMainForm::ReportError(const QString& text) { showError(this, text); }

void TMainForm::AddRecent(const QString& path) {
    // With [b, a] stored, adding a gives [a, b], and a ninth entry falls off the end. Paths are
    // absolute, so one file has one entry.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent_.removeAll(absolute);
    recent_.prepend(absolute);
    while (recent_.size() > kMaxRecent) recent_.removeLast();
    UpdateRecentMenu();
    QSettings settings;
    // The list is written at once, as well as by WriteSettings at close.
    settings.setValue(QStringLiteral("Files/Recent"), recent_);
    RememberFolder(absolute);
}

void TMainForm::UpdateRecentMenu() {
    recentMenu_->clear();
    for (int i = 0; i < recent_.size(); ++i) {
        const QString path = recent_[i];
        // Items read "&1 net.q04": the number is the mnemonic, and the full path is in the tool
        // and status tips.
        QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setStatusTip(QDir::toNativeSeparators(path));
        // path is copied into each lambda, so each item opens its own file; clear at the top
        // deletes the old items along with their connections.
        connect(item, &QAction::triggered, this, [this, path] {
            if (MaybeSave()) LoadProjectFile(path);
        });
    }
    recentMenu_->setEnabled(!recent_.isEmpty());
}

void TMainForm::ReadSettings() {
    QSettings settings;
    // A geometry saved on another screen or at another scale comes back inside this screen;
    // without one the window opens on most of the screen (fitOnShow in the constructor).
    restoreGeometryOnScreen(this, settings.value(QStringLiteral("MainWindow/Geometry")).toByteArray());
    // restoreState brings back the tool bar's place, found by its object name.
    restoreState(settings.value(QStringLiteral("MainWindow/State")).toByteArray());
    // The stored list is taken as it is, including files gone since; LoadProjectFile drops those
    // when opening them fails.
    recent_ = settings.value(QStringLiteral("Files/Recent")).toStringList();
    UpdateRecentMenu();
}

// Writes the same three keys that ReadSettings reads.
void TMainForm::WriteSettings() const {
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("MainWindow/State"), saveState());
    settings.setValue(QStringLiteral("Files/Recent"), recent_);
}

}  // namespace q04::ui
