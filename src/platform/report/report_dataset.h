#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <initializer_list>
#include <utility>

class QSqlQuery;

// Rows of named fields that one band of a report prints. Every value is text:
// the engine shows it as it is and never evaluates it.
class report_dataset {
  public:
    using row = QMap<QString, QString>;

    report_dataset() = default;
    report_dataset(std::initializer_list<row> rows) : rows_(rows) {}

    void add_row(const row& r) { rows_.append(r); }
    int size() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.isEmpty(); }
    const row& at(int i) const { return rows_.at(i); }
    const QList<row>& rows() const { return rows_; }

    // Every row of an executed query, each column under its name; reals as
    // general numbers ("12.5"), NULL as the empty text.
    static report_dataset from_query(QSqlQuery& query);

  private:
    QList<row> rows_;
};
