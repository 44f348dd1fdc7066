/*
 * Sends documents to CUPS. Each listing query builds a fresh destination list through dests_t,
 * which frees it when it goes out of scope. print() renders one copy to PDF in a temporary file
 * and submits it with copies, media and landscape options. The file is removed when print()
 * returns. Only print() takes the mutex.
 */
#include "platform/report/cups_backend.h"

#include <cups/cups.h>

#include <QTemporaryFile>

#include "platform/report/report_document.h"
#include "platform/report/report_paint.h"

namespace {
struct dests_t {
    cups_dest_t* list = nullptr;
    int count = 0;
    dests_t() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    ~dests_t() { cupsFreeDests(count, list); }
    dests_t(const dests_t&) = delete;
    dests_t& operator=(const dests_t&) = delete;
};

// An instance is appended after a slash, e.g. queue "Office" with instance "draft" lists as
// "Office/draft".
QString dest_name(const cups_dest_t& d) {
    QString n = QString::fromUtf8(d.name);
    if (d.instance) n += QLatin1Char('/') + QString::fromUtf8(d.instance);
    return n;
}
}  // namespace

QStringList cups_backend::printers() const {
    dests_t d;
    QStringList out;
    for (int i = 0; i < d.count; ++i) out.append(dest_name(d.list[i]));
    return out;
}

QString cups_backend::default_printer() const {
    dests_t d;
    for (int i = 0; i < d.count; ++i)
        if (d.list[i].is_default) return dest_name(d.list[i]);
    return QString();
}

bool cups_backend::print(const report_document& doc, const QString& printer, QString& error) {
    std::lock_guard lock(mutex_);
    if (!has_printer(printer)) {
        error = QStringLiteral("Принтер \"%1\" не найден").arg(printer);
        return false;
    }
    report_document one = doc;
    one.copies = 1;  // CUPS makes the copies
    const QByteArray pdf = report_pdf(one, &error);
    if (pdf.isEmpty()) return false;
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        error = QStringLiteral("Не удалось подготовить задание печати: ") + file.errorString();
        return false;
    }

    cups_option_t* options = nullptr;
    int n = 0;
    // The copy count sent is at least 1, even when doc.copies is zero or negative.
    n = cupsAddOption("copies", QByteArray::number(std::max(1, doc.copies)).constData(), n, &options);
    // Both A4 kinds ask for "A4". Labels use their own size in millimetres. Receipts use the paper
    // width and the height measured on the single-copy document, e.g. 80 and 143 give
    // "Custom.80x143mm".
    QByteArray media;
    if (doc.paper.kind == report_paper::a4 || doc.paper.kind == report_paper::a4_landscape)
        media = "A4";
    else if (doc.paper.kind == report_paper::label)
        media = QStringLiteral("Custom.%1x%2mm")
                    .arg(doc.paper.label_mm.width())
                    .arg(doc.paper.label_mm.height())
                    .toLatin1();
    else
        media =
            QStringLiteral("Custom.%1x%2mm").arg(doc.paper.width_mm()).arg(receipt_height_mm(one)).toLatin1();
    n = cupsAddOption("media", media.constData(), n, &options);
    if (doc.paper.kind == report_paper::a4_landscape) n = cupsAddOption("landscape", "true", n, &options);

    // Only the part before the slash is sent as the queue, so "Office/draft" is submitted to
    // "Office".
    const QByteArray dest = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray title = (doc.title.isEmpty() ? doc.name : doc.title).toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest.constData(),
                                   file.fileName().toLocal8Bit().constData(), title.constData(), n, options);
    cupsFreeOptions(n, options);
    // cupsPrintFile2 returns a job id, and 0 means the submission failed; cupsLastErrorString
    // supplies the reason.
    if (job <= 0) {
        error = QStringLiteral("Ошибка печати на \"%1\": %2")
                    .arg(printer, QString::fromUtf8(cupsLastErrorString()));
        return false;
    }
    return true;
}
