#include "dialogs/gui_screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

class window_fitter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if ((e->type() == QEvent::Show || e->type() == QEvent::WindowStateChange) &&
            watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isVisible()) fit_to_screen(w);
        }
        return false;
    }
};

QPointer<window_fitter> g_fitter;

bool placed_by_program(const QWidget* w) {
    switch (w->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Tool:
        case Qt::SplashScreen:
            return true;
        default:  // menus, pop-ups and tool tips place themselves
            return false;
    }
}

}  // namespace

QRect available_screen(const QWidget* window) {
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* s = parent && parent->isVisible() ? parent->screen() : window->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void fit_to_screen(QWidget* w) {
    if (!w || !w->isWindow() || !placed_by_program(w)) return;
    const QRect screen = available_screen(w);
    if (screen.isEmpty()) return;
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (w->geometry() != screen) w->setGeometry(screen);
        return;
    }
    // The frame a window manager may add is outside the geometry.
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    // A window nobody sized takes the size its contents ask for, not Qt's
    // two thirds of the screen, which would cut the captions of its buttons.
    const QSize wanted = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint().expandedTo(w->size());
    // Within the window's own limits too: a fixed width wins over the hint.
    const QSize size =
        wanted.boundedTo(screen.size() - frame).expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    const QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    const QRect over = parent && parent->isVisible() ? parent->frameGeometry().intersected(screen) : screen;
    QPoint at =
        over.center() - QPoint((size.width() + frame.width()) / 2, (size.height() + frame.height()) / 2);
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - size.width() - frame.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - size.height() - frame.height())));
    if (size != w->size()) w->resize(size);
    if (w->frameGeometry().topLeft() != at) w->move(at);
}

void set_window_fitting(QApplication& app, bool on) {
    if (on && !g_fitter) {
        g_fitter = new window_fitter(&app);
        app.installEventFilter(g_fitter);
    } else if (!on && g_fitter) {
        delete g_fitter;
    }
}

bool window_fitting() {
    return !g_fitter.isNull();
}
