/*
 * Runs the single chat window, which is kept alive for the whole run in g_chat. start resets the
 * window and builds the correspondent tree from chat_contacts. Choosing a tree item loads the
 * conversation through chat_conversation. Sending goes through send_chat_message. A 10-second
 * timer compares the chat table's row count with the last one seen and, when it changed, reloads
 * the conversation and rebuilds the tree. row_count_ is the state that ties the timer, start and
 * sending together.
 */
#include "chat/tfm_chat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "db/chat_rows.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "sync/back_office_check.h"

namespace {

TFM_CHAT* g_chat = nullptr;

// role_kind holds -1 for the two group headings, 0 for a point and 1 for an employee; role_id
// holds the correspondent's id.
enum : int { role_kind = Qt::UserRole, role_id = Qt::UserRole + 1 };

}  // namespace

TFM_CHAT::TFM_CHAT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_CHAT"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(900, 640);
    auto* h = new QHBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tree_contacts"));
    tree_->setHeaderHidden(true);
    tree_->setFixedWidth(300);
    h->addWidget(tree_);

    pnl_message_ = new QWidget(this);
    pnl_message_->setObjectName(QStringLiteral("pnl_message"));
    auto* v = new QVBoxLayout(pnl_message_);
    lbl_title_ = new QLabel(pnl_message_);
    lbl_title_->setObjectName(QStringLiteral("lbl_title"));
    history_ = new QTextEdit(pnl_message_);
    history_->setObjectName(QStringLiteral("mem_history"));
    history_->setReadOnly(true);
    input_ = new QPlainTextEdit(pnl_message_);
    input_->setObjectName(QStringLiteral("mem_input"));
    input_->setFixedHeight(110);
    auto* buttons = new QHBoxLayout;
    QPushButton* btn_send = touch_button(pnl_message_, "btn_send", QStringLiteral("Отправить"));
    QPushButton* btn_keyboard = touch_button(pnl_message_, "btn_keyboard", QStringLiteral("Клавиатура"));
    buttons->addWidget(btn_keyboard);
    buttons->addStretch(1);
    buttons->addWidget(btn_send);
    v->addWidget(lbl_title_);
    v->addWidget(history_, 1);
    v->addWidget(input_);
    v->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(pnl_message_, 1);
    QPushButton* btn_close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_close);
    right->addLayout(bottom);
    h->addLayout(right, 1);

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { choose(item); });
    connect(btn_send, &QPushButton::clicked, this, &TFM_CHAT::btn_sendClick);
    connect(btn_keyboard, &QPushButton::clicked, this, &TFM_CHAT::btn_keyboardClick);
    // Closing only hides the window, so the same object and its state are reused by the next
    // show_chat.
    connect(btn_close, &QPushButton::clicked, this, &QWidget::hide);
    tmr_check_ = new QTimer(this);
    tmr_check_->setObjectName(QStringLiteral("tmr_check"));
    // The interval is in milliseconds: 10000 ms means one check every 10 seconds.
    tmr_check_->setInterval(10000);
    connect(tmr_check_, &QTimer::timeout, this, &TFM_CHAT::tmr_checkTimer);
}

void TFM_CHAT::start() {
    history_->clear();
    input_->clear();
    chosen_ = false;
    build_tree();
    const QString point =
        sql_value(main_db(), QStringLiteral("SELECT name FROM s_automated_point WHERE id=?"),
                  {int(app_state().idap)})
            .toString();
    setWindowTitle(QStringLiteral("Сеанс: ") + point);
    pnl_message_->hide();
    // Takes the current row count as the baseline, so the first timer tick reloads only when the
    // table has changed since opening.
    row_count_ = chat_row_count(main_db());
    tmr_check_->start();
}

void TFM_CHAT::build_tree() {
    tree_->clear();
    auto* points = new QTreeWidgetItem(tree_, {QStringLiteral("Торговые точки")});
    auto* employees = new QTreeWidgetItem(tree_, {QStringLiteral("Сотрудники")});
    points->setData(0, role_kind, -1);
    employees->setData(0, role_kind, -1);
    try {
        for (const chat_contact& c : chat_contacts(main_db(), app_state().idap)) {
            auto* item = new QTreeWidgetItem(c.employee ? employees : points, {c.caption()});
            item->setData(0, role_kind, c.employee ? 1 : 0);
            item->setData(0, role_id, c.id);
            // The bare name is stored apart from the caption, so choose can drop the unread count
            // from the item's text.
            item->setData(0, Qt::UserRole + 2, c.name);
            item->setSizeHint(0, QSize(260, 44));
        }
    } catch (const db_error& e) {
        // On a database error the two headings stay, with no children.
        show_message(e.text());
    }
    tree_->expandAll();
}

