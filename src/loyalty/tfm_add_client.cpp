/*
 * The new-client dialog. prepare fills the folder list; the operator types into line edits with an
 * on-screen Russian or Latin keyboard; btn_addClick checks the input, sends the client to the back
 * office, stores it locally and closes with the new id. show_add_client runs these steps in order
 * and passes the id out only when the dialog was accepted.
 */
#include "loyalty/tfm_add_client.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_text_keyboard.h"
#include "sync/tdm_http.h"

namespace {
// The date picker's lowest date stands for "no birthday given".
const QDate k_no_date(1900, 1, 1);
}  // namespace

TFM_ADD_CLIENT::TFM_ADD_CLIENT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_ADD_CLIENT"));
    setWindowTitle(QStringLiteral("Новый клиент"));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Введите информацию о новом клиенте"), this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    set_role(title, "title");
    v->addWidget(title);

    auto* form = new QFormLayout;
    lbl_folder_ = new QLabel(QStringLiteral("Папка:"), this);
    lbl_folder_->setObjectName(QStringLiteral("lbl_folder"));
    cmb_folder_ = new QComboBox(this);
    cmb_folder_->setObjectName(QStringLiteral("cmb_folder"));
    cmb_folder_->setMinimumHeight(60);
    form->addRow(lbl_folder_, cmb_folder_);
    const auto line = [this, form](const char* name, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumHeight(60);
        // Each line edit reports to the dialog's event filter, so focusing it retargets both
        // keyboards.
        e->installEventFilter(this);
        form->addRow(caption, e);
        return e;
    };
    edt_fio_ = line("edt_fio", QStringLiteral("ФИО:"));
    edt_card_ = line("edt_card", QStringLiteral("Код карты:"));
    edt_phone_ = line("edt_phone", QStringLiteral("Телефон:"));
    edt_info_ = line("edt_info", QStringLiteral("Доп. инф.:"));
    edt_address_ = line("edt_address", QStringLiteral("Адрес:"));
    dt_birthday_ = new QDateEdit(this);
    dt_birthday_->setObjectName(QStringLiteral("dt_birthday"));
    dt_birthday_->setCalendarPopup(true);
    dt_birthday_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The minimum date doubles as the empty state: the special value text shows a blank while the
    // editor sits at its minimum, and entered() reads that date as no birthday.
    dt_birthday_->setMinimumDate(k_no_date);
    dt_birthday_->setSpecialValueText(QStringLiteral(" "));
    dt_birthday_->setDate(k_no_date);
    dt_birthday_->setMinimumHeight(60);
    form->addRow(QStringLiteral("День рожденья:"), dt_birthday_);
    v->addLayout(form);

    // Both keyboards start on the name field; only the Russian one is visible until the language
    // button swaps them.
    ru_key_ = new text_keyboard(text_keyboard::layout::russian, edt_fio_, this);
    ru_key_->setObjectName(QStringLiteral("ru_key"));
    en_key_ = new text_keyboard(text_keyboard::layout::latin, edt_fio_, this);
    en_key_->setObjectName(QStringLiteral("en_key"));
    en_key_->hide();
    v->addWidget(ru_key_);
    v->addWidget(en_key_);

    auto* buttons = new QHBoxLayout;
    auto* language = new QPushButton(QStringLiteral("Сменить язык: РУССКИЙ"), this);
    language->setObjectName(QStringLiteral("btn_language"));
    btn_add_ = new QPushButton(QStringLiteral("Добавить"), this);
    btn_add_->setObjectName(QStringLiteral("btn_add"));
    set_role(btn_add_, "primary");
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    for (QPushButton* b : {language, btn_add_, cancel}) {
        b->setMinimumSize(160, 60);
        // With autoDefault off no button becomes the dialog's default, so Enter typed into a field
        // presses none of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(language, &QPushButton::clicked, this,
            [this, language] { switch_keyboard_language(ru_key_, en_key_, language); });
    connect(btn_add_, &QPushButton::clicked, this, &TFM_ADD_CLIENT::btn_addClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(1024, 768);
}

bool TFM_ADD_CLIENT::eventFilter(QObject* watched, QEvent* event) {
    // The on-screen keyboard types into the field last touched.
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            ru_key_->set_target(e);
            en_key_->set_target(e);
        }
    return QDialog::eventFilter(watched, event);
}

