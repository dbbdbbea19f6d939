// The read-only summary of the wire mark chosen for each nominal cross-section in the main
// window (TFrameSech): allowed cross-sections black and bold, the others grey.
#pragma once

#include <QWidget>

#include <array>

class QLabel;

namespace q04::editor {
class TQuorv04_Project;
}

namespace q04::ui {

class TFrameSech : public QWidget {
    Q_OBJECT
public:
    explicit TFrameSech(QWidget* parent = nullptr);

    void ShowProject(const editor::TQuorv04_Project& project);

    // The mark cell of nominal cross-section position 0..9.
    QLabel* Cell(int position) const { return cells_.at(static_cast<size_t>(position)); }

private:
    std::array<QLabel*, 10> cells_{};
};

}  // namespace q04::ui
