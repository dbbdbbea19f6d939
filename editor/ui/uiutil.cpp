#include "editor/ui/uiutil.h"

#include <QLocale>
#include <QMessageBox>

namespace q04::ui {

bool askYesNo(QWidget* parent, const QString& caption, const QString& question) {
    return QMessageBox::warning(parent, caption, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void showError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Ошибка"), text);
}

QString numberText(double value, int decimals) { return QLocale::c().toString(value, 'f', decimals); }

}  // namespace q04::ui
