#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "sync/report_tables.h"

class report;

// The reports the back office computes: the cash of the shift, the warehouse
// remains and the material statement, read from their local tables.

// Refreshes the cash report: refused while the synchronisation runs, then a
// download and upload pass (the screen stays live meanwhile), then the
// report's own request. `status` gets the texts to show as it goes.
report_fetch refresh_cash_report(const std::function<void(const QString&)>& status = {});
// The remains and the material statement of the work place's warehouse.
report_fetch refresh_remains();
report_fetch refresh_material();

// The line under a report screen's title, e.g.
// "Дата актуальных данных по кассе: 14.12.2026 9:00:00".
QString cash_refresh_line();
QString remains_refresh_line();
QString material_refresh_line();

bool fill_cash_report(report& r, QString& error);
bool fill_remains_report(report& r, QString& error);
bool fill_material_report(report& r, bool without_prices, QString& error);

// One row of the remains grid.
struct remains_row {
    int id = 0;
    QString name;
    QString count;
    QString measure;
};
// The remains of the work place's warehouse whose search name, article and
// bar code contain the given texts (empty: any), regardless of case.
QList<remains_row> remains_rows(const QString& name, const QString& articul, const QString& barcode);
