// The About box: program name, version and purpose; a click anywhere closes it.
#pragma once

#include <QDialog>

namespace q04::ui {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace q04::ui
