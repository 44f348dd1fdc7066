/*
 * Dialog that creates, edits or deletes one journal booking. The constructor seeds record_ from
 * its arguments and, for a positive record_id, overlays the stored client, note, colour and times
 * before building the form. The buttons then change record_, employee_name_ and color_, and the
 * show_ helpers keep the labels and colour button in step with them. btn_saveClick checks for a
 * client and, outside "game", an employee, settles the colour name and hands record_ to
 * save_journal_record. btn_deleteClick removes an existing record after a confirmation.
 * pick_employee and pick_color are replaceable callbacks, so the choosers can be swapped out.
 */
#include "salon/tfm_create_journal_record.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "loyalty/loyalty_forms.h"
#include "salon/salon_staff.h"
#include "salon/tfm_select_employee.h"

namespace {

// The colour a record starts with; if it is still the colour at save time, kJournalDefaultColor is
// stored instead of its name.
const QColor kGrey(192, 192, 192);

// Formats minutes from midnight as H:MM with only the minutes padded: 545 gives "9:05" and 1230
// gives "20:30".
QString time_text(int minutes) {
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TFM_CREATE_JOURNAL_RECORD::TFM_CREATE_JOURNAL_RECORD(int record_id, int employee, const QString& kind,
                                                     const QDate& date, int end, int start, QWidget* parent)
    : QDialog(parent), kind_(kind) {
    setObjectName(QStringLiteral("TFM_CREATE_JOURNAL_RECORD"));
    setWindowTitle(QStringLiteral("Запись в журнал"));
    resize(640, 560);
    // Asks select_employee for interface "7", the same value salon_masters uses to pick the
    // journal's master columns.
    pick_employee = [](int& id, QString& name) { return select_employee(id, name, QStringLiteral("7")); };
    pick_color = [this](const QColor& current) {
        return QColorDialog::getColor(current, this, QStringLiteral("Цвет записи"));
    };
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    record_.id = record_id;
    // A "game" record has no master; -1 is the employee id that the game journal's single column
    // maps to.
    record_.employee_id = kind == QLatin1String("game") ? -1 : employee;
    record_.date = date;
    record_.start = start;
    record_.end = end;
    color_ = kGrey;
    // Stored values override the arguments, start and end included, so the time labels show the
    // saved times. A record that is not found (id 0) or a read failure leaves the arguments in
    // place.
    if (record_id > 0) {
        try {
            const journal_record stored = read_journal_record(db, record_id);
            if (stored.id > 0) {
                record_.client_id = stored.client_id;
                record_.client_name = stored.client_name;
                record_.note = stored.note;
                record_.color = stored.color;
                record_.start = stored.start;
                record_.end = stored.end;
                // color_ stays kGrey when the stored colour name is empty.
                if (!stored.color.isEmpty()) color_ = journal_color(stored.color);
            }
        } catch (const db_error& e) {
            write_log(e.text());
        }
    }
    // Only a positive id is looked up; 0 and the game's -1 are shown as "БЕЗ СОТРУДНИКА" by
    // show_employee.
    if (record_.employee_id > 0) {
        try {
            employee_name_ = employee_name(db, record_.employee_id);
        } catch (const db_error& e) {
            write_log(e.text());
        }
    }

    auto* v = new QVBoxLayout(this);
    auto* lbl_date =
        new QLabel(QStringLiteral("Запись на дату: ") + date.toString(QStringLiteral("dd.MM.yyyy")), this);
    lbl_date->setObjectName(QStringLiteral("lbl_date"));
    auto* times = new QHBoxLayout;
    auto* lbl_start = new QLabel(QStringLiteral("Время с: ") + time_text(record_.start), this);
    lbl_start->setObjectName(QStringLiteral("lbl_start"));
    auto* lbl_end = new QLabel(QStringLiteral("по: ") + time_text(record_.end), this);
    lbl_end->setObjectName(QStringLiteral("lbl_end"));
    times->addWidget(lbl_start);
    times->addWidget(lbl_end);
    times->addStretch();
    v->addWidget(lbl_date);
    v->addLayout(times);

    auto* g = new QGridLayout;
    int row = 0;
    g->addWidget(new QLabel(QStringLiteral("Клиент:"), this), row, 0);
    lbl_client_ = new QLabel(this);
    lbl_client_->setObjectName(QStringLiteral("lbl_client"));
    lbl_client_->setWordWrap(true);
    g->addWidget(lbl_client_, row, 1);
    auto* btn_client = touch_button(this, "btn_client", QStringLiteral("Выбрать"));
    g->addWidget(btn_client, row++, 2);
    auto* lbl_emp_caption = new QLabel(QStringLiteral("Сотрудник:"), this);
    lbl_employee_ = new QLabel(this);
    lbl_employee_->setObjectName(QStringLiteral("lbl_employee"));
    lbl_employee_->setWordWrap(true);
    auto* btn_employee = touch_button(this, "btn_employee", QStringLiteral("Выбрать"));
    g->addWidget(lbl_emp_caption, row, 0);
    g->addWidget(lbl_employee_, row, 1);
    g->addWidget(btn_employee, row++, 2);
    // The employee row is still built for "game" but hidden, so the grid's row numbers stay the
    // same for both kinds.
    if (kind == QLatin1String("game")) {
        lbl_emp_caption->hide();
        lbl_employee_->hide();
        btn_employee->hide();
    }
    g->addWidget(new QLabel(QStringLiteral("Примечание:"), this), row, 0);
    edt_note_ = new QLineEdit(record_.note, this);
    edt_note_->setObjectName(QStringLiteral("edt_note"));
    edt_note_->setMinimumHeight(60);
    g->addWidget(edt_note_, row, 1);
    auto* btn_clear = touch_button(this, "btn_clear_note", QStringLiteral("Очистить"));
    g->addWidget(btn_clear, row++, 2);
    auto* btn_keyboard = touch_button(this, "btn_keyboard", QStringLiteral("Клавиатура"));
    g->addWidget(btn_keyboard, row++, 2);
    g->addWidget(new QLabel(QStringLiteral("Цвет записи:"), this), row, 0);
    btn_color_ = touch_button(this, "btn_color", QString());
    btn_color_->setMinimumWidth(120);
    g->addWidget(btn_color_, row++, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addStretch();

    auto* h = new QHBoxLayout;
    auto* save = touch_button(this, "btn_save", QStringLiteral("Сохранить"), "primary");
    auto* del = touch_button(this, "btn_delete", QStringLiteral("Удалить"), "danger");
    auto* close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    for (QPushButton* b : {save, del, close}) {
        b->setMinimumWidth(160);
        h->addWidget(b);
    }
    // A new record has no stored row yet, so "Удалить" is shown only for a positive id.
    del->setVisible(record_id > 0);
    v->addLayout(h);

    connect(btn_client, &QPushButton::clicked, this, &TFM_CREATE_JOURNAL_RECORD::btn_clientClick);
    connect(btn_employee, &QPushButton::clicked, this, &TFM_CREATE_JOURNAL_RECORD::btn_employeeClick);
    connect(btn_clear, &QPushButton::clicked, edt_note_, &QLineEdit::clear);
    // The typed text is appended to the note rather than replacing it; a cancelled keyboard
    // changes nothing.
    connect(btn_keyboard, &QPushButton::clicked, this, [this] {
        QString text;
        if (virtual_keyboard_input(text)) edt_note_->setText(edt_note_->text() + text);
    });
    connect(btn_color_, &QPushButton::clicked, this, &TFM_CREATE_JOURNAL_RECORD::btn_colorClick);
    connect(save, &QPushButton::clicked, this, &TFM_CREATE_JOURNAL_RECORD::btn_saveClick);
    connect(del, &QPushButton::clicked, this, &TFM_CREATE_JOURNAL_RECORD::btn_deleteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    show_client();
    show_employee();
    show_color();
}

void TFM_CREATE_JOURNAL_RECORD::show_client() {
    lbl_client_->setText(record_.client_name);
}

void TFM_CREATE_JOURNAL_RECORD::show_employee() {
    lbl_employee_->setText(record_.employee_id > 0 ? employee_name_ : QStringLiteral("БЕЗ СОТРУДНИКА"));
}

void TFM_CREATE_JOURNAL_RECORD::show_color() {
    // color_.name() gives the #rrggbb form, which paints the button's background.
    btn_color_->setStyleSheet(QStringLiteral("background-color: %1;").arg(color_.name()));
}

void TFM_CREATE_JOURNAL_RECORD::btn_clientClick() {
    client_struct client;
    discount_struct discount;
    // Cancelling the client picker keeps the current client.
    if (!select_client(client, discount)) return;
    record_.client_id = client.client_id;
    record_.client_name = client.client_name;
    show_client();
}

void TFM_CREATE_JOURNAL_RECORD::btn_employeeClick() {
    int id = 0;
    QString name;
    // On cancel, record_ and the label keep the previous employee.
    if (!pick_employee(id, name)) return;
    record_.employee_id = id;
    employee_name_ = name;
    show_employee();
}

void TFM_CREATE_JOURNAL_RECORD::btn_colorClick() {
    const QColor c = pick_color(color_);
    // An invalid colour means the colour dialog was cancelled, so the current colour stays.
    if (c.isValid()) set_color(c);
}

void TFM_CREATE_JOURNAL_RECORD::set_color(const QColor& c) {
    color_ = c;
    // Marks the colour as chosen, so that save writes it even over an existing record's stored
    // colour.
    color_changed_ = true;
    show_color();
}

void TFM_CREATE_JOURNAL_RECORD::set_note(const QString& note) {
    edt_note_->setText(note);
}

void TFM_CREATE_JOURNAL_RECORD::btn_saveClick() {
    // Both checks run before anything is read from the form or written to the database.
    if (record_.client_id <= 0) {
        show_message(QStringLiteral("Не выбран клиент..."));
        return;
    }
    // A salon record without a master would have no column to be seen in.
    if (kind_ != QLatin1String("game") && record_.employee_id <= 0) {
        show_message(QStringLiteral("Не выбран сотрудник..."));
        return;
    }
    record_.note = edt_note_->text();
    // A colour never chosen is stored as money green; an untouched record keeps its own.
    if (color_changed_)
        record_.color = color_ != kGrey ? journal_color_name(color_) : kJournalDefaultColor;
    else if (record_.color.isEmpty())
        record_.color = kJournalDefaultColor;
    // The saving user's employee id and idap come from app_state. On an error the dialog stays
    // open, so the booking can be saved again.
    const QString error = save_journal_record(TDM_BASE::instance().dbConnect(), record_,
                                              app_state().employee_id, app_state().idap);
    if (!error.isEmpty()) {
        write_log(error);
        show_message(QStringLiteral("Ошибка при добавлении журнала записи... ") + error);
        return;
    }
    accept();
}

void TFM_CREATE_JOURNAL_RECORD::btn_deleteClick() {
    // A record that was never saved has no stored row to delete.
    if (record_.id <= 0) return;
    // With "dlg", show_message asks a yes/no question; only a yes goes on to the delete.
    if (!show_message(QStringLiteral("Хотите удалить запись?"), QStringLiteral("dlg"))) return;
    const QString error = delete_journal_record(TDM_BASE::instance().dbConnect(), record_.id);
    if (!error.isEmpty()) {
        write_log(error);
        show_message(error);
        return;
    }
    accept();
}

bool edit_journal_record(int record_id, int employee, const QString& kind, const QDate& date, int end,
                         int start) {
    TFM_CREATE_JOURNAL_RECORD f(record_id, employee, kind, date, end, start);
    // Accepted follows both a save and a delete, so a caller that reloads on true covers either
    // case.
    return f.exec() == QDialog::Accepted;
}