void TFM_ADD_CLIENT::prepare(int folder) {
    // Cleared first so a reused dialog does not keep folders from an earlier call.
    cmb_folder_->clear();
    QList<QPair<int, QString>> folders;
    // On a database error the message is shown and the combo stays empty, so Добавить later
    // refuses with the no-folder message.
    try {
        folders = new_client_folders(TDM_BASE::instance().dbConnect(), fixed_folder_);
    } catch (const db_error& e) {
        show_message(e.text());
    }
    for (const auto& [id, name] : folders) cmb_folder_->addItem(name, id);
    // With a fixed folder the combo is hidden and its name moves into the label, yet its single
    // row stays selected so entered() still reads the id from the combo.
    if (fixed_folder_) {
        cmb_folder_->hide();
        lbl_folder_->setText(QStringLiteral("Папка:  ") +
                             (folders.isEmpty() ? QString() : folders.first().second));
        cmb_folder_->setCurrentIndex(folders.isEmpty() ? -1 : 0);
    } else {
        cmb_folder_->show();
        lbl_folder_->setText(QStringLiteral("Папка:"));
        // findData gives -1 when `folder` is not offered, leaving nothing selected until the
        // operator picks a folder; 0 selects the root row.
        cmb_folder_->setCurrentIndex(cmb_folder_->findData(folder));
    }
}

new_client TFM_ADD_CLIENT::entered() const {
    new_client c;
    c.folder = cmb_folder_->currentIndex() >= 0 ? cmb_folder_->currentData().toInt() : 0;
    // Name and card are trimmed because emptiness is checked on them; the other fields are sent as
    // typed.
    c.name = edt_fio_->text().trimmed();
    c.card = edt_card_->text().trimmed();
    c.phone = edt_phone_->text();
    c.extra = edt_info_->text();
    c.address = edt_address_->text();
    // Only a date moved off the sentinel counts as a birthday.
    if (dt_birthday_->date() != k_no_date) c.birthday = dt_birthday_->date();
    return c;
}

void TFM_ADD_CLIENT::btn_addClick() {
    // The button stays disabled for the whole handler, so a second call during the blocking HTTP
    // request cannot send the client twice; the guard re-enables it on every return, including
    // after accept().
    if (!btn_add_->isEnabled()) return;
    btn_add_->setEnabled(false);
    struct enable_again {
        QPushButton* b;
        ~enable_again() { b->setEnabled(true); }
    } again{btn_add_};

    // Checked first, so nothing is validated or sent while offline.
    if (!TDM_HTTP::instance().check_internet_connection()) {
        show_message(
            QStringLiteral("Отсутствует интернет подключение!\r\n Проверьте кабель и повторите попытку!"));
        return;
    }
    if (cmb_folder_->currentIndex() < 0) {
        show_message(QStringLiteral("Вы не выбрали папку в которую будет помещен клиент!"));
        return;
    }
    const new_client c = entered();
    if (c.name.isEmpty()) {
        show_message(QStringLiteral("Заполните поле ФИО!"));
        return;
    }
    // An empty card goes through only when the "dlg" question returns true; otherwise the form
    // stays open.
    if (c.card.isEmpty() &&
        !show_message(
            QStringLiteral("Заполните поле код карты.\r\nЕсли поле код карты вам не нужно заполнять, то "
                           "нажмите \"Да\" и клиент добавится в базу без кода карты.\r\nИначе нажмите "
                           "\"Нет\""),
            QStringLiteral("dlg")))
        return;

    int id = 0;
    QString reply;
    // A refusal appends the back office's reply to the message, and the dialog stays open for
    // another try.
    if (!send_new_client(c, id, reply)) {
        show_message(QStringLiteral("Ошибка при добавлении клиента! ") + reply);
        return;
    }
    // A failed local insert does not undo the registration: the dialog still closes with the id.
    try {
        store_new_client(TDM_BASE::instance().dbConnect(), id, c);
    } catch (const db_error& e) {
        // The back office has the client; the next download brings the row.
        show_message(e.text());
    }
    write_log(QStringLiteral("Ответ от отправки нового клиента ") + c.name + QLatin1Char(' ') + reply);
    show_message(QStringLiteral("Клиент ") + c.name + QStringLiteral(" был успешно добавлен!"));
    // Kept before accept() so show_add_client can read it after exec returns.
    client_id_ = id;
    accept();
}

// Each call builds a fresh dialog; on any close other than accept the caller gets 0.
bool show_add_client(int& client_id, int folder) {
    TFM_ADD_CLIENT form;
    form.prepare(folder);
    const bool ok = form.exec() == QDialog::Accepted;
    client_id = ok ? form.client_id() : 0;
    return ok;
}
