/*
 * Logs the HTTP client in again with the database connection, then checks the internet connection;
 * the first step that fails shows its message and returns false, so the connection check runs only
 * after a successful login.
 */
#include "sync/back_office_check.h"

#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "sync/tdm_http.h"

bool back_office_ready() {
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.auth(TDM_BASE::instance().dbConnect())) {
        show_message(QStringLiteral("Не удалось авторизоваться повторите попытку!"));
        return false;
    }
    if (!http.check_internet_connection()) {
        show_message(QStringLiteral("Отсутствует интеренет соединение..."));
        return false;
    }
    return true;
}
