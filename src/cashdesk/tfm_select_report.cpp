/*
 * Builds the report chooser: two radio buttons for the grouping and a two-column grid of report
 * buttons. Each button passes its report_button value and the current grouping to
 * run_selected_report. The dialog is accepted only when that call returns true, and the exit
 * button rejects it.
 */
#include "cashdesk/tfm_select_report.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFM_SELECT_REPORT::TFM_SELECT_REPORT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_SELECT_REPORT"));
    setWindowTitle(QStringLiteral("Выберите отчет"));
    auto* v = new QVBoxLayout(this);
    v->setSpacing(8);
    auto* group = new QGroupBox(QStringLiteral("Группировки"), this);
    group->setObjectName(QStringLiteral("rg_grouping"));
    auto* gv = new QVBoxLayout(group);
    rb_no_group_ = new QRadioButton(QStringLiteral("Без группировки"), group);
    rb_no_group_->setObjectName(QStringLiteral("rb_no_group"));
    rb_by_division_ = new QRadioButton(QStringLiteral("По подразделениям"), group);
    rb_by_division_->setObjectName(QStringLiteral("rb_by_division"));
    // "Без группировки" starts checked, so grouping() returns 0 until the user picks the division
    // grouping.
    rb_no_group_->setChecked(true);
    for (QRadioButton* r : {rb_no_group_, rb_by_division_}) {
        r->setMinimumHeight(60);
        gv->addWidget(r);
    }
    v->addWidget(group);
    const QList<QPair<report_button, QString>> buttons = {
        {report_button::act, QStringLiteral("btn_act")},
        {report_button::big_act, QStringLiteral("btn_big_act")},
        {report_button::refuses, QStringLiteral("btn_refuse_report")},
        {report_button::returns, QStringLiteral("btn_return_report")},
        {report_button::salon, QStringLiteral("btn_salon_report")},
        {report_button::remains, QStringLiteral("btn_remains")},
        {report_button::material, QStringLiteral("btn_material")}};
    // Two columns, so the chooser stays well within a 768-pixel screen.
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int i = 0;
    for (const auto& [which, name] : buttons) {
        auto* b = new QPushButton(report_button_caption(which), this);
        b->setObjectName(name);
        b->setMinimumSize(300, 70);
        // Buttons fill the grid row by row across two columns: i = 0 and 1 go to row 0, and i = 6
        // goes to row 3, column 0.
        grid->addWidget(b, i / 2, i % 2);
        ++i;
        const report_button w = which;
        // The lambda captures a copy of the enum value, so each button keeps its own report_button
        // after the loop variable changes.
        connect(b, &QPushButton::clicked, this, [this, w] { button_click(w); });
    }
    v->addLayout(grid);
    auto* close = new QPushButton(QStringLiteral("Выход"), this);
    close->setObjectName(QStringLiteral("btn_exit"));
    close->setMinimumSize(300, 70);
    // After the seven report buttons i is 7, so the exit button goes to row 3, column 1, beside
    // the last report button.
    grid->addWidget(close, i / 2, 1);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

int TFM_SELECT_REPORT::grouping() const {
    // Returns 1 for grouping by division and 0 for no grouping; the two radio buttons share one
    // group box, so only one of them can be checked.
    return rb_by_division_->isChecked() ? 1 : 0;
}

void TFM_SELECT_REPORT::button_click(report_button b) {
    // When the call returns false, the dialog stays open so the user can choose another report.
    if (run_selected_report(b, grouping())) accept();
}
