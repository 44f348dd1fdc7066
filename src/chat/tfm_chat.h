#pragma once

#include <QDialog>

#include "chat/chat_data.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The chat window of this trading point: correspondents (points and
// employees) with their unread counts, the conversation with the one chosen,
// and the input. It stays on top, is not modal, and looks at the chat table
// every 10 seconds.
class TFM_CHAT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_CHAT(QWidget* parent = nullptr);

    // Builds the tree, clears the texts, hides the message panel and starts
    // the check.
    void start();
    void build_tree();
    // Opens the conversation with the correspondent of the tree item.
    void choose(QTreeWidgetItem* item);
    void load_conversation();
    void btn_sendClick();
    void btn_keyboardClick();
    void tmr_checkTimer();

    QTreeWidget* tree() const { return tree_; }
    QTextEdit* history() const { return history_; }
    QPlainTextEdit* input() const { return input_; }
    QWidget* message_panel() const { return pnl_message_; }
    // The tree item of a correspondent.
    QTreeWidgetItem* item_of(bool employee, int id) const;

  private:
    int row_count_ = 0;
    bool chosen_ = false;
    chat_contact with_;
    QTreeWidget* tree_;
    QWidget* pnl_message_;
    QLabel* lbl_title_;
    QTextEdit* history_;
    QPlainTextEdit* input_;
    QTimer* tmr_check_;
};

// Opens the window (one for the whole run) after a fresh login and the
// connection check; nothing opens without the connection.
void show_chat();
// The window, when it was opened once (tests close it).
TFM_CHAT* chat_window();
void close_chat_window();
