#include "common/parse_amount.h"

#include <cmath>

bool parse_amount(const QString& text, double& value) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return false;
    int start = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) start = 1;
    if (start >= t.size()) return false;
    // A dot first, or right after the sign, is refused: ".5" and "-.5" fail while "0.5" passes.
    if (t[start] == QLatin1Char('.')) return false;
    bool seen_dot = false;
    for (int i = start; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (seen_dot) return false;
            seen_dot = true;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    bool ok = false;
    const double v = t.toDouble(&ok);  // QString::toDouble is locale-independent
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}
