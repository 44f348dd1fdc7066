/*
 * Fills a back-office store with a demo account: a cafe-salon trading point, its work places,
 * employees and rights, catalogue and menu, combos, prices, halls and tables, billiard tariffs,
 * clients, discounts, certificates, gifts and balances. bo_seed_demo writes all of it inside one
 * store.write callback, through a small seeder helper that turns every call after the first
 * failure into a no-op and keeps that first error. Plain passwords are stored in bo_secret beside
 * their hashes, and bo_apply_salts later rehashes them when the salts change. bo_demo_places gives
 * the one table layout used both for the seeded s_objects rows and for bo_place_demo_plan, and
 * bo_place_demo_bookings refills the booking journal for a chosen day. bo_generate_items and
 * bo_generate_clients top up bulk rows in fixed id ranges, so repeated calls only add what is
 * still missing.
 */
#include "bo_demo.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

#include "bo_store.h"
#include "bo_tables.h"
#include "bo_text.h"

namespace {

// Ids of the demo rows that other rows refer to.
enum : int {
    // Several of these ids must agree with the order of the arrays further down, where an id is
    // written as array index plus one; point_id and menu_id are also written into other rows as
    // foreign ids.
    point_id = 1,
    menu_id = 1,
    warehouse_main = 1,
    warehouse_bar = 2,
    pay_cash = 1,
    pay_card = 2,
    pay_deposit = 3,
    pay_gifts = 4,
    // The unit ids follow the units array in bo_seed_demo: index 0 gives id 1 (pieces), index 1
    // gives id 2, index 2 gives id 3, index 4 gives id 5; reordering that array silently changes
    // what these names mean.
    unit_piece = 1,
    unit_kg = 2,
    unit_portion = 3,
    unit_hour = 5,
    sub_hot = 1,
    sub_bar = 2,
    sub_cold = 3,
    client_retail = 10,
    folder_regulars = 1,
    folder_staff = 2,
    folder_corporate = 3,
    discount_regular = 1,
    discount_sum = 2,
    discount_certificate = 6,
    discount_deposit = 7,
    discount_gifts = 8,
    discount_staff = 9,
    discount_lunch = 10,
    // Generated rows start far above every hand-written demo id so the two never collide. The
    // generated group and folder sit below the first generated row on purpose: the generators
    // count rows with id >= generated_*_first, so the group row at 90000 is never counted as a
    // generated item.
    generated_items_group = 90000,
    generated_items_first = 100000,
    generated_clients_folder = 90000,
    generated_clients_first = 100000,
};

// Carries the store, the open connection, the change stamp given to each row and the first error.
// Every method checks error first and returns false once it is set, so the seed can chain hundreds
// of calls without checking each one and still report the earliest failure.
struct seeder {
    bo_store& store;
    QSqlDatabase& d;
    // In bo_seed_demo this is built once from store.now(), so all seeded rows share one stamp; the
    // generators take it from store.next_stamp for their table instead.
    QString stamp;
    // Empty means nothing has failed yet; the first failing put or exec fills it and it is never
    // cleared.
    QString error;

