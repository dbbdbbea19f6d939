// A grid cell that shows a diamond when marked and is toggled by a click or the space key
// (the allowed cross-sections of the project dialog, the lines of the protection dialog).
#pragma once

#include <QPushButton>

namespace q04::ui {

class TMarkCell : public QPushButton {
    Q_OBJECT
public:
    explicit TMarkCell(QWidget* parent = nullptr);

    bool IsMarked() const { return marked_; }
    void SetMarked(bool marked);
    // A read-only cell shows its mark but ignores clicks and keys.
    void SetToggles(bool toggles);

signals:
    void MarkToggled(bool marked);

private:
    bool marked_ = false;
    bool toggles_ = true;
};

}  // namespace q04::ui
