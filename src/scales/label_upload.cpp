/*
 * Prepares goods that carry a PLU code and sends them to label scales in two ways. For
 * Shtrih-Print, shtrih_print_items reads the goods, and shtrih_print_link connects to each scales
 * marked for loading and sets every item through the driver, logging one line per attempt.
 * clear_scales then works on the driver object left by the last connection. For Massa-K,
 * massa_k_items feeds massa_k_lines, and write_massa_k_file stores those lines in Windows-1251 for
 * the tool started by start_massa_k_tool. export_plu_codes writes any table of strings as a
 * spreadsheet.
 */
#include "scales/label_upload.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>

#include "common/app_paths.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "dialogs/dialogs.h"
#include "platform/devices/device_error.h"
#include "platform/devices/device_factory.h"
#include "platform/system/system.h"

namespace {

// The weight column is inverted for the driver: a null or 0 i.weight gives 1 and any other value
// gives 0, so an item with weight 1 comes out 0. The WHERE clause ends open so shtrih_print_items
// can append its filter and ORDER BY. Through the LEFT JOIN, an item with several PLU rows comes
// once per row.
const char* const kItemColumns =
    "SELECT sip.id as plu,i.plu as plu2,i.idout as id,i.name,i.price,(CASE WHEN (CASE WHEN  i.weight IS NULL "
    "THEN 0 ELSE i.weight END)=0 THEN 1 ELSE 0 END) as weight FROM s_items as i  LEFT JOIN s_items_plu as "
    "sip ON "
    "sip.item_id=i.id  WHERE i.mark_deleted=0 and i.isgroup=0 and (sip.id>0 or i.plu>0)";

// Columns are read by position in the order both queries share: plu, plu2, id, name, price,
// weight, and the description as the seventh only when with_descr is set.
QList<scale_item> read_items(QSqlDatabase db, const QString& sql, bool with_descr) {
    QList<scale_item> out;
    QSqlQuery q = sql_exec(db, sql);
    while (q.next()) {
        scale_item it;
        it.plu = q.value(0);
        it.plu2 = q.value(1);
        it.id = q.value(2).toString();
        it.name = q.value(3).toString();
        it.price = q.value(4).toDouble();
        it.weight = q.value(5).toInt();
        if (with_descr) it.descr = q.value(6).toString();
        out.append(it);
    }
    return out;
}

// A field read as an integer, as the driver's properties take them.
int as_integer(const QString& text) {
    // Surrounding spaces are ignored, so " 30 " gives 30. Anything toInt rejects, such as "30a" or
    // an empty text, throws a device_error that quotes the text.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw device_error(QStringLiteral("\"") + text + QStringLiteral("\" не является целым числом"));
    return v;
}

// A PLU text as the driver's integer: an empty value is 0.
int plu_number(const QString& text) {
    // An empty PLU, as a null column gives, becomes 0 rather than an error; any other text must be
    // an integer.
    return text.isEmpty() ? 0 : as_integer(text);
}

}  // namespace

QString chosen_plu(const scale_item& item, int which_plu) {
    const QVariant& v = which_plu == 1 ? item.plu2 : item.plu;
    return v.isNull() ? QString() : v.toString();
}

QList<scale_item> shtrih_print_items(QSqlDatabase db, bool weighed_only) {
    QString sql = QString::fromLatin1(kItemColumns);
    // The filter keeps only items with i.weight 1, which the weight column turns into goods type
    // 0.
    sql += weighed_only ? QStringLiteral(" and i.weight=1  ORDER BY i.name")
                        : QStringLiteral(" ORDER BY i.name");
    return read_items(db, sql, false);
}

QList<scale_item> massa_k_items(QSqlDatabase db) {
    return read_items(
        db,
        QStringLiteral("SELECT sip.id as plu,i.plu as plu2,i.idout as id,i.name,(i.price) as price,"
                       "(CASE WHEN  i.weight IS NULL THEN 0 ELSE i.weight END) as weight,"
                       "i.description as descr FROM s_items as i  LEFT JOIN s_items_plu as sip ON "
                       "sip.item_id=i.id  WHERE i.mark_deleted=0 and i.isgroup=0 and (sip.id>0 or "
                       "i.plu>0)  ORDER BY i.name"),
        true);
}

