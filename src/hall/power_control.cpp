/*
 * Drives the power controller library for timed places. power_control loads the library through
 * the device factory and runs one named function on it. switch_place_power switches a single
 * place's channel, read from its pos_port. check_posua_on_connect polls the channel of every
 * running session and switches back on any channel that reads off. The library sits in one
 * function-local static and the last reported fault in another, both shared by these functions,
 * and release_power_controller resets both. Every setPWRStateN or getPWRStateN call here comes
 * after an openPortN on the configured posua_port.
 */
#include "hall/power_control.h"

#include <QSqlQuery>
#include <memory>

#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "platform/devices/device_error.h"
#include "platform/devices/device_factory.h"

namespace {

// As a function-local static, the pointer is created on first call and not during static
// initialisation; it starts empty and is filled by power_control.
std::unique_ptr<Pwr8>& library() {
    static std::unique_ptr<Pwr8> lib;
    return lib;
}

// The last watchdog fault shown; empty once a check passed.
QString& shown_fault() {
    static QString text;
    return text;
}

bool use_posua() {
    return read_setting(QString::fromLatin1(setting::use_posua)) == QLatin1String("1");
}

int posua_port() {
    return read_setting(QString::fromLatin1(setting::posua_port)).toInt();
}

void set_error(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

Pwr8* power_controller() {
    return library().get();
}

void release_power_controller() {
    library().reset();
    shown_fault().clear();
}

bool power_control(const QString& operation, int port, int channel, int state, QString* error) {
    set_error(error, QString());
    // A failed load leaves the pointer null, so each later call tries to load the library again.
    if (!library()) {
        try {
            library() = devices().create_pwr8();
        } catch (const device_error&) {
            library().reset();
        }
        if (!library()) {
            set_error(error, QStringLiteral("pwr8.dll не найдена..."));
            return false;
        }
    }
    Pwr8& lib = *library();
    if (!lib.has_function(operation)) {
        set_error(error, QStringLiteral("Функция не найдена..."));
        return false;
    }
    try {
        // The three functions map to a bool in different ways: openPortN and setPWRStateN succeed
        // on any non-zero return, getPWRStateN only on exactly 1. Any other name that the library
        // reports falls through to setPWRStateN.
        if (operation == QLatin1String("openPortN")) return lib.openPortN(port, 38400, 0) != 0;
        if (operation == QLatin1String("getPWRStateN")) return lib.getPWRStateN(channel) == 1;
        return lib.setPWRStateN(channel, state) != 0;
    } catch (const device_error& e) {
        set_error(error, e.text());
        return false;
    }
}

QString switch_place_power(int object_id, bool on) {
    if (!use_posua()) return {};
    int channel = -1;
    try {
        channel = sql_value(TDM_BASE::instance().dbConnect(),
                            QStringLiteral("SELECT pos_port FROM s_objects WHERE id=?"), {object_id}, -1)
                      .toInt();
    } catch (const db_error& e) {
        write_local_log(e.text());
        return e.text();
    }
    // A channel below 0, including the -1 default given to sql_value, means the place has no
    // channel: nothing is switched and no error text is returned.
    if (channel < 0) return {};
    QString error;
    // A failed open that comes with no error text is not a fault; the switch is still tried.
    if (!power_control(QStringLiteral("openPortN"), posua_port(), 0, 0, &error) && !error.isEmpty()) {
        write_local_log(error);
        return error;
    }
    if (!power_control(QStringLiteral("setPWRStateN"), 0, channel, on ? 1 : 0, &error)) {
        if (error.isEmpty())
            error = QStringLiteral("Не удалось переключить питание канала %1").arg(channel + 1);
        write_local_log(error);
        return error;
    }
    return {};
}

void check_posua_on_connect() {
    if (!use_posua()) return;
    QString fault;
    try {
        QSqlQuery q = sql_exec(TDM_BASE::instance().dbConnect(),
                               QStringLiteral("SELECT obj.pos_port FROM t_order_object_tarif_link as tob "
                                              "LEFT JOIN s_objects as obj ON obj.id=tob.object_id "));
        const int port = posua_port();
        // The loop stops at the first fault, so one check reports at most one fault. Channels
        // after it wait for the next check.
        while (q.next() && fault.isEmpty()) {
            if (q.value(0).isNull()) continue;
            const int channel = q.value(0).toInt();
            if (channel < 0) continue;
            QString error;
            power_control(QStringLiteral("openPortN"), port, 0, 0, &error);
            if (!error.isEmpty()) {
                fault = error;
                break;
            }
            // A channel that reads on needs nothing more. Only a channel that reads off, with no
            // error, goes on to be switched.
            if (power_control(QStringLiteral("getPWRStateN"), 0, channel, 0, &error)) continue;
            if (!error.isEmpty()) {
                fault = error;
                break;
            }
            // The port is opened again before switching. If that open reports an error, the error
            // becomes the fault and the switch is not tried.
            power_control(QStringLiteral("openPortN"), port, 0, 0, &error);
            if (error.isEmpty() && !power_control(QStringLiteral("setPWRStateN"), 0, channel, 1, &error) &&
                error.isEmpty())
                error = QStringLiteral("Не удалось включить питание канала %1").arg(channel + 1);
            fault = error;
        }
    } catch (const db_error& e) {
        fault = e.text();
    }
    // A passing check clears the remembered fault, so the same fault is reported again if it comes
    // back later.
    if (fault.isEmpty()) {
        shown_fault().clear();
        return;
    }
    // A fault with the same text as the last one shown is neither logged nor shown again, however
    // many checks repeat it.
    if (fault == shown_fault()) return;
    shown_fault() = fault;
    write_log(fault);
    write_local_log(fault);
    show_message(fault);
}
