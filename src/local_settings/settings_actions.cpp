/*
 * Carries out what the local settings form asks for, apart from its widgets. It holds the static
 * tables of flag check boxes, default key bindings and outside programs. It writes settings and
 * copies those that act at once into the loaded work-place settings through update_wp_settings. It
 * runs the maintenance statements on the connection the caller passes, where a failing statement
 * throws and in_transaction rolls back before passing the exception on. The remaining functions
 * work on files and devices: the SQLite online backup, one TCP line to the video-control server,
 * and the serial ports.
 */
#include "local_settings/settings_actions.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTcpSocket>

#include <utility>

#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/load_settings.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/wp_settings.h"
#include "platform/devices/device_passwords.h"
#include "platform/devices/serial_line.h"
#include "platform/system/system.h"
#include "scales/counter_weight.h"
#include "sync/download.h"

namespace {

// Turns a Latin-1 setting name or program name into a QString; the Cyrillic captions of the tables
// are not passed through it.
QString name(const char* s) {
    return QString::fromLatin1(s);
}

// Tells the server drivers from SQLite by the Qt driver name (QMYSQL, QMARIADB). Anything else
// counts as SQLite, and this choice decides both the transaction statement and the date text that
// show_log sends.
bool mysql(const QSqlDatabase& db) {
    return db.driverName().contains(QLatin1String("MYSQL")) ||
           db.driverName().contains(QLatin1String("MARIADB"));
}

// Runs `work` in one transaction of `db`: all of it or nothing.
template <typename F>
auto in_transaction(QSqlDatabase db, F work) {
    // SQLite's BEGIN IMMEDIATE takes the write lock when the transaction starts rather than at its
    // first write; MySQL and MariaDB use START TRANSACTION instead.
    sql_exec(db, mysql(db) ? QStringLiteral("START TRANSACTION") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // The result is kept and returned after COMMIT, so `work` must return a value: a void
        // lambda would not compile here, which is why restore_key_bindings returns 0.
        auto result = work();
        sql_exec(db, QStringLiteral("COMMIT"));
        return result;
    } catch (...) {
        // A failing ROLLBACK is swallowed, so the exception rethrown is the one that `work` or
        // COMMIT threw.
        try {
            sql_exec(db, QStringLiteral("ROLLBACK"));
        } catch (const db_error&) {
        }
        throw;
    }
}

// The text is trimmed first: " 18 " gives 18, while "12.5" or "" gives `fallback`.
int to_int(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

const QList<settings_flag>& settings_flags() {
    using e = flag_effect;
    // Built on the first call and kept for the program's life, so find_flag can hand out pointers
    // into it. Within each tab, flags_of lays the boxes out in this order, and write_flag compares
    // against the setting strings.
    static const QList<settings_flag> flags = {
        {"Общие настройки", "Автозапуск программы", "auto_run", e::next_start},
        {"Общие настройки", "Оконный режим программы", "windowed", e::next_start},
        {"Общие настройки", "Не поверх других окон", "no_on_top", e::next_start},
        {"Общие настройки", "Отложенные счета", "few_orders", e::next_load},
        {"Общие настройки", "Дробное количество можно вводить вручную", "frac_count", e::next_load},
        {"Общие настройки", "Кассир оплачивает чек салона красоты", "master_print_order", e::next_load},
        {"Общие настройки", "Вводить примечание к блюду вручную", "manual_note", e::next_load},
        {"Общие настройки", "Отображать клиентов только в папке по умолчанию", "show_client_in_def",
         e::next_load},
        {"Общие настройки", "Поле \"штрихкод\" для поиска клиентов", "search_client_by_bc", e::next_load},
        {"Общие настройки", "Округлять сумму чека", "round_sale", e::next_load},
        {"Общие настройки", "Чат", "chat", e::at_once},
        {"Общие настройки", "Информация о готовности блюд", "cook_ready", e::next_load},
        {"Общие настройки", "EMAIL - рассылка", "email_bot", e::next_load},
        {"Общие настройки", "Заявка на склад (кнопка в режиме продаж)", "doc_request", e::next_load},
        {"Общие настройки",
         "Расширенные данные по блюдам в интерфейсе официанта(совместно с интерфейсом \"Повар\")",
         "more_data_in_of", e::next_load},
        {"Общие настройки", "Не закрывать форму официанта при нажатии на кнопку \"Печать\"",
         "dont_close_waiter_form", e::next_load},
        {"Синхронизация", "Выключить синхронизацию", "off_sync", e::at_once},
        {"Чеки и Отчеты", "Использовать 58мм бумагу", "paper_58", e::next_load},
        {"Чеки и Отчеты", "На подзаказнике печатать вместо сотрудника имя клиента", "sub_order_emp_client",
         e::at_once},
        {"Чеки и Отчеты", "Печатать количество гостей в чеках", "print_guest_count", e::next_load},
        {"Чеки и Отчеты", "Печатать в счете на оплату информацию о клиенте", "preorder_client_inf",
         e::at_once},
        {"Чеки и Отчеты", "Печатать примечание к блюду в счете на\\об оплате", "print_note_in_order",
         e::next_load},
        {"Чеки и Отчеты", "Печатать НДС в счете об оплате", "print_tax", e::next_load},
        {"Чеки и Отчеты", "Печатать в счете на оплату сумму покупок клиента", "preorder_client_sum",
         e::next_load},
        {"Чеки и Отчеты", "Сервер печати для андриода", "print_serv_android", e::next_start},
        {"Чеки и Отчеты", "Не печатать комбо состав в чеках для клиента", "not_print_combo_staff",
         e::next_load},
        {"Чеки и Отчеты", "Не печатать пречек в режиме продаж", "not_print_precheck_ff", e::next_load},
        {"Фискальные принтеры", "НДС включен на ШТРИХ ФР", "tax_shtrih", e::next_load},
        {"Фискальные принтеры", "Использовать Микро-Ф, без печати содержания", "micro-F", e::next_load},
        {"Фискальные принтеры", "ЭЛВИС МИКРО - делить сумму чека на 100", "elvis_div_sum", e::next_load},
        {"Фискальные принтеры", "Открывать денежный ящик", "open_money_box", e::next_load},
        {"Весы", "Использовать весы ШТРИХ-Slim", "slim", e::at_once},
        {"Весы", "Использовать весы МАССА-К", "slim_massa", e::at_once},
        {"Весы", "Поиск по PLU коду (при сканировании этикетки)", "search_by_plu", e::at_once},
        {"Дисплей покупателя", "Использовать дисплей покупателя", "displ_b", e::next_load},
        {"Управление светом (POSUA)", "Использовать POSUA устройство", "use_posua", e::at_once},
    };
    return flags;
}

// Linear search by setting name. Returns nullptr when no box writes that setting, and otherwise a
// pointer into the static list.
const settings_flag* find_flag(const QString& setting) {
    for (const settings_flag& f : settings_flags())
        if (setting == QLatin1String(f.setting)) return &f;
    return nullptr;
}

bool flag_is_on(const QString& setting) {
    // Only the exact text "1" counts as on; an empty, missing or "0" setting reads as off.
    return read_setting(setting) == QLatin1String("1");
}

QString write_flag(const QString& setting, bool on) {
    // The setting is written before any loaded value is touched, so the stored choice stays even
    // when the driver below fails. Flags not named in this chain change only the stored setting
    // and wait for their next reader.
    write_setting(setting, on ? QStringLiteral("1") : QStringLiteral("0"));
    const int v = on ? 1 : 0;
    QString error;
    if (setting == QLatin1String("off_sync")) {
        app_state().off_sync = v;
    } else if (setting == QLatin1String("chat")) {
        update_wp_settings([&](wp_settings_t& s) { s.chat = on; });
    } else if (setting == QLatin1String("sub_order_emp_client")) {
        update_wp_settings([&](wp_settings_t& s) { s.sub_order_emp_client = on; });
    } else if (setting == QLatin1String("preorder_client_inf")) {
        update_wp_settings([&](wp_settings_t& s) { s.preorder_client_inf = on; });
    } else if (setting == QLatin1String("slim")) {
        // Only ticking creates the driver, and its error text is what this function returns.
        // Unticking just clears the loaded value.
        if (on) error = create_slim_driver();
        update_wp_settings([&](wp_settings_t& s) { s.slim = v; });
    } else if (setting == QLatin1String("slim_massa")) {
        update_wp_settings([&](wp_settings_t& s) { s.slim_massa = v; });
    } else if (setting == QLatin1String("search_by_plu")) {
        if (on) update_wp_settings([](wp_settings_t& s) { s.search_by_plu = 1; });
    } else if (setting == QLatin1String("use_posua")) {
        update_wp_settings([&](wp_settings_t& s) { s.use_posua = v; });
    }
    return error;
}

QStringList full_sync(QSqlDatabase db, const QStringList& tables) {
    QStringList done;
    for (const QString& t : tables) {
        // Only names that sync_tables() lists reach the UPDATE and the result; any other name is
        // skipped without an error.
        if (!sync_tables().contains(t)) continue;
        // The table's name is its key in c_base, and the mark is set to a null string.
        sql_exec(db, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"), {QString(), t});
        done << t;
    }
    return done;
}

void reset_schema(QSqlDatabase db) {
    // No transaction wraps these statements, so if a later one fails, the earlier ones stay done.
    // The bindings are deleted rather than reset, and both version keys become "0".
    sql_exec(db, QStringLiteral("DELETE FROM c_key_bindings"), {});
    for (const char* key : {"base_script_version", "base_version"})
        sql_exec(db, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"),
                 {QStringLiteral("0"), name(key)});
}

int unsent_orders(QSqlDatabase db) {
    // Counts the d_order rows whose idlink is still NULL.
    return sql_value(db, QStringLiteral("SELECT count(d.id) as c1 FROM d_order as d WHERE d.idlink IS NULL"),
                     {}, 0)
        .toInt();
}

int refresh_search_names(QSqlDatabase db) {
    return in_transaction(db, [&] {
        QList<std::pair<QVariant, QString>> rows;
        // All rows are read into memory and the SELECT is finished before the first UPDATE, so no
        // result set on s_items stays open while the same table is written.
        QSqlQuery q = sql_exec(db, QStringLiteral("SELECT id,name FROM s_items"), {});
        while (q.next()) rows.append({q.value(0), q.value(1).toString()});
        q.finish();
        // Each item gets its own UPDATE with search_upper of its name, all inside the one
        // transaction, so either every search name is rewritten or none.
        for (const auto& [id, item_name] : rows)
            sql_exec(db, QStringLiteral("UPDATE s_items SET search_item_name=? WHERE id=?"),
                     {search_upper(item_name), id});
        return static_cast<int>(rows.size());
    });
}

void set_sync_station(QSqlDatabase db, bool on) {
    if (on) {
        set_who_sync(db, app_state().wpid);
    } else {
        // Writing "0" as who_sync is what leaves no synchronising station.
        sql_exec(db, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"),
                 {QStringLiteral("0"), QStringLiteral("who_sync")});
    }
    // The flag is read back from the database instead of being taken from `on`, so the loaded
    // value shows what c_base holds after the write.
    const bool station = is_sync_station(db);
    update_wp_settings([&](wp_settings_t& s) { s.is_sync_station = station; });
}

const QList<key_binding>& default_key_bindings() {
    // restore_key_bindings inserts these nine rows in this order.
    static const QList<key_binding> rows = {
        {QStringLiteral("Удаление позиции"), QStringLiteral("-"), QStringLiteral("delete")},
        {QStringLiteral("Повтор позиции"), QStringLiteral("+"), QStringLiteral("repeat")},
        {QStringLiteral("Выход из интерфейса"), QStringLiteral("ESC"), QStringLiteral("exit")},
        {QStringLiteral("Оплата"), QStringLiteral("ENTER"), QStringLiteral("pay")},
        {QStringLiteral("Открыть смену"), QStringLiteral("o"), QStringLiteral("open_change")},
        {QStringLiteral("Закрыть смену"), QStringLiteral("c"), QStringLiteral("close_change")},
        {QStringLiteral("Х-Отчет"), QStringLiteral("x"), QStringLiteral("xreport")},
        {QStringLiteral("Итоговый отчет"), QStringLiteral("t"), QStringLiteral("totalreport")},
        {QStringLiteral("Акт реализации"), QStringLiteral("a"), QStringLiteral("akt")},
    };
    return rows;
}

void restore_key_bindings(QSqlDatabase db) {
    in_transaction(db, [&] {
        sql_exec(db, QStringLiteral("DELETE FROM c_key_bindings"), {});
        for (const key_binding& k : default_key_bindings())
            sql_exec(
                db,
                QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES (?,?,?)"),
                {k.key_name, k.key_value, k.key_system});
        return 0;
    });
}

QList<key_binding> key_bindings(QSqlDatabase db) {
    QList<key_binding> out;
    QSqlQuery q = sql_exec(
        db, QStringLiteral("SELECT key_name,key_value,key_system FROM c_key_bindings ORDER BY id"), {});
    while (q.next()) out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

void save_key_binding(QSqlDatabase db, int id, const QString& key_name, const QString& key_value) {
    sql_exec(db, QStringLiteral("UPDATE c_key_bindings SET key_name=?,key_value=? WHERE id=?"),
             {key_name, key_value, id});
}

QList<journal_row> show_log(QSqlDatabase db, const QDate& day, const QString& text) {
    // The literal text anywhere in the line: "%", "_" and "!" escaped.
    QString pattern = QStringLiteral("%");
    // Each wildcard or escape character of the search gets a "!" in front of it, and the whole
    // text is wrapped in "%". For example, 50%_off becomes %50!%!_off%, matched with ESCAPE '!'.
    // An empty search gives %%, which matches every line of the day.
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            pattern += QLatin1Char('!');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    // Both sides go through DATE(), so the time of z.date does not matter. The parameter is
    // midnight of `day`, written by date_dots for MySQL/MariaDB and by date_dashes otherwise.
    const QDateTime start(day, QTime(0, 0));
    const QString day_text = mysql(db) ? date_dots(start) : date_dashes(start);
    QList<journal_row> out;
    // The LEFT JOIN keeps lines whose employee row is missing; their employee comes back as "".
    // z.id orders lines that share a timestamp, newest first.
    QSqlQuery q = sql_exec(db,
                           QStringLiteral("SELECT z.date,e.name,(z.front_descr) as descrp FROM z_logs as z "
                                          "LEFT JOIN s_employee as e ON e.id=z.userid "
                                          "WHERE DATE(z.date)=DATE(?) and z.front_descr LIKE ? ESCAPE '!' "
                                          "ORDER BY z.date DESC, z.id DESC"),
                           {day_text, pattern});
    while (q.next()) {
        const QVariant d = q.value(0);
        // The driver may return the date as a QDateTime or as text. A QDateTime is formatted as
        // yyyy-MM-dd HH:mm:ss, and text is passed through as the database holds it.
        const QString date = d.typeId() == QMetaType::QDateTime
                                 ? d.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 : d.toString();
        out.append({date, q.value(1).toString(), q.value(2).toString()});
    }
    return out;
}

QString dump_sqlite(const QString& file, QString* error) {
    const QString target = file + QStringLiteral("_dump");
    // Every failure path goes through `fail`: it sets `error` when one is given, writes the text
    // to the log and returns the empty path.
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        write_log(QStringLiteral("Дамп SQLITE: ") + text);
        return QString();
    };
    if (!QFileInfo::exists(file)) return fail(QStringLiteral("нет файла ") + file);
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    const QByteArray src_name = file.toUtf8();
    const QByteArray dst_name = target.toUtf8();
    // The source is opened read-only and the target is created if missing. The second open runs
    // only when the first succeeded.
    int rc = sqlite3_open_v2(src_name.constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(dst_name.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString text;
    if (rc == SQLITE_OK) {
        // Each connection waits up to 10 000 ms on a lock before a call reports SQLITE_BUSY.
        sqlite3_busy_timeout(src, 10000);
        sqlite3_busy_timeout(dst, 10000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            text = QString::fromUtf8(sqlite3_errmsg(dst));
            rc = SQLITE_ERROR;
        } else {
            // A step of -1 copies all remaining pages at once. BUSY or LOCKED sleeps 50 ms and
            // tries again, OK goes on, and DONE or any other code ends the loop.
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            // After DONE, the target's last error code decides the outcome; any code other than
            // SQLITE_OK is turned into its message text.
            rc = rc == SQLITE_DONE ? sqlite3_errcode(dst) : rc;
            if (rc != SQLITE_OK) text = QString::fromUtf8(sqlite3_errstr(rc));
        }
    } else {
        text = QString::fromUtf8(sqlite3_errstr(rc));
    }
    // Both handles are closed on every path; sqlite3_close accepts a null handle, which covers an
    // open that never ran.
    sqlite3_close(src);
    sqlite3_close(dst);
    if (rc != SQLITE_OK) return fail(text);
    return QFileInfo(target).absoluteFilePath();
}

void save_tax_percent(const QString& text) {
    write_setting(name(setting::tax_percent), text);
    // "18" loads as 18. Text that is not a whole number is still stored as typed, but loads as 0.
    const int v = to_int(text, 0);
    update_wp_settings([&](wp_settings_t& s) { s.tax_percent = v; });
}

void save_prefixes(const QString& weighed, const QString& piece) {
    write_setting(name(setting::prefix_w), weighed);
    write_setting(name(setting::prefix_c), piece);
    update_wp_settings([&](wp_settings_t& s) {
        s.prefix_w = weighed;
        s.prefix_c = piece;
    });
}

void save_button_look(const QString& height, const QString& width, int font_size, const QString& font) {
    // A blank height or width is not written. In the loaded settings, to_int keeps the previous
    // value for blank or non-numeric text, so "abc" leaves btn_h at 80 when it was 80.
    if (!height.trimmed().isEmpty()) write_setting(name(setting::btn_h), height.trimmed());
    if (!width.trimmed().isEmpty()) write_setting(name(setting::btn_w), width.trimmed());
    write_setting(name(setting::btn_size), QString::number(font_size));
    write_setting(name(setting::btn_font), font);
    update_wp_settings([&](wp_settings_t& s) {
        s.btn_h = to_int(height, s.btn_h);
        s.btn_w = to_int(width, s.btn_w);
        s.btn_size = font_size;
        s.btn_font = font;
    });
}

void save_cash_control(const QString& ip, const QString& port) {
    write_setting(name(setting::cash_control_ip), ip);
    write_setting(name(setting::cash_control_port), port);
    update_wp_settings([&](wp_settings_t& s) {
        s.cash_control_ip = ip;
        s.cash_control_port = port;
    });
}

QString send_cash_control(const QString& ip, const QString& port, const QString& text, int timeout_ms) {
    QTcpSocket socket;
    bool ok = false;
    const int p = port.trimmed().toInt(&ok);
    // The port must be a whole number from 1 to 65535; otherwise nothing is connected, and the
    // message quotes the text given.
    if (!ok || p <= 0 || p > 65535) return QStringLiteral("Неверный порт: ") + port;
    socket.connectToHost(ip.trimmed(), static_cast<quint16>(p));
    // The connect, the write and each read wait below get the whole `timeout_ms`. When any of them
    // times out, the socket's error text is returned in place of a reply.
    if (!socket.waitForConnected(timeout_ms)) return socket.errorString();
    socket.write(text.toUtf8());
    if (!socket.waitForBytesWritten(timeout_ms)) return socket.errorString();
    QByteArray line;
    // Waits until a full line has arrived. When the server stops sending, whatever bytes it did
    // send become the reply.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeout_ms)) {
            if (socket.bytesAvailable() > 0) break;  // a last line without its end
            return socket.errorString();
        }
    }
    // A complete line is taken up to and including its end; otherwise everything received is
    // taken. Either way the text is trimmed below.
    line = socket.canReadLine() ? socket.readLine() : socket.readAll();
    socket.disconnectFromHost();
    return QString::fromUtf8(line).trimmed();
}

int stored_fr_kind() {
    bool ok = false;
    const int v = read_setting(name(setting::which_fr_use)).trimmed().toInt(&ok);
    // A value that is not a number or lies outside 0..3 is both rewritten as "0" and returned as
    // 0; a stored "7", for example, becomes "0".
    if (!ok || v < 0 || v > 3) {
        write_setting(name(setting::which_fr_use), QStringLiteral("0"));
        return 0;
    }
    return v;
}

void save_fr_kind(int kind) {
    write_setting(name(setting::which_fr_use), QString::number(kind));
    update_wp_settings([&](wp_settings_t& s) { s.which_fr_use = kind; });
}

QString stored_fr_port() {
    return read_setting(name(setting::fr_shtrih_port)).trimmed();
}

int stored_fr_baud() {
    bool ok = false;
    const int v = read_setting(name(setting::fr_shtrih_baud)).trimmed().toInt(&ok);
    // Only a rate listed by serial_line::rates() is accepted; any other stored text gives
    // device_defaults::shtrih_baud_rate.
    return ok && serial_line::rates().contains(v) ? v : device_defaults::shtrih_baud_rate;
}

void save_fr_port(const QString& port, int baud) {
    write_setting(name(setting::fr_shtrih_port), port.trimmed());
    write_setting(
        name(setting::fr_shtrih_baud),
        QString::number(serial_line::rates().contains(baud) ? baud : device_defaults::shtrih_baud_rate));
}

QList<int> fr_port_rates() {
    return serial_line::rates();
}

QStringList serial_port_paths() {
    QStringList out;
    const QDir dev(QStringLiteral("/dev"));
    for (const char* pattern : {"ttyUSB*", "ttyACM*", "ttyS*"}) {
        // QDir::System is needed because device nodes are not regular files and the default filter
        // leaves them out. Names are sorted within each pattern, so USB ports come before ACM and
        // then ttyS devices.
        QStringList names = dev.entryList({QString::fromLatin1(pattern)}, QDir::System, QDir::Name);
        for (const QString& n : names) out.append(dev.filePath(n));
    }
    return out;
}

const QList<outside_program>& remote_tools() {
    static const QList<outside_program> tools = {
        {"Запустить teamviewer", "remote_teamviewer", "TeamViewerQS"},
        {"Запустить ammy", "remote_ammy", "ammy"},
        {"Запустить supremo", "remote_supremo", "Supremo"},
    };
    return tools;
}

bool start_remote_tool(const outside_program& tool) {
    return start_configured_program(read_setting(name(tool.setting)), name(tool.program), {});
}

bool start_launcher() {
    return start_configured_program(read_setting(QStringLiteral("launcher_command")),
                                    QStringLiteral("quorvala_start"), {});
}

void request_update() {
    write_setting(name(setting::local_version), QStringLiteral("0"));
}

void request_base_change() {
    write_setting(name(setting::base_type), QString());
    write_setting(name(setting::sqlite_base_name), QString());
}

void forget_account() {
    // The cookie count is read before anything is cleared and is zeroed last, so every cookie key
    // from 0 to count-1 is emptied; a count of 3 empties cookie_prefix0, 1 and 2.
    const int cookies = read_setting(name(setting::cookie_count)).toInt();
    for (int i = 0; i < cookies; ++i)
        write_setting(name(setting::cookie_prefix) + QString::number(i), QString());
    for (const char* s : {setting::login, setting::pass, setting::base_type, setting::sqlite_base_name})
        write_setting(name(s), QString());
    write_setting(name(setting::cookie_count), QStringLiteral("0"));
}

QStringList openable_com_ports() {
    QStringList out;
    // COMn is probed as ttyS(n-1), so COM1 opens ttyS0 and COM32 opens ttyS31. A port that opens
    // is closed at once and listed; one that cannot be opened, because it is busy or missing, is
    // skipped.
    for (int i = 1; i <= 32; ++i) {
        QSerialPort port(QStringLiteral("ttyS%1").arg(i - 1));
        if (port.open(QIODevice::ReadWrite)) {
            out << QStringLiteral("COM%1").arg(i);
            port.close();
        }
    }
    return out;
}