int which_plu_setting(const char* name) {
    // Surrounding spaces are ignored: " 1 " gives 1, while "2" or an empty setting gives 0.
    return read_setting(QString::fromLatin1(name)).trimmed() == QLatin1String("1") ? 1 : 0;
}

shtrih_print_link::shtrih_print_link() = default;
shtrih_print_link::~shtrih_print_link() = default;

bool shtrih_print_link::connect_to_slim(const QString& host, const QString& remote_port_text,
                                        const QString& local_port_text, const QString& TimeOut) {
    // The new driver replaces the old one before the fields are parsed, so a non-integer port or
    // timeout returns false with driver_ already holding the new, unconnected object.
    try {
        driver_ = devices().create_DrvLP();
        driver_->set_RemoteHost(host);
        driver_->set_RemotePort(as_integer(remote_port_text));
        driver_->set_LocalPort(as_integer(local_port_text));
        driver_->set_TimeoutUDP(as_integer(TimeOut));
    } catch (const device_error& e) {
        write_log(e.text());
        return false;
    }
    try {
        driver_->Connect();
        // Only a connected driver stores the host as shtrih_print_ip; a driver error during
        // Connect shows its text instead of adding a log line.
        if (driver_->Connected()) {
            log_.append(QStringLiteral("Соединение установлено с весами - ") + host);
            write_setting(QStringLiteral("shtrih_print_ip"), host);
            return true;
        }
        log_.append(QStringLiteral("Не удалось подключиться к весам - ") + host);
    } catch (const device_error& e) {
        show_message(e.text());
    }
    return false;
}

void shtrih_print_link::upload(QSqlDatabase db, const QList<scale_item>& items, int which_plu,
                               const QString& password) {
    struct scales_row {
        int upload;
        QString ip;
    };
    QList<scales_row> scales;
    // All scales rows are read before any connection. Rows with upload 0 and scales that fail to
    // connect are skipped without stopping the rest.
    QSqlQuery q = sql_exec(db, QStringLiteral("SELECT upload,ip FROM s_slim_ip ORDER BY id"));
    while (q.next()) scales.append({q.value(0).toInt(), q.value(1).toString()});
    for (const scales_row& s : scales) {
        if (s.upload == 0) continue;
        if (!connect_to_slim(s.ip, remote_port, local_port, timeout)) continue;
        for (const scale_item& it : items) {
            // Each item is tried on its own: a bad password, a non-integer item code or PLU, or a
            // refused SetPLUDataEx adds an ошибка line for that item, and the loop goes on.
            try {
                driver_->set_Password(as_integer(password));
                driver_->set_PLUNumber(plu_number(chosen_plu(it, which_plu)));
                driver_->set_ItemCode(as_integer(it.id));
                driver_->set_NameFirst(it.name);
                driver_->set_NameSecond(it.name);
                driver_->set_Price(it.price);
                driver_->set_ShelfLife(1);
                driver_->set_Tare(0);
                driver_->set_GroupCode(1);
                driver_->set_MessageNumber(1);
                driver_->set_PictureNumber(1);
                driver_->set_ROSTEST(1);
                driver_->set_GoodsType(it.weight);
                // "01.01.01" in the day.month.year format of the program.
                driver_->set_ExpiryDate(QDate(2001, 1, 1));
                // A refusal of the scales is an error of the item, not a load.
                if (const int rc = driver_->SetPLUDataEx(); rc != 0)
                    throw device_error(QStringLiteral("Код ошибки ") + QString::number(rc));
                log_.append(it.name + QStringLiteral(" загружен..."));
            } catch (const device_error& e) {
                log_.append(it.name + QStringLiteral(" ошибка...") + e.text());
            }
        }
    }
}

bool shtrih_print_link::clear_scales(const QString& password) {
    // driver_ holds whatever object the last connect_to_slim created, even one that did not
    // connect.
    if (!driver_) {
        show_message(QStringLiteral("Нет соединения с весами: сначала прогрузите весы."));
        return false;
    }
    try {
        driver_->set_Password(as_integer(password));
        if (const int rc = driver_->ClearGoodsDB(); rc != 0) {
            show_message(QStringLiteral("Не удалось очистить базу весов, код ошибки ") + QString::number(rc));
            return false;
        }
    } catch (const device_error& e) {
        show_message(e.text());
        return false;
    }
    log_.append(QStringLiteral("База очищена!"));
    return true;
}

