#include "shell/gui_dialogs.h"

#include <QApplication>

#include "shell/tfm_message.h"

bool gui_dialogs::show_message(const QString& text, const QString& kind, bool auto_close, int interval) {
    TFM_MESSAGE box(text, kind, auto_close, interval, QApplication::activeWindow());
    box.exec();
    return box.answered_yes();
}

void gui_dialogs::show_wait_notice(const QString& text) {
    close_wait_notice();
    notice_ = new TFM_INF_FORM(text);
    notice_->setAttribute(Qt::WA_DeleteOnClose);
    notice_->show();
    notice_->raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void gui_dialogs::close_wait_notice() {
    if (notice_) {
        notice_->close();
        notice_ = nullptr;
    }
}
