/*
 * Implements the bookkeeping every device emulator shares, plus the registrar layer above it. A
 * device member first journals itself, unless recording is off, and then asks take_fault whether
 * an injected fault answers it; answered_by_fault bundles both steps and keeps the result code and
 * description. Printed lines go to the in-memory tape and to a text file. The fiscal memory
 * round-trips through a JSON file in the devices folder under program_folder().
 */
#include "platform/devices/emulator_core.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include "common/app_paths.h"
#include "common/money.h"
#include "platform/devices/device_error.h"

namespace {
// Strings are wrapped in double quotes as they stand, booleans become true/false, floating values
// go through num_text, and anything else uses QVariant's own string conversion.
QString value_text(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QString:
            return QLatin1Char('"') + v.toString() + QLatin1Char('"');
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Double:
        case QMetaType::Float:
            return num_text(v.toDouble());
        default:
            return v.toString();
    }
}
}  // namespace

QString journal_entry::text() const {
    // A set entry shows only its first argument; with an empty list, value(0) is an invalid
    // QVariant, which falls to the default branch. A call without arguments is the bare name, e.g.
    // "CancelCheck".
    if (what == kind::set) return member + QLatin1Char('=') + value_text(args.value(0));
    if (args.isEmpty()) return member;
    QStringList parts;
    for (const QVariant& a : args) parts.append(value_text(a));
    return member + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

emulator_core::emulator_core(QString memory_file_name) : memory_file_name_(std::move(memory_file_name)) {}

QStringList emulator_core::journal_text() const {
    QStringList out;
    for (const journal_entry& e : journal_) out.append(e.text());
    return out;
}

void emulator_core::inject_fault(const QString& member, const device_fault& fault) {
    // Keys are lower-cased here and in take_fault, so "closecheck" and "CloseCheck" share one
    // slot; a later injection replaces the earlier one.
    faults_[member.toLower()] = fault;
}

QString emulator_core::memory_path() const {
    return program_folder() + QStringLiteral("/devices/") + memory_file_name_;
}

QString emulator_core::tape_path() const {
    QString base = memory_file_name_;
    // Only the suffix is swapped: "fprn_m45_memory.json" gives "fprn_m45_tape.txt".
    base.replace(QStringLiteral("_memory.json"), QString());
    return program_folder() + QStringLiteral("/devices/") + base + QStringLiteral("_tape.txt");
}

void emulator_core::print(const QString& line) {
    // The in-memory tape keeps the line even when the file cannot be opened.
    tape_.append(line);
    QDir().mkpath(program_folder() + QStringLiteral("/devices"));
    QFile f(tape_path());
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) f.write((line + '\n').toUtf8());
}

void emulator_core::record_set(const QString& member, const QVariant& value) {
    if (!recording_) return;
    journal_.append({journal_entry::kind::set, member, {value}});
}

void emulator_core::record_call(const QString& member, const QVariantList& args) {
    if (!recording_) return;
    journal_.append({journal_entry::kind::call, member, args});
}

bool emulator_core::take_fault(const QString& member, int& code, QString& description) {
    const auto it = faults_.find(member.toLower());
    if (it == faults_.end()) return false;
    // A skip count lets that many calls pass: skip 2 means the third call fires. Only a once fault
    // is removed; any other fires on every later call.
    if (it->second.skip > 0) {
        --it->second.skip;
        return false;
    }
    const device_fault f = it->second;
    // The entry is copied and erased before the throw, so a raising once fault is gone even though
    // the caller gets no return.
    if (f.once) faults_.erase(it);
    if (f.raise) throw device_error(f.description);
    code = f.code;
    description = f.description;
    return true;
}

QJsonObject emulator_core::load_memory() const {
    QFile f(memory_path());
    // A missing file, or text that is not a JSON object, yields an empty object, so load() reads
    // every counter as zero and the shift as closed.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void emulator_core::save_memory(const QJsonObject& memory) const {
    QDir().mkpath(program_folder() + QStringLiteral("/devices"));
    // QSaveFile replaces the memory file only on commit, so an interrupted write leaves the
    // previous memory; if opening fails, the save is dropped without a report.
    QSaveFile f(memory_path());
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(memory).toJson());
    f.commit();
}

registrar_emulator::registrar_emulator(QString memory_file_name, describe_fn describe,
                                       bool keeps_shift_opening)
    : emulator_core(std::move(memory_file_name)),
      describe_(describe),
      keeps_shift_opening_(keeps_shift_opening) {}

bool registrar_emulator::answered_by_fault(const char* member, const QVariantList& args) {
    const QString name = QString::fromLatin1(member);
    // The call is journalled before the fault check, so faulted and raising calls appear in the
    // journal too.
    record_call(name, args);
    int code = 0;
    QString description;
    if (!take_fault(name, code, description)) return false;
    result_code_ = code;
    result_description_ = description;
    return true;
}

int registrar_emulator::fail(int code) {
    result_code_ = code;
    result_description_ = describe_(code);
    return code;
}

void registrar_emulator::load() {
    const QJsonObject m = load_memory();
    shift_open_ = m.value(QStringLiteral("shift_open")).toBool();
    if (keeps_shift_opening_)
        shift_opened_at_ =
            QDateTime::fromString(m.value(QStringLiteral("shift_opened_at")).toString(), Qt::ISODate);
    shift_number_ = m.value(QStringLiteral("shift_number")).toInt();
    receipt_count_ = m.value(QStringLiteral("receipt_count")).toInt();
    z_count_ = m.value(QStringLiteral("z_count")).toInt();
    drawer_cash_ = m.value(QStringLiteral("drawer_cash")).toDouble();
    sales_total_ = m.value(QStringLiteral("sales_total")).toDouble();
    returns_total_ = m.value(QStringLiteral("returns_total")).toDouble();
}

void registrar_emulator::save() const {
    QJsonObject m;
    m.insert(QStringLiteral("shift_open"), shift_open_);
    if (keeps_shift_opening_)
        m.insert(QStringLiteral("shift_opened_at"), shift_opened_at_.toString(Qt::ISODate));
    m.insert(QStringLiteral("shift_number"), shift_number_);
    m.insert(QStringLiteral("receipt_count"), receipt_count_);
    m.insert(QStringLiteral("z_count"), z_count_);
    m.insert(QStringLiteral("drawer_cash"), drawer_cash_);
    m.insert(QStringLiteral("sales_total"), sales_total_);
    m.insert(QStringLiteral("returns_total"), returns_total_);
    save_memory(m);
}

double variant_amount(const QVariant& v, bool* ok) {
    bool good = false;
    double x = 0;
    if (v.typeId() == QMetaType::QString) {
        x = v.toString().trimmed().toDouble(&good);
    } else {
        x = v.toDouble(&good);
    }
    if (ok) *ok = good;
    return good ? x : 0.0;
}
