/*
 * Builds and runs the account login dialog. When "Запомнить" was saved as "1", the fields are
 * prefilled from the stored login and password. "Вход" checks the login format and then passes the
 * typed values to `TDM_HTTP::tryLogin`. Success accepts the dialog; failure shows the server's
 * message. The region row is hidden, but choosing a region writes the cluster setting and points
 * the HTTP client at that cluster's address.
 */
#include "shell/tfm_login.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "sync/tdm_http.h"

TFM_LOGIN::TFM_LOGIN(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_LOGIN"));
    setWindowTitle(QStringLiteral("Авторизация"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edt_login_ = new QLineEdit(this);
    edt_login_->setObjectName(QStringLiteral("edt_login"));
    edt_pass_ = new QLineEdit(this);
    edt_pass_->setObjectName(QStringLiteral("edt_pass"));
    edt_pass_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Логин"), edt_login_);
    form->addRow(QStringLiteral("Пароль"), edt_pass_);
    lbl_region_ = new QLabel(QStringLiteral("Регион:"), this);
    lbl_region_->setObjectName(QStringLiteral("lbl_region"));
    cmb_region_ = new QComboBox(this);
    cmb_region_->setObjectName(QStringLiteral("cmb_region"));
    cmb_region_->addItems({QStringLiteral("Казахстан"), QStringLiteral("Россия")});
    form->addRow(lbl_region_, cmb_region_);
    // Although hidden, the combo is still set from the stored cluster and is still connected.
    lbl_region_->hide();
    cmb_region_->hide();
    v->addLayout(form);
    chk_save_ = new QCheckBox(QStringLiteral("Запомнить"), this);
    chk_save_->setObjectName(QStringLiteral("chk_save"));
    v->addWidget(chk_save_);
    auto* h = new QHBoxLayout;
    btn_enter_ = new QPushButton(QStringLiteral("Вход"), this);
    btn_enter_->setObjectName(QStringLiteral("btn_enter"));
    set_role(btn_enter_, "primary");
    btn_enter_->setDefault(true);
    auto* exit_button = new QPushButton(QStringLiteral("Выход"), this);
    exit_button->setObjectName(QStringLiteral("btn_exit"));
    h->addStretch(1);
    h->addWidget(btn_enter_);
    h->addWidget(exit_button);
    v->addLayout(h);
    connect(btn_enter_, &QPushButton::clicked, this, &TFM_LOGIN::btn_enterClick);
    connect(exit_button, &QPushButton::clicked, this, &QDialog::reject);

    // Only "kz" selects index 0. Any other value, empty included, shows "Россия".
    cmb_region_->setCurrentIndex(setting_text(setting::cluster) == QLatin1String("kz") ? 0 : 1);
    // `activated` fires only on a user's choice, not on the `setCurrentIndex` call above, so
    // building the form writes no setting.
    connect(cmb_region_, &QComboBox::activated, this, &TFM_LOGIN::region_changed);
    if (setting_text(setting::saveLogin) == QLatin1String("1")) {
        chk_save_->setChecked(true);
        edt_login_->setText(setting_text(setting::login));
        edt_pass_->setText(setting_text(setting::pass));
    }
    resize(620, 360);
}

void TFM_LOGIN::btn_enterClick() {
    const QString login = edt_login_->text().trimmed();
    // Only a dot anywhere in the trimmed text is required: "shop1.anna" passes and "anna" is
    // refused. The login itself is checked by the server.
    if (!login.contains(QLatin1Char('.'))) {
        show_message(
            QStringLiteral("Введен неверный логин. Нужно вводить \"логин рабочего места\".\"имя аккаунта\""));
        return;
    }
    // The button stays disabled until `tryLogin` returns, so a second "Вход" cannot start another
    // attempt meanwhile.
    btn_enter_->setEnabled(false);
    // What was typed is what gets checked: stored cookies belong to the
    // silent login only.
    QString response;
    const bool ok = TDM_HTTP::instance().tryLogin(TDM_BASE::instance().dbConnect(), login, edt_pass_->text(),
                                                  chk_save_->isChecked(), response, false);
    btn_enter_->setEnabled(true);
    if (ok) {
        accept();
        return;
    }
    // An empty response gives no box. Otherwise the box shows the "message" field of the server's
    // JSON.
    if (!response.isEmpty()) show_message(TDM_HTTP::json_field(response, QStringLiteral("message")));
}

void TFM_LOGIN::region_changed(int index) {
    // Index 0 maps to "kz" and every other index to "ru". The address is reconfigured together
    // with the stored develop URL, the same way `TFM_MAIN::FormCreate` does it.
    const QString cluster = index == 0 ? QStringLiteral("kz") : QStringLiteral("ru");
    write_setting(QString::fromLatin1(setting::cluster), cluster);
    TDM_HTTP::instance().configure_address(cluster, setting_text(setting::develop_url));
}
