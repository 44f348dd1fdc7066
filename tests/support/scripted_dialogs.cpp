#include "scripted_dialogs.h"

#include <gtest/gtest.h>

void scripted_dialogs::expect(const QString& text_part, bool answer) {
    queue_.push_back({text_part, answer});
}

bool scripted_dialogs::show_message(const QString& text, const QString&, bool, int) {
    messages_ << text;
    if (queue_.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << text.toStdString();
        return false;
    }
    const expectation e = queue_.front();
    queue_.pop_front();
    EXPECT_TRUE(text.contains(e.text_part)) << "dialog \"" << text.toStdString() << "\" was shown where \""
                                            << e.text_part.toStdString() << "\" was expected";
    return e.answer;
}

void scripted_dialogs::show_wait_notice(const QString& text) {
    notices_ << text;
    notice_open_ = true;
}

void scripted_dialogs::close_wait_notice() {
    notice_open_ = false;
}

void scripted_dialogs::expect_keyboard(const QString& caption_part, const QString& typed, bool accept) {
    keyboard_queue_.push_back({caption_part, typed, accept});
}

bool scripted_dialogs::keyboard_input(const QString&, bool, const QString& caption, QString& result, bool) {
    keyboard_captions_ << caption;
    if (keyboard_queue_.empty()) {
        ADD_FAILURE() << "unexpected keypad: " << caption.toStdString();
        return false;
    }
    const keyboard_answer a = keyboard_queue_.front();
    keyboard_queue_.pop_front();
    EXPECT_TRUE(caption.contains(a.caption_part))
        << "keypad \"" << caption.toStdString() << "\" was shown where \"" << a.caption_part.toStdString()
        << "\" was expected";
    result = a.accept ? a.typed : QString();
    return a.accept;
}
