/*
 * The delivery request form, built on `header` and `lines`, which every method reads and writes.
 * The constructor builds an information tab, a contents tab (the point's menu and the lines grid)
 * and the action buttons. Each field button gets a value from a chooser or a keyboard. It first
 * calls read_fields so that typed edits survive, then changes `header`, then calls refresh to
 * repaint from it. open_request loads a stored request, swaps "Создать" for "Изменить" and
 * "Создать счет", and apply_state locks what the request's point and status forbid. send checks,
 * cleans and posts the request, journals it and closes with OK. show_request runs the form and
 * hooks request_status_sent.
 */
#include "requests/tfm_request.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "journal/action_journal.h"
#include "loyalty/loyalty_forms.h"
#include "orders/menu_panel_widget.h"
#include "requests/gui_menu_follow.h"

namespace {

// The list chooser over the rows (id, name) of `sql`; the chosen index or -1.
int choose_row(const QString& sql, const QString& header_a, list_rows& rows) {
    // A database error shows its text and returns -1, the same result as a cancelled chooser, so
    // callers treat both as "no choice".
    try {
        QSqlQuery q = sql_exec(main_db(), sql);
        while (q.next())
            rows << QVariantMap{{QStringLiteral("id"), q.value(0)}, {QStringLiteral("name"), q.value(1)}};
    } catch (const db_error& e) {
        show_message(e.text());
        return -1;
    }
    // `rows` goes back to the caller filled, so the chosen index can be read as its id and name.
    return choose_from_list(rows, QStringLiteral("name"), QStringLiteral("id"), header_a,
                            QStringLiteral("№"));
}

QPushButton* field_button(QWidget* parent, const char* name) {
    QPushButton* b = touch_button(parent, name, QString());
    b->setMinimumWidth(360);
    b->setStyleSheet(QStringLiteral("text-align:left;padding-left:8px;"));
    return b;
}

}  // namespace

TFM_REQUEST::TFM_REQUEST(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_REQUEST"));
    setWindowTitle(QStringLiteral("Заявка"));
    auto* v = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pg_request"));
    v->addWidget(tabs_, 1);

    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("tab_info"));
    auto* form = new QFormLayout(info);
    btn_client_ = field_button(info, "btn_client");
    btn_point_ = field_button(info, "btn_point");
    edt_adress_ = new QLineEdit(info);
    edt_adress_->setObjectName(QStringLiteral("edt_adress"));
    edt_adress_->setMinimumHeight(60);
    btn_tel_ = field_button(info, "btn_tel");
    btn_status_ = field_button(info, "btn_status");
    auto* note_row = new QHBoxLayout;
    edt_note_ = new QPlainTextEdit(info);
    edt_note_->setObjectName(QStringLiteral("edt_note"));
    edt_note_->setFixedHeight(110);
    btn_note_ = touch_button(info, "btn_note", QStringLiteral("Клавиатура"));
    note_row->addWidget(edt_note_, 1);
    note_row->addWidget(btn_note_);
    edt_dt_ = new QDateTimeEdit(info);
    edt_dt_->setObjectName(QStringLiteral("edt_dt"));
    edt_dt_->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    edt_dt_->setCalendarPopup(true);
    edt_dt_->setMinimumHeight(60);
    form->addRow(QStringLiteral("Клиент:"), btn_client_);
    form->addRow(QStringLiteral("Торговая точка:"), btn_point_);
    form->addRow(QStringLiteral("Адрес:"), edt_adress_);
    form->addRow(QStringLiteral("Телефон:"), btn_tel_);
    form->addRow(QStringLiteral("Статус:"), btn_status_);
    form->addRow(QStringLiteral("Примечание:"), note_row);
    form->addRow(QStringLiteral("На дату:"), edt_dt_);
    tabs_->addTab(info, QStringLiteral("Информация"));

    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("tab_contents"));
    auto* h = new QHBoxLayout(contents);
    menu_ = new menu_panel_widget(contents);
    h->addWidget(menu_, 3);
    auto* right = new QVBoxLayout;
    grid_ = touch_grid(contents, "grid_lines",
                       {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
                        QStringLiteral("Цена"), QStringLiteral("Сумма")},
                       48);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->horizontalHeader()->setStretchLastSection(false);
    right->addWidget(grid_, 1);
    lbl_total_ = new QLabel(contents);
    lbl_total_->setObjectName(QStringLiteral("lbl_total"));
    right->addWidget(lbl_total_);
    btn_delete_ = touch_button(contents, "btn_delete", QStringLiteral("Удалить"));
    right->addWidget(btn_delete_);
    h->addLayout(right, 2);
    tabs_->addTab(contents, QStringLiteral("Содержимое"));

    auto* actions = new QHBoxLayout;
    btn_create_ = touch_button(this, "btn_create", QStringLiteral("Создать"));
    btn_change_ = touch_button(this, "btn_change", QStringLiteral("Изменить"));
    btn_order_ = touch_button(this, "btn_order", QStringLiteral("Создать счет"));
    QPushButton* btn_exit = touch_button(this, "btn_exit", QStringLiteral("Выход"));
    actions->addWidget(btn_create_);
    actions->addWidget(btn_change_);
    actions->addWidget(btn_order_);
    actions->addStretch(1);
    actions->addWidget(btn_exit);
    v->addLayout(actions);
    // Until open_request loads a stored request, only "Создать" is offered.
    btn_change_->hide();
    btn_order_->hide();

    menu_->menu().take_item = [this](int index) { take_item(index); };
    follow_menu_size(menu_);

    connect(btn_client_, &QPushButton::clicked, this, &TFM_REQUEST::btn_clientClick);
    connect(btn_point_, &QPushButton::clicked, this, &TFM_REQUEST::btn_pointClick);
    connect(btn_tel_, &QPushButton::clicked, this, &TFM_REQUEST::btn_telClick);
    connect(btn_status_, &QPushButton::clicked, this, &TFM_REQUEST::btn_statusClick);
    connect(btn_note_, &QPushButton::clicked, this, &TFM_REQUEST::btn_noteClick);
    connect(btn_delete_, &QPushButton::clicked, this, [this] { delete_line(grid_->currentRow()); });
    connect(btn_create_, &QPushButton::clicked, this, &TFM_REQUEST::btn_createClick);
    connect(btn_change_, &QPushButton::clicked, this, &TFM_REQUEST::btn_changeClick);
    connect(btn_order_, &QPushButton::clicked, this, &TFM_REQUEST::btn_orderClick);
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);

    // A new request starts at the current time with no point chosen; the menu stays empty until
    // btn_pointClick calls set_point.
    header.dt = now();
    header.ap_id = 0;
    refresh();
}

