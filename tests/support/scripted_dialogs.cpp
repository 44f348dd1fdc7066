/*
 * Plays back dialog answers a test queued in advance: each expect_* call appends to its own
 * first-in, first-out queue. The matching Dialogs override takes the front entry, checks the shown
 * caption or text against it and hands back its answer. A call with nothing queued adds a test
 * failure and returns a cancel-like value. Messages, notices, keypad captions and chooser rows are
 * recorded whether or not a call was expected, and the start-up forms go to handlers the test
 * sets.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

void scripted_dialogs::expect(const QString& text_part, bool answer) {
    queue_.push_back({text_part, answer});
}

// The text is recorded before the queue is consulted, so messages() also lists an unexpected
// dialog.
bool scripted_dialogs::show_message(const QString& text, const QString&, bool, int) {
    messages_ << text;
    if (queue_.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << text.toStdString();
        return false;
    }
    const expectation e = queue_.front();
    queue_.pop_front();
    // This is a substring match: expecting "saved" accepts "Order saved."
    EXPECT_TRUE(text.contains(e.text_part)) << "dialog \"" << text.toStdString() << "\" was shown where \""
                                            << e.text_part.toStdString() << "\" was expected";
    return e.answer;
}

void scripted_dialogs::show_wait_notice(const QString& text) {
    notices_ << text;
    // Only the latest open or close is kept; nested notices are not counted.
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
    // A cancelled keypad hands back an empty result, not the typed text.
    result = a.accept ? a.typed : QString();
    return a.accept;
}

void scripted_dialogs::expect_choice(const QString& header_a, int index) {
    choices_.push_back({header_a, index});
}

void scripted_dialogs::expect_combo(bool accept, const complex_array_type& components, double price,
                                    double count) {
    combos_.push_back({accept, components, price, count});
}

void scripted_dialogs::expect_certificate(int t_certificate_id) {
    certificates_.push_back(t_certificate_id);
}

int scripted_dialogs::choose_from_list(const list_rows& rows, const QString&, const QString&,
                                       const QString& header_a, const QString&) {
    choice_rows_ << rows;
    if (choices_.empty()) {
        ADD_FAILURE() << "unexpected list chooser: " << header_a.toStdString();
        return -1;
    }
    const choice_answer a = choices_.front();
    choices_.pop_front();
    // Unlike messages and keypads, the header must match in full.
    EXPECT_EQ(header_a.toStdString(), a.header_a.toStdString());
    return a.index;
}

// On an unexpected call the caller's components, price and count stay untouched; a queued answer
// overwrites them even when it is a cancel.
bool scripted_dialogs::show_combo(int, const QString& item_name, const order_header_struct&,
                                  complex_array_type& components, double& price, double& count) {
    if (combos_.empty()) {
        ADD_FAILURE() << "unexpected combo form: " << item_name.toStdString();
        return false;
    }
    const combo_answer a = combos_.front();
    combos_.pop_front();
    components = a.components;
    price = a.price;
    count = a.count;
    return a.accept;
}

int scripted_dialogs::check_certificate(int certificate_id, const QString&) {
    if (certificates_.empty()) {
        ADD_FAILURE() << "unexpected certificate check: " << certificate_id;
        return 0;
    }
    const int id = certificates_.front();
    certificates_.pop_front();
    return id;
}

void scripted_dialogs::expect_virtual_keyboard(const QString& typed, bool accept) {
    // The caption part stays empty because the text keyboard has no caption to check.
    virtual_queue_.push_back({QString(), typed, accept});
}

bool scripted_dialogs::virtual_keyboard_input(QString& text) {
    if (virtual_queue_.empty()) {
        ADD_FAILURE() << "unexpected text keyboard";
        text.clear();
        return false;
    }
    const keyboard_answer a = virtual_queue_.front();
    virtual_queue_.pop_front();
    text = a.accept ? a.typed : QString();
    return a.accept;
}

void scripted_dialogs::expect_note(const QString& caption_part, const QString& text, bool accept) {
    note_queue_.push_back({caption_part, text, accept});
}

bool scripted_dialogs::edit_note(const QString& caption, const QString& text, QString& result) {
    // The incoming text is copied in first, so a cancelled or unexpected editor leaves the result
    // equal to what was passed in.
    result = text;
    if (note_queue_.empty()) {
        ADD_FAILURE() << "unexpected note editor: " << caption.toStdString();
        return false;
    }
    const keyboard_answer a = note_queue_.front();
    note_queue_.pop_front();
    EXPECT_TRUE(caption.contains(a.caption_part)) << "note editor \"" << caption.toStdString() << "\"";
    if (a.accept) result = a.typed;
    return a.accept;
}

// Each start-up form calls the test's handler and returns what it returns; without a handler the
// call fails the test.
bool scripted_dialogs::check_files() {
    if (!on_check_files) {
        ADD_FAILURE() << "unexpected required-files check";
        return false;
    }
    return on_check_files();
}

int scripted_dialogs::show_first_start_help(bool mysql_page, bool& sync_station) {
    // sync_station is cleared before any handler runs, so a handler that does not set it leaves it
    // false.
    sync_station = false;
    if (!on_first_start_help) {
        ADD_FAILURE() << "unexpected first-start wizard";
        return 13;
    }
    return on_first_start_help(mysql_page, sync_station);
}

bool scripted_dialogs::login_form() {
    if (!on_login_form) {
        ADD_FAILURE() << "unexpected login form";
        return false;
    }
    return on_login_form();
}
