// Fault injection per endpoint.
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "simulator_fixture.h"

namespace {
// The need_download endpoint is the target of most faults here. k_marks sends zero edit marks for
// s_menu, and without a fault the test expects the answer "s_menu;*".
const std::string k_need = "/front/php_local/need_download.php";
const bo_fields k_marks{{"s_menu", R"({"dt_edit":"0","hash_sum":"0"})"}};
}  // namespace

TEST_F(simulator_test, injected_faults_hit_their_endpoint_as_often_as_asked) {
    bo_fault slow;
    // A one-second delay that is used up after one hit (times = 1). The first post must take at
    // least 1000 ms and the second under 800 ms, which shows the count was spent on a single call.
    slow.delay_ms = 1000;
    slow.times = 1;
    sim_->server().set_fault(QString::fromStdString(k_need), slow);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(client_->post(k_need, k_marks).body, "s_menu;*");  // late but real
    EXPECT_GE(t.elapsed(), 1000);
    t.restart();
    client_->post(k_need, k_marks);
    EXPECT_LT(t.elapsed(), 800);  // only once

    // No times count is set on this fault, and the two 503 replies below show that such a fault
    // stays active across calls. Setting it on the same path replaces the spent slow fault.
    bo_fault error;
    error.http_status = 503;
    sim_->server().set_fault(QString::fromStdString(k_need), error);
    EXPECT_EQ(client_->post(k_need, k_marks).status, 503);
    EXPECT_EQ(client_->post(k_need, k_marks).status, 503);  // until cleared
    // Other endpoints are not touched.
    EXPECT_EQ(client_->get("/front/php_local/inet_status.php").body, "ok");

    bo_fault refuse;
    // A reply fault swaps in its own body for the endpoint's normal answer, and php() returns that
    // body as it is.
    refuse.reply = "err;Сервер перегружен";
    sim_->server().set_fault("/front/php_local/recieveDoc.php", refuse);
    EXPECT_EQ(client_->php("recieveDoc.php", {{"type", "d_changes"}}), "err;Сервер перегружен");

    bo_fault drop;
    drop.drop = true;
    sim_->server().set_fault(QString::fromStdString(k_need), drop);
    // With drop set, the server gives no answer. The 3000 ms timeout bounds the wait, and the
    // result comes back with ok false.
    const auto dropped = client_->post(k_need, k_marks, 3000);
    EXPECT_FALSE(dropped.ok);

    sim_->server().clear_faults();
    EXPECT_EQ(client_->post(k_need, k_marks).body, "s_menu;*");
}

TEST_F(simulator_test, a_wildcard_fault_hits_every_endpoint_and_the_control_endpoint_sets_faults) {
    bo_client control(sim_->port());
    // The path "*" matches every endpoint. times 2 covers exactly the need_download post and the
    // first inet_status get, so the second inet_status get is answered normally.
    const auto set = control.post("/__control/fault", {{"path", "*"}, {"status", "500"}, {"times", "2"}});
    EXPECT_EQ(set.body, "ok");
    EXPECT_EQ(client_->post(k_need, k_marks).status, 500);
    EXPECT_EQ(client_->get("/front/php_local/inet_status.php").status, 500);
    EXPECT_EQ(client_->get("/front/php_local/inet_status.php").body, "ok");
    control.post("/__control/fault", {{"path", QString::fromStdString(k_need)}, {"reply", "err;x"}});
    EXPECT_EQ(client_->post(k_need, k_marks).body, "err;x");
    control.post("/__control/clear");
    EXPECT_EQ(client_->post(k_need, k_marks).body, "s_menu;*");
}

TEST_F(simulator_test, stopping_the_server_cuts_a_slow_reply_short) {
    bo_fault slow;
    // The 60 s delay sits under a 65 s client timeout, so only stop() can end the call early. The
    // join finishing within 5 s shows that stop cuts the held reply short.
    slow.delay_ms = 60000;
    sim_->server().set_fault(QString::fromStdString(k_need), slow);
    std::thread caller([&] { client_->post(k_need, k_marks, 65000); });
    // The 200 ms pause lets the caller thread get its request in before stop() runs.
    QThread::msleep(200);
    QElapsedTimer t;
    t.start();
    sim_->server().stop();
    caller.join();
    EXPECT_LT(t.elapsed(), 5000);
}
