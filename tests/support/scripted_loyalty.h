#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>

#include "loyalty/loyalty_forms.h"

// Answers the client forms from a queue and records what was asked. Each
// select_client call takes the next answer whatever its path (list, card
// code or client id); a call nobody expected fails the test. Install it with
// install_loyalty_forms(&forms) and uninstall with nullptr.
class scripted_loyalty : public loyalty_forms {
  public:
    struct asked {
        QString card_code;
        int client_id = 0;
    };

    // The next choice: accepted with these records, or cancelled.
    void expect_client(const client_struct& client, const discount_struct& discount = {},
                       bool accept = true) {
        clients_.push_back({client, discount, accept});
    }
    // The next new-client form: accepted with this id, or cancelled (0).
    void expect_new_client(int client_id) { new_clients_.push_back(client_id); }

    int pending() const { return static_cast<int>(clients_.size() + new_clients_.size()); }
    const std::deque<asked>& asks() const { return asks_; }

    bool select_client(client_struct& client, discount_struct& discount, const QString& card_code,
                       int client_id) override {
        asks_.push_back({card_code, client_id});
        if (clients_.empty()) {
            ADD_FAILURE() << "unexpected client choice: code \"" << card_code.toStdString() << "\", id "
                          << client_id;
            return false;
        }
        const answer a = clients_.front();
        clients_.pop_front();
        if (!a.accept) return false;
        client = a.client;
        discount = a.discount;
        return true;
    }
    bool add_client(int& client_id, int folder) override {
        (void)folder;
        client_id = 0;
        if (new_clients_.empty()) {
            ADD_FAILURE() << "unexpected new-client form";
            return false;
        }
        client_id = new_clients_.front();
        new_clients_.pop_front();
        return client_id > 0;
    }

  private:
    struct answer {
        client_struct client;
        discount_struct discount;
        bool accept;
    };
    std::deque<answer> clients_;
    std::deque<int> new_clients_;
    std::deque<asked> asks_;
};
