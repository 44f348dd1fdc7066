/*
 * Logs the work place in at start. When the login is remembered it tries the stored cookies, then
 * the stored login and password. If both fail and a form is allowed, it hides the splash, shows
 * the server's message and opens the login form.
 */
#include "shell/account_login.h"

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "dialogs/dialogs.h"
#include "sync/tdm_http.h"

bool account_login(QSqlDatabase connect, bool allow_form) {
    TDM_HTTP& http = TDM_HTTP::instance();
    QString response;
    if (read_setting(QString::fromLatin1(setting::saveLogin)) == QLatin1String("1")) {
        if (http.tryLoginUseCookies(connect, false)) return true;
        if (http.tryLogin(connect, read_setting(QString::fromLatin1(setting::login)),
                          read_setting(QString::fromLatin1(setting::pass)), true, response, false))
            return true;
    }
    if (!allow_form) return false;
    Dialogs* d = installed_dialogs();
    if (d) d->hide_splash();
    // response is filled only by the credential attempt, so a message shows only after that
    // attempt failed.
    if (!response.isEmpty()) show_message(TDM_HTTP::json_field(response, QStringLiteral("message")));
    // With no dialogs installed the result is false.
    return d && d->login_form();
}
