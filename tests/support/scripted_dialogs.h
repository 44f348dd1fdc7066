#pragma once

#include <QString>
#include <QStringList>
#include <deque>

#include "shell/dialogs.h"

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
    // Expectations not met yet.
    int pending() const { return static_cast<int>(queue_.size() + keyboard_queue_.size()); }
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

  private:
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
    QStringList messages_;
    QStringList notices_;
    bool notice_open_ = false;
};
