#include "orders/gui_order_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "orders/tfm_combo.h"

namespace {

// The keypad's field: filters every character as the keypad rules say.
class keypad_edit : public QLineEdit {
  public:
    keypad_edit(bool is_pwd, bool fraction_mode, QWidget* parent)
        : QLineEdit(parent), is_pwd_(is_pwd), fraction_(fraction_mode) {}

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        if (is_pwd_ || t.isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Return ||
            e->key() == Qt::Key_Enter) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        const QChar c = t.at(0);
        const bool separator = c == QLatin1Char(',') || c == QLatin1Char('.');
        if (c.isDigit() || QStringLiteral("!#%&;=?@^").contains(c) ||
            (separator && fraction_ && !text().contains(QLatin1Char('.')) &&
             !text().contains(QLatin1Char(','))))
            QLineEdit::keyPressEvent(e);
    }

  private:
    bool is_pwd_;
    bool fraction_;
};

}  // namespace

bool gui_order_dialogs::keyboard_input(const QString&, bool is_pwd, const QString& caption, QString& result,
                                       bool fraction_mode) {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("TFM_KEY_BOARD"));
    dlg.setWindowTitle(caption.isEmpty() ? QStringLiteral("Клавиатура") : caption);
    auto* v = new QVBoxLayout(&dlg);
    auto* edit = new keypad_edit(is_pwd, fraction_mode, &dlg);
    edit->setObjectName(QStringLiteral("Edit1"));
    edit->setMinimumHeight(60);
    QFont f = edit->font();
    f.setPointSize(20);
    edit->setFont(f);
    if (is_pwd) edit->setEchoMode(QLineEdit::Password);
    v->addWidget(edit);
    auto* keys = new QGridLayout;
    struct key {
        const char* text;
        int row, col, rows, cols;
    };
    const key layout[] = {{"<-", 0, 0, 1, 1}, {"/", 0, 1, 1, 1}, {"*", 0, 2, 1, 1},     {"-", 0, 3, 1, 1},
                          {"7", 1, 0, 1, 1},  {"8", 1, 1, 1, 1}, {"9", 1, 2, 1, 1},     {"+", 1, 3, 2, 1},
                          {"4", 2, 0, 1, 1},  {"5", 2, 1, 1, 1}, {"6", 2, 2, 1, 1},     {"1", 3, 0, 1, 1},
                          {"2", 3, 1, 1, 1},  {"3", 3, 2, 1, 1}, {"Enter", 3, 3, 2, 1}, {"0", 4, 0, 1, 2},
                          {".", 4, 2, 1, 1}};
    for (const key& k : layout) {
        const QString text = QString::fromLatin1(k.text);
        auto* b = new QPushButton(text, &dlg);
        b->setMinimumSize(80, 80);
        b->setFocusPolicy(Qt::NoFocus);
        keys->addWidget(b, k.row, k.col, k.rows, k.cols);
        QObject::connect(b, &QPushButton::clicked, edit, [edit, text] {
            QKeyEvent* e = nullptr;
            if (text == QLatin1String("<-"))
                e = new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            else if (text == QLatin1String("Enter"))
                e = new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            else
                e = new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QApplication::sendEvent(edit, e);
            delete e;
        });
    }
    v->addLayout(keys);
    QObject::connect(edit, &QLineEdit::returnPressed, &dlg, &QDialog::accept);
    edit->setFocus();
    if (dlg.exec() != QDialog::Accepted) return false;
    result = edit->text();
    return true;
}

int gui_order_dialogs::choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                                        const QString& header_a, const QString& header_b) {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("TFM_MULTIPLE_CHOOSE_DISC_ITEM"));
    auto* v = new QVBoxLayout(&dlg);
    const bool one_column = field_a == QLatin1String("price_type_name");
    auto* grid = new QTableWidget(static_cast<int>(rows.size()), one_column ? 1 : 2, &dlg);
    grid->setObjectName(QStringLiteral("dbgrd1"));
    grid->setHorizontalHeaderLabels(one_column ? QStringList{header_a} : QStringList{header_a, header_b});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->setStyleSheet(
        QStringLiteral("QTableWidget{alternate-background-color:rgb(228,228,228);selection-background-color:"
                       "rgb(28,152,204)}"));
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, 400);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows[r].value(field_a).toString()));
        if (!one_column) grid->setItem(r, 1, new QTableWidgetItem(rows[r].value(field_b).toString()));
    }
    grid->resizeRowsToContents();
    if (!rows.isEmpty()) grid->selectRow(0);
    v->addWidget(grid, 1);
    auto* h = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Принять"), &dlg);
    ok->setObjectName(QStringLiteral("advglsbtn_ok_select_client"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dlg);
    cancel->setObjectName(QStringLiteral("advglsbtn_cancel_select_client"));
    for (QPushButton* b : {ok, cancel}) {
        b->setMinimumSize(120, 60);
        h->addWidget(b);
    }
    v->addLayout(h);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    dlg.resize(820, 600);
    if (dlg.exec() != QDialog::Accepted) return -1;
    return grid->currentRow();
}

bool gui_order_dialogs::show_combo(int item_id, const QString& item_name, const order_header_struct&,
                                   complex_array_type& components, double& price, double& count) {
    return run_combo_form(item_id, item_name, components, price, count);
}