    // The row goes through bo_store::put_row together with the shared stamp. The error message
    // names the table and the row's "id" value, which is empty for a row that has no id key.
    bool put(const char* table, QVariantMap row) {
        if (!error.isEmpty()) return false;
        if (!store.put_row(d, QString::fromLatin1(table), row, stamp)) {
            error =
                QStringLiteral("cannot seed %1 row %2").arg(QLatin1String(table), row.value("id").toString());
            return false;
        }
        return true;
    }
    // For tables written with plain SQL instead of put_row, such as bo_workplace, bo_remains,
    // bo_certificate, bo_secret and bo_meta. The error keeps the SQL text but not the bound
    // values.
    bool exec(const QString& sql, const QVariantList& binds) {
        if (!error.isEmpty()) return false;
        QSqlQuery q(d);
        if (!bo_store::exec(q, sql, binds)) {
            error = QStringLiteral("cannot seed: ") + sql;
            return false;
        }
        return true;
    }
    // Records the plain text behind one password cell, keyed by table, row id and column. INSERT
    // OR REPLACE lets a second call for the same cell overwrite the first. kind picks the hash
    // bo_apply_salts recomputes: "employee" gets the employee hash and any other kind the point
    // hash.
    bool secret(const char* table, int id, const char* column, const char* kind, const QString& plain) {
        return exec(QStringLiteral(
                        "INSERT OR REPLACE INTO bo_secret (tbl, row_id, col, kind, plain) VALUES (?, ?, ?, "
                        "?, ?)"),
                    {QLatin1String(table), id, QLatin1String(column), QLatin1String(kind), plain});
    }
};

// One catalogue item. group is the id of a k_groups row and becomes parentid in s_items and
// t_menu_items; printer holds a subdivision id (sub_hot, sub_bar, sub_cold) or 0 for none; a null
// barcode means no s_shtrih row and a null mainShtrih; a plu above 0 adds an s_items_plu row whose
// id is that PLU.
struct item_def {
    int id;
    int group;
    const char* name;
    double price;
    int printer;
    int flags;  // see below
    const char* barcode;
    int plu;
};
// Bits combined with |, so a weighed retail item is f_weight | f_goods. An f_retired item is still
// seeded, but with mark_deleted set in s_items and t_menu_items and without any stock.
enum : int { f_service = 1, f_weight = 2, f_combo = 4, f_retired = 8, f_goods = 16 };

// parent 0 puts a group at the top level; any other value is the id of another group. Groups and
// items share the s_items and t_menu_items id space, so group ids 1 to 15 must stay clear of item
// ids, which start at 101.
struct group_def {
    int id;
    int parent;
    const char* name;
};

// Groups 5 and 6 nest under group 4. t_discount_items further down refers to groups 4 and 13 by
// number, and s_note refers to groups 1 and 5.
const group_def k_groups[] = {
    {1, 0, "Горячие блюда"},
    {2, 0, "Салаты"},
    {3, 0, "Супы"},
    {4, 0, "Напитки"},
    {5, 4, "Горячие напитки"},
    {6, 4, "Холодные напитки"},
    {7, 0, "Десерты"},
    {8, 0, "Весовые товары"},
    {9, 0, "Комбо-обеды"},
    {10, 0, "Парикмахерский зал"},
    {11, 0, "Ногтевой сервис"},
    {12, 0, "Бильярд"},
    {13, 0, "Сертификаты"},
    {14, 0, "Товары"},
    {15, 0, "Материалы салона"},
};

// Ids come in blocks per group (101–110, 121–126 and so on). Ids 131–135 and 151–152 are reused by
// s_combo_items, 143 and 144 by the time prices, and 201–213 by the salon shares, so renumbering
// here breaks those rows.
const item_def k_items[] = {
    // hot dishes
    {101, 1, "Котлета по-киевски", 450, sub_hot, 0, nullptr, 0},
    {102, 1, "Бефстроганов с пюре", 520, sub_hot, 0, nullptr, 0},
    {103, 1, "Плов узбекский", 390, sub_hot, 0, nullptr, 0},
    {104, 1, "Шашлык из свинины", 650, sub_hot, 0, nullptr, 0},
    {105, 1, "Куриное филе гриль", 480, sub_hot, 0, nullptr, 0},
    {106, 1, "Пельмени домашние", 350, sub_hot, 0, nullptr, 0},
    {107, 1, "Манты с бараниной", 420, sub_hot, 0, nullptr, 0},
    {108, 1, "Лагман", 380, sub_hot, 0, nullptr, 0},
    {109, 1, "Форель на гриле", 890, sub_hot, 0, nullptr, 0},
    {110, 1, "Стейк из говядины", 1250, sub_hot, 0, nullptr, 0},
    // salads
    {121, 2, "Цезарь с курицей", 420, sub_cold, 0, nullptr, 0},
    {122, 2, "Оливье", 290, sub_cold, 0, nullptr, 0},
    {123, 2, "Греческий салат", 350, sub_cold, 0, nullptr, 0},
    {124, 2, "Винегрет", 220, sub_cold, 0, nullptr, 0},
    {125, 2, "Сельдь под шубой", 310, sub_cold, 0, nullptr, 0},
    {126, 2, "Салат из свежих овощей", 250, sub_cold, 0, nullptr, 0},
    // soups
    {131, 3, "Борщ со сметаной", 320, sub_hot, 0, nullptr, 0},
    {132, 3, "Солянка мясная", 360, sub_hot, 0, nullptr, 0},
    {133, 3, "Куриный суп с лапшой", 270, sub_hot, 0, nullptr, 0},
    {134, 3, "Окрошка на квасе", 290, sub_cold, f_retired, nullptr, 0},
    {135, 3, "Крем-суп грибной", 340, sub_hot, 0, nullptr, 0},
    // hot drinks
    {141, 5, "Эспрессо", 150, sub_bar, 0, nullptr, 0},
    {142, 5, "Американо", 170, sub_bar, 0, nullptr, 0},
    {143, 5, "Капучино", 220, sub_bar, 0, nullptr, 0},
    {144, 5, "Латте", 240, sub_bar, 0, nullptr, 0},
    {145, 5, "Чай чёрный (чайник)", 200, sub_bar, 0, nullptr, 0},
    {146, 5, "Чай зелёный (чайник)", 200, sub_bar, 0, nullptr, 0},
    {147, 5, "Какао", 190, sub_bar, 0, nullptr, 0},
    {148, 5, "Глинтвейн безалкогольный", 260, sub_bar, 0, nullptr, 0},
    // cold drinks
    {151, 6, "Морс клюквенный", 150, sub_bar, 0, nullptr, 0},
    {152, 6, "Компот из сухофруктов", 120, sub_bar, 0, nullptr, 0},
    {153, 6, "Лимонад домашний", 230, sub_bar, 0, nullptr, 0},
    {154, 6, "Сок апельсиновый", 200, sub_bar, 0, nullptr, 0},
    {155, 6, "Вода минеральная 0,5 л", 110, sub_bar, f_goods, "4601234000015", 0},
    {156, 6, "Кока-кола 0,5 л", 160, sub_bar, f_goods, "5449000000996", 0},
    {157, 6, "Квас 0,5 л", 130, sub_bar, f_goods, "4601234000022", 0},
    // desserts
    {161, 7, "Чизкейк", 320, sub_cold, 0, nullptr, 0},
    {162, 7, "Медовик", 280, sub_cold, 0, nullptr, 0},
    {163, 7, "Наполеон", 270, sub_cold, 0, nullptr, 0},
    {164, 7, "Тирамису", 350, sub_cold, 0, nullptr, 0},
    {165, 7, "Мороженое, 3 шарика", 240, sub_cold, 0, nullptr, 0},
    {166, 7, "Блины со сгущёнкой", 210, sub_hot, 0, nullptr, 0},
    {167, 7, "Сырники со сметаной", 260, sub_hot, 0, nullptr, 0},
    // weighed goods (price per kilogram, PLU for the label scales)
    {171, 8, "Пирожное «Картошка», кг", 900, 0, f_weight | f_goods, "2200001000004", 1},
    {172, 8, "Конфеты «Мишка на севере», кг", 1400, 0, f_weight | f_goods, "2200002000003", 2},
    {173, 8, "Печенье овсяное, кг", 480, 0, f_weight | f_goods, "2200003000002", 3},
    {174, 8, "Орехи кешью, кг", 2200, 0, f_weight | f_goods, "2200004000001", 4},
    {175, 8, "Курага, кг", 980, 0, f_weight | f_goods, "2200005000000", 5},
    // combos
    {181, 9, "Бизнес-ланч", 450, 0, f_combo, nullptr, 0},
    {182, 9, "Детское комбо", 390, 0, f_combo, nullptr, 0},
    // salon: hair
    {201, 10, "Стрижка женская", 1500, 0, f_service, nullptr, 0},
    {202, 10, "Стрижка мужская", 900, 0, f_service, nullptr, 0},
    {203, 10, "Окрашивание волос", 3500, 0, f_service, nullptr, 0},
    {204, 10, "Укладка", 1200, 0, f_service, nullptr, 0},
    {205, 10, "Детская стрижка", 600, 0, f_service, nullptr, 0},
    // salon: nails
    {211, 11, "Маникюр классический", 1100, 0, f_service, nullptr, 0},
    {212, 11, "Маникюр с покрытием гель-лак", 1800, 0, f_service, nullptr, 0},
    {213, 11, "Педикюр", 2200, 0, f_service, nullptr, 0},
    {214, 11, "Наращивание ногтей", 2900, 0, f_service, nullptr, 0},
    {215, 11, "Массаж лица", 1600, 0, f_service, nullptr, 0},
    // billiards (billed by time)
    {221, 12, "Русский бильярд, час", 800, 0, f_service, nullptr, 0},
    {222, 12, "Пул, час", 600, 0, f_service, nullptr, 0},
    {223, 12, "Прокат кия", 200, 0, f_service, nullptr, 0},
    // certificates
    {231, 13, "Подарочный сертификат 1000", 1000, 0, f_service, nullptr, 0},
    {232, 13, "Подарочный сертификат 3000", 3000, 0, f_service, nullptr, 0},
    {233, 13, "Подарочный сертификат 5000", 5000, 0, f_service, nullptr, 0},
    // retail goods with barcodes
    {241, 14, "Шоколад «Алёнка» 100 г", 120, 0, f_goods, "4600000000017", 0},
    {242, 14, "Батончик «Сникерс»", 95, 0, f_goods, "5000159461122", 0},
    {243, 14, "Жевательная резинка «Орбит»", 75, 0, f_goods, "4009900483670", 0},
    {244, 14, "Салфетки влажные", 90, 0, f_goods, "4601234000039", 0},
    {245, 14, "Шампунь «Чистая линия»", 280, 0, f_goods, "4600702000121", 0},
    {246, 14, "Лак для ногтей", 350, 0, f_goods, "4601234000046", 0},
    {247, 14, "Пакет фирменный", 0, 0, f_goods, "4601234000053", 0},
    // salon materials, written off by the services that use them
    {251, 15, "Краска для волос, туба", 450, 0, f_goods, nullptr, 0},
    {252, 15, "Оксидант 6%, 100 мл", 150, 0, f_goods, nullptr, 0},
    {253, 15, "Гель-лак, флакон", 300, 0, f_goods, nullptr, 0},
};

// One employee: interfaces lists s_interfaces ids and workplaces lists bo_workplace ids 1 to 4,
// and each entry becomes one link row. retired is written as mark_deleted.
struct employee_def {
    int id;
    const char* name;
    const char* password;
    QList<int> interfaces;  // s_interfaces ids
    QList<int> workplaces;
    int retired;
};

}  // namespace

// Returns the 21 demo places in id order: tables 1–16, billiard places 17–19 and salon chairs
// 20–21. Each entry carries id, name, location, service percent, port, position, size and shape,
// in the order bo_demo_place declares them.
QList<bo_demo_place> bo_demo_places() {
    QList<bo_demo_place> out;
    // Main hall: ten tables in three columns; the veranda: six; the billiard
    // room: two round tables and the pool; the salon: two chairs.
    const auto grid = [&out](int first, int last, int location, int service, int columns) {
        for (int n = first; n <= last; ++n) {
            // i restarts at zero for every range, so each hall's grid starts at the top-left
            // corner of its own plan.
            const int i = n - first;
            out.append({n, QStringLiteral("Стол %1").arg(n), location, service, -1, 20 + (i % columns) * 145,
                        20 + (i / columns) * 135, 115, 130, 0});
        }
    };
    // Tables 1–10 in location 1 with service percent -1; with three columns they fill rows of 3,
    // 3, 3 and 1.
    grid(1, 10, 1, -1, 3);
    // Tables 11–16 in location 2 with service percent 0, in two rows of three.
    grid(11, 16, 2, 0, 3);
    // The three billiard places in location 3 are the only places with a port value other than -1
    // (0, 1 and 2), and t_object_tarif ties them to tariffs by these same ids 17–19.
    out.append({17, QStringLiteral("Бильярд 1 (русский)"), 3, 0, 0, 20, 20, 150, 200, 40});
    out.append({18, QStringLiteral("Бильярд 2 (русский)"), 3, 0, 1, 235, 20, 150, 200, 40});
    out.append({19, QStringLiteral("Пул"), 3, 0, 2, 20, 200, 150, 200, 40});
    // The salon chairs in location 4 have fixed positions rather than a grid.
    out.append({20, QStringLiteral("Кресло 1"), 4, 0, -1, 20, 20, 120, 120, 50});
    out.append({21, QStringLiteral("Кресло 2"), 4, 0, -1, 180, 20, 120, 120, 50});
    return out;
}

