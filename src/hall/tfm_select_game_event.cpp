/*
 * Asks what to do with a table's session: open a new order, attach it to an open order of the
 * current shift, or do nothing. The dialog's outcome lives in result_, which starts at -1. The
 * new-order button sets it to 0, add_to_order sets it to the chosen order's inner id, and a close
 * leaves it at -1. select_game_event returns that value whichever way the dialog ended.
 */
#include "hall/tfm_select_game_event.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "hall/object_design.h"

TFM_SELECT_GAME_EVENT::TFM_SELECT_GAME_EVENT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_SELECT_GAME_EVENT"));
    setWindowTitle(QStringLiteral("Выберите действие"));
    auto* h = new QHBoxLayout(this);
    // The buttons are built from this table and later found again by their object names, so each
    // name must match the lookups below.
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {
        {"btn_new_order", "Новый счет"}, {"btn_add_to_order", "Добавить к счету"}, {"btn_close", "Закрыть"}};
    for (const auto& d : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(d.caption), this);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setMinimumSize(200, 80);
        b->setFocusPolicy(Qt::NoFocus);
        h->addWidget(b);
    }
    set_role(findChild<QPushButton*>(QStringLiteral("btn_new_order")), "primary");
    connect(findChild<QPushButton*>(QStringLiteral("btn_new_order")), &QPushButton::clicked, this, [this] {
        result_ = 0;
        accept();
    });
    connect(findChild<QPushButton*>(QStringLiteral("btn_add_to_order")), &QPushButton::clicked, this,
            &TFM_SELECT_GAME_EVENT::add_to_order);
    connect(findChild<QPushButton*>(QStringLiteral("btn_close")), &QPushButton::clicked, this,
            &QDialog::reject);
}

void TFM_SELECT_GAME_EVENT::add_to_order() {
    list_rows rows;
    try {
        // Lists the open orders of the current shift. On a database error the fault is logged and
        // the dialog stays open with result_ unchanged.
        rows = game_event_orders(TDM_BASE::instance().get_change_id());
    } catch (const db_error& e) {
        write_log(e.text());
        return;
    }
    const int index = choose_from_list(rows, QStringLiteral("id"), QStringLiteral("client_name"),
                                       QStringLiteral("Счет №"), QStringLiteral("Клиент"));
    // A negative index from choose_from_list means the choice was cancelled.
    if (index < 0) return;
    if (!show_message(QStringLiteral("Вы уверены что хотите добавить стол к счету №") +
                          rows[index].value(QStringLiteral("id")).toString(),
                      QStringLiteral("dlg")))
        return;
    // The confirmation shows the order's id column, but the result is its inner_id column.
    result_ = rows[index].value(QStringLiteral("inner_id")).toInt();
    accept();
}

int select_game_event() {
    TFM_SELECT_GAME_EVENT form;
    form.exec();
    return form.result_id();
}
