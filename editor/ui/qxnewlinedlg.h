// The line number dialog (Qxnewlinedlg) of the line commands "Создать", "Вставить" and
// "Изменить".
#pragma once

#include <QDialog>

class QSpinBox;

namespace q04::ui {

class TNewLineForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewLineForm(QWidget* parent = nullptr);

    void SetNumber(int number);
    // The number typed; neither its range nor its uniqueness is checked here.
    int Number() const;

    QSpinBox* LineNumEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace q04::ui