// Replaces the whole t_object_design table with the demo layout. The DELETE runs first so repeated
// calls don't stack copies, and it removes every row, not only demo ones. Any failure stops at
// once and returns false; rows inserted before that point stay in the table.
bool bo_place_demo_plan(QSqlDatabase db, QString* error) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("DELETE FROM t_object_design"))) {
        // error is optional here: a null pointer just drops the message.
        if (error) *error = q.lastError().text();
        return false;
    }
    for (const bo_demo_place& p : bo_demo_places()) {
        // The statement is prepared again on each pass, and its values are bound by position.
        // status is always the literal '0', and height and width go to object_h and object_w in
        // that order.
        q.prepare(QStringLiteral(
            "INSERT INTO t_object_design (objectid,name,x,y,status,object_h,object_w,object_shape) "
            "VALUES (?,?,?,?,'0',?,?,?)"));
        for (const QVariant& v : QVariantList{p.object_id, p.name, p.x, p.y, p.height, p.width, p.shape})
            q.addBindValue(v);
        if (!q.exec()) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// Clears every row of s_journal, then inserts the eleven fixed bookings on the given day. Like the
// plan, a failure returns at once and keeps the rows already written.
bool bo_place_demo_bookings(QSqlDatabase db, const QDate& day, QString* error) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("DELETE FROM s_journal"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    // The salon's masters (5, 9, 10) and the billiard room (-1): client,
    // times, note and colour ($00BBGGRR).
    const struct {
        int employee, client;
        const char *start, *end, *note, *color;
    } bookings[] = {
        {5, 12, "09:30", "11:00", "Стрижка и укладка", "clMoneyGreen"},
        {5, 14, "12:00", "13:00", "Стрижка женская", "$00F0CAA6"},
        {5, 18, "15:00", "17:30", "Окрашивание, корни", "$00C0C0FF"},
        {9, 11, "10:00", "10:30", "Стрижка мужская", "clMoneyGreen"},
        {9, 17, "11:30", "13:00", "Маникюр с покрытием", "$00F0FBFF"},
        {9, 16, "16:00", "17:00", "Педикюр", "$00F0CAA6"},
        {10, 13, "09:00", "10:00", "Детская стрижка, сын", "$00F0FBFF"},
        {10, 12, "13:30", "15:00", "Маникюр классический", "clMoneyGreen"},
        {10, 14, "18:00", "19:30", "Наращивание ногтей", "$00C0C0FF"},
        {-1, 11, "19:00", "21:00", "Бильярд 1, русский", "clMoneyGreen"},
        {-1, 15, "17:00", "18:00", "Пул, корпоратив", "$00F0CAA6"},
    };
    // Written as yyyy-MM-dd so that appending " HH:mm:00" gives a full timestamp. For a start of
    // "09:30", dtstart becomes the date followed by " 09:30:00". An invalid QDate turns into an
    // empty string, and then only the time part is left.
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto& b : bookings) {
        // objectid is always -1 in the SQL, authorid is always employee 4, dt_j is the day at
        // midnight and idap is the demo point.
        q.prepare(
            QStringLiteral("INSERT INTO s_journal "
                           "(dtstart,dtend,authorid,employeeid,objectid,clientid,dt_j,note,color,idap) "
                           "VALUES (?,?,?,?,-1,?,?,?,?,?)"));
        for (const QVariant& v :
             QVariantList{date + QStringLiteral(" %1:00").arg(QLatin1String(b.start)),
                          date + QStringLiteral(" %1:00").arg(QLatin1String(b.end)), 4, b.employee, b.client,
                          date + QStringLiteral(" 00:00:00"), QString::fromUtf8(b.note),
                          QLatin1String(b.color), int(point_id)})
            q.addBindValue(v);
        if (!q.exec()) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// Seeds the demo account only once: if any bo_workplace row exists the function returns true
// without writing anything. Otherwise every row is written in one store.write callback. That
// callback returns false if any seeder step failed, and err carries the first message out of the
// lambda. Both salts are needed to hash passwords and are recorded in bo_meta at the end.
bool bo_seed_demo(bo_store& store, const QString& pwd_salt, const QString& emp_salt, QString* error) {
    if (store.value(QStringLiteral("SELECT count(*) FROM bo_workplace")).toInt() > 0) return true;
    QString err;
    const bool ok = store.write([&](QSqlDatabase& d) {
        // The stamp is taken once, so every seeded row carries the same change stamp; the chat
        // message reuses it as its time.
        seeder s{store, d, bo_store::stamp_text(store.now()), {}};
        // Point passwords are hashed with pwd_salt only; employee passwords below take both salts.
        const auto point_hash = [&](const char* p) {
            return bo_point_password_hash(pwd_salt, QString::fromUtf8(p));
        };

        // Work places of the account.
        const struct {
            int id;
            const char* login;
            const char* name;
            int cash, bank, inout;
        } wps[] = {{1, "kassa1.demo", "Касса 1", 1, 2, 1},
                   {2, "zal1.demo", "Зал 1", 1, 2, 1},
                   {3, "kuhnya1.demo", "Кухня 1", 1, 2, 1},
                   {4, "salon1.demo", "Салон 1", 1, 2, 1}};
        // bo_workplace is written with plain SQL, not put_row, so these rows get no change stamp
        // and the password is stored as given, not hashed.
        for (const auto& w : wps)
            s.exec(
                QStringLiteral("INSERT INTO bo_workplace (id, login, password, idap, name, cashid, bankid, "
                               "typeinoutid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {w.id, QLatin1String(w.login), QLatin1String(bo_demo_workplace_password), int(point_id),
                 QString::fromUtf8(w.name), w.cash, w.bank, w.inout});

        // Trading point and its settings. Protected actions ask for the
        // manager password; the machine is never shut down after closing.
        QVariantMap ap{{"id", int(point_id)},
                       {"name", "Кафе-салон «Лаванда»"},
                       {"menuid", int(menu_id)},
                       {"cashclientid", int(client_retail)},
                       {"servicepercent", 10},
                       {"useservicepercent", 0},
                       {"printsubord", 1},
                       {"printsubordinfastfood", 1},
                       {"printorder", 1},
                       {"printorderpay", 1},
                       {"zreportonclose", 1},
                       {"useFR", 1},  // the work place's registrar (the emulator unless a real one is set up)
                       {"askCount", 0},
                       {"uselocation", 1},
                       {"usechoosetable", 1},
                       {"askguestcount", 1},
                       {"waitercantakepayment", 0},
                       {"delete_orders", 0},
                       {"useTableDesign", 1},  // waiters work on the hall plan
                       {"SearchInMenu", 1},
                       {"warehouseid", int(warehouse_main)},
                       {"with_gifts", 1},
                       {"giftpaytype", int(pay_gifts)},
                       {"warn_about_remains", 1},
                       {"blockZeroSale", 1},
                       {"useChangePrice", 0},
                       {"alwaysUseNote", 0},
                       {"old_price_id", 0},
                       {"sell_price_id", 0},
                       {"jTimeStart", "2026-01-01 09:00:00"},
                       {"jTimeEnd", "2026-01-01 21:00:00"},
                       {"not_allow_negative_remains_sale", 0},
                       {"defaultFolderDuringAddClient", 0},
                       {"switchOffCompAfterClose", 0},
                       {"rememberAboutDiscount", 1},
                       {"cash_can_change_order", 1},
                       {"choose_price_type_front", 0},
                       {"allowdividepaytype", 1},
                       {"cashid", 1},
                       {"slipid", 2},
                       {"slipclientid", 0},
                       {"cumulativeTypePay", int(pay_deposit)},
                       {"nameForPrint", "Кафе-салон «Лаванда»"},
                       {"infostring", "Спасибо за визит! Ждём вас снова."},
                       {"organisation", "ИП Соколова Анна Викторовна"},
                       {"idpointurv", 1},
                       {"doNotUseMenuDesign", 0},
                       {"useCumulativeSystem", 1},
                       {"useURV", 0},
                       {"buy_price_id", 0}};
        // The six guarded columns get the hash of the manager password. Each also gets a bo_secret
        // entry of kind "point", so bo_apply_salts can rehash it when pwd_salt changes.
        const char* guarded[] = {"pwdreturn", "pwdReportRemains", "pwdDiscount",
                                 "pwdrefuse", "pwdorderunlock",   "pwdDivide"};
        for (const char* col : guarded) {
            ap.insert(QLatin1String(col), point_hash(bo_demo_manager_password));
            s.secret("s_automated_point", point_id, col, "point", QLatin1String(bo_demo_manager_password));
        }
        // The other password columns are set to an empty string explicitly, not left out of the
        // row.
        for (const char* col : {"pwdexit", "pwdReportItogoviyReport", "pwdReportAktReal", "pwdservicepercent",
                                "pwdclient", "pwdDeleteFromOrder", "pwdChangePrice", "pwdStopList"})
            ap.insert(QLatin1String(col), QString());
        // The first put that goes through the seeder; the bo_workplace execs above already used
        // it, so an error from them makes this and every later call return false.
        s.put("s_automated_point", ap);
        // A second point of the account that takes delivery requests.
        s.put("s_automated_point", {{"id", 2},
                                    {"name", "Лаванда — доставка"},
                                    {"menuid", int(menu_id)},
                                    {"cashclientid", int(client_retail)},
                                    {"nameForPrint", "Лаванда — доставка"},
                                    {"warehouseid", int(warehouse_main)}});

        s.put("s_warehouse", {{"id", int(warehouse_main)}, {"name", "Основной склад"}});
        s.put("s_warehouse", {{"id", int(warehouse_bar)}, {"name", "Склад бара"}});
        // Matches idpointurv = 1 in the point settings.
        s.put("s_pointurv", {{"id", 1}, {"id_location", 1}});

        // Interfaces, employees, their work places and rights.
        const struct {
            int id;
            const char* name;
            int value;
        } interfaces[] = {{1, "Кассир", 2},       {2, "Официант", 3},
                          {3, "Режим продаж", 4}, {4, "Администратор зала", 5},
                          {5, "Салон", 6},        {6, "Регистрация чеков", 7},
                          {7, "Повар", 8},        {8, "Бильярд", 11},
                          {9, "Заявки", 12}};
        for (const auto& i : interfaces)
            s.put("s_interfaces", {{"id", i.id}, {"name", QString::fromUtf8(i.name)}, {"value", i.value}});
        // Employee 8 is the only retired one (mark_deleted 1). bo_place_demo_bookings books
        // employees 5, 9 and 10 and uses employee 4 as author.
        const employee_def employees[] = {
            {1, "Иванова Мария", "1111", {1}, {1, 4}, 0},
            {2, "Петров Алексей", "2222", {2}, {1, 2}, 0},
            {3, "Сидоров Николай", "3333", {7}, {3}, 0},
            {4, "Кузнецова Ольга", "4444", {4}, {1, 2}, 0},
            {5, "Смирнова Анна", "5555", {5, 6}, {1, 4}, 0},
            {6, "Волков Дмитрий", "6666", {8}, {1, 2}, 0},
            {7, "Морозова Елена", "7777", {1, 2}, {1, 2}, 0},
            {8, "Орлова Ксения", "8888", {2}, {2}, 1},
            // The salon's two more masters: each sells and registers receipts.
            {9, "Белкина Виктория", "5556", {5, 6}, {1, 4}, 0},
            {10, "Громова Алина", "5557", {5, 6}, {1, 4}, 0},
            {11, "Соколов Артём", "1212", {9}, {1, 2}, 0},
        };
        // Link ids count up across all employees, so every link row gets its own id. Example:
        // employees 1–4 have one interface each (ids 1–4), and employee 5 has two, which take ids
        // 5 and 6; the interface links end at id 15 and the workplace links at id 20.
        int link = 0;
        int link_wp = 0;
        for (const employee_def& e : employees) {
            // Percentages depend on the employee id alone. Employee 5 gets 10, 30 and 5; ids 9, 10
            // and 11 get 0, 10 and 40 (11 falls under id >= 9 too); everyone else gets zeros.
            s.put("s_employee",
                  {{"id", e.id},
                   {"name", QString::fromUtf8(e.name)},
                   {"password", bo_employee_password_hash(emp_salt, pwd_salt, QLatin1String(e.password))},
                   {"isuser", 1},
                   {"mark_deleted", e.retired},
                   {"e_servicepercent", e.id == 5 ? 10 : 0},
                   {"e_itempercent", e.id == 5 ? 30 : (e.id >= 9 ? 10 : 0)},
                   {"e_itemservicepercent", e.id == 5 ? 5 : (e.id >= 9 ? 40 : 0)}});
            // The plain password goes to bo_secret under kind "employee", which tells
            // bo_apply_salts to use the two-salt employee hash.
            s.secret("s_employee", e.id, "password", "employee", QLatin1String(e.password));
            for (int i : e.interfaces)
                s.put("t_employee_interface", {{"id", ++link}, {"employeeid", e.id}, {"rollid", i}});
            for (int w : e.workplaces)
                s.put("t_employee_workplace", {{"id", ++link_wp}, {"employeeid", e.id}, {"wpid", w}});
        }
        // Rights rows: the hall administrator may do everything, the cashier
        // all but refusals, unlocking, returns and the hall plan ("Нет прав!").
        // Everybody else, the waiter first, has no row and so is asked the
        // manager password for the guarded actions (discount, refusal,
        // unlocking, split, return, remains report).
        const QStringList cashier_denied = {"can_refuse_row", "can_unblock_order", "can_return",
                                            "can_object_design"};
        // Two rows of rights: row 1 for employee 4 and row 2 for employee 1. No other employee
        // gets a row.
        const struct {
            int id;
            int emp;
        } rights[] = {{1, 4}, {2, 1}};
        for (const auto& r : rights) {
            QVariantMap row{{"id", r.id}, {"empid", r.emp}};
            // Each tag from bo_right_tags is a column of the row, so the row gets exactly the
            // columns that function lists.
            for (const QString& tag : bo_right_tags())
                row.insert(tag, r.emp == 1 && cashier_denied.contains(tag) ? 0 : 1);
            s.put("t_employee_front_rights", row);
        }
        // Service shares of employee 5 only, for the hair items 201–205 and the nail items
        // 211–213; item 214 and the billiard items have no share.
        const struct {
            int item;
            int percent;
        } salon_shares[] = {{201, 40}, {202, 40}, {203, 35}, {204, 40},
                            {205, 40}, {211, 45}, {212, 45}, {213, 45}};
        int share_id = 0;
        for (const auto& sh : salon_shares)
            s.put("t_employee_item_service",
                  {{"id", ++share_id}, {"empid", 5}, {"itemid", sh.item}, {"percent", sh.percent}});

        // Units, printers, subdivisions, payment types, cash-flow items, price types.
        const char* units[] = {"шт", "кг", "порц", "л", "час"};
        // The bound of 5 must stay equal to the length of units, and the ids come out as index
        // plus one, matching the unit_* values.
        for (int i = 0; i < 5; ++i)
            s.put("s_units_of_measurement", {{"id", i + 1}, {"name", QString::fromUtf8(units[i])}});
        s.put("s_printers", {{"id", 1}, {"name", "Кухня"}, {"sysname", "kitchen"}});
        s.put("s_printers", {{"id", 2}, {"name", "Бар"}, {"sysname", "bar"}});
        s.put("s_printers", {{"id", 3}, {"name", "Касса"}, {"sysname", "cash"}});
        // The hot and cold subdivisions both print to printer 1; the bar prints to printer 2.
        s.put("s_subdivision", {{"id", int(sub_hot)}, {"name", "Горячий цех"}, {"printerid", 1}});
        s.put("s_subdivision", {{"id", int(sub_bar)}, {"name", "Бар"}, {"printerid", 2}});
        s.put("s_subdivision", {{"id", int(sub_cold)}, {"name", "Холодный цех"}, {"printerid", 1}});
        // These ids match the pay_* values used by the point settings and by the discounts.
        s.put("s_types_of_payment", {{"id", int(pay_cash)}, {"name", "Наличные"}});
        s.put("s_types_of_payment", {{"id", int(pay_card)}, {"name", "Банковская карта"}});
        s.put("s_types_of_payment", {{"id", int(pay_deposit)}, {"name", "Депозит"}});
        s.put("s_types_of_payment", {{"id", int(pay_gifts)}, {"name", "Подарочные баллы"}});
        // Written with ids 1–5 in array order; each work place uses typeinoutid 1.
        const char* inouts[] = {"Размен", "Инкассация", "Хозяйственные расходы", "Оплата поставщику",
                                "Возврат подотчётных сумм"};
        for (int i = 0; i < 5; ++i)
            s.put("s_type_inout", {{"id", i + 1}, {"name", QString::fromUtf8(inouts[i])}});
        // Type 3 is the price type linked to staff client 16, and types 1 and 2 are linked to
        // client 15 further down.
        s.put("s_prices_types", {{"id", 1}, {"name", "Розничная"}});
        s.put("s_prices_types", {{"id", 2}, {"name", "Оптовая"}});
        s.put("s_prices_types", {{"id", 3}, {"name", "Для сотрудников"}});
        const char* statuses[] = {"Новая", "Принята", "Доставляется", "Выполнена", "Отменена"};
        for (int i = 0; i < 5; ++i)
            s.put("s_request_status", {{"id", i + 1}, {"name", QString::fromUtf8(statuses[i])}});

        // Catalogue and the menu (menu rows share the ids of their items).
        s.put("s_menu", {{"id", int(menu_id)}, {"name", "Основное меню"}});
        // Each group becomes an s_items group row and a menu row with the same id, so menu rows
        // and items can be matched by id.
        for (const group_def& g : k_groups) {
            const QString name = QString::fromUtf8(g.name);
            s.put("s_items", {{"id", g.id},
                              {"parentid", g.parent},
                              {"isgroup", 1},
                              {"name", name},
                              {"price", 0.0},
                              {"weight", 0},
                              {"isservice", 0},
                              {"complex", 0},
                              {"i_printer", 0},
                              {"i_useInMenu", 1},
                              {"mark_deleted", 0},
                              {"plu", 0}});
            s.put("t_menu_items", {{"id", g.id},
                                   {"menuid", int(menu_id)},
                                   {"parentid", g.parent},
                                   {"isgroup", 1},
                                   {"itemid", g.id},
                                   {"name", name},
                                   {"price", 0.0},
                                   {"printer", 0},
                                   {"mark_deleted", 0}});
        }
        // s_shtrih ids count up only for items that have a barcode, and the extra mineral-water
        // package below takes the next one.
        int shtrih_id = 0;
        for (const item_def& it : k_items) {
            const QString name = QString::fromUtf8(it.name);
            const bool retired = it.flags & f_retired;
            // articul is "A-" plus the id, and idout is "EXT" plus the id padded to five digits,
            // so item 101 gets EXT00101. The flag bits become separate 0/1 columns.
            s.put("s_items", {{"id", it.id},
                              {"parentid", it.group},
                              {"isgroup", 0},
                              {"name", name},
                              {"price", it.price},
                              {"articul", QStringLiteral("A-%1").arg(it.id)},
                              {"mainShtrih", it.barcode ? QVariant(QLatin1String(it.barcode)) : QVariant()},
                              {"idout", QStringLiteral("EXT%1").arg(it.id, 5, 10, QLatin1Char('0'))},
                              {"plu", it.plu},
                              {"weight", (it.flags & f_weight) ? 1 : 0},
                              {"isservice", (it.flags & f_service) ? 1 : 0},
                              {"complex", (it.flags & f_combo) ? 1 : 0},
                              {"description", QVariant()},
                              {"i_printer", it.printer},
                              {"i_useInMenu", 1},
                              {"mark_deleted", retired ? 1 : 0}});
            // The menu row repeats the item's name, price and printer, and carries the retired
            // flag as mark_deleted.
            s.put("t_menu_items", {{"id", it.id},
                                   {"menuid", int(menu_id)},
                                   {"parentid", it.group},
                                   {"isgroup", 0},
                                   {"itemid", it.id},
                                   {"name", name},
                                   {"price", it.price},
                                   {"printer", it.printer},
                                   {"mark_deleted", retired ? 1 : 0}});
            // The unit is kilograms for weighed items and pieces for all others; the barcode row
            // copies the item's price.
            if (it.barcode)
                s.put("s_shtrih", {{"id", ++shtrih_id},
                                   {"itemid", it.id},
                                   {"shtrih", QLatin1String(it.barcode)},
                                   {"measureid", (it.flags & f_weight) ? int(unit_kg) : int(unit_piece)},
                                   {"price", it.price},
                                   {"mark_deleted", 0}});
            // The PLU number is used as the s_items_plu id, so two items with the same PLU would
            // clash.
            if (it.plu > 0) s.put("s_items_plu", {{"id", it.plu}, {"item_id", it.id}});
            // Goods have stock; kitchen and bar dishes and the combo lunches
            // have the portions prepared for the day, so a sale warns only
            // when they run out.
            const bool dish =
                !(it.flags & (f_goods | f_service | f_retired)) && (it.printer != 0 || (it.flags & f_combo));
            // Dishes get 40 portions in the main warehouse, counted in pieces.
            if (dish)
                s.exec(QStringLiteral(
                           "INSERT INTO bo_remains (item_id, warehouseid, quantity, measureid) VALUES (?, "
                           "?, ?, ?)"),
                       {it.id, int(warehouse_main), 40.0, int(unit_piece)});
            if (it.flags & f_goods) {
                // Item 157 gets only 2 units, weighed goods get 12.5 kg, and other goods get 48
                // pieces. This includes the salon materials 251–253, which are flagged as goods.
                const double qty = it.id == 157 ? 2 : ((it.flags & f_weight) ? 12.5 : 48);
                s.exec(QStringLiteral(
                           "INSERT INTO bo_remains (item_id, warehouseid, quantity, measureid) VALUES (?, "
                           "?, ?, ?)"),
                       {it.id, int(warehouse_main), qty,
                        (it.flags & f_weight) ? int(unit_kg) : int(unit_piece)});
            }
        }
        // A second package unit of mineral water: a pack of six.
        s.put("s_shtrih", {{"id", ++shtrih_id},
                           {"itemid", 155},
                           {"shtrih", "4601234000060"},
                           {"measureid", int(unit_piece)},
                           {"price", 600.0},
                           {"mark_deleted", 0}});

        // Notes: general, for a group and for one item.
        const struct {
            int id;
            const char* name;
            int item;
        } notes[] = {
            {1, "Без лука", 0},           {2, "Поострее", 0},          {3, "Подать позже", 0},
            {4, "С собой", -2},           {5, "Без сахара", 5},        {6, "На растительном молоке", 5},
            {7, "Прожарка средняя", 110}, {8, "Прожарка полная", 110}, {9, "Соус отдельно", 1}};
        for (const auto& n : notes)
            s.put("s_note", {{"id", n.id}, {"name", QString::fromUtf8(n.name)}, {"itemid", n.item}});

        // Combos.
        const struct {
            int id, item;
            const char* name;
            double price;
            int min, max, def;
        } combo_groups[] = {{1, 181, "Суп", 0, 1, 1, 1},
                            {2, 181, "Горячее", 0, 1, 1, 4},
                            {3, 181, "Напиток", 0, 1, 1, 7},
                            {4, 182, "Основное блюдо", 0, 1, 1, 10},
                            {5, 182, "Десерт или напиток", 0, 1, 2, 12}};
        for (const auto& g : combo_groups)
            s.put("s_combo_groups", {{"id", g.id},
                                     {"itemid", g.item},
                                     {"name", QString::fromUtf8(g.name)},
                                     {"price", g.price},
                                     {"mincount", g.min},
                                     {"maxcount", g.max},
                                     {"defaultitem", g.def}});
        // group is an s_combo_groups id. Most options cost 0; options 3, 6, 9 and 14 carry a price
        // (40, 60, 50, 20), and printer repeats the subdivision of the item.
        const struct {
            int id, group, item;
            double price;
            int printer;
        } combo_items[] = {{1, 1, 131, 0, sub_hot},  {2, 1, 133, 0, sub_hot},  {3, 1, 135, 40, sub_hot},
                           {4, 2, 103, 0, sub_hot},  {5, 2, 106, 0, sub_hot},  {6, 2, 105, 60, sub_hot},
                           {7, 3, 151, 0, sub_bar},  {8, 3, 152, 0, sub_bar},  {9, 3, 143, 50, sub_bar},
                           {10, 4, 106, 0, sub_hot}, {11, 4, 166, 0, sub_hot}, {12, 5, 165, 0, sub_cold},
                           {13, 5, 152, 0, sub_bar}, {14, 5, 147, 20, sub_bar}};
        for (const auto& c : combo_items)
            s.put("s_combo_items", {{"id", c.id},
                                    {"idcombogroup", c.group},
                                    {"itemid", c.item},
                                    {"price", c.price},
                                    {"printer", c.printer}});

        // Price types and time prices ("happy hours" on coffee).
        const struct {
            int id, item, type;
            double price;
        } prices[] = {{1, 101, 3, 360}, {2, 103, 3, 310}, {3, 143, 3, 150}, {4, 144, 3, 170},
                      {5, 155, 2, 90},  {6, 156, 2, 130}, {7, 241, 2, 95}};
        for (const auto& p : prices)
            s.put("r_prices_types", {{"id", p.id},
                                     {"itemid", p.item},
                                     {"pricetypeid", p.type},
                                     {"price", p.price},
                                     {"dt", "2026-01-01 00:00:00"}});
        // Client 16, in the staff folder, gets type 3; client 15 is linked to both type 2 and type
        // 1.
        s.put("s_prices_types_link", {{"id", 1}, {"pricetypeid", 3}, {"clientid", 16}});
        s.put("s_prices_types_link", {{"id", 2}, {"pricetypeid", 2}, {"clientid", 15}});
        s.put("s_prices_types_link", {{"id", 3}, {"pricetypeid", 1}, {"clientid", 15}});
        // The time window holds on the five days "one" to "five" and not on "six" or "seven",
        // between 15:00 and 17:00. Items 143 and 144 then cost 170 and 190 instead of 220 and 240.
        s.put("s_time_price", {{"id", 1},
                               {"datebegin", "2026-01-01 00:00:00"},
                               {"dateend", "2030-12-31 23:59:59"},
                               {"timestart", "15:00:00"},
                               {"timeend", "17:00:00"},
                               {"one", 1},
                               {"two", 1},
                               {"three", 1},
                               {"four", 1},
                               {"five", 1},
                               {"six", 0},
                               {"seven", 0}});
        s.put("t_time_price_ap", {{"id", 1}, {"timepriceid", 1}, {"idautomatedpoint", int(point_id)}});
        s.put("t_time_price_items", {{"id", 1}, {"timepriceid", 1}, {"itemid", 143}, {"price", 170.0}});
        s.put("t_time_price_items", {{"id", 2}, {"timepriceid", 1}, {"itemid", 144}, {"price", 190.0}});

        // Halls, tables, billiard places and their tariffs.
        const char* halls[] = {"Основной зал", "Летняя веранда", "Бильярдная", "Салон красоты"};
        for (int i = 0; i < 4; ++i)
            s.put("s_location",
                  {{"id", i + 1}, {"name", QString::fromUtf8(halls[i])}, {"pointid", int(point_id)}});
        // s_objects is filled from the same list as bo_place_demo_plan, so plan shapes and object
        // rows share ids 1–21.
        for (const bo_demo_place& p : bo_demo_places())
            s.put("s_objects", {{"id", p.object_id},
                                {"name", p.name},
                                {"locationid", p.location_id},
                                {"servicepercent", p.service_percent},
                                {"pos_port", p.pos_port}});
        // Tariff 1 belongs to item 221 and tariff 2 to item 222, each with a 60-minute default
        // interval and a default price equal to the item's price.
        s.put("s_tarifs", {{"id", 1},
                           {"itemid", 221},
                           {"dtstart", "2026-01-01 00:00:00"},
                           {"interval_default", 60},
                           {"price_default", 800.0}});
        s.put("s_tarifs", {{"id", 2},
                           {"itemid", 222},
                           {"dtstart", "2026-01-01 00:00:00"},
                           {"interval_default", 60},
                           {"price_default", 600.0}});
        // weekday 1 sets Monday to Friday and clears the weekend; weekday 0 does the reverse
        // through 1 - weekday. Example: row 4 bills tariff 2 at 250 per 30 minutes on weekdays,
        // and row 5 bills 700 per 60 minutes at weekends.
        const struct {
            int id, tarif, interval;
            double price;
            int weekday;
            const char *from, *to;
        } tariffs[] = {{1, 1, 60, 600, 1, "10:00:00", "17:59:59"},
                       {2, 1, 60, 800, 1, "18:00:00", "23:59:59"},
                       {3, 1, 60, 900, 0, "10:00:00", "23:59:59"},
                       {4, 2, 30, 250, 1, "10:00:00", "23:59:59"},
                       {5, 2, 60, 700, 0, "10:00:00", "23:59:59"}};
        for (const auto& t : tariffs)
            s.put("t_tarifs", {{"id", t.id},
                               {"tarifid", t.tarif},
                               {"interval", t.interval},
                               {"price", t.price},
                               {"mon", t.weekday},
                               {"tue", t.weekday},
                               {"wed", t.weekday},
                               {"thu", t.weekday},
                               {"fri", t.weekday},
                               {"sat", 1 - t.weekday},
                               {"sun", 1 - t.weekday},
                               {"timeStart_tar", QLatin1String(t.from)},
                               {"timeEnd_tar", QLatin1String(t.to)}});
        // Places 17 and 18 use tariff 1 and place 19 uses tariff 2.
        s.put("t_object_tarif", {{"id", 1}, {"tarifid", 1}, {"idobject", 17}});
        s.put("t_object_tarif", {{"id", 2}, {"tarifid", 1}, {"idobject", 18}});
        s.put("t_object_tarif", {{"id", 3}, {"tarifid", 2}, {"idobject", 19}});

        // Clients: folders, cards, birthdays.
        const struct {
            int id, parent, group;
            const char *name, *phone, *card, *birthday;
        } clients[] = {
            {folder_regulars, 0, 1, "Постоянные гости", nullptr, nullptr, nullptr},
            {folder_staff, 0, 1, "Сотрудники", nullptr, nullptr, nullptr},
            {folder_corporate, 0, 1, "Корпоративные клиенты", nullptr, nullptr, nullptr},
            {client_retail, 0, 0, "Розничный покупатель", nullptr, nullptr, nullptr},
            {11, folder_regulars, 0, "Ковалёв Игорь Петрович", "+7 (912) 345-67-89", "100001",
             "1985-03-14 00:00:00"},
            {12, folder_regulars, 0, "Лебедева Светлана Андреевна", "+7 (903) 111-22-33", "100002",
             "1990-07-02 00:00:00"},
            {13, folder_regulars, 0, "Орлов Максим Сергеевич", "+7 (926) 555-44-11", "100003",
             "1978-11-23 00:00:00"},
            {14, folder_regulars, 0, "Никитина Дарья Олеговна", "+7 (915) 700-80-90", "100004",
             "2000-02-29 00:00:00"},
            {15, folder_corporate, 0, "ООО «Вектор»", "+7 (495) 123-45-67", "200001", nullptr},
            {16, folder_staff, 0, "Зайцева Ирина", "+7 (999) 000-11-22", "300001", "1995-05-05 00:00:00"},
            {17, 0, 0, "Фёдоров Павел", "+7 (912) 300-30-30", "100005", nullptr},
            {18, folder_regulars, 0, "Белова Марина", "+7 (917) 222-33-44", nullptr, "1988-12-14 00:00:00"},
        };
        // Folders get a null address and every other client the same city; phone, card and
        // birthday become null when the pointer is null.
        for (const auto& c : clients)
            s.put("s_clients",
                  {{"id", c.id},
                   {"parentid", c.parent},
                   {"isgroup", c.group},
                   {"name", QString::fromUtf8(c.name)},
                   {"phone", c.phone ? QVariant(QString::fromUtf8(c.phone)) : QVariant()},
                   {"address", c.group ? QVariant() : QVariant(QStringLiteral("г. Екатеринбург"))},
                   {"info", QVariant()},
                   {"shtrih", c.card ? QVariant(QLatin1String(c.card)) : QVariant()},
                   {"birthday", c.birthday ? QVariant(QLatin1String(c.birthday)) : QVariant()},
                   {"mark_deleted", 0}});

        // Discounts: percent, sum, cumulative levels, certificate, deposit,
        // gifts, staff and a lunch-time discount with a time window.
        struct discount_def {
            int id;
            const char* name;
            int percent;
            QVariantMap extra;
            QList<int> clients;
        };
        // A client listed under discount_sum, discount_certificate and no folder is client 17;
        // clients 11 and 12 are the only ones with the deposit discount.
        const QList<discount_def> discounts = {
            {discount_regular, "Постоянный гость 5%", 5, {}, {folder_regulars}},
            {discount_sum, "Скидка 300 рублей", 0, {{"useSumDiscount", 1}, {"sumvalue", 300.0}}, {17}},
            {3,
             "Накопительная 3%",
             3,
             {{"useCumulativeDiscount", 1}, {"sumForCumulativeDiscount", 10000.0}},
             {folder_regulars}},
            {4,
             "Накопительная 5%",
             5,
             {{"useCumulativeDiscount", 1}, {"sumForCumulativeDiscount", 30000.0}},
             {folder_regulars}},
            {5,
             "Накопительная 7%",
             7,
             {{"useCumulativeDiscount", 1}, {"sumForCumulativeDiscount", 60000.0}},
             {folder_regulars}},
            {discount_certificate,
             "Оплата сертификатом",
             0,
             {{"usecertificates", 1}, {"certificateid", 1}},
             // Not the retail customer: a client's only discount is taken at
             // once, and every walk-in order would start with a certificate check.
             {17}},
            {discount_deposit,
             "Депозит",
             0,
             {{"useCumulativeSystemInCafe", 1},
              {"useCumulativeSystemInFastFood", 1},
              {"usebalanceincafe", 1},
              {"usebalanceinfastfood", 1}},
             {11, 12}},
            {discount_gifts,
             "Подарки за баллы",
             0,
             {{"usegiftsincafe", 1}, {"usegiftsinfastfood", 1}},
             {folder_regulars}},
            {discount_staff, "Сотрудникам 20%", 20, {{"usePositionDiscount", 1}}, {folder_staff}},
            {discount_lunch, "Обеденная 10%", 10, {}, {folder_corporate}},
        };
        int dc = 0;
        int dap = 0;
        for (const discount_def& dd : discounts) {
            // Defaults that switch every special mode off. The columns in extra are inserted
            // afterwards and replace them.
            QVariantMap row{{"id", dd.id},
                            {"name", QString::fromUtf8(dd.name)},
                            {"percentvalue", dd.percent},
                            {"servicepercent", 0},
                            {"usediscountsincafe", 1},
                            {"usediscountsinfastfood", 1},
                            {"useserviceincafe", 0},
                            {"useserviceinfastfood", 0},
                            {"usePositionDiscount", 0},
                            {"usecertificates", 0},
                            {"useCumulativeDiscount", 0},
                            {"useSumDiscount", 0},
                            {"usegiftsincafe", 0},
                            {"usegiftsinfastfood", 0},
                            {"usebalanceincafe", 0},
                            {"usebalanceinfastfood", 0},
                            {"useCumulativeSystemInCafe", 0},
                            {"useCumulativeSystemInFastFood", 0},
                            {"certificateid", 0},
                            {"sumForCumulativeDiscount", 0.0},
                            {"sumvalue", 0.0}};
            // Example: for discount_sum, useSumDiscount becomes 1 and sumvalue 300 while
            // percentvalue stays 0. For the three cumulative levels, only the threshold and the
            // flag change.
            for (auto it = dd.extra.begin(); it != dd.extra.end(); ++it) row.insert(it.key(), it.value());
            s.put("s_discount", row);
            // Link ids count up across all discounts, as the employee links do, and each discount
            // gets exactly one point link to point 1.
            for (int c : dd.clients)
                s.put("t_discount_clients", {{"id", ++dc}, {"discountid", dd.id}, {"clientid", c}});
            s.put("t_discount_ap", {{"id", ++dap}, {"discountid", dd.id}, {"apid", int(point_id)}});
        }
        // The staff discount does not apply to certificates; drinks get less.
        s.put("t_discount_items", {{"id", 1},
                                   {"discountid", int(discount_staff)},
                                   {"itemid", 13},
                                   {"discountpercent", 0},
                                   {"servicepercent", 0}});
        s.put("t_discount_items", {{"id", 2},
                                   {"discountid", int(discount_staff)},
                                   {"itemid", 4},
                                   {"discountpercent", 10},
                                   {"servicepercent", 0}});
        // The lunch discount holds on the five days "one" to "five", between 12:00 and 15:00.
        s.put("t_discount_time", {{"id", 1},
                                  {"discountid", int(discount_lunch)},
                                  {"datebegin", "2026-01-01 00:00:00"},
                                  {"dateend", "2030-12-31 23:59:59"},
                                  {"timestart", "12:00:00"},
                                  {"timeend", "15:00:00"},
                                  {"one", 1},
                                  {"two", 1},
                                  {"three", 1},
                                  {"four", 1},
                                  {"five", 1},
                                  {"six", 0},
                                  {"seven", 0}});

        // Certificates: kinds and a few numbered cards.
        s.put("s_certificates", {{"id", 1}, {"itemid", 231}, {"sum", 1000.0}});
        s.put("s_certificates", {{"id", 2}, {"itemid", 232}, {"sum", 3000.0}});
        s.put("s_certificates", {{"id", 3}, {"itemid", 233}, {"sum", 5000.0}});
        // kind is the s_certificates id above; the status strings are stored as written.
        const struct {
            int kind;
            const char *code, *status;
        } cards[] = {{1, "2900000010001", "new"}, {1, "2900000010002", "new"},  {1, "2900000010003", "sold"},
                     {2, "2900000030001", "new"}, {2, "2900000030002", "sold"}, {3, "2900000050001", "used"}};
        // bo_certificate rows are inserted without an id.
        for (const auto& c : cards)
            s.exec(QStringLiteral("INSERT INTO bo_certificate (kind, barcode, status) VALUES (?, ?, ?)"),
                   {c.kind, QLatin1String(c.code), QLatin1String(c.status)});

        // Gift levels.
        s.put("s_giftlevels", {{"id", 1},
                               {"name", "Десерт в подарок"},
                               {"pointscount", 100.0},
                               {"leveltype", 0},
                               {"leveldiscountid", int(discount_gifts)},
                               {"itemid", 0},
                               {"itemcount", QVariant()}});
        s.put("s_giftlevels", {{"id", 2},
                               {"name", "Напиток в подарок"},
                               {"pointscount", 50.0},
                               {"leveltype", 0},
                               {"leveldiscountid", int(discount_gifts)},
                               {"itemid", 0},
                               {"itemcount", QVariant()}});
        s.put("s_giftlevels", {{"id", 3},
                               {"name", "Каждый шестой капучино"},
                               {"pointscount", 0.0},
                               {"leveltype", 1},
                               {"leveldiscountid", int(discount_gifts)},
                               {"itemid", 143},
                               {"itemcount", 5.0}});
        // level is an s_giftlevels id: level 1 offers items 161 or 162, level 2 offers 151 or 153,
        // and level 3 offers 143.
        const struct {
            int id, level, item;
        } gifts[] = {{1, 1, 161}, {2, 1, 162}, {3, 2, 151}, {4, 2, 153}, {5, 3, 143}};
        for (const auto& g : gifts)
            s.put("s_gifts", {{"id", g.id}, {"levelid", g.level}, {"itemid", g.item}, {"quantity", 1.0}});

        // Balances: points and deposits, purchase sums for the cumulative levels.
        const struct {
            int id, client;
            double points, deposit;
        } balances[] = {{1, 11, 150, 5000}, {2, 12, 60, 1200}, {3, 13, 20, 0}};
        for (const auto& b : balances)
            s.put("d_balance", {{"id", b.id},
                                {"clientid", b.client},
                                {"employeeid", 4},
                                {"orderid", 0},
                                {"points", b.points},
                                {"deposit", b.deposit},
                                {"dt", "2026-12-01 12:00:00"}});
        // Purchase sums compared with the cumulative thresholds of 10000, 30000 and 60000. Client
        // 11 at 35000 passes the first two, client 13 at 65000 passes all three, client 12 at
        // 12000 only the first, and client 14 at 4000 none.
        const struct {
            int id, client;
            double sum;
        } sums[] = {{1, 11, 35000}, {2, 12, 12000}, {3, 13, 65000}, {4, 14, 4000}};
        for (const auto& c : sums)
            s.put("r_client_sum",
                  {{"id", c.id}, {"clientid", c.client}, {"idap", int(point_id)}, {"summa", c.sum}});

        s.put("chat", {{"id", 1},
                       {"from_ap", 0},
                       {"to_ap", int(point_id)},
                       {"from_employee", 0},
                       {"to_employee", 0},
                       {"msg", "Добро пожаловать в демо-аккаунт!"},
                       {"dt", s.stamp}});

        // The salts are stored so bo_apply_salts can tell whether the hashes already match the
        // salts it is given.
        s.exec(QStringLiteral("INSERT OR REPLACE INTO bo_meta (key, value) VALUES ('pwd_salt', ?)"),
               {pwd_salt});
        s.exec(QStringLiteral("INSERT OR REPLACE INTO bo_meta (key, value) VALUES ('emp_salt', ?)"),
               {emp_salt});
        // The seeder lives inside the lambda, so its error is copied out before it goes away; the
        // lambda's result is what store.write gets.
        err = s.error;
        return s.error.isEmpty();
    });
    // A write that fails with an empty seeder error still reports a generic message.
    if (!ok) *error = err.isEmpty() ? QStringLiteral("cannot seed the demo account") : err;
    return ok;
}

// Rehashes every stored password for a new pair of salts. If both stored salts already match,
// nothing is written. Otherwise every bo_secret entry is hashed again and written back with a
// fresh change stamp, and the new salts are saved last, in the same write callback. A failed step
// returns false, which leaves the old salts recorded.
bool bo_apply_salts(bo_store& store, const QString& pwd_salt, const QString& emp_salt, QString* error) {
    if (store.meta(QStringLiteral("pwd_salt")) == pwd_salt &&
        store.meta(QStringLiteral("emp_salt")) == emp_salt)
        return true;
    const bool ok = store.write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        // Only a SELECT over bo_secret; each row gives table, row id, column, kind and plain text
        // by position.
        if (!bo_store::exec(q, QStringLiteral("SELECT tbl, row_id, col, kind, plain FROM bo_secret")))
            return false;
        while (q.next()) {
            const QString table = q.value(0).toString();
            const QString column = q.value(2).toString();
            const bo_table* t = bo_find_table(table);
            // Entries whose table is unknown to bo_find_table, or whose column that table doesn't
            // list, are skipped. Only names known to the table list are spliced into the UPDATE
            // text.
            if (!t || !t->columns.contains(column)) continue;
            const QString plain = q.value(4).toString();
            // kind "employee" takes the two-salt employee hash; every other kind, including the
            // seed's "point", takes the point hash.
            const QString hash = q.value(3).toString() == QLatin1String("employee")
                                     ? bo_employee_password_hash(emp_salt, pwd_salt, plain)
                                     : bo_point_password_hash(pwd_salt, plain);
            // A second query object, so the SELECT in q can keep stepping while each update runs.
            // Each update takes a new stamp from next_stamp for its table.
            QSqlQuery u(d);
            if (!bo_store::exec(u,
                                QStringLiteral("UPDATE %1 SET %2=?, dt_edit=? WHERE id=?")
                                    .arg(table, bo_column_sql(column)),
                                {hash, store.next_stamp(d, table), q.value(1)}))
                return false;
        }
        // Written after all rehashing, so an earlier failure returns false before the salts
        // change.
        return store.set_meta(d, QStringLiteral("pwd_salt"), pwd_salt) &&
               store.set_meta(d, QStringLiteral("emp_salt"), emp_salt);
    });
    if (!ok) *error = QStringLiteral("cannot apply the password salts");
    return ok;
}