QTreeWidgetItem* TFM_CHAT::item_of(bool employee, int id) const {
    for (int r = 0; r < tree_->topLevelItemCount(); ++r) {
        QTreeWidgetItem* root = tree_->topLevelItem(r);
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* c = root->child(i);
            // Matches on both kind and id, because a point and an employee can share the same id.
            if (c->data(0, role_kind).toInt() == (employee ? 1 : 0) && c->data(0, role_id).toInt() == id)
                return c;
        }
    }
    return nullptr;
}

void TFM_CHAT::choose(QTreeWidgetItem* item) {
    // A click on a heading or on nothing hides the message panel and cancels the current choice.
    if (!item || item->data(0, role_kind).toInt() < 0) {
        chosen_ = false;
        pnl_message_->hide();
        return;
    }
    with_.employee = item->data(0, role_kind).toInt() == 1;
    with_.id = item->data(0, role_id).toInt();
    with_.name = item->data(0, Qt::UserRole + 2).toString();
    chosen_ = true;
    pnl_message_->show();
    load_conversation();
    // load_conversation has just marked these messages viewed, so the caption falls back to the
    // bare name.
    item->setText(0, with_.name);
    input_->setFocus();
}

void TFM_CHAT::load_conversation() {
    if (!chosen_) return;
    history_->clear();
    lbl_title_->setText(with_.name);
    QList<chat_message> messages;
    try {
        messages = chat_conversation(main_db(), with_, app_state().idap);
    } catch (const db_error& e) {
        history_->append(e.text());
        return;
    }
    for (const chat_message& m : messages) {
        const QString head =
            m.income ? QStringLiteral("<span style=\"color:blue\">[%1]  [%2]</span>")
                           .arg(with_.name.toHtmlEscaped(), m.dt.toHtmlEscaped())
                     : QStringLiteral("<span style=\"color:grey\">[%1]</span>").arg(m.dt.toHtmlEscaped());
        history_->append(head);
        history_->append(QStringLiteral("<span style=\"color:black\">%1</span>")
                             .arg(m.msg.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        history_->append(QString());
    }
    // Scrolls to the end so the newest message is visible.
    history_->verticalScrollBar()->setValue(history_->verticalScrollBar()->maximum());
}

void TFM_CHAT::btn_sendClick() {
    const QString text = input_->toPlainText();
    // Ignores a send when no correspondent is chosen or the input is empty.
    if (!chosen_ || text.isEmpty()) return;
    const chat_send_result r = send_chat_message(main_db(), with_, text, app_state().idap);
    if (!r.sent) {
        // On failure the input is kept, so the user can retry; the notice goes into the history.
        history_->append(r.shown);
        return;
    }
    input_->clear();
    load_conversation();
    // Re-reading the count here keeps the next timer tick from reloading just because of this
    // message.
    row_count_ = chat_row_count(main_db());
}

void TFM_CHAT::btn_keyboardClick() {
    QString text;
    if (!virtual_keyboard_input(text)) return;
    const QString now = input_->toPlainText();
    // Keyboard text is appended on a new line when the input already has text.
    input_->setPlainText(now.isEmpty() ? text : now + QLatin1Char('\n') + text);
}

void TFM_CHAT::tmr_checkTimer() {
    const int n = chat_row_count(main_db());
    // A negative count or an unchanged count leaves everything as it is.
    if (n < 0 || n == row_count_) return;
    row_count_ = n;
    try {
        load_conversation();
        // The conversation is reloaded before the tree, so its messages are marked viewed and drop
        // out of the new unread counts.
        build_tree();
    } catch (const std::exception&) {
    }
}

void show_chat() {
    // Nothing is created or shown unless back_office_ready passes.
    if (!back_office_ready()) return;
    // Created without a parent on first use; later calls reuse it and only restart it through
    // start.
    if (!g_chat) g_chat = new TFM_CHAT;
    g_chat->start();
    g_chat->show();
    g_chat->raise();
    g_chat->activateWindow();
}

TFM_CHAT* chat_window() {
    return g_chat;
}

void close_chat_window() {
    // Deletes the window and clears the pointer, so the next show_chat builds a new one.
    delete g_chat;
    g_chat = nullptr;
}
