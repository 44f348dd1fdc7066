/*
 * Checks protected-action passwords against this point's s_automated_point columns, and employee
 * passwords against s_employee, using salted MD5 hex hashes. The salts come from the local
 * settings. The column to read is named by the caller, so get_pwd_result and check_right pass it
 * through is_identifier before it enters SQL text. check_right falls back to get_pwd_result when
 * the employee has no rights row. Database errors are logged, and the check then returns false or
 * "0".
 */
#include "db/passwords.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"

namespace {

// Lowercase hex of the MD5 of the UTF-8 bytes.
QString md5hex(const QString& t) {
    return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Column names come from the program's own list of kinds and tags; anything
// else never reaches the SQL text.
bool is_identifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// Reads the named column of this point's row; with no row, the invalid QVariant gives "". Throws
// db_error.
QString point_password(const QString& pwd_type) {
    if (!is_identifier(pwd_type)) return QString();
    return sql_value(TDM_BASE::instance().dbConnect(),
                     QStringLiteral("SELECT %1 FROM s_automated_point WHERE id=?").arg(pwd_type),
                     {app_state().idap.load()})
        .toString();
}

// The text "Null" stored in the column counts as no password, the same as an empty value.
bool is_unset(const QString& stored) {
    return stored.isEmpty() || stored == QLatin1String("Null");
}

}  // namespace

// The plain MD5 hex is lowered, the salt is put in front, and the result is hashed again. Without
// a salt the result is "", which no stored value matches in get_pwd_result.
QString point_password_hash(const QString& p) {
    const QString salt = read_setting(QString::fromLatin1(setting::pwd_salt));
    if (salt.isEmpty()) return QString();
    return md5hex(salt + md5hex(p).toLower()).toLower();
}

QString employee_password_hash(const QString& p) {
    const QString salt = read_setting(QString::fromLatin1(setting::emp_salt));
    const QString inner = point_password_hash(p);
    if (salt.isEmpty() || inner.isEmpty()) return QString();
    // The outer step is not hashed: it is the salt joined to the MD5 hex of the point hash,
    // lowered.
    return (salt + md5hex(inner)).toLower();
}

bool pwd_not_set(const QString& pwd_type) {
    try {
        return is_unset(point_password(pwd_type));
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return false;
    }
}

bool get_pwd_result(const QString& pwd_type, const QString& title) {
    QString stored;
    try {
        if (!is_identifier(pwd_type)) return false;
        stored = point_password(pwd_type);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return false;
    }
    // A set password is asked on the keypad; the stored value is lowered because the computed hash
    // is lowercase.
    if (!is_unset(stored)) {
        QString typed;
        keyboard_input(QString(), true, QStringLiteral("Введите пароль для ") + title, typed);
        const QString hash = point_password_hash(typed);
        return !hash.isEmpty() && hash == stored.toLower();
    }
    // With no password set, these five kinds refuse with their message, and any other kind is
    // allowed.
    static const QList<QPair<QString, QString>> mandatory = {
        {QStringLiteral("pwdorderunlock"),
         QStringLiteral("Для разблокировки счета необходимо установить пароль!")},
        {QStringLiteral("pwdrefuse"),
         QStringLiteral("Для отказа позиции в счете необходимо установить пароль!")},
        {QStringLiteral("pwdDiscount"), QStringLiteral("Для скидки необходимо установить пароль!")},
        {QStringLiteral("pwdreturn"), QStringLiteral("Для возврата необходимо установить пароль!")},
        {QStringLiteral("pwdReportRemains"),
         QStringLiteral("Для просмотра отчета необходимо установить пароль!")},
    };
    for (const auto& [kind, message] : mandatory) {
        if (kind == pwd_type) {
            show_message(message);
            return false;
        }
    }
    return true;
}

QString get_pwd_emp_result(const QString& pwd) {
    const QString h = employee_password_hash(pwd);
    // Without salts the database is not queried at all.
    if (h.isEmpty()) return QStringLiteral("0");
    try {
        const QVariant id = sql_value(TDM_BASE::instance().dbConnect(),
                                      QStringLiteral("SELECT id FROM s_employee WHERE password=?"), {h});
        // Only the first matching employee is returned.
        return id.isValid() ? id.toString() : QStringLiteral("0");
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return QStringLiteral("0");
    }
}

bool check_right(const QString& tag, const QString& pwd_type, const QString& title) {
    if (!is_identifier(tag)) return false;
    QVariant value;
    bool has_row = false;
    try {
        QSqlQuery q =
            sql_exec(TDM_BASE::instance().dbConnect(),
                     QStringLiteral("SELECT %1 FROM t_employee_front_rights WHERE empid=?").arg(tag),
                     {app_state().employee_id.load()});
        has_row = q.next();
        if (has_row) value = q.value(0);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return false;
    }
    // Without a rights row the action's password is asked; with neither pwd_type nor title given,
    // the action is allowed.
    if (!has_row) {
        if (!pwd_type.isEmpty() || !title.isEmpty()) return get_pwd_result(pwd_type, title);
        return true;
    }
    // The right must be numerically positive; NULL or text reads as 0 and is denied.
    if (value.toDouble() > 0) return true;
    show_message(QStringLiteral("Нет прав!"));
    return false;
}
