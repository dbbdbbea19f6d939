// TFormWait: the small window shown while the engine calculates, with a Cancel button.
#pragma once

#include <QDialog>

class QPushButton;

namespace q04::ui {

class TFormWait : public QDialog {
    Q_OBJECT
public:
    explicit TFormWait(QWidget* mainWindow);
    // Shown centred on the main window, without blocking it.
    void ShowOver(QWidget* mainWindow);
    QPushButton* CancelButton() const { return cancel_; }

signals:
    void cancelled();

protected:
    void reject() override;  // Esc and the window's close button cancel too

private:
    QPushButton* cancel_;
};

}  // namespace q04::ui
