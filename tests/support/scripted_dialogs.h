#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "dialogs/dialogs.h"

// Answers the program's dialogs from a queue and records every text shown.
// A message nobody expected fails the test.
class scripted_dialogs : public Dialogs {
  public:
    // The next message must contain `text_part`; it is answered with `answer`
    // ("ДА" = true).
    void expect(const QString& text_part, bool answer = false);
    // The next keypad must have a caption containing `caption_part`; it is
    // answered with `typed`, or cancelled when `accept` is false.
    void expect_keyboard(const QString& caption_part, const QString& typed, bool accept = true);
    // The next list chooser must have the first header `header_a`; it accepts
    // row `index` (-1 cancels).
    void expect_choice(const QString& header_a, int index);
    // The next combo form answers with these values (accepted when `accept`).
    void expect_combo(bool accept, const complex_array_type& components = {}, double price = 0,
                      double count = 0);
    // The next certificate check returns `t_certificate_id`.
    void expect_certificate(int t_certificate_id);
    // Expectations not met yet.
    int pending() const {
        return static_cast<int>(queue_.size() + keyboard_queue_.size() + choices_.size() + combos_.size() +
                                certificates_.size() + virtual_queue_.size() + note_queue_.size());
    }
    // Rows shown by each list chooser, in order.
    const QList<list_rows>& choice_rows() const { return choice_rows_; }
    const QStringList& keyboard_captions() const { return keyboard_captions_; }

    const QStringList& messages() const { return messages_; }
    const QStringList& wait_notices() const { return notices_; }
    bool wait_notice_open() const { return notice_open_; }
    void clear_record() {
        messages_.clear();
        notices_.clear();
    }

    bool show_message(const QString& text, const QString& kind, bool auto_close, int interval) override;
    void show_wait_notice(const QString& text) override;
    void close_wait_notice() override;
    bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                        bool fraction_mode) override;
    int choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                         const QString& header_a, const QString& header_b) override;
    bool show_combo(int item_id, const QString& item_name, const order_header_struct& header,
                    complex_array_type& components, double& price, double& count) override;
    int check_certificate(int certificate_id, const QString& mode) override;

    // The next text keyboard answers `typed` ("Принять") or is closed.
    void expect_virtual_keyboard(const QString& typed, bool accept = true);
    // The next note editor must have a caption containing `caption_part`;
    // it answers `text` ("Добавить") or is cancelled.
    void expect_note(const QString& caption_part, const QString& text, bool accept = true);
    int local_settings_opened() const { return local_settings_opened_; }

    // Start-up forms; a form without a handler fails the test.
    std::function<bool()> on_check_files;
    std::function<int(bool mysql_page, bool& sync_station)> on_first_start_help;
    std::function<bool()> on_login_form;
    int splash_hidden = 0;

    bool virtual_keyboard_input(QString& text) override;
    bool edit_note(const QString& caption, const QString& text, QString& result) override;
    void show_local_settings() override { ++local_settings_opened_; }
    bool check_files() override;
    int show_first_start_help(bool mysql_page, bool& sync_station) override;
    bool login_form() override;
    void hide_splash() override { ++splash_hidden; }

  private:
    struct choice_answer {
        QString header_a;
        int index;
    };
    struct combo_answer {
        bool accept;
        complex_array_type components;
        double price;
        double count;
    };
    std::deque<choice_answer> choices_;
    std::deque<combo_answer> combos_;
    std::deque<int> certificates_;
    QList<list_rows> choice_rows_;
    struct expectation {
        QString text_part;
        bool answer;
    };
    std::deque<expectation> queue_;
    struct keyboard_answer {
        QString caption_part;
        QString typed;
        bool accept;
    };
    std::deque<keyboard_answer> keyboard_queue_;
    QStringList keyboard_captions_;
    std::deque<keyboard_answer> virtual_queue_;
    std::deque<keyboard_answer> note_queue_;
    int local_settings_opened_ = 0;
    QStringList messages_;
    QStringList notices_;
    bool notice_open_ = false;
};