// Tops up the generated items until there are count of them; it never removes any. have is used as
// the index of the next item, on the assumption that earlier calls filled the id range without
// gaps. Example: with count 500 and have 200, items 200–499 get ids 100200–100499.
bool bo_generate_items(bo_store& store, int count, QString* error) {
    const int have =
        store.value(QStringLiteral("SELECT count(*) FROM s_items WHERE id>=?"), {int(generated_items_first)})
            .toInt();
    // Nothing to do when enough rows exist, including a count of zero or below.
    if (have >= count) return true;
    static const char* const kinds[] = {"Салат",  "Суп",     "Пирог", "Напиток",
                                        "Десерт", "Закуска", "Соус",  "Гарнир"};
    const bool ok = store.write([&](QSqlDatabase& d) {
        // One stamp from next_stamp for s_items serves every row of this call, including the menu
        // and barcode rows.
        seeder s{store, d, store.next_stamp(d, QStringLiteral("s_items")), {}};
        // The group row and its menu row are written only on the first call, when no generated
        // item exists yet.
        if (have == 0) {
            const QString name = QStringLiteral("Расширенный ассортимент");
            s.put("s_items", {{"id", int(generated_items_group)},
                              {"parentid", 0},
                              {"isgroup", 1},
                              {"name", name},
                              {"price", 0.0},
                              {"i_useInMenu", 1},
                              {"mark_deleted", 0}});
            s.put("t_menu_items", {{"id", int(generated_items_group)},
                                   {"menuid", int(menu_id)},
                                   {"parentid", 0},
                                   {"isgroup", 1},
                                   {"itemid", int(generated_items_group)},
                                   {"name", name},
                                   {"price", 0.0},
                                   {"printer", 0},
                                   {"mark_deleted", 0}});
        }
        // Barcode row ids continue after the current largest s_shtrih id; the n-th new item takes
        // first_shtrih + (n - have).
        const qint64 first_shtrih = store.max_id(d, QStringLiteral("s_shtrih")) + 1;
        // The loop also stops on the first seeder error, so a failure doesn't go on issuing calls
        // that would be ignored anyway.
        for (int n = have; n < count && s.error.isEmpty(); ++n) {
            const int id = generated_items_first + n;
            // The kind cycles through the eight names and the number is n + 1. Example: n = 9
            // gives the second kind with number 10.
            const QString name = QStringLiteral("%1 №%2").arg(QString::fromUtf8(kinds[n % 8])).arg(n + 1);
            // Prices run from 50 to 1999. Example: n = 60 gives 2220 % 1950 = 270, so 320.
            const double price = 50 + (n * 37) % 1950;
            // "29" followed by the id padded to eleven digits, a 13-character code. Id 100000
            // becomes 29 followed by 00000100000. The same code goes into mainShtrih and s_shtrih.
            const QString code = QStringLiteral("29%1").arg(id, 11, 10, QLatin1Char('0'));
            s.put("s_items", {{"id", id},
                              {"parentid", int(generated_items_group)},
                              {"isgroup", 0},
                              {"name", name},
                              {"price", price},
                              {"articul", QStringLiteral("G-%1").arg(id)},
                              {"mainShtrih", code},
                              {"plu", 0},
                              {"weight", 0},
                              {"isservice", 0},
                              {"complex", 0},
                              {"i_printer", int(sub_hot)},
                              {"i_useInMenu", 1},
                              {"mark_deleted", 0}});
            s.put("t_menu_items", {{"id", id},
                                   {"menuid", int(menu_id)},
                                   {"parentid", int(generated_items_group)},
                                   {"isgroup", 0},
                                   {"itemid", id},
                                   {"name", name},
                                   {"price", price},
                                   {"printer", int(sub_hot)},
                                   {"mark_deleted", 0}});
            s.put("s_shtrih", {{"id", first_shtrih + (n - have)},
                               {"itemid", id},
                               {"shtrih", code},
                               {"measureid", int(unit_piece)},
                               {"price", price},
                               {"mark_deleted", 0}});
        }
        // The error is only filled when a seeder call failed; if the write fails for another
        // reason, false is returned with error untouched.
        if (!s.error.isEmpty()) *error = s.error;
        return s.error.isEmpty();
    });
    return ok;
}

