/*
 * Character rules for the numeric keypad, its confirmed answer, access to the counter scales and
 * the normalisation of note text. keypad_filter decides for each typed character whether it
 * passes, is dropped, confirms the entry or asks for a scale reading; read_scale_weight then fills
 * the field through a reader that install_scale_reader stores in a function-local static. Until a
 * reader is installed, a scale reading simply empties the field.
 */
#include "dialogs/keypad_rules.h"

#include <QStringList>

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "dialogs/dialogs.h"

namespace {
// A function-local static, so it exists on first use and stays empty until a reader is installed.
std::function<void(QString&)>& scale_reader() {
    static std::function<void(QString&)> r;
    return r;
}
}  // namespace

keypad_key keypad_filter(QChar c, const QString& field, bool is_pwd, bool fraction_mode, bool scales_in_use) {
    // Backspace and Enter are checked before is_pwd, so password fields can still be edited and
    // confirmed.
    if (c == QLatin1Char('\b')) return keypad_key::pass;
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return keypad_key::enter;
    if (is_pwd) return keypad_key::pass;
    // Only ASCII digits pass; digits of other scripts are dropped.
    if (c.isDigit() && c.unicode() < 128) return keypad_key::pass;
    if (QStringLiteral("!#%&;=?@^").contains(c)) return keypad_key::pass;
    if (c == QLatin1Char('*')) {
        return fraction_mode && scales_in_use ? keypad_key::read_scale : keypad_key::drop;
    }
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
        if (!fraction_mode) return keypad_key::drop;
        // One decimal separator at most: typing "," after "12.5" is dropped.
        return field.contains(QLatin1Char('.')) || field.contains(QLatin1Char(',')) ? keypad_key::drop
                                                                                    : keypad_key::pass;
    }
    return keypad_key::drop;
}

QString keypad_result(const QString& def, const QString& typed, bool is_pwd, keypad_prompt prompt) {
    if (is_pwd) return typed;
    if (typed.isEmpty() || typed == def) {
        // A quantity left at "" or "0" means one piece, so "1" is returned.
        if (prompt == keypad_prompt::quantity && (def.isEmpty() || def == QLatin1String("0")))
            return QStringLiteral("1");
        return comma_to_point(def);
    }
    return comma_to_point(typed);
}

bool counter_scales_in_use() {
    return read_setting(QString::fromLatin1(setting::slim)) == QLatin1String("1") ||
           read_setting(QString::fromLatin1(setting::slim_massa)) == QLatin1String("1");
}

void read_scale_weight(QString& field) {
    if (scale_reader()) {
        scale_reader()(field);
        return;
    }
    field.clear();
}

void install_scale_reader(std::function<void(QString& field)> reader) {
    scale_reader() = std::move(reader);
}

QString note_text(const QString& editor_text) {
    if (editor_text.isEmpty()) return {};
    QString t = editor_text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One trailing break is dropped, so the split adds no extra empty line; "a\nb\n" becomes
    // "a\r\nb\r\n".
    if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    QString out;
    for (const QString& line : t.split(QLatin1Char('\n'))) out += line + QStringLiteral("\r\n");
    return out;
}
