/*
 * Shows the client tree from the database as a one-column grid, with folders in bold behind a
 * marker, and a side panel describing the client under the cursor. Every search edit, folder tap
 * or clear reloads rows_ through fill_clients_grid, which puts the cursor on the first row and
 * refreshes the panel with show_sub_inf. The panel also sets client_sum_, which "Выбрать" passes
 * with the row to fill_inf_about_client to build the client and discount records. Adding a client
 * hides the form, reloads the grid on the new id and tries to choose it at once.
 * show_select_client runs its own event loop, so this hiding does not end the dialog.
 */
#include "loyalty/tfm_select_client.h"

#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "loyalty/loyalty_forms.h"
#include "sync/tdm_http.h"

TFM_SELECT_CLIENT::TFM_SELECT_CLIENT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_SELECT_CLIENT"));
    setWindowTitle(QStringLiteral("Выбор клиента"));
    auto* v = new QVBoxLayout(this);

    auto* search_row = new QHBoxLayout;
    auto* type_label = new QLabel(QStringLiteral("Тип поиска"), this);
    cmb_search_type_ = new QComboBox(this);
    cmb_search_type_->setObjectName(QStringLiteral("cmb_search_type"));
    // The item data holds the search-type key that filter_type returns and that fill_clients_rows
    // receives; the visible text is only a label.
    cmb_search_type_->addItem(QStringLiteral("Имя"), QString::fromLatin1(k_search_name));
    cmb_search_type_->addItem(QStringLiteral("Карта"), QString::fromLatin1(k_search_card));
    cmb_search_type_->addItem(QStringLiteral("Телефон"), QString::fromLatin1(k_search_phone));
    cmb_search_type_->setMinimumHeight(60);
    edt_search_ = new QLineEdit(this);
    edt_search_->setObjectName(QStringLiteral("edt_search"));
    edt_search_->setMinimumHeight(60);
    auto* clear = new QPushButton(QStringLiteral("Х"), this);
    clear->setObjectName(QStringLiteral("btn_clear"));
    auto* keyboard = new QPushButton(QStringLiteral("⌨"), this);
    keyboard->setObjectName(QStringLiteral("btn_keyboard"));
    keyboard->setToolTip(QStringLiteral("Клавиатура"));
    for (QPushButton* b : {clear, keyboard}) {
        b->setMinimumSize(60, 60);
        b->setAutoDefault(false);
    }
    search_row->addWidget(type_label);
    search_row->addWidget(cmb_search_type_);
    search_row->addWidget(edt_search_, 1);
    search_row->addWidget(clear);
    search_row->addWidget(keyboard);
    v->addLayout(search_row);

    auto* middle = new QHBoxLayout;
    grid_clients_ = new QTableWidget(0, 1, this);
    grid_clients_->setObjectName(QStringLiteral("grid_clients"));
    grid_clients_->setHorizontalHeaderLabels({QStringLiteral("Клиент")});
    grid_clients_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_clients_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_clients_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_clients_->setAlternatingRowColors(true);
    grid_clients_->verticalHeader()->hide();
    grid_clients_->verticalHeader()->setDefaultSectionSize(60);
    grid_clients_->horizontalHeader()->setStretchLastSection(true);
    grid_clients_->installEventFilter(this);
    middle->addWidget(grid_clients_, 3);

    auto* summary = new QVBoxLayout;
    const auto label = [this, summary](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        summary->addWidget(l);
        return l;
    };
    lbl_phone_ = label("lbl_phone");
    lbl_address_ = label("lbl_address");
    lbl_birthday_ = label("lbl_birthday");
    lbl_client_sum_ = label("lbl_client_sum");
    lbl_points_ = label("lbl_points");
    lbl_deposit_ = label("lbl_deposit");
    summary->addStretch(1);
    middle->addLayout(summary, 2);
    v->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Добавить клиента"), this);
    add->setObjectName(QStringLiteral("btn_add_client"));
    auto* select = new QPushButton(QStringLiteral("Выбрать"), this);
    select->setObjectName(QStringLiteral("btn_select"));
    set_role(select, "primary");
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    for (QPushButton* b : {add, select, close}) {
        b->setMinimumSize(180, 60);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);

    // Every edit reruns the search in the current folder, so each typed character costs one
    // database query.
    connect(edt_search_, &QLineEdit::textChanged, this, [this] { search(); });
    connect(cmb_search_type_, &QComboBox::currentIndexChanged, this, [this] {
        // Switching the type reloads only when there is text to search for.
        if (!edt_search_->text().isEmpty()) search();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        // The blocker keeps clear() from emitting textChanged, which would run search() on the old
        // folder just before the reload at the top.
        const QSignalBlocker block(edt_search_);
        edt_search_->clear();
        folder_ = client_tree_top();
        fill_clients_grid(folder_, QString(), 0, QString());
    });
    connect(keyboard, &QPushButton::clicked, this, &TFM_SELECT_CLIENT::btn_keyboardClick);
    connect(grid_clients_, &QTableWidget::cellClicked, this,
            [this](int row, int) { show_inf_about_client(row); });
    connect(select, &QPushButton::clicked, this, &TFM_SELECT_CLIENT::fill_inf_about_client);
    connect(add, &QPushButton::clicked, this, &TFM_SELECT_CLIENT::btn_add_clientClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(1024, 768);
}

