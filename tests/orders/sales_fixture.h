/*
 * Fixture for sales-screen tests. SetUp fills a local database with a trading point, a shift, a
 * cash client, two employees (only 11 holding front rights), a small catalogue, two tables and
 * notes, and sets work-place settings and app state. It replaces the kitchen-ticket and bill print
 * links with recorders and installs test_sales_forms as the forms seam; TearDown restores the
 * defaults. Helpers open a screen, find and click widgets by name, and read stored rows.
 */
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "common/app_state.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "orders/menu_panel_widget.h"
#include "orders/order_arithmetic.h"
#include "orders/sales_forms.h"
#include "orders/tfm_sales.h"
#include "shell/program_links.h"

// A kitchen ticket as the print subsystem receives it: the order, the kind,
// and the lines still waiting for the kitchen at that moment.
struct ticket {
    int order_id = 0;
    QString kind;
    QStringList lines;  // "<item id>x<quantity>"
};

// Answers of the forms other screens open (table picker, sales screen).
class test_sales_forms : public sales_forms {
  public:
    int table_id = 0;
    QString table_name;
    int table_service = -1;
    int pickers = 0;
    // Counts every call and hands back the three table fields. It succeeds only when table_id is
    // positive, so the default 0 acts as a cancelled picker.
    bool select_object(QString& name, int& object_id, int& service_percent) override {
        ++pickers;
        name = table_name;
        object_id = table_id;
        service_percent = table_service;
        return table_id > 0;
    }
    // The sales screens opened, each shown and left for the test to drive.
    std::vector<std::unique_ptr<TFM_SALES>> screens;
    // Builds the screen as open_screen does but without its second resize, and keeps it alive in
    // screens. It sets close_caller to false so the calling screen stays open, and always answers
    // 0.
    int show_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id,
                        int request_id, const list_rows& request_lines,
                        const QString& request_note) override {
        auto form = std::make_unique<TFM_SALES>();
        form->resize(1024, 768);
        form->show();
        form->start(mode, order_id, object_id, client_id, request_id, request_lines, request_note);
        screens.push_back(std::move(form));
        close_caller = false;
        return 0;
    }
};

