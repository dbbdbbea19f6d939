// The read-only summary of the project's name, substation number and climatic zone in the
// main window (TFrameProName).
#pragma once

#include <QWidget>

class QLabel;

namespace q04::editor {
class TQuorv04_Project;
}
namespace q04::refdata {
class TFNameList;
}

namespace q04::ui {

class TFrameProName : public QWidget {
    Q_OBJECT
public:
    explicit TFrameProName(QWidget* parent = nullptr);

    // Name, NumbTP and Zone of the document; each value is also its label's hint, the zone's
    // hint is its caption from `zones` (empty when the zone is not in the list).
    void ShowProject(const editor::TQuorv04_Project& project, const refdata::TFNameList& zones);

    QLabel* LbName;
    QLabel* LbTP;
    QLabel* LbZone;
};

}  // namespace q04::ui
