/*
 * Holds the single application-wide style sheet and applies it along with the matching default
 * font and window fitting. Widgets are styled by a "role" property that set_role writes and
 * re-polishes, so the sheet's [role="..."] selectors match it. make_touch_button builds a named,
 * focus-free button of at least 60x60 px with an optional role. The rules scoped to
 * QDialog#TFM_SALES are more specific than the general ones, so they win inside that dialog.
 */
#include "dialogs/gui_style.h"

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include "dialogs/gui_screen_fit.h"

// Each [role="..."] selector compares against the string property written by set_role; a widget
// without a role gets only the general rules, e.g. a plain QPushButton gets the white 60x60 look.
QString program_style_sheet() {
    return QStringLiteral(R"(
* {
    font-family: "DejaVu Sans", "Liberation Sans", sans-serif;
    font-size: 16pt;
    color: #1d2430;
}
QWidget#TFM_MAIN, QDialog {
    background: #eef1f5;
}
QPushButton {
    min-width: 60px;
    min-height: 60px;
    padding: 6px 14px;
    border: 1px solid #9aa5b4;
    border-radius: 8px;
    background: #ffffff;
}
QPushButton:pressed { background: #cfd8e3; }
QPushButton:disabled { color: #8a8f96; background: #e1e3e6; border-color: #c4c7cc; }
QPushButton[role="primary"] { background: #1c6fd0; color: #ffffff; border-color: #175aa9; font-weight: bold; }
QPushButton[role="primary"]:pressed { background: #175aa9; }
QPushButton[role="danger"] { background: #c62828; color: #ffffff; border-color: #9e1f1f; }
QPushButton[role="danger"]:pressed { background: #9e1f1f; }
QPushButton[role="ok"] { background: #2e7d32; color: #ffffff; border-color: #25652a; }
QPushButton[role="waiting"] { background: #f2a900; color: #1d2430; border-color: #c98d00; }
QPushButton[role="key"] {
    min-width: 96px;
    min-height: 70px;
    font-size: 28pt;
    font-weight: bold;
}
QPushButton[role="char"] { min-width: 50px; min-height: 46px; padding: 6px 4px; }
QPushButton[role="interface"] {
    min-height: 90px;
    font-family: "Times New Roman", "Liberation Serif", serif;
    font-size: 20pt;
}
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox {
    min-height: 48px;
    border: 1px solid #9aa5b4;
    border-radius: 6px;
    background: #ffffff;
    padding: 4px 8px;
    selection-background-color: #1c98cc;
}
QLineEdit[role="entry"] { font-size: 30pt; font-weight: bold; min-height: 72px; }
QLabel[role="title"] { font-size: 22pt; font-weight: bold; }
QLabel[role="hint"] { font-size: 18pt; color: #39424e; }
QLabel[role="message"] { font-size: 18pt; }
QLabel[role="small"] { font-size: 12pt; color: #39424e; }
QLabel[role="badge"] {
    background: #c62828; color: #ffffff; border-radius: 12px;
    font-size: 12pt; font-weight: bold; padding: 2px 6px;
}
QLabel[role="money"] { font-size: 26pt; font-weight: bold; }
QFrame#pnl_calc { background: #dde3ea; border: 1px solid #b7c0cc; border-radius: 12px; }
QProgressBar { min-height: 24px; border: 1px solid #9aa5b4; border-radius: 6px; text-align: center; }
QProgressBar::chunk { background: #1c98cc; }
QTableView, QTableWidget {
    background: #ffffff; alternate-background-color: #e4e4e4;
    selection-background-color: #1c98cc; selection-color: #ffffff;
    gridline-color: #c4c7cc; font-size: 16pt;
}
QHeaderView::section { font-size: 12pt; padding: 6px; background: #dde3ea; border: 1px solid #c4c7cc; }
QRadioButton, QCheckBox { min-height: 48px; spacing: 12px; }
QRadioButton::indicator, QCheckBox::indicator { width: 32px; height: 32px; }
QDialog#TFM_SALES QPushButton { font-size: 12pt; padding: 2px 4px; }
QDialog#TFM_SALES QWidget#pnl_edits QPushButton, QDialog#TFM_SALES QWidget#pnl_more_edits QPushButton {
    min-height: 54px;
}
QDialog#TFM_SALES QLineEdit { font-size: 13pt; min-height: 40px; }
QDialog#TFM_SALES QLabel { font-size: 13pt; }
QDialog#TFM_SALES QTableWidget { font-size: 12pt; }
QDialog#TFM_SALES QHeaderView::section { font-size: 10pt; padding: 2px; }
QDialog#TFM_SALES QTabBar::tab { min-height: 52px; min-width: 120px; font-size: 12pt; }
QDialog#TFM_SALES QLabel#lbl_total_sum { font-size: 28pt; font-weight: bold; }
QScrollBar:vertical { width: 36px; }
QScrollBar:horizontal { height: 36px; }
)");
}

void apply_program_style(QApplication& app) {
    // The application font matches the family and size of the sheet's "*" rule, so font metrics
    // taken outside the sheet agree with it.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(16);
    app.setFont(f);
    app.setStyleSheet(program_style_sheet());
    // Turns on fitting of every top-level window to the available screen each time it is shown or
    // its state changes.
    set_window_fitting(app, true);
}

void set_role(QWidget* w, const char* role) {
    // Stored as a QString so that the sheet's string comparison matches.
    w->setProperty("role", QString::fromLatin1(role));
    // Property selectors are not re-evaluated when a property changes, so the widget is unpolished
    // and polished again to pick up the new role's rules.
    w->style()->unpolish(w);
    w->style()->polish(w);
}

QPushButton* make_touch_button(QWidget* parent, const char* name, const QString& caption, const char* role) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Sets the widget's own minimum in addition to the sheet's min-width and min-height.
    b->setMinimumSize(60, 60);
    // A tap on the button does not take the focus away from a field being typed into.
    b->setFocusPolicy(Qt::NoFocus);
    // A null role leaves the button with the general QPushButton rules only.
    if (role) set_role(b, role);
    return b;
}
