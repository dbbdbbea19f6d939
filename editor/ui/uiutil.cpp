#include "editor/ui/uiutil.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMargins>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace q04::ui {

bool askYesNo(QWidget* parent, const QString& caption, const QString& question) {
    return QMessageBox::warning(parent, caption, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void showError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Ошибка"), text);
}

QString numberText(double value, int decimals) { return QLocale::c().toString(value, 'f', decimals); }

namespace {

// The frame a window manager adds around a window not shown yet (its title bar above all): the
// real one is known only once the window is on the screen.
constexpr QMargins kAssumedFrame(8, 36, 8, 8);

QMargins frameOf(const QWidget* window) {
    if (window->isVisible() && window->windowHandle()) {
        const QMargins real = window->windowHandle()->frameMargins();
        if (!real.isNull()) return real;
    }
    return kAssumedFrame;
}

// The largest client area a window may have on its screen.
QSize roomFor(const QWidget* window) {
    const QRect area = availableArea(window);
    const QMargins frame = frameOf(window);
    return area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
}

// Centres `window`'s frame on the frame of `over` (or on the available area), then keeps it inside.
void placeCentred(QWidget* window, const QWidget* over) {
    const QRect area = availableArea(window);
    const QMargins frame = frameOf(window);
    const QRect target = over && over->isVisible() ? over->frameGeometry() : area;
    const QSize outer = window->size().grownBy(frame);
    QPoint topLeft(target.center().x() - outer.width() / 2, target.center().y() - outer.height() / 2);
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    window->move(topLeft);  // move() places the frame
}

// Applies the sizing of fitOnShow to its window before every showing.
class TScreenFit : public QObject {
public:
    TScreenFit(QWidget* window, QSize preferred, double widthShare = 0, double heightShare = 0)
        : QObject(window), preferred_(preferred), widthShare_(widthShare), heightShare_(heightShare) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            if (!placed_) {
                placed_ = true;
                if (!window->testAttribute(Qt::WA_Resized)) {
                    const QSize hint = window->sizeHint();
                    const QSize preferred = widthShare_ > 0 ? screenShare(window, widthShare_, heightShare_).expandedTo(hint)
                                                            : hint.expandedTo(preferred_);
                    window->resize(fittedSize(window, preferred));
                    placeCentred(window, window->parentWidget() ? window->parentWidget()->window() : nullptr);
                }
            }
            keepOnScreen(window);
        }
        return false;
    }

private:
    QSize preferred_;
    double widthShare_;
    double heightShare_;
    bool placed_ = false;
};

// Switches the captioned buttons of a tool bar between caption and icon alone as its window's
// width passes the bar's width with captions.
class TToolBarFit : public QObject {
public:
    explicit TToolBarFit(QToolBar* bar) : QObject(bar), bar_(bar) {
        for (QAction* action : bar->actions())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                if (button->toolButtonStyle() != Qt::ToolButtonIconOnly) buttons_.push_back(button);
        fullWidth_ = bar->sizeHint().width();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            const bool narrow = bar_->window()->width() < fullWidth_;
            for (QToolButton* button : buttons_)
                button->setToolButtonStyle(narrow ? Qt::ToolButtonIconOnly : bar_->toolButtonStyle());
        }
        return false;
    }

private:
    QToolBar* bar_;
    std::vector<QToolButton*> buttons_;
    int fullWidth_ = 0;
};

// A scroll area that asks for its whole body where there is room (QScrollArea's own hint stops at
// a few dozen lines of text).
class TBodyScroll : public QScrollArea {
public:
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        // Room for the scroll bars too: a window cut to its screen in one direction then scrolls
        // in that direction alone.
        const int extra = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(extra, extra);
    }
};

}  // namespace

QRect availableArea(const QWidget* window) {
    QScreen* screen = nullptr;
    if (window) {
        const QWidget* top = window->window();
        if (!top->isVisible() && top->parentWidget()) top = top->parentWidget()->window();
        screen = top->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize fittedSize(const QWidget* window, QSize preferred) {
    if (preferred.isEmpty()) preferred = window->sizeHint();
    return preferred.boundedTo(roomFor(window)).expandedTo(window->minimumSize());
}

QSize screenShare(const QWidget* window, double widthShare, double heightShare) {
    const QSize area = availableArea(window).size();
    return QSize(static_cast<int>(area.width() * widthShare), static_cast<int>(area.height() * heightShare));
}

void keepOnScreen(QWidget* window) {
    const QRect area = availableArea(window);
    const QSize room = roomFor(window);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    const QMargins frame = frameOf(window);
    const QRect outer = QRect(window->pos(), window->size().grownBy(frame));
    QPoint topLeft = outer.topLeft();
    if (outer.right() > area.right()) topLeft.rx() -= outer.right() - area.right();
    if (outer.bottom() > area.bottom()) topLeft.ry() -= outer.bottom() - area.bottom();
    topLeft.setX(std::max(topLeft.x(), area.left()));
    topLeft.setY(std::max(topLeft.y(), area.top()));
    if (topLeft != outer.topLeft()) window->move(topLeft);
}

void fitOnShow(QWidget* window, QSize preferred) { window->installEventFilter(new TScreenFit(window, preferred)); }

void fitOnShow(QWidget* window, double widthShare, double heightShare) {
    window->installEventFilter(new TScreenFit(window, {}, widthShare, heightShare));
}

bool restoreGeometryOnScreen(QWidget* window, const QByteArray& saved) {
    if (saved.isEmpty() || !window->restoreGeometry(saved)) return false;
    keepOnScreen(window);
    return true;
}

void compactWhenNarrow(QToolBar* bar) { bar->window()->installEventFilter(new TToolBarFit(bar)); }

QScrollArea* scrollable(QWidget* body) {
    auto* area = new TBodyScroll;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(body);
    return area;
}

}  // namespace q04::ui
