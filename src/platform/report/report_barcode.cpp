/*
 * Picks EAN-13 or Code 128 for a code and encodes it with libzint into vector geometry. That
 * geometry is copied into Qt rectangles and text labels in module units, so the zint symbol can be
 * freed at once. paint later scales the geometry into any rectangle, and no zint state is held
 * between calls.
 */
#include "platform/report/report_barcode.h"

#include <zint.h>

#include <QFont>
#include <QPainter>
#include <memory>

// Needs exactly 13 ASCII digits. The first twelve are weighted 1, 3, 1, 3 … and the check digit
// brings the sum up to a multiple of ten. For 0100000000007 the sum is 1·3 = 3 and (10 − 3) % 10 =
// 7, so the code is valid.
bool is_valid_ean13(const QString& code) {
    if (code.size() != 13) return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar c = code.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        if (i < 12) sum += (c.unicode() - '0') * (i % 2 ? 3 : 1);
    }
    return (10 - sum % 10) % 10 == code.at(12).unicode() - '0';
}

barcode_kind barcode_kind_for(const QString& code) {
    // Blank codes give no symbol, and anything that is not EAN-13 falls to Code 128. The EAN test
    // uses the untrimmed code, so surrounding blanks make it Code 128.
    if (code.trimmed().isEmpty()) return barcode_kind::none;
    return is_valid_ean13(code) ? barcode_kind::ean13 : barcode_kind::code128;
}

QString barcode_kind_name(barcode_kind kind) {
    switch (kind) {
        case barcode_kind::ean13:
            return QStringLiteral("EAN-13");
        case barcode_kind::code128:
            return QStringLiteral("Code 128");
        default:
            return QString();
    }
}

report_barcode report_barcode::make(const QString& code, double height) {
    report_barcode out;
    out.code_ = code;
    out.kind_ = barcode_kind_for(code);
    // A none result has no error text, yet ok() is false.
    if (out.kind_ == barcode_kind::none) return out;

    // The deleter frees the zint symbol on every return path.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        out.error_ = QStringLiteral("libzint: нет памяти");
        return out;
    }
    // The EAN variant used takes all thirteen digits, including the check digit, which
    // is_valid_ean13 has already verified.
    sym->symbology = out.kind_ == barcode_kind::ean13 ? BARCODE_EANX_CHK : BARCODE_CODE128;
    sym->input_mode = UNICODE_MODE;
    sym->height = static_cast<float>(height);
    sym->show_hrt = 1;
    const QByteArray data = code.toUtf8();
    int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<int>(data.size()));
    // Return codes below ZINT_ERROR are warnings, and the symbol is still laid out as vectors; an
    // error from either step ends with zint's error text.
    if (rc < ZINT_ERROR) rc = ZBarcode_Buffer_Vector(sym.get(), 0);
    if (rc >= ZINT_ERROR) {
        out.error_ = QString::fromUtf8(sym->errtxt);
        return out;
    }
    out.readable_ = QString::fromUtf8(reinterpret_cast<const char*>(sym->text));
    const zint_vector* v = sym->vector;
    out.width_ = v->width;
    out.height_ = v->height;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out.bars_.append(QRectF(r->x, r->y, r->width, r->height));
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        label l;
        l.x = s->x;
        l.y = s->y;
        l.size = s->fsize;
        l.halign = s->halign;
        l.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        out.labels_.append(l);
    }
    return out;
}

void report_barcode::paint(QPainter& painter, const QRectF& target) const {
    if (!ok() || width_ <= 0 || height_ <= 0) return;
    // Uses one scale that fits both sides and centres the symbol on the other axis. A 100×50
    // symbol in a 200×200 target gets k = 2 and sits 50 units down.
    const double k = std::min(target.width() / width_, target.height() / height_);
    painter.save();
    painter.translate(target.left() + (target.width() - width_ * k) / 2,
                      target.top() + (target.height() - height_ * k) / 2);
    painter.scale(k, k);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& r : bars_) painter.drawRect(r);
    painter.setPen(Qt::black);
    for (const label& l : labels_) {
        QFont f(QStringLiteral("DejaVu Sans Mono"));
        // Font sizes are in modules; lay the text out at a comfortable scale
        // and shrink it back, so hinting at small sizes never distorts it.
        constexpr double up = 20;
        // A label of size 7 modules becomes a 140-pixel font drawn at 1/20 scale, so it ends up 7
        // modules high again.
        f.setPixelSize(std::max(1, static_cast<int>(l.size * up)));
        painter.save();
        painter.scale(1 / up, 1 / up);
        const QFontMetricsF fm(f, painter.device());
        painter.setFont(f);
        const double w = fm.horizontalAdvance(l.text);
        double x = l.x * up;
        // halign 0 centres the text on x and 2 ends it at x; 1 leaves x as the left edge.
        if (l.halign == 0) x -= w / 2;
        if (l.halign == 2) x -= w;
        painter.drawText(QPointF(x, l.y * up), l.text);
        painter.restore();
    }
    painter.restore();
}