QString TFM_SELECT_CLIENT::filter_type() const {
    return cmb_search_type_->currentData().toString();
}

// Does the same as the clear button, so the form first opens on the root folder with no filter and
// without running search().
void TFM_SELECT_CLIENT::open_at_top() {
    const QSignalBlocker block(edt_search_);
    edt_search_->clear();
    folder_ = client_tree_top();
    fill_clients_grid(folder_, QString(), 0, QString());
}

void TFM_SELECT_CLIENT::search() {
    fill_clients_grid(folder_, filter_type(), 0, edt_search_->text());
}

void TFM_SELECT_CLIENT::fill_clients_grid(int folder, const QString& filter_type, int client_id,
                                          const QString& filter_text) {
    // rows_ is emptied first, so a failed query leaves an empty grid instead of stale rows.
    rows_.clear();
    try {
        rows_ =
            fill_clients_rows(TDM_BASE::instance().dbConnect(), folder, filter_type, client_id, filter_text);
    } catch (const db_error& e) {
        show_message(QStringLiteral("Произошла ошибка при выборе клиента... ") + e.text());
    }
    // Grid row i always mirrors rows_[i]; current_row and show_inf_about_client depend on this
    // index match.
    grid_clients_->setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        auto* item = new QTableWidgetItem(rows_[i].client_name);
        // An isgroup of 1 marks a folder; every other value is shown as a client.
        if (rows_[i].isgroup == 1) {
            // Folders stand apart from the clients.
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            item->setText(QStringLiteral("▸ ") + rows_[i].client_name);
        }
        grid_clients_->setItem(i, 0, item);
    }
    // Putting the cursor on the first row lets show_sub_inf describe it. With no rows the current
    // row stays -1 and the panel stays empty.
    if (!rows_.isEmpty()) grid_clients_->setCurrentCell(0, 0);
    show_sub_inf();
}

const client_row* TFM_SELECT_CLIENT::current_row() const {
    // currentRow is -1 when nothing is selected, which yields nullptr.
    const int r = grid_clients_->currentRow();
    return r >= 0 && r < rows_.size() ? &rows_[r] : nullptr;
}

void TFM_SELECT_CLIENT::show_inf_about_client(int row) {
    if (row < 0 || row >= rows_.size()) return;
    grid_clients_->setCurrentCell(row, 0);
    // Tapping a folder enters it: it becomes folder_ and the grid reloads with the current search
    // text, so the search goes on inside it. The clear button is the way shown here back to
    // client_tree_top.
    if (rows_[row].isgroup == 1) {
        folder_ = rows_[row].client_id;
        fill_clients_grid(folder_, filter_type(), 0, edt_search_->text());
        return;
    }
    show_sub_inf();
}

