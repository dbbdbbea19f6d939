// The row of outgoing lines 1..16 with their "Производственные" mark (TFrameLines), used by
// the protection dialog.
#pragma once

#include <QWidget>

#include <array>

#include "common/engine_rules.h"

namespace q04::ui {

class TMarkCell;

class TFrameLines : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLines = enginerule::kMaxLines;  // the lines the job marks as production lines

    explicit TFrameLines(QWidget* parent = nullptr);

    // The cell of line number 1..16.
    TMarkCell* Cell(int lineNumber) const { return cells_.at(static_cast<size_t>(lineNumber - 1)); }
    bool IsMarked(int lineNumber) const;
    void SetMarked(int lineNumber, bool marked);
    // Whether a click or the space key toggles a cell.
    void SetToggles(bool toggles);

private:
    std::array<TMarkCell*, kLines> cells_{};
};

}  // namespace q04::ui
