// Helpers of the window tests: answering the modal dialog a command is about to open.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace q04::ui::test {

// Runs `act` on the next modal dialog of type T once it is shown (the command that opens it is
// running its event loop then). `act` must close the dialog.
template <class T>
void onNextModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Drops the offscreen platform's notice that it cannot resize windows to their hints, which
// every dialog would otherwise print; everything else goes to the previous handler.
inline void quietOffscreenNotices() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QLatin1String("propagateSizeHints"))) return;
        if (previous) previous(type, context, text);
    });
}

// Answers the next question box with `button`.
inline void answerNextQuestion(QMessageBox::StandardButton button) {
    onNextModal<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
}

}  // namespace q04::ui::test
