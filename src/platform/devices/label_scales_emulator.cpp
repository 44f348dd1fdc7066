/*
 * Emulates label scales by keeping every scales' state in one JSON file in the program folder,
 * keyed by network address. Every change reads the whole file, edits one host's object and writes
 * the file back, so separate driver objects and tests share the same state. The label_scales
 * functions set the fault switches and read back what a host received. DrvLP_emulator records each
 * property set and call through emulator_core and builds the goods record in record_. Connect,
 * SetPLUDataEx and ClearGoodsDB check the host, port and password before they change the file.
 */
#include "platform/devices/label_scales_emulator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "common/app_paths.h"
#include "platform/devices/device_error.h"

namespace {

QString label_state_path() {
    return program_folder() + QStringLiteral("/devices/label_scales.json");
}

QJsonObject load_all() {
    QFile f(label_state_path());
    // A missing or unreadable file, or text that is not a JSON object, reads as empty, so every
    // host then starts with no state.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void save_all(const QJsonObject& all) {
    QDir().mkpath(program_folder() + QStringLiteral("/devices"));
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a reader
    // never sees a half-written file. If the open fails, the change is dropped.
    QSaveFile f(label_state_path());
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(all).toJson());
    f.commit();
}

// Changes the scales at `host` in the file.
template <typename F>
void change_scales(const QString& host, F change) {
    // The entries of the other hosts are loaded and written back unchanged along with this one.
    QJsonObject all = load_all();
    QJsonObject s = all.value(host).toObject();
    change(s);
    all.insert(host, s);
    save_all(all);
}

// The expiry is stored as ISO text; an invalid date gives an empty string, which from_json reads
// back as an invalid date.
QJsonObject to_json(const label_plu& p) {
    return {{QStringLiteral("plu"), p.plu},
            {QStringLiteral("item_code"), p.item_code},
            {QStringLiteral("name_first"), p.name_first},
            {QStringLiteral("name_second"), p.name_second},
            {QStringLiteral("price"), p.price},
            {QStringLiteral("goods_type"), p.goods_type},
            {QStringLiteral("shelf_life"), p.shelf_life},
            {QStringLiteral("tare"), p.tare},
            {QStringLiteral("group_code"), p.group_code},
            {QStringLiteral("expiry"), p.expiry.toString(Qt::ISODate)}};
}

label_plu from_json(const QJsonObject& o) {
    label_plu p;
    // Absent keys read as 0 or as empty text, so a partial record still loads.
    p.plu = o.value(QStringLiteral("plu")).toInt();
    p.item_code = o.value(QStringLiteral("item_code")).toInt();
    p.name_first = o.value(QStringLiteral("name_first")).toString();
    p.name_second = o.value(QStringLiteral("name_second")).toString();
    p.price = o.value(QStringLiteral("price")).toDouble();
    p.goods_type = o.value(QStringLiteral("goods_type")).toInt();
    p.shelf_life = o.value(QStringLiteral("shelf_life")).toInt();
    p.tare = o.value(QStringLiteral("tare")).toInt();
    p.group_code = o.value(QStringLiteral("group_code")).toInt();
    p.expiry = QDate::fromString(o.value(QStringLiteral("expiry")).toString(), Qt::ISODate);
    return p;
}

QList<label_plu> plu_list(const QString& host, const char* key) {
    QList<label_plu> out;
    // An absent host or key gives an empty list.
    for (const QJsonValue& v : load_all().value(host).toObject().value(QLatin1String(key)).toArray())
        out.append(from_json(v.toObject()));
    return out;
}

}  // namespace

namespace label_scales {

void refuse_connection(const QString& host, bool refuse) {
    change_scales(host, [&](QJsonObject& s) { s.insert(QStringLiteral("refuse"), refuse); });
}

void fail_item(const QString& host, int item_code, const QString& text) {
    change_scales(host, [&](QJsonObject& s) {
        QJsonObject bad = s.value(QStringLiteral("bad_items")).toObject();
        // The item code is turned into text because JSON keys are strings; a second call for the
        // same code replaces its text.
        bad.insert(QString::number(item_code), text);
        s.insert(QStringLiteral("bad_items"), bad);
    });
}

QList<label_plu> received(const QString& host) {
    return plu_list(host, "received");
}

QList<label_plu> goods(const QString& host) {
    return plu_list(host, "goods");
}

int clear_count(const QString& host) {
    // Counts the ClearGoodsDB calls that passed the link and password checks; an unknown host
    // gives 0.
    return load_all().value(host).toObject().value(QStringLiteral("cleared")).toInt();
}

QStringList hosts() {
    QStringList out;
    const QJsonObject all = load_all();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (!it.value().toObject().value(QStringLiteral("received")).toArray().isEmpty())
            out.append(it.key());
    return out;
}

}  // namespace label_scales

DrvLP_emulator::DrvLP_emulator() : emulator_core(QStringLiteral("drv_lp_memory.json")) {}

void DrvLP_emulator::fault(const char* member) {
    int code = 0;
    QString description;
    take_fault(QString::fromLatin1(member), code, description);
}

