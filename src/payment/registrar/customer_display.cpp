/*
 * Formats text for the customer display driver held in registrar_drivers(). Every helper funnels
 * through show_on_display, which does nothing when no display driver was created and swallows the
 * driver's errors.
 */
#include "payment/registrar/customer_display.h"

#include "common/money.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_settings.h"
#include "platform/devices/device_error.h"

namespace {
constexpr int display_width = 20;
}

QString display_text(const QString& line1, const QString& line2) {
    const QString first = line1.leftJustified(display_width, QLatin1Char(' '), true);
    return (first + line2.leftJustified(display_width, QLatin1Char(' '))).left(2 * display_width);
}

void show_on_display(const QString& line1, const QString& line2, int mode) {
    DrvDspl* d = registrar_drivers().display.get();
    if (!d) return;
    try {
        // The display is cleared before either layout, so shorter new text leaves no characters of
        // the previous one.
        d->ClearDispl();
        if (mode == 1) {
            d->FRunStr(line1, 1, 0, 0, 0, 0);
            d->FRunStr(line2, 2, 0, 0, 0, 0);
        } else {
            d->EnterStr(0, display_text(line1, line2));
        }
    } catch (const device_error&) {
    } catch (const std::exception&) {
    }
}

void show_display_default() {
    // Both settings are read on every call, so an edit in the local settings shows on the next
    // idle screen.
    show_on_display(read_setting(QString::fromLatin1(setting::up_default_display)),
                    read_setting(QString::fromLatin1(setting::down_default_display)), 0);
}

void show_display_to_pay(double total) {
    show_on_display(QStringLiteral("Сумма к оплате:"), money_text(total), 0);
}

void show_display_paid(double amount, double change) {
    show_on_display(QStringLiteral("Внесено:") + money_text(amount),
                    QStringLiteral("Сдача:") + money_text(change), 0);
}

void show_display_item(const QString& name, double quantity, double price, double sum) {
    show_on_display(
        name, money_text(quantity) + QLatin1Char('x') + num_text(price) + QLatin1Char('=') + money_text(sum),
        0);
}
