// The ordered JSON writer of the upload bodies.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "sync/json_writer.h"
#include "test_env.h"

namespace {

QJsonObject parsed(const QString& text) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError)
        << text.toStdString() << ": " << err.errorString().toStdString();
    return doc.object();
}

}  // namespace

TEST(json_writer, texts_are_escaped_exactly_where_json_requires_it) {
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {"", R"("")"},
        {"Смена", R"("Смена")"},
        {R"(Смена "утро")", R"("Смена \"утро\"")"},
        {R"(C:\1\new)", R"("C:\\1\\new")"},
        {"a\r\nb", R"("a\r\nb")"},
        {"tab\there", R"("tab\there")"},
        {QString("\b\f") + QChar(1) + QChar(0x1f), R"("\b\f\u0001\u001f")"},
        {QString("x") + QChar(0x2028) + QChar(0x2029), R"("x\u2028\u2029")"},
        {"a/b <br> ; & = + %", R"("a/b <br> ; & = + %")"},
        {QString::fromUtf8("чек \xF0\x9F\x8D\x95"), QString::fromUtf8("\"чек \xF0\x9F\x8D\x95\"")},
        {"{\"id\":\"1\"}", R"("{\"id\":\"1\"}")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_quote(c.text), c.written) << c.text.toStdString();
        // Whatever the text, a JSON reader gets it back unchanged.
        EXPECT_EQ(parsed(json_writer().add("v", c.text).text()).value("v").toString(), c.text)
            << c.text.toStdString();
    }
}

TEST(json_writer, members_keep_the_order_they_were_added_in) {
    json_writer w;
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(w.text(), "{}");
    w.add("id", "5").add("employee_id", "1").add("dt_open", "2026-12-14 08:00:00").add("closed", "");
    EXPECT_FALSE(w.empty());
    EXPECT_EQ(w.text(), R"({"id":"5","employee_id":"1","dt_open":"2026-12-14 08:00:00","closed":""})");

    json_writer outer;
    outer.add("zeta", "1").add_object("alpha", w).add("na\"me", "x");
    EXPECT_EQ(
        outer.text(),
        R"({"zeta":"1","alpha":{"id":"5","employee_id":"1","dt_open":"2026-12-14 08:00:00","closed":""},"na\"me":"x"})");
    const QJsonObject o = parsed(outer.text());
    EXPECT_EQ(o.value("alpha").toObject().value("dt_open").toString(), "2026-12-14 08:00:00");
    EXPECT_EQ(o.value("na\"me").toString(), "x");
}