// The header names 17 fields, and each item gives 17 in the same order. An item with weight 1 gets
// TYPE 0 and BARCODE_PREFIX 22, while any other weight gets TYPE 1 and 21. Fields are joined by
// ';' as they stand.
QStringList massa_k_lines(const QList<scale_item>& items, int which_plu) {
    QStringList lines{
        QStringLiteral("PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;"
                       "SHELF_LIFE;CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO")};
    for (const scale_item& it : items) {
        const bool weighed = it.weight == 1;
        const QStringList fields{chosen_plu(it, which_plu),
                                 weighed ? QStringLiteral("0") : QStringLiteral("1"),
                                 QStringLiteral("1"),
                                 QStringLiteral("1"),
                                 weighed ? QStringLiteral("22") : QStringLiteral("21"),
                                 num_text(it.price),
                                 QStringLiteral("0"),
                                 it.id,
                                 QStringLiteral("0"),
                                 QStringLiteral("0"),
                                 QString(),
                                 QStringLiteral("0"),
                                 QStringLiteral("0"),
                                 it.name,
                                 QString(),
                                 QStringLiteral("0"),
                                 QString()};
        lines.append(fields.join(QLatin1Char(';')));
    }
    return lines;
}

QByteArray to_cp1251(const QString& text) {
    // The upper half of the code page, 0x80-0xBF; 0xC0-0xFF are А-я in order.
    static const char16_t high[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
        0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
        0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
        0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    QByteArray out;
    out.reserve(text.size());
    // ASCII passes through, and U+0410 to U+044F map in order onto 0xC0-0xFF, so U+0410 gives 0xC0
    // and U+044F gives 0xFF. Anything else is looked up in the table, where entry i gives byte
    // 0x80 + i. An unmatched character gives '?'.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
        } else if (u >= 0x0410 && u <= 0x044F) {
            out.append(static_cast<char>(0xC0 + (u - 0x0410)));
        } else {
            char b = '?';
            for (int i = 0; i < 64; ++i)
                if (high[i] == u) b = static_cast<char>(0x80 + i);
            out.append(b);
        }
    }
    return out;
}

QByteArray massa_k_bytes(const QStringList& lines) {
    QByteArray out;
    // Each line, the last included, is ended by CR LF.
    for (const QString& l : lines) out += to_cp1251(l) + QByteArrayLiteral("\r\n");
    return out;
}

QString write_massa_k_file(const QStringList& lines) {
    const QString path = program_folder() + QLatin1Char('/') + QString::fromLatin1(kMassaKFile);
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(massa_k_bytes(lines)) < 0 || !f.commit()) {
        write_log(QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") +
                  f.errorString());
        return {};
    }
    return path;
}

bool start_massa_k_tool(const QStringList& args) {
    // Returns what start_configured_program reports for the massa_k_tool setting, with
    // ScalesCommunications as the other name.
    return start_configured_program(read_setting(QStringLiteral("massa_k_tool")),
                                    QStringLiteral("ScalesCommunications"), args);
}

QString export_plu_codes(const QStringList& headers, const QList<QStringList>& rows) {
    const QString path = program_folder() + QStringLiteral("/PLU_CODES.xlsx");
    const QString partial = path + QStringLiteral(".part");
    // The workbook is built under a .part name and renamed over the target only after a successful
    // close; a failed close removes the partial file.
    const QByteArray file = QDir::toNativeSeparators(partial).toUtf8();
    lxw_workbook* book = workbook_new(file.constData());
    if (!book) return {};
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    auto put = [&](int r, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   cells[c].toUtf8().constData(), nullptr);
    };
    put(0, headers);
    // Headers take sheet row 0, so rows[0] lands in row 1; every cell is written as a string.
    for (int r = 0; r < rows.size(); ++r) put(r + 1, rows[r]);
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(partial);
        return {};
    }
    // The old spreadsheet is removed first because QFile::rename does not overwrite; a failed
    // rename returns "".
    QFile::remove(path);
    if (!QFile::rename(partial, path)) return {};
    return path;
}
