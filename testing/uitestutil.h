// Helpers of the window tests: answering the modal dialog a command is about to open, and the
// main() of a test program that also renders pictures.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace q04::ui::test {

// How long an expected dialog may take to appear; generous for the sanitizer build on a busy
// machine (a command opens its dialog at once).
constexpr int kModalTimeoutMs = 20000;

namespace detail {

struct Expected {
    std::string what;  // the dialog's type
    bool answered = false;
    bool done = false;  // answered, timed out or given up
};

// Every expected dialog of the process. One still waiting when the program ends fails it.
class Expectations {
public:
    ~Expectations() {
        for (const auto& e : all_)
            if (!e->done) {
                std::fprintf(stderr, "FAIL: the expected dialog %s was never shown\n", e->what.c_str());
                failed_ = true;
            }
        if (failed_) std::_Exit(1);
    }
    static Expectations& instance() {
        static Expectations expectations;
        return expectations;
    }
    // A new expectation; one still waiting from before fails the test (its answer would go to
    // the wrong dialog) and is given up.
    std::shared_ptr<Expected> add(std::string what) {
        for (const auto& e : all_)
            if (!e->done) {
                e->done = true;
                fail(("the dialog " + e->what + " expected before was never shown").c_str());
            }
        all_.erase(std::remove_if(all_.begin(), all_.end(), [](const auto& e) { return e->done; }), all_.end());
        all_.push_back(std::make_shared<Expected>(Expected{std::move(what)}));
        return all_.back();
    }
    // Fails the running test function; outside one, fails the program at its end.
    void fail(const char* message) {
        if (QTest::currentTestFunction()) {
            QTest::qFail(message, __FILE__, __LINE__);
        } else {
            std::fprintf(stderr, "FAIL: %s\n", message);
            failed_ = true;
        }
    }

private:
    std::vector<std::shared_ptr<Expected>> all_;
    bool failed_ = false;
};

}  // namespace detail

// What became of one expected dialog.
class TModalAnswer {
public:
    explicit TModalAnswer(std::shared_ptr<const detail::Expected> expected) : expected_(std::move(expected)) {}
    // The dialog was shown and `act` ran on it.
    bool Answered() const { return expected_->answered; }

private:
    std::shared_ptr<const detail::Expected> expected_;
};

// Runs `act` on the next modal dialog of type T once it is shown (the command that opens it is
// running its event loop then). `act` must close the dialog; one it leaves open fails the test
// and is rejected, so that a failed check inside `act` cannot hang the test. A dialog not shown
// within `timeoutMs` fails the test.
template <class T>
TModalAnswer onNextModal(std::function<void(T*)> act, int timeoutMs = kModalTimeoutMs) {
    auto& expectations = detail::Expectations::instance();
    std::shared_ptr<detail::Expected> expected = expectations.add(T::staticMetaObject.className());
    auto* timer = new QTimer;
    timer->setInterval(5);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, timeoutMs, expected, act = std::move(act)] {
        auto finish = [&] {
            expected->done = true;
            timer->stop();
            timer->deleteLater();
        };
        if (expected->done) return finish();  // given up by a later expectation
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal && modal->isVisible()) {
            finish();
            expected->answered = true;
            act(modal);
            if (modal->isVisible()) {
                detail::Expectations::instance().fail(("the answer left the dialog " + expected->what + " open").c_str());
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                else modal->close();
            }
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            finish();
            detail::Expectations::instance().fail(("the dialog " + expected->what + " was not shown in time").c_str());
        }
    });
    timer->start();
    return TModalAnswer(expected);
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
inline TModalAnswer answerNextQuestion(QMessageBox::StandardButton button) {
    return onNextModal<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
}

// main() of a window test program that also renders the README's pictures: `PROGRAM pictures
// [QtTest options]` runs the slots of Pictures, anything else the slots of Tests. The pictures
// are made by the `pictures` target, never in a test run.
template <class Tests, class Pictures>
int testsOrPicturesMain(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    std::vector<char*> args(argv, argv + argc);
    if (args.size() > 1 && std::strcmp(args[1], "pictures") == 0) {
        args.erase(args.begin() + 1);
        Pictures pictures;
        return QTest::qExec(&pictures, static_cast<int>(args.size()), args.data());
    }
    Tests tests;
    return QTest::qExec(&tests, static_cast<int>(args.size()), args.data());
}

}  // namespace q04::ui::test
