#include "common/money.h"

#include <cfenv>
#include <cmath>

double round_half_even(double x) {
    if (!std::isfinite(x)) return x;
    const double fl = std::floor(x);
    const double frac = x - fl;
    // Far above the representation error of sums and products of amounts,
    // far below any real difference (the value is already scaled to kopecks).
    const double tol = std::max(1e-9, 1e-12 * std::fabs(x));
    if (std::fabs(frac - 0.5) <= tol) {
        return std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1.0;
    }
    return frac < 0.5 ? fl : fl + 1.0;
}

double round_to(double x, int decimals) {
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i) scale *= 10.0;
    const double r = round_half_even(x * scale) / scale;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

double round_money(double x, bool round_sale) {
    return round_sale ? round_to(x, 0) : round_to(x, 2);
}

long long round_int(double x) {
    return static_cast<long long>(round_half_even(x));
}

QString num_text(double x) {
    if (x == 0.0) return QStringLiteral("0");
    return QString::number(x, 'g', 15);
}

QString money_text(double x) {
    return QString::number(round_to(x, 2), 'f', 2);
}
