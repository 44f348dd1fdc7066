#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <mutex>

#include "common/order_types.h"
#include "platform/report/report_dataset.h"

// Everything printed on ordinary printers around a bill: kitchen and refusal
// tickets split by the printer of each line's subdivision, the pre-bill, the
// paid bill, the warehouse request and price labels. The UI thread and the
// print-queue thread both print through here, each passing its own database
// connection; one document is printed at a time.
class TDM_PRINT {
  public:
    static TDM_PRINT& instance();

    // The installed printers and the system's default printer, taken once
    // (at start): a printer installed later counts as missing until restart.
    QStringList list_prn() const;
    QString default_printer_at_start() const;
    // Takes both again from the installed print backend.
    void take_printers();

    // The pre-bill ("schet"). Failures are shown and logged; false when
    // something had to be printed and was not.
    bool print_order(int order_id, QSqlDatabase connect, bool note = false);
    // The paid bill ("fiscschet") on the UI connection, with the points text
    // when given. False with the reason in `error` when printing failed: the
    // caller reports it and keeps the payment.
    [[nodiscard]] bool print_ord_pay(int order_id, const QString& points = QString(), bool note = false,
                                     QString* error = nullptr);
    // Kitchen tickets of the order's pending lines, one per printer: kind
    // "sub" prints new lines, any other kind ("unsub", "refuse") refused ones.
    // Marks printed exactly the lines it printed. False when a ticket that was
    // due could not be printed (those lines stay pending). With `error` the
    // reasons go there and the caller tells the user; without, they are shown
    // after "Счет был сохранен, но произошла ошибка при печати подзаказника!"
    // (new lines) or the refusal warning for the cook (refused lines).
    bool print_sub_ord(int order_id, QSqlDatabase connect, const QString& kind, QString* error = nullptr);
    // The warehouse request; `lines` carries item_name, count, price, summa.
    // Failures are ignored.
    void print_doc_request(const QString& number, const QString& client_name,
                           const order_header_struct& header, const report_dataset& lines);
    void print_doc_request(const QString& number, const QString& client_name,
                           const order_header_struct& header, const order_table_type& lines);

    // A price label: `b_id` is the row of the bar code in s_items ("items")
    // or s_shtrih (any other `type_`), `rg_type` the kind (0 standard, 1 old
    // and new price, 2 small), `page_count` the copies. False with the reason
    // in `error` when nothing was printed.
    bool print_sticker(int b_id, const QString& type_, const QString& printer_name, int rg_type,
                       int page_count, int price_id, QString* error = nullptr);

    // The printer a kitchen ticket goes to for a printer's system name.
    QString kitchen_printer(const QString& sysname) const;

  private:
    TDM_PRINT();

    mutable std::mutex printers_mutex_;
    QStringList list_prn_;
    QString default_at_start_;
    // Held for the whole of one document.
    std::recursive_mutex print_mutex_;
};

// The template of a document for the paper of this work place: "paper_58"
// selects the narrow variant of the bills and tickets.
QString paper_template(const QString& name);

// Why a document could not go to `printer` (empty: none chosen, nor a system
// default): the text names the printer and the local setting that chooses
// it (`setting` empty: the system's default printer).
QString missing_printer_text(const QString& printer, const QString& setting);

// The printers of this machine from its local settings: the system's, and
// the PDF printers "pdf_printers" writing into "pdf_folder" when it is set.
// Called once at start, before anything prints.
void install_local_printers();

// The entry points the other screens call.
inline bool print_order(int order_id, QSqlDatabase connect, bool note = false) {
    return TDM_PRINT::instance().print_order(order_id, connect, note);
}
[[nodiscard]] inline bool print_ord_pay(int order_id, const QString& points = QString(), bool note = false,
                                        QString* error = nullptr) {
    return TDM_PRINT::instance().print_ord_pay(order_id, points, note, error);
}
inline bool print_sub_ord(int order_id, QSqlDatabase connect, const QString& kind, QString* error = nullptr) {
    return TDM_PRINT::instance().print_sub_ord(order_id, connect, kind, error);
}
