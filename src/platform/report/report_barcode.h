#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Bar codes of labels and bills: EAN-13 when the code is a valid EAN-13
// (thirteen digits with a matching check digit), Code 128 for anything else.
enum class barcode_kind { none, ean13, code128 };

bool is_valid_ean13(const QString& code);
barcode_kind barcode_kind_for(const QString& code);
QString barcode_kind_name(barcode_kind kind);  // "EAN-13", "Code 128"

// One symbol drawn by libzint as vectors, in modules (X dimensions).
class report_barcode {
  public:
    struct label {
        double x = 0, y = 0, size = 0;
        int halign = 0;  // 0 centre, 1 left, 2 right
        QString text;
    };

    // Encodes `code`; `height` is the bar height in modules.
    static report_barcode make(const QString& code, double height = 40);

    bool ok() const { return error_.isEmpty() && kind_ != barcode_kind::none; }
    QString error() const { return error_; }
    barcode_kind kind() const { return kind_; }
    QString code() const { return code_; }
    // The human-readable line printed under the bars.
    QString readable() const { return readable_; }
    double width() const { return width_; }
    double height() const { return height_; }
    const QList<QRectF>& bars() const { return bars_; }
    const QList<label>& labels() const { return labels_; }

    // Draws the symbol into `target`, scaled uniformly and centred.
    void paint(QPainter& painter, const QRectF& target) const;

  private:
    barcode_kind kind_ = barcode_kind::none;
    QString code_, readable_, error_;
    double width_ = 0, height_ = 0;
    QList<QRectF> bars_;
    QList<label> labels_;
};
