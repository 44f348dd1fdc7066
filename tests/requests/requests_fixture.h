#pragma once

#include <QDateTime>
#include <memory>

#include "../orders/sales_fixture.h"
#include "requests/request_data.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

// The café of the sales tests with a second trading point to deliver to,
// the request statuses, and the back-office simulator (its clock at the
// test clock's day) with the work place logged in as "kassa1.demo".
class requests_test : public sales_db {
  protected:
    void SetUp() override {
        sales_db::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO s_automated_point (id,name,menuid) VALUES (2,'Доставка Север',0)");
        exec("INSERT INTO s_request_status (id,name) VALUES (1,'Новая'),(2,'Принята')");
        exec("INSERT INTO s_clients (id,name,phone,address) VALUES (11,'Ковалёв','+7 912','ул. Ленина, 1')");
        sim_ = std::make_unique<simulator>();
        sim_->store().set_clock([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 0)); });
        ASSERT_EQ(sim_->log_in_workplace(db()), QString());
        app_state().idap = 1;
        app_state().interface_value = 12;
    }
    void TearDown() override {
        request_status_sent() = nullptr;
        show_request_hook() = nullptr;
        TDM_HTTP::instance().forget_cookies();
        TDM_HTTP::instance().configure_address("kz", QString());
        sim_.reset();
        sales_db::TearDown();
    }

    // A request to `point` with one line of item 101.
    request_header_type header(int point = 1) {
        request_header_type h;
        h.client_id = 11;
        h.client_name = QStringLiteral("Ковалёв");
        h.ap_id = point;
        h.ap_name = point == 1 ? QStringLiteral("Кафе") : QStringLiteral("Доставка Север");
        h.status_id = 1;
        h.tel = QStringLiteral("+7 912");
        h.adress = QStringLiteral("ул. Ленина, 1");
        h.note = QStringLiteral("К подъезду");
        h.dt = QDateTime(QDate(2026, 12, 14), QTime(18, 30));
        return h;
    }
    static request_lines one_line(int item = 101, double quantity = 2, double price = 250) {
        request_line l;
        l.num = 1;
        l.itemid = item;
        l.name = QStringLiteral("Борщ");
        l.quantity = quantity;
        l.price = price;
        l.sum = quantity * price;
        return {l};
    }
    int create(const request_header_type& h, const request_lines& lines) {
        int id = 0;
        QString error;
        EXPECT_TRUE(send_request(h, lines, id, error)) << error.toStdString();
        return id;
    }
    int create(int point = 1) { return create(header(point), one_line()); }
    QVariant bo(const QString& sql, const QVariantList& binds = {}) {
        return sim_->store().value(sql, binds);
    }
    int closed_at_bo(int id) {
        return bo(QStringLiteral("SELECT closed FROM bo_request WHERE id=?"), {id}).toInt();
    }
    // The form body of the last call of `path` at the back office.
    QString last_body(const QString& path) {
        QString body;
        for (const auto& r : sim_->store().requests())
            if (r.first.endsWith(path)) body = r.second;
        return body;
    }

    std::unique_ptr<simulator> sim_;
};
