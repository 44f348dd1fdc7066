/*
 * Shows a three-page first-start wizard in a stacked widget: engine choice, MySQL connection
 * fields, then a finish page. `next_click` and `back_click` move between pages according to
 * `base_type_`, and SQLite skips the server page both ways. On the server page the typed account
 * is tested, and a missing database can be created on request. `accept_click` connects once more
 * before it stores the settings; for SQLite it stores only the engine. `done` turns every result
 * other than 1 into 13, after first making sure the connection settings exist, even if empty.
 */
#include "shell/tfm_first_start_help.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"

namespace {
// Writes a setting whose name is a Latin-1 C string, as the names in `setting::` are passed.
void store(const char* name, const QString& value) {
    write_setting(QString::fromLatin1(name), value);
}
// The "role" property is what the style sheet matches to draw step headings.
QLabel* title(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setProperty("role", QStringLiteral("title"));
    return l;
}
QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
}  // namespace

// With `mysql_only` the wizard opens on the server page with MySQL fixed, and page 1 cannot be
// reached.
TFM_FIRST_START_HELP::TFM_FIRST_START_HELP(bool mysql_only, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_FIRST_START_HELP"));
    setWindowTitle(QStringLiteral("Помощник при первом запуске"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    v->addWidget(pages_, 1);

    // Page 1: the engine.
    auto* p1 = new QWidget(pages_);
    auto* l1 = new QVBoxLayout(p1);
    l1->addWidget(title(QStringLiteral("Шаг 1."), p1));
    l1->addWidget(new QLabel(QStringLiteral("Тип базы который будет использоваться:"), p1));
    rb_mysql_ =
        new QRadioButton(QStringLiteral("MYSQL - Требует установленный и настроенный MySQL SERVER"), p1);
    rb_mysql_->setObjectName(QStringLiteral("rb_mysql"));
    rb_sqlite_ = new QRadioButton(QStringLiteral("SQLITE - Ничего не требует"), p1);
    rb_sqlite_->setObjectName(QStringLiteral("rb_sqlite"));
    l1->addWidget(rb_mysql_);
    l1->addWidget(rb_sqlite_);
    l1->addStretch(1);
    auto* next1 = button(QStringLiteral("Вперед ->"), "btn_next1", p1);
    set_role(next1, "primary");
    l1->addWidget(next1, 0, Qt::AlignRight);
    pages_->addWidget(p1);

    // Page 2: the MySQL server.
    auto* p2 = new QWidget(pages_);
    auto* l2 = new QVBoxLayout(p2);
    l2->addWidget(title(QStringLiteral("Шаг 2."), p2));
    auto* form = new QFormLayout;
    edt_user_ = new QLineEdit(p2);
    edt_user_->setObjectName(QStringLiteral("edt_user"));
    edt_pass_ = new QLineEdit(p2);
    edt_pass_->setObjectName(QStringLiteral("edt_pass"));
    edt_pass_->setEchoMode(QLineEdit::Password);
    edt_base_ = new QLineEdit(p2);
    edt_base_->setObjectName(QStringLiteral("edt_base"));
    edt_server_ = new QLineEdit(p2);
    edt_server_->setObjectName(QStringLiteral("edt_server"));
    form->addRow(QStringLiteral("Имя пользователя:"), edt_user_);
    form->addRow(QStringLiteral("Пароль:"), edt_pass_);
    form->addRow(QStringLiteral("Имя базы данных:"), edt_base_);
    form->addRow(QStringLiteral("Адрес сервера:"), edt_server_);
    l2->addLayout(form);
    chk_sync_ = new QCheckBox(QStringLiteral("Синхронизацию выполняет этот компьютер"), p2);
    chk_sync_->setObjectName(QStringLiteral("chk_sync"));
    l2->addWidget(chk_sync_);
    l2->addStretch(1);
    auto* h2 = new QHBoxLayout;
    back2_ = button(QStringLiteral("<- Назад"), "btn_back2", p2);
    auto* next2 = button(QStringLiteral("Вперед ->"), "btn_next2", p2);
    set_role(next2, "primary");
    h2->addWidget(back2_);
    h2->addStretch(1);
    h2->addWidget(next2);
    l2->addLayout(h2);
    pages_->addWidget(p2);

    // Page 3: done.
    auto* p3 = new QWidget(pages_);
    auto* l3 = new QVBoxLayout(p3);
    l3->addWidget(title(QStringLiteral("Шаг 3."), p3));
    l3->addWidget(new QLabel(QStringLiteral("Настройка завершена!"), p3));
    l3->addStretch(1);
    auto* h3 = new QHBoxLayout;
    auto* back3 = button(QStringLiteral("<- Назад"), "btn_back3", p3);
    auto* accept_button = button(QStringLiteral("Принять"), "btn_accept", p3);
    set_role(accept_button, "primary");
    h3->addWidget(back3);
    h3->addStretch(1);
    h3->addWidget(accept_button);
    l3->addLayout(h3);
    pages_->addWidget(p3);

    auto* exit_button = button(QStringLiteral("Выход"), "btn_exit", this);
    set_role(exit_button, "danger");
    v->addWidget(exit_button, 0, Qt::AlignLeft);

    // Both "Вперед ->" buttons share `next_click`, and both "<- Назад" buttons share `back_click`.
    // The slot works out which page it is on from `page()`.
    for (QPushButton* b : {next1, next2})
        connect(b, &QPushButton::clicked, this, &TFM_FIRST_START_HELP::next_click);
    for (QPushButton* b : {back2_, back3})
        connect(b, &QPushButton::clicked, this, &TFM_FIRST_START_HELP::back_click);
    connect(accept_button, &QPushButton::clicked, this, &TFM_FIRST_START_HELP::accept_click);
    connect(exit_button, &QPushButton::clicked, this, &TFM_FIRST_START_HELP::exit_click);

    // Activation.
    rb_sqlite_->setChecked(true);
    // Stored values fill the fields. Empty ones fall back to "root", "quorvala" and "localhost";
    // the password has no fallback.
    const QString user = setting_text(setting::base_user_name);
    const QString base = setting_text(setting::base_name);
    const QString server = setting_text(setting::server);
    edt_user_->setText(user.isEmpty() ? QStringLiteral("root") : user);
    edt_pass_->setText(setting_text(setting::base_user_pass));
    edt_base_->setText(base.isEmpty() ? QStringLiteral("quorvala") : base);
    edt_server_->setText(server.isEmpty() ? QStringLiteral("localhost") : server);
    // `base_type_` must be set here, because the page-1 branch of `next_click` that normally sets
    // it never runs. Hiding the back button keeps the user off the engine page.
    if (mysql_only) {
        rb_mysql_->setChecked(true);
        base_type_ = QStringLiteral("mysql");
        back2_->hide();
        pages_->setCurrentIndex(1);
    } else {
        pages_->setCurrentIndex(0);
    }
    resize(760, 520);
}

// The index is 0-based, so this returns 1 to 3 to match the "Шаг" captions.
int TFM_FIRST_START_HELP::page() const {
    return pages_->currentIndex() + 1;
}

bool TFM_FIRST_START_HELP::sync_station() const {
    return chk_sync_->isChecked();
}

// SQLite goes straight from page 1 to page 3 (index 2), because it needs no server settings.
void TFM_FIRST_START_HELP::next_click() {
    if (page() == 1) {
        if (rb_mysql_->isChecked()) {
            base_type_ = QStringLiteral("mysql");
            pages_->setCurrentIndex(1);
        } else if (rb_sqlite_->isChecked()) {
            base_type_ = QStringLiteral("sqlite");
            pages_->setCurrentIndex(2);
        } else {
            // Reached only when neither radio button is checked.
            show_message(QStringLiteral("Выберите тип базы данных!"));
        }
        return;
    }
    // Page 3 has no "Вперед" button, so any other page does nothing.
    if (page() != 2) return;
    TDM_BASE& base = TDM_BASE::instance();
    // The typed values are tested right away. On success the user moves to page 3 and the
    // connection is left as it is.
    const QString err = base.connectToDB(QStringLiteral("mysql"), edt_user_->text(), edt_pass_->text(),
                                         edt_base_->text(), edt_server_->text());
    if (err.isEmpty()) {
        pages_->setCurrentIndex(2);
        return;
    }
    if (!err.contains(QLatin1String("Unknown database"))) return;  // the connection already said why
    // The offer repeats as long as the user says yes and `createBase` returns an error. A "no"
    // leaves the user on page 2 to edit the fields. A successful creation moves to page 3 without
    // reconnecting, because `accept_click` connects again.
    while (show_message(QStringLiteral("Базы данных с таким именем не существует!\r\nХотите создать базу?"),
                        QStringLiteral("dlg"))) {
        if (base.createBase(edt_base_->text(), edt_user_->text(), edt_pass_->text(), edt_server_->text())
                .isEmpty()) {
            pages_->setCurrentIndex(2);
            return;
        }
    }
}

void TFM_FIRST_START_HELP::back_click() {
    if (page() == 2) {
        pages_->setCurrentIndex(0);
    } else if (page() == 3) {
        // Going back mirrors the way forward: page 2 for MySQL, page 1 for SQLite, which skipped
        // the server page.
        pages_->setCurrentIndex(base_type_ == QLatin1String("mysql") ? 1 : 0);
    }
}

// The connection is tested again because the fields may have changed after page 2. On failure the
// method returns quietly and the dialog stays open.
void TFM_FIRST_START_HELP::accept_click() {
    if (base_type_ == QLatin1String("mysql")) {
        TDM_BASE& base = TDM_BASE::instance();
        const QString err = base.connectToDB(QStringLiteral("mysql"), edt_user_->text(), edt_pass_->text(),
                                             edt_base_->text(), edt_server_->text());
        if (!err.isEmpty()) return;
        store(setting::base_user_name, edt_user_->text());
        store(setting::base_user_pass, edt_pass_->text());
        store(setting::base_name, edt_base_->text());
        store(setting::server, edt_server_->text());
        store(setting::base_type, QStringLiteral("mysql"));
        // Disconnecting after storing means the caller connects anew from the stored settings;
        // `TFM_MAIN::FormShow` re-reads them when its loop continues.
        base.disconnectDB();
        done(1);
        return;
    }
    store(setting::base_type, QStringLiteral("sqlite"));
    done(1);
}

void TFM_FIRST_START_HELP::exit_click() {
    // 13 is the "left" result named in the class comment. It passes through `done`, so the
    // settings are filled first.
    done(13);
}

// Every result other than 1 counts as leaving: Escape or closing the window gives
// `QDialog::Rejected` (0), and `exit_click` gives 13. Example: Escape calls `done(0)`, any missing
// settings are written empty, and `QDialog::done(13)` follows, so the caller sees 13 for every way
// out.
void TFM_FIRST_START_HELP::done(int r) {
    if (r != 1) {
        // Settings never written read as empty; make them exist.
        for (const char* name : {setting::base_type, setting::base_user_name, setting::base_user_pass,
                                 setting::base_name, setting::server}) {
            if (read_setting(QString::fromLatin1(name)).isEmpty()) store(name, QString());
        }
    }
    QDialog::done(r == QDialog::Rejected ? 13 : r);
}
