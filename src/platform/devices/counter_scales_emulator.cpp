/*
 * Emulates the two counter-scales drivers over one shared JSON file in the program folder, which
 * is read again on every lookup, so each driver object sees the pan as the counter_scales setters
 * last left it. Scale45_emulator needs set_DeviceEnabled(true) before ReadWeight and reports
 * kilograms. IScale_emulator needs set_Connection and then a successful OpenConnection before
 * ReadWeight, and it reports grams plus a stability flag. Every member first records the call or
 * property set through emulator_core and consults its pending faults.
 */
#include "platform/devices/counter_scales_emulator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "common/app_paths.h"
#include "platform/devices/device_error.h"

namespace {

QString state_path() {
    return program_folder() + QStringLiteral("/devices/counter_scales.json");
}

// A missing or unreadable file, or text that is not a JSON object, yields an empty object, so
// every reader falls back to its default: plugged, stable, COM3 and 0 grams.
QJsonObject load_pan() {
    QFile f(state_path());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

template <typename F>
void change_pan(F change) {
    // This is a read-modify-write, so setting one key keeps the keys other setters stored;
    // QSaveFile writes a temporary file that commit() swaps in, so a reader never parses a
    // half-written pan.
    QJsonObject pan = load_pan();
    change(pan);
    QDir().mkpath(program_folder() + QStringLiteral("/devices"));
    QSaveFile f(state_path());
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(pan).toJson());
    f.commit();
}

bool slim_plugged() {
    return load_pan().value(QStringLiteral("slim_plugged")).toBool(true);
}

bool stable() {
    return load_pan().value(QStringLiteral("stable")).toBool(true);
}

QStringList massa_ports() {
    const QJsonValue v = load_pan().value(QStringLiteral("massa_ports"));
    // A missing or non-array value means only COM3 answers, while an explicitly stored empty array
    // means no port answers at all.
    if (!v.isArray()) return {QStringLiteral("COM3")};
    QStringList out;
    for (const QJsonValue& p : v.toArray()) out.append(p.toString());
    return out;
}

}  // namespace

namespace counter_scales {

void set_weight(int grams, bool is_stable) {
    change_pan([&](QJsonObject& pan) {
        pan.insert(QStringLiteral("grams"), grams);
        pan.insert(QStringLiteral("stable"), is_stable);
    });
}

void set_slim_plugged(bool plugged) {
    change_pan([&](QJsonObject& pan) { pan.insert(QStringLiteral("slim_plugged"), plugged); });
}

void set_massa_ports(const QStringList& ports) {
    change_pan([&](QJsonObject& pan) {
        pan.insert(QStringLiteral("massa_ports"), QJsonArray::fromStringList(ports));
    });
}

int weight_grams() {
    return load_pan().value(QStringLiteral("grams")).toInt();
}

}  // namespace counter_scales

Scale45_emulator::Scale45_emulator() : emulator_core(QStringLiteral("scale45_memory.json")) {}

void Scale45_emulator::set_DeviceEnabled(bool v) {
    record_set(QStringLiteral("DeviceEnabled"), v);
    int code = 0;
    QString description;
    take_fault(QStringLiteral("DeviceEnabled"), code, description);
    // Enabling while unplugged throws before enabled_ changes, so the object stays disabled;
    // disabling succeeds whatever the plug state.
    if (v && !slim_plugged()) throw device_error(QStringLiteral("Устройство не найдено"));
    enabled_ = v;
}

int Scale45_emulator::ReadWeight() {
    record_call(QStringLiteral("ReadWeight"));
    int code = 0;
    QString description;
    if (take_fault(QStringLiteral("ReadWeight"), code, description)) return code;
    if (!enabled_) throw device_error(QStringLiteral("Устройство не включено"));
    // Grams become kilograms here, e.g. 1250 becomes 1.25. Weight() keeps returning this captured
    // value until the next successful ReadWeight.
    weight_ = counter_scales::weight_grams() / 1000.0;
    return 0;
}

IScale_emulator::IScale_emulator() : emulator_core(QStringLiteral("iscale_memory.json")) {}

// This gives the pending fault code for the member, or 0 when none applies, so callers can test it
// directly as a condition.
int IScale_emulator::fault(const char* member) {
    int code = 0;
    QString description;
    return take_fault(QString::fromLatin1(member), code, description) ? code : 0;
}

void IScale_emulator::set_Connection(const QString& port) {
    record_set(QStringLiteral("Connection"), port);
    port_ = port;
}

int IScale_emulator::OpenConnection() {
    record_call(QStringLiteral("OpenConnection"));
    if (const int f = fault("OpenConnection")) return f;
    // The port is matched without regard to case, so "com3" opens COM3; a port outside the list
    // leaves open_ false and returns no_port (2).
    open_ = massa_ports().contains(port_, Qt::CaseInsensitive);
    return open_ ? 0 : no_port;
}

int IScale_emulator::ReadWeight() {
    record_call(QStringLiteral("ReadWeight"));
    if (const int f = fault("ReadWeight")) return f;
    if (!open_) return not_open;
    weight_ = counter_scales::weight_grams();
    // Weight and stability are captured together, so Stable() describes the same reading as
    // Weight().
    stable_ = stable() ? 1 : 0;
    return 0;
}

int IScale_emulator::CloseConnection() {
    record_call(QStringLiteral("CloseConnection"));
    if (const int f = fault("CloseConnection")) return f;
    // Once closed, ReadWeight returns not_open (1) until OpenConnection succeeds again.
    open_ = false;
    return 0;
}