// clang-format off
void DrvLP_emulator::set_RemoteHost(const QString& v) { record_set(QStringLiteral("RemoteHost"), v); host_ = v; connected_ = false; }
void DrvLP_emulator::set_RemotePort(int v) { record_set(QStringLiteral("RemotePort"), v); remote_port_ = v; }
void DrvLP_emulator::set_LocalPort(int v) { record_set(QStringLiteral("LocalPort"), v); }
void DrvLP_emulator::set_TimeoutUDP(int v) { record_set(QStringLiteral("TimeoutUDP"), v); }
void DrvLP_emulator::set_Password(int v) { record_set(QStringLiteral("Password"), v); password_ = v; }
void DrvLP_emulator::set_PLUNumber(int v) { record_set(QStringLiteral("PLUNumber"), v); record_.plu = v; }
void DrvLP_emulator::set_ItemCode(int v) { record_set(QStringLiteral("ItemCode"), v); record_.item_code = v; }
void DrvLP_emulator::set_NameFirst(const QString& v) { record_set(QStringLiteral("NameFirst"), v); record_.name_first = v; }
void DrvLP_emulator::set_NameSecond(const QString& v) { record_set(QStringLiteral("NameSecond"), v); record_.name_second = v; }
void DrvLP_emulator::set_Price(double v) { record_set(QStringLiteral("Price"), v); record_.price = v; }
void DrvLP_emulator::set_ShelfLife(int v) { record_set(QStringLiteral("ShelfLife"), v); record_.shelf_life = v; }
void DrvLP_emulator::set_Tare(int v) { record_set(QStringLiteral("Tare"), v); record_.tare = v; }
void DrvLP_emulator::set_GroupCode(int v) { record_set(QStringLiteral("GroupCode"), v); record_.group_code = v; }
void DrvLP_emulator::set_MessageNumber(int v) { record_set(QStringLiteral("MessageNumber"), v); }
void DrvLP_emulator::set_PictureNumber(int v) { record_set(QStringLiteral("PictureNumber"), v); }
void DrvLP_emulator::set_ROSTEST(int v) { record_set(QStringLiteral("ROSTEST"), v); }
void DrvLP_emulator::set_GoodsType(int v) { record_set(QStringLiteral("GoodsType"), v); record_.goods_type = v; }
void DrvLP_emulator::set_ExpiryDate(const QDate& v) { record_set(QStringLiteral("ExpiryDate"), v.toString(Qt::ISODate)); record_.expiry = v; }
// clang-format on

int DrvLP_emulator::Connect() {
    record_call(QStringLiteral("Connect"));
    fault("Connect");
    const QJsonObject s = load_all().value(host_).toObject();
    // Connecting needs a non-blank host, the scales' UDP port and no refuse switch; a host that is
    // absent from the file does not refuse.
    connected_ = !host_.trimmed().isEmpty() && remote_port_ == label_scales::udp_port &&
                 !s.value(QStringLiteral("refuse")).toBool();
    return connected_ ? 0 : no_link;
}

int DrvLP_emulator::SetPLUDataEx() {
    record_call(QStringLiteral("SetPLUDataEx"));
    fault("SetPLUDataEx");
    // The checks run in order: link, then password, then the item's fault switch. A rejected item
    // raises device_error before the file is changed.
    if (!connected_) return no_link;
    if (password_ != label_scales::factory_password) return bad_password;
    const QJsonObject bad = load_all().value(host_).toObject().value(QStringLiteral("bad_items")).toObject();
    const QString key = QString::number(record_.item_code);
    if (bad.contains(key)) throw device_error(bad.value(key).toString());
    // received keeps every record in order, repeats included. goods keeps one record per PLU: the
    // old record with the same PLU is removed and the new one appended. Example: goods with PLU 1
    // and 2, then PLU 1 again, gives the order 2, 1.
    change_scales(host_, [&](QJsonObject& s) {
        QJsonArray received = s.value(QStringLiteral("received")).toArray();
        received.append(to_json(record_));
        s.insert(QStringLiteral("received"), received);
        QJsonArray goods;
        for (const QJsonValue& v : s.value(QStringLiteral("goods")).toArray())
            if (v.toObject().value(QStringLiteral("plu")).toInt() != record_.plu) goods.append(v);
        goods.append(to_json(record_));
        s.insert(QStringLiteral("goods"), goods);
    });
    return 0;
}

int DrvLP_emulator::ClearGoodsDB() {
    record_call(QStringLiteral("ClearGoodsDB"));
    fault("ClearGoodsDB");
    if (!connected_) return no_link;
    if (password_ != label_scales::factory_password) return bad_password;
    // Only goods is emptied; received and the fault switches stay, and cleared counts up from 0
    // when it is absent.
    change_scales(host_, [](QJsonObject& s) {
        s.insert(QStringLiteral("goods"), QJsonArray());
        s.insert(QStringLiteral("cleared"), s.value(QStringLiteral("cleared")).toInt() + 1);
    });
    return 0;
}