TFM_REQUEST::~TFM_REQUEST() = default;

bool TFM_REQUEST::open_request(int request_id) {
    // The session is checked before fetching. A failed fetch (-1) shows its reason; a missing
    // request (0) just returns false, so show_request never shows the form.
    if (!request_session_ok()) return false;
    show_wait_notice(QStringLiteral("Получение данных..."));
    QString error;
    request_header_type h;
    request_lines l;
    const int found = fetch_request(request_id, h, l, error);
    close_wait_notice();
    if (found < 0) show_message(error);
    if (found <= 0) return false;
    header = h;
    lines = l;
    // set_point reloads the point's menu; because request_id is now non-zero, it keeps the point
    // name sent by the back office unless that name is empty.
    set_point(header.ap_id);
    btn_create_->hide();
    btn_change_->show();
    btn_order_->show();
    refresh();
    apply_state();
    return true;
}

void TFM_REQUEST::apply_state() {
    // A request of another point, or with system status 2 or more (printed, paid, deleted), locks
    // every field, the menu, deletion and "Изменить". Status 1 (processed) locks the fields and
    // deletion but leaves the menu, the status button and "Изменить" enabled, so new lines and a
    // user status can still be sent. Both cases hide "Создать счет"; status 0 at this point
    // changes nothing.
    const bool foreign = header.ap_id != app_state().idap;
    const bool closed = header.status >= 2;
    if (foreign || closed) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{btn_client_, btn_point_, edt_adress_, btn_tel_, btn_status_,
                                             edt_note_, btn_note_, edt_dt_, menu_, btn_delete_, btn_change_})
            w->setEnabled(false);
        btn_order_->hide();
        return;
    }
    if (header.status == 1) {
        for (QWidget* w : std::initializer_list<QWidget*>{btn_client_, btn_point_, edt_adress_, btn_tel_,
                                                          edt_note_, btn_note_, edt_dt_, btn_delete_})
            w->setEnabled(false);
        btn_order_->hide();
    }
}

