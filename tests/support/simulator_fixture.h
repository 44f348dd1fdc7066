#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "backoffice_server.h"

// The back-office simulator running in-process on a free loopback port with
// a fresh data file (demo account seeded) in a temporary folder.
class simulator {
  public:
    explicit simulator(bo_server_options options = {});
    ~simulator();

    backoffice_server& server() { return *server_; }
    bo_store& store() { return server_->store(); }
    int port() const { return server_->port(); }
    QString url() const { return server_->base_url(); }
    QString dir() const { return tmp_.path(); }

    // The salts of this simulator; the work place must be given the same.
    QString pwd_salt() const { return server_->options().pwd_salt; }
    QString emp_salt() const { return server_->options().emp_salt; }

    // Points the work place of the running test at this simulator: its
    // settings store gets "develop_url" and both salts, and the HTTP client
    // its address.
    void configure_workplace() const;
    // configure_workplace, then logs the work place in as `login` (password
    // "demo"): empty on success, else the back office's answer.
    QString log_in_workplace(QSqlDatabase db, const QString& login = QStringLiteral("kassa1.demo")) const;

  private:
    QTemporaryDir tmp_;
    std::unique_ptr<backoffice_server> server_;
};

using bo_fields = QList<QPair<QString, QString>>;

// A small HTTP client speaking to the simulator as a work place does: form
// fields percent-encoded one by one, the session cookie kept between calls.
class bo_client {
  public:
    explicit bo_client(int port) : port_(port) {}

    struct reply {
        bool ok = false;  // a complete HTTP reply arrived
        int status = 0;
        QString body;
        std::string set_cookie;
    };
    reply post(const std::string& path, const bo_fields& fields = {}, int timeout_ms = 10000);
    reply get(const std::string& path, int timeout_ms = 10000);
    // POST to /front/php_local/<name>; the body of the reply ("" when none arrived).
    QString php(const std::string& name, const bo_fields& fields = {});

    // Logs in through /login_ajax.php; true when the reply says "login".
    bool login(const QString& login = QStringLiteral("kassa1.demo"),
               const QString& password = QStringLiteral("demo"));
    const std::string& cookie() const { return cookie_; }
    void set_cookie(std::string cookie) { cookie_ = std::move(cookie); }

    static QString form_encode(const bo_fields& fields);

  private:
    int port_;
    std::string cookie_;
};

// GoogleTest fixture with a running simulator and a client logged in as "kassa1.demo".
class simulator_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<simulator> sim_;
    std::unique_ptr<bo_client> client_;
};