// A local database with a café: a shift, a waiter, a small catalogue menu,
// and the print and table seams recorded.
class sales_db : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(apply_schema());
        // The settings are built whole and set once: cash client 1, named like the s_clients row
        // inserted below, and a service percent of 10.
        auto s = std::make_shared<wp_settings_t>();
        s->cash_client_id = 1;
        s->cash_client_name = QStringLiteral("Гость");
        s->service_percent = 10;
        s->printsubord = 1;
        s->printorder = 1;
        set_wp_settings(s);
        app_state().idap = 1;
        app_state().wpid = 2;
        app_state().employee_id = 11;
        app_state().interface_value = 3;
        app_state().set_employee_name(QStringLiteral("Петров"));
        exec("INSERT INTO s_automated_point (id,name) VALUES (1,'Кафе')");
        exec("INSERT INTO d_changes (id,closed,idautomated_point) VALUES (1,0,1)");
        exec("INSERT INTO s_clients (id,name) VALUES (1,'Гость')");
        exec("INSERT INTO s_employee (id,name,isuser) VALUES (11,'Петров',1),(12,'Сидоров',1)");
        // The waiter holds every right of the screen; rights are refused per test.
        exec(
            "INSERT INTO t_employee_front_rights "
            "(id,empid,can_discount,can_service,can_change_note,can_view_client,"
            "can_delete_row,can_refuse_row,can_change_employee,can_div_order,can_move_items,can_object_"
            "design,"
            "can_print_label,can_return,can_stop_list,can_unblock_order) VALUES "
            "(1,11,1,1,1,1,1,1,1,1,1,1,1,1,1,1)");
        item(101, "Борщ", 250);
        item(102, "Котлета", 180.5);
        item(103, "Чай", 60);
        item(104, "Бизнес-ланч", 0, 1);
        exec("UPDATE s_items SET mainShtrih='4600000000017' WHERE id=103");
        exec("INSERT INTO s_objects (id,name,servicepercent) VALUES (5,'Стол 5',15),(6,'Стол 6',-1)");
        exec("INSERT INTO s_note (id,name,itemid) VALUES (1,'Без лука',101),(2,'Погорячее',0)");
        // Links are reset to the defaults before two are replaced, so no callback from an earlier
        // test survives.
        sales_links() = default_sales_links();
        sales_links().print_sub_ord = [this](int order_id, QSqlDatabase con, const QString& kind) {
            ticket t{order_id, kind, {}};
            QSqlQuery q =
                sql_exec(con,
                         QStringLiteral("SELECT itemid,quantity FROM t_order WHERE orderid=? and printed=0 "
                                        "and parentid=0 ORDER BY id"),
                         {order_id});
            while (q.next())
                t.lines << QStringLiteral("%1x%2").arg(q.value(0).toInt()).arg(q.value(1).toDouble());
            sql_exec(con, QStringLiteral("UPDATE t_order SET printed=1 WHERE orderid=?"), {order_id});
            tickets.push_back(t);
            return QString();
        };
        // Records each bill's order id instead of printing, and returns an empty string as the
        // ticket recorder does.
        sales_links().print_order = [this](int order_id, QSqlDatabase, int) {
            bills.push_back(order_id);
            return QString();
        };
        install_sales_forms(&forms);
    }
    // Undoes SetUp in reverse order: the forms seam first, then the links and the settings, before
    // the base fixture.
    void TearDown() override {
        install_sales_forms(nullptr);
        sales_links() = default_sales_links();
        set_wp_settings(nullptr);
        db_test::TearDown();
    }

    void exec(const char* sql) { sql_exec(db(), QString::fromUtf8(sql)); }
    void item(int id, const char* name, double price, int complex = 0) {
        sql_exec(
            db(),
            QStringLiteral("INSERT INTO s_items (id,name,search_item_name,parentid,isgroup,price,i_useInMenu,"
                           "i_printer,complex) VALUES (?,?,?,0,0,?,1,3,?)"),
            {id, QString::fromUtf8(name), QString::fromUtf8(name).toUpper(), price, complex});
    }
    template <typename F>
    void settings(F change) {
        update_wp_settings(change);
    }
    QVariant value(const QString& sql, const QVariantList& v = {}) { return sql_value(db(), sql, v); }
    int count(const QString& sql, const QVariantList& v = {}) { return value(sql, v).toInt(); }
    QStringList journal(int type) {
        QStringList out;
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"), {type});
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // Stored lines of an order as "<item>x<quantity>", in order.
    QStringList stored_lines(int order_id, const char* table = "t_order") {
        QStringList out;
        QSqlQuery q = sql_exec(
            db(),
            QStringLiteral("SELECT itemid,quantity FROM %1 WHERE orderid=? and parentid=0 ORDER BY id")
                .arg(QString::fromLatin1(table)),
            {order_id});
        while (q.next()) out << QStringLiteral("%1x%2").arg(q.value(0).toInt()).arg(q.value(1).toDouble());
        return out;
    }

    // A sales screen at the waiter's screen size, opened as show_sales_form opens it.
    std::unique_ptr<TFM_SALES> open_screen(int mode, int order_id = 0, int object_id = 0) {
        auto f = std::make_unique<TFM_SALES>();
        f->resize(1024, 768);
        f->show();
        EXPECT_TRUE(f->start(mode, order_id, object_id, 0, 0, {}, QString()));
        QApplication::processEvents();
        // The first layout pass runs before the style sheet has polished the
        // children; the size the screen keeps is the one asked for afterwards.
        f->resize(1024, 768);
        QApplication::processEvents();
        return f;
    }
    template <typename T = QPushButton>
    static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        // A missing child is reported with its name, but null is still returned; click then stops
        // on it.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(QWidget* w) {
        // These ASSERTs end only this helper, marking the test failed. Hidden widgets are refused,
        // so a test cannot press what the waiter cannot see.
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    static void tap(QWidget* form, const char* name) { click(child(form, name)); }
    // Presses the menu button captioned `caption` (its whole caption, however it is wrapped).
    static void press_menu(TFM_SALES& f, const QString& caption) {
        // Only visible buttons are matched and the first match is pressed. With none, the test is
        // marked failed but goes on.
        for (QPushButton* b : f.menu_panel()->buttons()) {
            if (b->isVisible() && b->property("caption").toString() == caption) {
                click(b);
                return;
            }
        }
        ADD_FAILURE() << "no menu button " << caption.toStdString();
    }
    static void select_row(TFM_SALES& f, int row) {
        auto* g = child<QTableWidget>(&f, "order_grid");
        g->setCurrentCell(row, 1);
    }
    static QString cell(TFM_SALES& f, int row, int column) {
        auto* g = f.findChild<QTableWidget*>(QStringLiteral("order_grid"));
        // Returns an empty string when the cell has no item, so missing and blank cells read the
        // same.
        return g->item(row, column) ? g->item(row, column)->text() : QString();
    }

    // forms is installed as the seam in SetUp. tickets and bills collect, in call order, what the
    // print links were asked to print.
    test_sales_forms forms;
    std::vector<ticket> tickets;
    std::vector<int> bills;
};
