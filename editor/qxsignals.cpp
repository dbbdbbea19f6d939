#include "editor/qxsignals.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace q04::editor {

void WatchTermination(QObject* parent, std::function<void()> onSignal) {
    if (TerminationPipe() < 0) return;
    const bool pending = TerminationRequested() != 0;
    auto* notifier = new QSocketNotifier(TerminationPipe(), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [onSignal = std::move(onSignal)] {
        char bytes[16];
        while (::read(TerminationPipe(), bytes, sizeof bytes) > 0) {
        }
        if (onSignal) onSignal();
    });
    if (pending) {
        // A signal before the loop watched: handled as soon as the loop runs.
        RepeatTermination();
    }
}

}  // namespace q04::editor
