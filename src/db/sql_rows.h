#pragma once

#include <QList>
#include <QSqlQuery>
#include <QVariantMap>

// Every remaining row of a query, each as a map from column name to value.
QList<QVariantMap> sql_rows(QSqlQuery& q);
