#pragma once

#include <QString>

// Cash put into the drawer or taken out of it outside sales: a document of
// the back office, plus the registrar's own cash operation when the work
// place uses one, or a printed slip when it does not.

struct cash_document_input {
    QString type_d;  // "add" or "take"
    int clientid = 0;
    QString client_name;
    QString amount_text;
    QString note;
    int type_inout = 0;
    QString type_inout_name;
};

enum class cash_document_result {
    stays_open,          // refused or failed: the screen keeps its input
    created,             // created with the registrar
    created_without_fr,  // created and the slip printed
};

// Before the screen opens: a fresh back-office session and a connection;
// false (after the message) when either is missing.
bool cash_document_can_open();

// "Принять" of the cash screen.
cash_document_result accept_cash_document(const cash_document_input& in);

// The "value" field of the request: a JSON object with text values in the
// order the back office reads them.
QString cash_document_json(int employee_id, const QString& organization_id, int clientid, int cash_id,
                           double amount, const QString& note, int type_inout);

// The cash slip printed without a registrar on the default printer; failures
// are ignored.
void print_cash_operation(const QString& kind, const QString& organisation, const QString& item_name,
                          const QString& number, const QString& comment, const QString& employee,
                          double amount, const QString& client);