void TFM_REQUEST::set_point(int ap_id) {
    header.ap_id = ap_id;
    try {
        QSqlQuery q = sql_exec(
            main_db(), QStringLiteral("SELECT name,menuid FROM s_automated_point WHERE id=?"), {ap_id});
        if (q.next()) {
            // A stored request keeps its own point name; a new one, or one with an empty name,
            // takes the name from s_automated_point. When the point has no row, menu_id keeps its
            // previous value.
            if (header.ap_name.isEmpty() || header.request_id == 0) header.ap_name = q.value(0).toString();
            header.menu_id = q.value(1).toInt();
        }
    } catch (const db_error& e) {
        show_message(e.text());
    }
    menu_->menu().menu_id = header.menu_id;
    // The panel is returned to its top level only when it already has buttons.
    if (!menu_->buttons().isEmpty()) menu_->show_top_level();
}

void TFM_REQUEST::take_item(int index) {
    const sales_menu& m = menu_->menu();
    if (index < 0 || index >= m.menu_store.size()) return;
    QString text;
    // Unlike the materials form, the quantity is always asked for, starting at "1"; cancelling the
    // keyboard adds nothing.
    if (!keyboard_input(QStringLiteral("1"), false, QStringLiteral("Введите количество"), text, true)) return;
    bool ok = false;
    const double quantity = comma_to_point(text).toDouble(&ok);
    if (!ok || quantity <= 0 || quantity > 1000000) return;
    add_line(index, quantity);
}

void TFM_REQUEST::add_line(int index, double quantity) {
    const menu_struct& m = menu_->menu().menu_store.at(index);
    request_line l;
    // num stays 1-based and contiguous, because delete_line renumbers after every removal.
    l.num = lines.size() + 1;
    l.itemid = m.item_id;
    l.name = m.name;
    l.quantity = quantity;
    l.price = m.price;
    // For example, price 12.5 × quantity 3 gives a sum of 37.5, passed through round_money.
    l.sum = round_money(m.price * quantity);
    l.old = 0;
    lines << l;
    fill_lines();
    grid_->selectRow(lines.size() - 1);
}

void TFM_REQUEST::delete_line(int row) {
    if (row < 0 || row >= lines.size()) return;
    // Lines already stored at the back office (old == 1) cannot be removed here; only lines added
    // in this session can.
    if (lines[row].old == 1) {
        show_message(QStringLiteral("Нельзя удалить сохраненный элемент!"));
        return;
    }
    lines.removeAt(row);
    // Renumbering keeps num at 1..n; removing the second of three lines leaves 1, 2.
    for (int i = 0; i < lines.size(); ++i) lines[i].num = i + 1;
    fill_lines();
}

void TFM_REQUEST::fill_lines() {
    grid_->setRowCount(lines.size());
    double total = 0;
    for (int r = 0; r < lines.size(); ++r) {
        const request_line& l = lines[r];
        const QStringList cells{QString::number(l.num), l.name, num_text(l.quantity), num_text(l.price),
                                num_text(l.sum)};
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
        total += l.sum;
    }
    // The label shows the rounded total of the line sums.
    lbl_total_->setText(QStringLiteral("Сумма: ") + num_text(round_money(total)));
}

void TFM_REQUEST::refresh() {
    btn_client_->setText(header.client_name);
    btn_point_->setText(header.ap_name);
    edt_adress_->setText(header.adress);
    btn_tel_->setText(header.tel);
    btn_status_->setText(header.status_name);
    // The note is replaced only when it differs, so the repaint after each button press leaves the
    // text being edited, and its cursor, untouched.
    if (edt_note_->toPlainText() != header.note) edt_note_->setPlainText(header.note);
    edt_dt_->setDateTime(header.dt);
    fill_lines();
}

// Only these three fields are typed straight into widgets; every other field lives only in
// `header`. Each handler calls this before refresh, or refresh would overwrite unsaved typing with
// the old header values.
void TFM_REQUEST::read_fields() {
    header.adress = edt_adress_->text();
    header.note = edt_note_->toPlainText();
    header.dt = edt_dt_->dateTime();
}

void TFM_REQUEST::btn_clientClick() {
    client_struct client;
    discount_struct discount;
    if (!select_client(client, discount)) return;
    read_fields();
    header.client_id = client.client_id;
    header.client_name = client.client_name;
    // The client's phone and address replace the current ones only when they are non-empty, so a
    // typed address survives a client that has none.
    if (!client.phone.isEmpty()) header.tel = client.phone;
    if (!client.adress.isEmpty()) header.adress = client.adress;
    refresh();
}

