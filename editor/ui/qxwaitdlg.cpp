/*
 * Builds a non-modal, always-on-top tool window in tooltip colours, holding a centred caption and
 * a Cancel button. ShowOver centres it on the main window and raises it. The Cancel button, Esc
 * and the close button all reach reject, which hides the window and emits cancelled.
 */
#include "editor/ui/qxwaitdlg.h"
#include "editor/ui/uiutil.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace q04::ui {

TFormWait::TFormWait(QWidget* mainWindow) : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormWait"));
    setWindowTitle(QStringLiteral("Ждите ..."));
    setModal(false);
    QPalette pal = palette();
    // The window and its text take the tooltip colours; setAutoFillBackground below is needed for
    // that background to be painted.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    setAutoFillBackground(true);
    auto* text = new QLabel(QStringLiteral("Расчёт"), this);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(19);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("ButCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text, 1);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    // 227 x 65 holds the text; the Cancel button needs a row of its own below it.
    setFixedSize(227, 65 + 40);
    fitOnShow(this);
    connect(cancel_, &QPushButton::clicked, this, &TFormWait::reject);
}

void TFormWait::ShowOver(QWidget* mainWindow) {
    // Centres the dialog by subtracting half its size from the main window's centre. With a null
    // mainWindow the dialog keeps its last position.
    if (mainWindow) move(mainWindow->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
}

void TFormWait::reject() {
    // Hides the window without calling QDialog::reject, so cancellation is reported only through
    // the cancelled signal.
    hide();
    emit cancelled();
}

}  // namespace q04::ui
