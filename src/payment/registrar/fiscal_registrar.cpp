/*
 * Holds the process-wide set of registrar drivers and sends each fiscal operation to the path of
 * the configured kind. Kind 0 goes to the DrvFR functions, kind 1 to the Istix_1c port component,
 * and kinds 2 and 3 to the FprnM45 functions. create_fr_driver fills a kind's slot. The receipt,
 * money and report entry points read wp_settings() on each call and hold a busy_guard while the
 * device path runs.
 */
#include "payment/registrar/fiscal_registrar.h"

#include "common/busy_guard.h"
#include "common/logs.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "payment/registrar/fr_atol.h"
#include "payment/registrar/fr_port.h"
#include "payment/registrar/fr_settings.h"
#include "payment/registrar/fr_shtrih.h"
#include "platform/devices/device_error.h"
#include "platform/devices/device_factory.h"

registrar_drivers_t& registrar_drivers() {
    // This is a function-local static, created on first use. Its drivers live until
    // release_registrar_drivers or program exit.
    static registrar_drivers_t d;
    return d;
}

void release_registrar_drivers() {
    registrar_drivers_t& d = registrar_drivers();
    d.shtrih.reset();
    d.port.reset();
    d.atol.reset();
    d.display.reset();
}

// Kinds 0, 2 and 3 replace any existing driver on every call. Kind 1 is created only once and then
// checked at once. Any other kind leaves the drivers unchanged and returns empty.
QString create_fr_driver(int kind) {
    registrar_drivers_t& d = registrar_drivers();
    try {
        switch (kind) {
            case 0:
                d.shtrih = devices().create_DrvFR();
                break;
            case 1:
                if (!d.port) {
                    d.port = devices().create_stix_1c();
                    d.port->Initialize();
                    // The status text is discarded; the call only connects with the COM settings,
                    // reads the device state and disconnects.
                    getFR_PORTstatus();
                }
                break;
            case 2:
            case 3:
                d.atol = devices().create_FprnM45();
                break;
            default:
                break;
        }
    } catch (const device_error& e) {
        // The same message text is shown and logged whatever kind failed.
        show_message(QStringLiteral("Не удалось загрузить драйвер Штрих-Light-ФР-К ") + e.text());
        write_log(QStringLiteral("Не удалось загрузить драйвер Штрих-Light-ФР-К, AddIn.DrvFR! ") + e.text());
        return e.text();
    }
    return QString();
}

void create_customer_display() {
    try {
        // On failure the display slot stays empty, and show_on_display then skips every call.
        registrar_drivers().display = devices().create_DrvDspl();
    } catch (const device_error&) {
    }
}

QString print_fiscal_receipt(int order_id, const QString& kind) {
    const auto s = wp_settings();
    // Any use_FR other than 1 returns before the busy guard and any device call.
    if (s->use_FR != 1) return QStringLiteral("ok");
    busy_guard busy;
    switch (s->which_fr_use) {
        case 0:
            return printOnFRShtrih(order_id, kind);
        case 1:
            return printOnFR_PORTShtrih(order_id, kind);
        case 2:
        case 3:
            // A null driver here does not crash: the status check inside printOnFR_ATOL turns it
            // into a connection error text.
            return printOnFR_ATOL(order_id, registrar_drivers().atol.get(), kind);
        default:
            show_message(QString::fromUtf8(fr_not_chosen_text));
            return QStringLiteral("err");
    }
}

bool fr_money(const QString& direction, int amount) {
    busy_guard busy;
    switch (wp_settings()->which_fr_use) {
        case 0:
            return FR_money_action(direction, amount);
        case 1:
            // Kind 1 returns false without a message.
            return false;  // this kind offers no cash operations
        case 2:
        case 3:
            return FR_money_atoll(registrar_drivers().atol.get(), direction, amount);
        default:
            show_message(QString::fromUtf8(fr_not_chosen_text));
            return false;
    }
}

QString fr_x_report() {
    busy_guard busy;
    switch (wp_settings()->which_fr_use) {
        case 0:
            return x_Report();
        case 1:
            return x_Report_port();
        case 2:
        case 3:
            return x_Report_atol();
        default:
            // Unlike print_fiscal_receipt, an unchosen kind shows no message here and yields an
            // empty text.
            return QString();
    }
}

QString fr_z_report() {
    busy_guard busy;
    switch (wp_settings()->which_fr_use) {
        case 0:
            return z_Report();
        case 1:
            return z_Report_port();
        case 2:
        case 3:
            return z_Report_atol();
        default:
            return QString();
    }
}
