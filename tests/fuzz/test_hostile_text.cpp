// Every text a user types, put through one table of hostile strings on both
// engines: stored and read back unchanged (or changed only as the field's
// rule says), never part of a statement, and a search finds it literally.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <functional>

#include "chat/chat_data.h"
#include "common/app_state.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "journal/action_journal.h"
#include "local_settings/settings_actions.h"
#include "loyalty/clients.h"
#include "loyalty/new_client.h"
#include "mutator.h"
#include "orders/order_arithmetic.h"
#include "orders/tdm_work_base.h"
#include "reply_peer.h"
#include "requests/request_data.h"
#include "sync/tdm_http.h"

namespace {

// One table row: a label for failure messages and the text to try.
struct hostile {
    const char* what;
    QString text;
};

// Built once. each() runs every check on all nine entries, so a new entry reaches every test
// below.
const QList<hostile>& hostile_strings() {
    static const QList<hostile> table = {
        {"quotes", QStringLiteral("O'Brien \"Мастер\" `x`")},
        {"backslashes", QStringLiteral("C:\\путь\\' \\\" \\\\ \\%")},
        {"percent and underscore", QStringLiteral("100% _a_ %_!")},
        {"statement", QStringLiteral("'); DROP TABLE s_clients; -- \" OR 1=1 OR \"")},
        {"NUL", QStringLiteral("до") + QChar(0) + QStringLiteral("после")},
        {"10,000 characters", QString(9999, QChar(u'Ж')) + QLatin1Char('!')},
        {"right-to-left marks", QStringLiteral("\u202Eабв\u200F123\u202C")},
        {"emoji", QStringLiteral("Пицца 🍕👍🏽 👨‍👩‍👧")},
        {"line breaks and tabs", QStringLiteral("a\r\nb\tc\nd")},
    };
    return table;
}

class hostile_text : public db_test {
  protected:
    // Returns early when the base skipped this engine or failed. Otherwise it loads the schema,
    // sets the ids the saved rows carry and records the table count that each() compares against.
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(apply_schema());
        app_state().idap = 1;
        app_state().wpid = 2;
        app_state().employee_id = 11;
        tables_ = tables();
    }
    void TearDown() override {
        set_wp_settings(nullptr);
        db_test::TearDown();
    }

    // Runs `check` on every hostile string; a text returned is a failure.
    // A thrown db_error counts as one too: a typed text must never break a statement.
    void each(const QString& field, const std::function<QString(const QString&)>& check) {
        int failures = 0;
        for (const hostile& h : hostile_strings()) {
            QString failed;
            try {
                failed = check(h.text);
            } catch (const db_error& e) {
                failed = QStringLiteral("db_error: ") + e.text();
            }
            if (failed.isEmpty() && tables() != tables_) failed = QStringLiteral("the tables changed");
            if (failed.isEmpty()) continue;
            ++failures;
            ADD_FAILURE() << field.toStdString() << ", " << h.what << ": " << failed.left(300).toStdString();
        }
        fuzz_report(field + QStringLiteral(" (%1)").arg(QString::fromStdString(GetParam())),
                    int(hostile_strings().size()), failures);
    }
    // An empty result means equal. The message shows only the length and the first 40 characters,
    // so the 10,000-character entry does not flood the output.
    static QString differs(const QString& what, const QString& got, const QString& want) {
        if (got == want) return {};
        return what + QStringLiteral(" came back as %1 characters \"%2\"").arg(got.size()).arg(got.left(40));
    }
    QString text(const QString& sql, const QVariantList& binds = {}) {
        return sql_value(db(), sql, binds).toString();
    }
    // Counts the tables of the current schema on MySQL, and those of sqlite_master otherwise.
    qint64 tables() {
        return sql_value(db(), mysql()
                                   ? QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                                    "table_schema=DATABASE()")
                                   : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"))
            .toLongLong();
    }
    qint64 tables_ = 0;
};
QV_INSTANTIATE_ENGINES(hostile_text);

