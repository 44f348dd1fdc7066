/*
 * Builds the "Кассовые операции" dialog as a column of four large buttons and sends each one to
 * its action. Cash in and cash out both call cash_desk_add_money, told apart only by the word
 * "add" or "take". The cash report runs only after the "view_report_cash" right check passes. The
 * last button closes the dialog by rejecting it, and the dialog keeps no state of its own between
 * clicks.
 */
#include "cashdesk/tfm_cash_options.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "cashdesk/cash_desk.h"
#include "cashdesk/tdm_reports.h"
#include "db/passwords.h"
#include "dialogs/dialogs.h"

TFM_CASH_OPTIONS::TFM_CASH_OPTIONS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_CASH_OPTIONS"));
    setWindowTitle(QStringLiteral("Кассовые операции"));
    auto* v = new QVBoxLayout(this);
    v->setSpacing(8);
    const QList<QPair<QString, QString>> buttons = {
        {QStringLiteral("btn_add_money"), QStringLiteral("Поступление денег в кассу")},
        {QStringLiteral("btn_take_money"), QStringLiteral("Расход денег из кассы")},
        {QStringLiteral("btn_cash_report"), QStringLiteral("Отчет по кассе")},
        {QStringLiteral("btn_exit"), QStringLiteral("выход")}};
    QList<QPushButton*> made;
    for (const auto& [name, text] : buttons) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setMinimumSize(360, 70);
        v->addWidget(b);
        made.append(b);
    }
    // The made list keeps the order of the buttons table, so indexes 0 to 3 mean add, take, report
    // and exit; reordering that table without changing these lines rewires the clicks.
    connect(made[0], &QPushButton::clicked, this, &TFM_CASH_OPTIONS::btn_add_moneyClick);
    connect(made[1], &QPushButton::clicked, this, &TFM_CASH_OPTIONS::btn_take_moneyClick);
    connect(made[2], &QPushButton::clicked, this, &TFM_CASH_OPTIONS::btn_cash_reportClick);
    connect(made[3], &QPushButton::clicked, this, &QDialog::reject);
}

void TFM_CASH_OPTIONS::btn_add_moneyClick() {
    cash_desk_add_money(QStringLiteral("add"));
}

void TFM_CASH_OPTIONS::btn_take_moneyClick() {
    cash_desk_add_money(QStringLiteral("take"));
}

void TFM_CASH_OPTIONS::btn_cash_reportClick() {
    if (!check_right(QStringLiteral("view_report_cash"))) return;
    const QString r = TDM_REPORTS::instance().run_report(QStringLiteral("cash"));
    // The report's result is shown only when it is neither empty nor "ok"; either of those ends
    // without a message.
    if (!r.isEmpty() && r != QLatin1String("ok")) show_message(r);
}
