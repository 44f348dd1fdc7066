// After a working day's real paths (login, synchronisation, keypad logins,
// a password confirmation, an order paid and uploaded, logout), no file the
// program wrote, no journal row and no row of the back office's request log
// holds a password, a password hash or the session cookie.
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/app_state.h"
#include "common/settings_store.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "road_fixture.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"

namespace {

class secrets : public road_test {
  protected:
    // Every text value of the columns named like a password, in every local table.
    QStringList stored_hashes() {
        QStringList out;
        for (const QString& table : db().tables()) {
            const QSqlRecord r = db().record(table);
            for (int i = 0; i < r.count(); ++i) {
                const QString column = r.fieldName(i);
                if (!column.contains(QLatin1String("pass"), Qt::CaseInsensitive) &&
                    !column.contains(QLatin1String("pwd"), Qt::CaseInsensitive))
                    continue;
                QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT `%1` FROM %2").arg(column, table));
                while (q.next()) {
                    const QString v = q.value(0).toString().trimmed();
                    if (v.size() < 16) continue;  // a number or a flag, no hash
                    out << v;
                    // The hex digest inside a salted or structured hash.
                    static const QRegularExpression hex(QStringLiteral("[0-9a-fA-F]{32,}"));
                    for (auto m = hex.globalMatch(v); m.hasNext();) out << m.next().captured();
                }
            }
        }
        out.removeDuplicates();
        return out;
    }
    // The texts of every file under `dir` except database files.
    static QList<QPair<QString, QString>> files_under(const QString& dir) {
        QList<QPair<QString, QString>> out;
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            if (bytes.startsWith("SQLite format 3") || path.endsWith(QLatin1String("-wal")) ||
                path.endsWith(QLatin1String("-shm")) || path.endsWith(QLatin1String("-journal")))
                continue;
            out.append({path, QString::fromUtf8(bytes)});
        }
        return out;
    }
};
QV_INSTANTIATE_ENGINES(secrets);

}  // namespace

TEST_P(secrets, no_log_journal_or_request_log_keeps_a_password_a_hash_or_the_cookie) {
    // The work place's own password, one no other text contains.
    const QString password = QStringLiteral("Qv7-тайна-8813");
    ASSERT_TRUE(sim_->store().write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        return bo_store::exec(q, QStringLiteral("UPDATE bo_workplace SET password=? WHERE login=?"),
                              {password, QStringLiteral("kassa1.demo")});
    }));
    QString response;
    ASSERT_TRUE(
        TDM_HTTP::instance().tryLogin(db(), QStringLiteral("kassa1.demo"), password, true, response, false))
        << response.toStdString();

    // The cashier opens the shift (keypad 1111), the waiter takes and prints an order (2222).
    at_cash_desk([this](TFM_CASH& f) {
        dialogs_.expect(QStringLiteral("Хотите открыть смену?"), true);
        tap(&f, "btn_open_change");
    });
    const int id = take_order(3, QStringLiteral("Стол 3"), {QStringLiteral("Супы/Борщ со сметаной")});
    ASSERT_GT(id, 0);
    ASSERT_NO_FATAL_FAILURE(print_bill(id));
    // The manager's password confirms a guarded action, the cashier's names its employee.
    dialogs_.expect_keyboard(QStringLiteral("Введите пароль для"), QStringLiteral("9999"));
    EXPECT_TRUE(get_pwd_result(QStringLiteral("pwdDiscount"), QStringLiteral("скидки")));
    EXPECT_NE(get_pwd_emp_result(QStringLiteral("1111")), QStringLiteral("0"));
    // The cashier pays in cash; the synchronisation runs a whole cycle.
    pay_forms_.on_pay_form = [this](TFM_PAY_FORM& f) {
        QTest::keyClicks(child<QLineEdit>(&f, "edt_result"), QStringLiteral("1000"));
        tap(&f, "btn_pay");
    };
    ASSERT_NO_FATAL_FAILURE(pay_at_cash_desk(id));
    app_state().off_sync = 0;
    sync_cycle& cycle = sync_cycle::instance();
    cycle.Timer.setInterval(120000);
    cycle.on_timer();
    EXPECT_TRUE(cycle.wait_idle(60000));
    cycle.Timer.stop();
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM d_order WHERE id=? AND idlink IS NOT NULL"), {id}).toInt(),
        1)
        << "the cycle uploaded the order";

    // What must stay secret.
    QStringList secret = stored_hashes();
    ASSERT_FALSE(secret.isEmpty());
    secret << password;
    const QList<QNetworkCookie> cookies =
        QNetworkCookie::parseCookies(read_setting(QStringLiteral("cookie_0")).toUtf8());
    ASSERT_FALSE(cookies.isEmpty()) << "the remembered login keeps its cookie";
    for (const QNetworkCookie& c : cookies) secret << QString::fromUtf8(c.value());
    TDM_HTTP::instance().logout();
    // The keypad passwords typed, as whole numbers.
    const QList<QRegularExpression> typed{QRegularExpression(QStringLiteral("(?<![0-9])1111(?![0-9])")),
                                          QRegularExpression(QStringLiteral("(?<![0-9])2222(?![0-9])")),
                                          QRegularExpression(QStringLiteral("(?<![0-9])9999(?![0-9])"))};

    // Where it must not be: every file of the program's folders (the
    // diagnostic log, the local log, the devices' logs, the settings), the
    // journals, and the back office's request log.
    QList<QPair<QString, QString>> places = files_under(tmp_.path());
    ASSERT_FALSE(places.isEmpty());
    bool diagnostic = false;
    for (const auto& [path, text] : places) diagnostic |= path.endsWith(QLatin1String("diagnostic.log"));
    EXPECT_TRUE(diagnostic) << "the diagnostic log was written";
    for (const char* sql : {"SELECT front_descr FROM z_logs", "SELECT descr FROM z_strange_actions"}) {
        QSqlQuery q = sql_exec(db(), QString::fromLatin1(sql));
        while (q.next()) places.append({QString::fromLatin1(sql), q.value(0).toString()});
    }
    QSqlQuery log(sim_->store().db());
    ASSERT_TRUE(bo_store::exec(log, QStringLiteral("SELECT path, body, reply FROM bo_request_log")));
    int requests = 0;
    while (log.next()) {
        ++requests;
        places.append({QStringLiteral("request log ") + log.value(0).toString(),
                       log.value(1).toString() + QLatin1Char('\n') + log.value(2).toString()});
    }
    EXPECT_GT(requests, 10);

    for (const auto& [where, text] : places) {
        for (const QString& s : secret)
            EXPECT_FALSE(text.contains(s, Qt::CaseInsensitive))
                << where.toStdString() << " holds " << s.toStdString();
        if (where.startsWith(QLatin1String("request log"))) continue;  // numbers of the protocol
        for (const QRegularExpression& r : typed)
            EXPECT_FALSE(r.match(text).hasMatch())
                << where.toStdString() << " holds " << r.pattern().toStdString();
    }
    // The settings file is its owner's alone.
    for (const QString& store : {QStringLiteral("Quorvala"), QStringLiteral("Quorvala_launcher")}) {
        const QString path = settings_file_path(store);
        if (!QFile::exists(path)) continue;
        EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions())
            << path.toStdString();
    }
}
