#pragma once

#include <QString>
#include <functional>

// The work forms of the cash desk that one screen opens from another. The
// program installs the real forms; tests install a subclass that answers from
// a queue. Every entry defaults to "cancelled".
class cashdesk_forms {
  public:
    virtual ~cashdesk_forms() = default;
    // "Кассовые операции".
    virtual void show_cash_options() {}
    // Cash in ("add") or out ("take"); true when the document was created
    // without a registrar.
    virtual bool show_add_money(const QString& kind) {
        (void)kind;
        return false;
    }
    // "Выберите отчет".
    virtual void show_select_report() {}
    // The payment-type conversion on the Shtrih-M registrar.
    virtual void show_change_fr() {}
};

// Installs the forms (not owned); nullptr leaves the cancelling defaults.
void install_cashdesk_forms(cashdesk_forms* forms);

void show_cash_options();
bool show_add_money(const QString& kind);
void show_select_report();
void show_change_fr();

// What the cash desk reaches in other subsystems. Each link is set where the
// program is put together; an empty link does nothing.
struct cashdesk_links_t {
    // Replaces the cash desk's own payment of a printed bill (the payment
    // form and everything that follows it); true when committed.
    std::function<bool(int order_id)> pay_bill;
    std::function<void()> show_chat;
    // Warehouse screens and the cash report of the back office.
    std::function<void()> show_remains;
    std::function<void()> show_material;
    std::function<QString()> do_cash_report;
};
cashdesk_links_t& cashdesk_links();