// Tops up generated clients the same way the item generator does: counts rows with id >=
// generated_clients_first, writes the folder only when none exist yet, and adds clients from index
// have up to count - 1.
bool bo_generate_clients(bo_store& store, int count, QString* error) {
    const int have = store
                         .value(QStringLiteral("SELECT count(*) FROM s_clients WHERE id>=?"),
                                {int(generated_clients_first)})
                         .toInt();
    if (have >= count) return true;
    static const char* const surnames[] = {"Иванов",  "Смирнов",  "Кузнецов", "Попов",   "Васильев",
                                           "Соколов", "Михайлов", "Новиков",  "Фёдоров", "Морозов"};
    static const char* const names[] = {"Александр", "Дмитрий", "Максим", "Сергей",
                                        "Андрей",    "Алексей", "Артём"};
    const bool ok = store.write([&](QSqlDatabase& d) {
        // One stamp from next_stamp for s_clients serves all rows of this call.
        seeder s{store, d, store.next_stamp(d, QStringLiteral("s_clients")), {}};
        if (have == 0)
            s.put("s_clients", {{"id", int(generated_clients_folder)},
                                {"parentid", 0},
                                {"isgroup", 1},
                                {"name", "Клиенты из программы лояльности"},
                                {"mark_deleted", 0}});
        // The loop stops at the first seeder error.
        for (int n = have; n < count && s.error.isEmpty(); ++n) {
            const int id = generated_clients_first + n;
            // Surname and first name cycle independently (n % 10 and n % 7), so a pair comes back
            // only after 70 clients; the number n + 1 keeps every name distinct.
            s.put("s_clients",
                  {{"id", id},
                   {"parentid", int(generated_clients_folder)},
                   {"isgroup", 0},
                   {"name", QStringLiteral("%1 %2 №%3")
                                .arg(QString::fromUtf8(surnames[n % 10]), QString::fromUtf8(names[n % 7]))
                                .arg(n + 1)},
                   {"phone", QStringLiteral("+7 (9%1) %2-%3")
                                 .arg(n % 100, 2, 10, QLatin1Char('0'))
                                 .arg((n / 100) % 1000, 3, 10, QLatin1Char('0'))
                                 .arg(n % 10000, 4, 10, QLatin1Char('0'))},
                   {"address", QVariant()},
                   {"info", QVariant()},
                   {"shtrih", QStringLiteral("7%1").arg(id, 9, 10, QLatin1Char('0'))},
                   {"birthday", QDate(1960 + n % 45, 1 + n % 12, 1 + n % 28)
                                    .toString(QStringLiteral("yyyy-MM-dd 00:00:00"))},
                   {"mark_deleted", 0}});
        }
        // As with items, error is only set when a seeder call failed.
        if (!s.error.isEmpty()) *error = s.error;
        return s.error.isEmpty();
    });
    return ok;
}
