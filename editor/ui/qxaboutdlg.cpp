/*
 * Builds the About box as a column of three centred labels: the program name in a large bold font,
 * the version taken from Q04_VERSION, and the purpose. Any mouse press accepts the dialog and so
 * closes it.
 */
#include "editor/ui/qxaboutdlg.h"
#include "editor/ui/uiutil.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace q04::ui {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("О программе"));
    auto* name = new QLabel(QStringLiteral("Quorvex04"), this);
    QFont big = name->font();
    // Scales the label's own point size, so a 9 pt default font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    auto* version = new QLabel(QStringLiteral("Версия %1").arg(QStringLiteral(Q04_VERSION)), this);
    auto* purpose = new QLabel(QStringLiteral("Расчёт сетей 0.4 кВ на потери напряжения \nи токи короткого замыкания"), this);
    for (QLabel* label : {name, version, purpose}) {
        label->setAlignment(Qt::AlignCenter);
        // Clicks on the texts reach the box, which closes.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(purpose);
    fitOnShow(this);
}

// The labels let mouse events pass through, so a click on any text also reaches this handler and
// closes the box.
void TAboutBox::mousePressEvent(QMouseEvent*) { accept(); }

}  // namespace q04::ui