void TFM_REQUEST::btn_pointClick() {
    list_rows rows;
    // The menuid column is not read from these rows; set_point looks the menu up again by id.
    const int chosen = choose_row(QStringLiteral("SELECT id,name,menuid FROM s_automated_point"),
                                  QStringLiteral("Наименоване"), rows);
    if (chosen < 0) return;
    read_fields();
    // The name is set before set_point. A stored request keeps this name; a new one has it
    // replaced by the same table's name.
    header.ap_name = rows[chosen].value(QStringLiteral("name")).toString();
    set_point(rows[chosen].value(QStringLiteral("id")).toInt());
    refresh();
}

void TFM_REQUEST::btn_telClick() {
    QString text;
    if (!keyboard_input(header.tel, false, QStringLiteral("Введите телефон"), text)) return;
    read_fields();
    header.tel = text;
    refresh();
}

void TFM_REQUEST::btn_statusClick() {
    list_rows rows;
    const int chosen =
        choose_row(QStringLiteral("SELECT id,name FROM s_request_status"), QStringLiteral("Статус"), rows);
    if (chosen < 0) return;
    read_fields();
    header.status_id = rows[chosen].value(QStringLiteral("id")).toInt();
    header.status_name = rows[chosen].value(QStringLiteral("name")).toString();
    refresh();
}

void TFM_REQUEST::btn_noteClick() {
    QString text;
    if (!virtual_keyboard_input(text)) return;
    read_fields();
    // A typed note is added on a new line below any existing note.
    header.note = header.note.isEmpty() ? text : header.note + QLatin1Char('\n') + text;
    refresh();
}

namespace {
// The texts cleaned before sending, and shown cleaned.
void clean_texts(request_header_type& h) {
    // Runs after the checks and before the send; the refresh that follows shows the user the
    // cleaned texts.
    h.tel = clean_request_text(h.tel, request_text::phone);
    h.adress = clean_request_text(h.adress, request_text::address);
    h.note = clean_request_text(h.note, request_text::note);
}
}  // namespace

void TFM_REQUEST::btn_createClick() {
    send(true);
}

void TFM_REQUEST::btn_changeClick() {
    send(false);
}

void TFM_REQUEST::send(bool is_new) {
    read_fields();
    // check_request sees the texts as typed; cleaning comes only after the request passes.
    const QString problem = check_request(header, lines, is_new, now());
    if (!problem.isEmpty()) {
        show_message(problem);
        return;
    }
    // "Создать" is disabled while the request is sent and enabled again on any failure, including
    // a failed session check.
    btn_create_->setEnabled(false);
    if (request_session_ok()) {
        clean_texts(header);
        refresh();
        // The wait notice is shown only for a change.
        if (!is_new) show_wait_notice(QStringLiteral("Отправка данных..."));
        QString error;
        int id = 0;
        const bool ok = send_request(header, lines, id, error);
        if (!is_new) close_wait_notice();
        if (ok) {
            // A new request takes the id from the reply; a change keeps its own id.
            if (is_new) header.request_id = id;
            add_action_log(
                (is_new ? QStringLiteral("Создание заявки №%1") : QStringLiteral("Изменение заявки № %1"))
                        .arg(header.request_id) +
                    QStringLiteral("; Клиент: %1; Торговая точка: %2; Статус:Необработанные")
                        .arg(header.client_name, header.ap_name),
                1);
            accept();
            return;
        }
        show_message(error);
    }
    btn_create_->setEnabled(true);
}

void TFM_REQUEST::btn_orderClick() {
    QString error;
    const int done = make_order_from_request(header, lines, error);
    if (done < 0) show_message(error);
    // 1 accepts, 0 does nothing, -1 shows the error. request_status_sent may already have closed
    // the form during the call, so accept runs only while it is still visible.
    if (done > 0 && isVisible()) accept();
}

bool show_request(int request_id) {
    // When a test has installed a hook, it replaces the whole form.
    if (show_request_hook()) return show_request_hook()(request_id);
    TFM_REQUEST f;
    // An id of 0 or less opens an empty new request; a positive id that cannot be loaded returns
    // false without showing the form.
    if (request_id > 0 && !f.open_request(request_id)) return false;
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    // While the form runs, set_request_status_order closes it with OK through this hook. The
    // lambda captures f by reference, so the hook is cleared before f goes out of scope.
    request_status_sent() = [&f] {
        if (f.isVisible()) f.accept();
    };
    const bool ok = f.exec() == QDialog::Accepted;
    request_status_sent() = nullptr;
    return ok;
}
