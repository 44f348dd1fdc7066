/*
 * Reads the registrar's per-machine settings: the device kind as a number, on/off flags, and
 * access passwords that fall back to built-in defaults when unset.
 */
#include "payment/registrar/fr_settings.h"

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "platform/devices/device_passwords.h"

namespace {
QString setting_or(const char* name, const char* fallback) {
    // A value of only whitespace counts as unset, so the default applies.
    const QString v = read_setting(QString::fromLatin1(name)).trimmed();
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}
}  // namespace

int fr_kind_from_text(const QString& text) {
    bool ok = false;
    // " 2 " gives 2; "abc" or empty text gives 0.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool local_flag_on(const char* name) {
    // Only the exact text "1" is on; " 1" or "true" read as off.
    return read_setting(QString::fromLatin1(name)) == QLatin1String("1");
}

QString atol_password_mode_1_3() {
    return setting_or(setting::fr_atol_pwd_mode_1_3, device_defaults::atol_password_mode_1_3);
}

QString atol_password_mode_2() {
    return setting_or(setting::fr_atol_pwd_mode_2, device_defaults::atol_password_mode_2);
}

QString port_operator_password() {
    return setting_or(setting::fr_port_operator_pwd, device_defaults::port_operator_password);
}
