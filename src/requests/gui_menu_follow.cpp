/*
 * Keeps a menu panel's buttons laid out to the current size of its div_menu area. An event filter,
 * parented to the panel so it dies with it, watches for resizes and relays the menu out once the
 * event loop is free.
 */
#include "requests/gui_menu_follow.h"

#include <QEvent>
#include <QTimer>

#include "orders/menu_panel_widget.h"

namespace {

class menu_follower : public QObject {
  public:
    explicit menu_follower(menu_panel_widget* menu) : QObject(menu), menu_(menu) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == menu_->div_menu() && e->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { relayout(); });
        return false;
    }

  private:
    void relayout() {
        const QSize size = menu_->div_menu()->size();
        // Repeats of the last handled size and widths under 100 are skipped, so a burst of queued
        // relayouts does the work once.
        if (size == size_ || size.width() < 100) return;
        size_ = size;
        menu_->layout_menu();
        menu_->show_top_level();
    }
    menu_panel_widget* menu_;
    QSize size_;
};

}  // namespace

void follow_menu_size(menu_panel_widget* menu) {
    menu->div_menu()->installEventFilter(new menu_follower(menu));
}