void TFM_SELECT_CLIENT::show_sub_inf() {
    // client_sum_ is reset together with the labels, so a folder or an empty grid never carries
    // the previous client's sum into "Выбрать".
    client_sum_ = 0;
    for (QLabel* l : {lbl_phone_, lbl_address_, lbl_birthday_, lbl_client_sum_, lbl_points_, lbl_deposit_})
        l->clear();
    const client_row* row = current_row();
    if (!row || row->isgroup == 1) return;
    const client_summary s = ::show_sub_inf(TDM_BASE::instance().dbConnect(), *row);
    lbl_phone_->setText(QStringLiteral("Телефон: ") + s.phone);
    lbl_address_->setText(QStringLiteral("Адрес: ") + s.address);
    lbl_birthday_->setText(QStringLiteral("День рожденья: ") + s.birthday);
    client_sum_ = s.client_sum;
    // Totals of zero or less hide their label. For example, a client with 0 points and a deposit
    // of 150 shows only the deposit line.
    lbl_client_sum_->setVisible(s.client_sum > 0);
    if (s.client_sum > 0)
        lbl_client_sum_->setText(QStringLiteral("Сумма покупок клиента: ") +
                                 client_number_text(s.client_sum));
    lbl_points_->setVisible(s.points > 0);
    if (s.points > 0) lbl_points_->setText(QStringLiteral("Баллы клиента: ") + client_number_text(s.points));
    lbl_deposit_->setVisible(s.deposit > 0);
    if (s.deposit > 0)
        lbl_deposit_->setText(QStringLiteral("Депозит клиента: ") + client_number_text(s.deposit));
}

void TFM_SELECT_CLIENT::fill_inf_about_client() {
    const client_row* row = current_row();
    if (!row || row->isgroup == 1) return;
    const client_row chosen = *row;
    // The form closes accepted only when the choice returns choose_result::chosen; any other
    // result keeps it open with the same rows.
    if (::fill_inf_about_client(TDM_BASE::instance().dbConnect(), chosen, client_sum_, true, client_,
                                discount_) == choose_result::chosen)
        accept();
}

void TFM_SELECT_CLIENT::btn_add_clientClick() {
    // The right is checked before the connection, so a user without the right never sees the
    // connection message.
    if (!check_right(QStringLiteral("can_add_client"))) return;
    if (!TDM_HTTP::instance().check_internet_connection()) {
        show_message(
            QStringLiteral("Отсутствует интернет подключение!\r\n Проверьте кабель и повторите попытку!"));
        return;
    }
    // Visibility is remembered, so a form that was not shown before the call stays hidden
    // afterwards.
    const bool was_visible = isVisible();
    hide();
    int id = 0;
    if (add_client(id, folder_)) {
        {
            const QSignalBlocker block(edt_search_);
            edt_search_->clear();
        }
        // The reload asks for the new client's id with folder 0 and no filter. The cursor lands on
        // the first row returned, which fill_inf_about_client then tries to choose.
        fill_clients_grid(0, QString(), id, QString());
        if (was_visible) show();
        fill_inf_about_client();
        return;
    }
    if (was_visible) show();
}

void TFM_SELECT_CLIENT::btn_keyboardClick() {
    const QString type = filter_type();
    QString typed;
    bool ok = false;
    // A name search opens the full virtual keyboard. Card and phone searches use the keyboard
    // prompt with a matching caption. Setting the text fires textChanged and so runs the search.
    if (type == QLatin1String(k_search_name))
        ok = virtual_keyboard_input(typed);
    else
        ok = keyboard_input(QString(), false,
                            type == QLatin1String(k_search_card) ? QStringLiteral("Введите код карты")
                                                                 : QStringLiteral("Введите телефон"),
                            typed);
    if (ok) edt_search_->setText(typed);
}

bool TFM_SELECT_CLIENT::eventFilter(QObject* watched, QEvent* event) {
    // Arrow keys move the cursor without cellClicked, so each key release refreshes the panel.
    // Moving onto a folder this way does not open it.
    if (watched == grid_clients_ && event->type() == QEvent::KeyRelease) show_sub_inf();
    return QDialog::eventFilter(watched, event);
}

bool show_select_client(client_struct& client, discount_struct& discount) {
    TFM_SELECT_CLIENT form;
    // Application modality blocks the other windows as exec() would, while the loop below survives
    // hide().
    form.setWindowModality(Qt::ApplicationModal);
    form.open_at_top();
    // Not exec(): the form hides while a new client is added, and a hidden
    // dialog would end exec() as if it had been closed.
    QEventLoop loop;
    QObject::connect(&form, &QDialog::finished, &loop, &QEventLoop::quit);
    form.show();
    loop.exec();
    // Closing with "Закрыть", or any other reject, leaves the caller's records untouched.
    if (form.result() != QDialog::Accepted) return false;
    client = form.client();
    discount = form.discount();
    return true;
}