// Sorted so the comparison with the expected ids does not depend on the order in which the search
// returns rows.
QList<int> ids_of(const QList<client_row>& rows) {
    QList<int> out;
    for (const client_row& r : rows) out << r.client_id;
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_P(hostile_text, order_and_line_notes_are_kept_as_typed) {
    // The rows the order points at: point 1 (h.idap), item 10 (l.item_id) and an unclosed
    // d_changes row for point 1.
    sql_exec(db(), QStringLiteral("INSERT INTO s_automated_point (id,name) VALUES (1,'Кафе')"));
    sql_exec(db(), QStringLiteral("INSERT INTO s_items (id,name,price) VALUES (10,'Борщ',100)"));
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (closed,idautomated_point) VALUES (0,1)"));
    each(QStringLiteral("примечание к счету и к блюду"), [&](const QString& s) -> QString {
        order_header_struct h;
        h.employee_id = 11;
        h.idap = 1;
        h.wpid = 2;
        h.note = s;
        order_table_struct l;
        l.item_id = 10;
        l.item_name = QStringLiteral("Борщ");
        l.count = 1;
        l.price = 100;
        l.note = s;
        order_table_type lines{l};
        get_store_sum(h, lines);
        TDM_BASE& base = TDM_BASE::instance();
        // Each string is saved and checked on its own. A failed save is rolled back, so it leaves
        // no rows for the next string.
        if (!base.start_transaction()) return QStringLiteral("no transaction");
        const int id = TDM_WORK_BASE::instance().save_to_base(h, lines, QString());
        if (!id) {
            base.rollback_transaction();
            return QStringLiteral("not saved");
        }
        base.commit_transaction();
        // Notes have no rule of their own, so both must equal the typed text exactly, NUL and line
        // breaks included.
        const QString a = differs(QStringLiteral("the order's note"),
                                  text(QStringLiteral("SELECT note FROM d_order WHERE id=?"), {id}), s);
        if (!a.isEmpty()) return a;
        return differs(QStringLiteral("the line's note"),
                       text(QStringLiteral("SELECT note FROM t_order WHERE orderid=?"), {id}), s);
    });
}

TEST_P(hostile_text, a_new_clients_fields_are_stored_and_sent_as_typed) {
    // Each string gets its own id, counting up from 100, so the SELECT below finds only this
    // string's client.
    int next_id = 100;
    each(QStringLiteral("новый клиент: имя, телефон, адрес, карта, примечание"),
         [&](const QString& s) -> QString {
             new_client c;
             c.name = s;
             c.phone = s;
             c.address = s;
             c.card = s;
             c.extra = s;
             // What goes to the back office: a JSON object whose members are the texts.
             QJsonParseError e;
             // The JSON must parse even for quotes, backslashes and NUL, and each member must
             // decode back to the typed text.
             const QJsonObject o = QJsonDocument::fromJson(new_client_value(c).toUtf8(), &e).object();
             if (e.error != QJsonParseError::NoError)
                 return QStringLiteral("the value is no JSON: ") + e.errorString();
             for (const char* m : {"fio", "tel", "adr", "card", "sup_inf"}) {
                 const QString d = differs(QStringLiteral("JSON ") + QLatin1String(m),
                                           o.value(QLatin1String(m)).toString(), s);
                 if (!d.isEmpty()) return d;
             }
             const int id = next_id++;
             store_new_client(db(), id, c);
             QSqlQuery q = sql_exec(
                 db(), QStringLiteral("SELECT name,phone,address,shtrih,info FROM s_clients WHERE id=?"),
                 {id});
             if (!q.next()) return QStringLiteral("not stored");
             // Each of the five selected columns, from name to info, must hold the same typed
             // text.
             for (int i = 0; i < 5; ++i) {
                 const QString d = differs(QStringLiteral("column %1").arg(i), q.value(i).toString(), s);
                 if (!d.isEmpty()) return d;
             }
             return {};
         });
}

// "%", "_", "\" and quotes typed in a search box are characters, never
// patterns: the search finds the clients whose name or phone holds them.
TEST_P(hostile_text, client_search_finds_typed_signs_literally) {
    // The stored search columns are the uppercased name and phone; ids run from 1 to 6 in this
    // order.
    const QStringList clients[] = {{"Сок 100%", "+7 100%"}, {"a_b", "1_2"},     {"ab", "12"},
                                   {"C:\\x", "4\\4"},       {"O'Brien", "5'5"}, {"Иван", "+7 701"}};
    int id = 0;
    for (const QStringList& c : clients)
        sql_exec(db(),
                 QStringLiteral("INSERT INTO s_clients (id,name,phone,mark_deleted,parentid,isgroup,"
                                "search_client_name,search_client_phone) VALUES (?,?,?,0,0,0,?,?)"),
                 {++id, c[0], c[1], c[0].toUpper(), c[1].toUpper()});
    // "a_" expecting only id 2 shows that "_" is taken literally: as a wildcard it would also
    // match "ab" (id 3). "!" appears in no client and finds nothing.
    const struct {
        const char* type;
        QString text;
        QList<int> found;
    } cases[] = {
        {k_search_name, QStringLiteral("%"), {1}},   {k_search_name, QStringLiteral("_"), {2}},
        {k_search_name, QStringLiteral("\\"), {4}},  {k_search_name, QStringLiteral("'"), {5}},
        {k_search_name, QStringLiteral("a_"), {2}},  {k_search_name, QStringLiteral("!"), {}},
        {k_search_phone, QStringLiteral("%"), {1}},  {k_search_phone, QStringLiteral("_"), {2}},
        {k_search_phone, QStringLiteral("\\"), {4}}, {k_search_phone, QStringLiteral("'"), {5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids_of(fill_clients_rows(db(), 0, QLatin1String(c.type), 0, c.text)), c.found)
            << c.type << " " << c.text.toStdString();
    // Every hostile text is a search that runs and finds no client here.
    each(QStringLiteral("поиск клиентов (имя, телефон, карта)"), [&](const QString& s) -> QString {
        // No seeded client holds any hostile string, so each of the three search types must return
        // nothing.
        for (const char* type : {k_search_name, k_search_phone, k_search_card}) {
            const QList<client_row> rows = fill_clients_rows(db(), 0, QLatin1String(type), 0, s);
            if (!rows.isEmpty()) return QStringLiteral("%1 found %2 clients").arg(type).arg(rows.size());
        }
        return {};
    });
}

TEST_P(hostile_text, chat_messages_go_and_stay_as_typed) {
    // The peer lives for this test only. configure_address points the "kz" address at it, and the
    // last line clears that address again.
    reply_peer peer;
    TDM_HTTP& http = TDM_HTTP::instance();
    http.configure_address(QStringLiteral("kz"), peer.url());
    const chat_contact to{false, 2, QStringLiteral("Точка 2"), 0};
    int id = 50;
    each(QStringLiteral("сообщение чата"), [&](const QString& s) -> QString {
        // Each message gets a fresh id in the reply, so the stored row can be looked up by that
        // id.
        peer.set("/front/php_local/chat.php",
                 QStringLiteral(R"({"type":"ok","id":"%1","dt":"2026-12-14 12:00:00"})").arg(++id));
        const chat_send_result r = send_chat_message(db(), to, s, 1);
        if (!r.sent) return QStringLiteral("not sent");
        // First the form field as the server decoded it, which shows the text survived encoding,
        // then the row the client kept.
        QString d = differs(QStringLiteral("the sent msg"), peer.field("msg"), s);
        if (d.isEmpty())
            d = differs(QStringLiteral("the kept msg"),
                        text(QStringLiteral("SELECT msg FROM chat WHERE id=?"), {id}), s);
        return d;
    });
    http.configure_address(QStringLiteral("kz"), QString());
}

// A request's texts lose quotes, tabs and line breaks by the request rule;
// everything else reaches the back office as typed, inside valid JSON.
TEST_P(hostile_text, request_fields_reach_the_back_office_as_typed) {
    each(QStringLiteral("заявка: телефон, адрес, примечание"), [&](const QString& s) -> QString {
        request_header_type h;
        h.client_id = 7;
        h.ap_id = 1;
        h.status_id = 1;
        h.dt = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        // Each field is cleaned by its own kind. The cleaned value, not the typed one, is what
        // both bodies must carry.
        h.tel = clean_request_text(s, request_text::phone);
        h.adress = clean_request_text(s, request_text::address);
        h.note = clean_request_text(s, request_text::note);
        // Both the add body and the update body must be valid JSON for every string.
        for (const QString& body : {request_head_add(h, 1), request_head_update(h)}) {
            QJsonParseError e;
            const QJsonObject o = QJsonDocument::fromJson(body.toUtf8(), &e).object();
            if (e.error != QJsonParseError::NoError) return QStringLiteral("no JSON: ") + e.errorString();
            for (const auto& [member, want] :
                 {std::pair{"tel", h.tel}, {"adress", h.adress}, {"note", h.note}}) {
                const QString d =
                    differs(QLatin1String(member), o.value(QLatin1String(member)).toString(), want);
                if (!d.isEmpty()) return d;
            }
        }
        // Guards against a rule that does nothing: for "a\r\nb\tc\nd", the address must lose its
        // \n and the note its \r.
        if (h.adress.contains(QLatin1Char('"')) || h.adress.contains(QLatin1Char('\n')) ||
            h.note.contains(QLatin1Char('\r')))
            return QStringLiteral("the request rule was not applied");
        return {};
    });
}

// The journal drops double quotes by its rule; its viewer's search takes
// "%" and "_" literally.
TEST_P(hostile_text, journal_texts_and_the_journal_search) {
    each(QStringLiteral("журнал действий и поиск в нем"), [&](const QString& s) -> QString {
        // Emptied so that the first row by id is this string's entry; the second, ordinary entry
        // must not match the search.
        sql_exec(db(), QStringLiteral("DELETE FROM z_logs"));
        add_action_log(s, 1);
        add_action_log(QStringLiteral("обычная запись"), 1);
        QString want = s;
        // The expected text after the journal rule: O'Brien "Мастер" `x` is kept as O'Brien Мастер
        // `x`.
        want.remove(QLatin1Char('"'));
        const QString d =
            differs(QStringLiteral("the journal text"),
                    text(QStringLiteral("SELECT front_descr FROM z_logs ORDER BY id LIMIT 1")), want);
        if (!d.isEmpty()) return d;
        // Searches today's rows with the first 50 characters, so the 10,000-character entry is
        // searched by its start. The search must find exactly the one row.
        const QList<journal_row> rows = show_log(db(), clock_.now().date(), want.left(50));
        if (rows.size() != 1) return QStringLiteral("the search found %1 rows").arg(rows.size());
        return {};
    });
}

TEST_P(hostile_text, settings_values_round_trip) {
    each(QStringLiteral("настройки (логин, пароль, адрес, префиксы, дисплей)"),
         [&](const QString& s) -> QString {
             // Each of the six names, the password among them, is written and then read straight
             // back.
             for (const char* name :
                  {"login", "pass", "develop_url", "prefix_w", "up_default_display", "FR_PORT_COM"}) {
                 write_setting(QLatin1String(name), s);
                 const QString d = differs(QLatin1String(name), read_setting(QLatin1String(name)), s);
                 if (!d.isEmpty()) return d;
             }
             return {};
         });
}
