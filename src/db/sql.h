#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <stdexcept>

// A statement that the database refused; text() is the driver's message.
class db_error : public std::runtime_error {
  public:
    explicit db_error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// The error text of a failed statement or connection, as one line.
QString sql_error_text(const QSqlError& e);

// Runs one statement with its values bound in order ("?" placeholders) and
// returns the positioned-before-first query. Throws db_error on failure.
// Without values the text is executed as it stands (DDL, BEGIN, pragmas).
QSqlQuery sql_exec(QSqlDatabase db, const QString& text, const QVariantList& values = {});

// First column of the first row, or `fallback` when there is no row.
QVariant sql_value(QSqlDatabase db, const QString& text, const QVariantList& values = {},
                   const QVariant& fallback = QVariant());
