#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small TCP proxy on loopback for cutting a connection in tests without
// stopping the server that other tests share.
class tcp_proxy {
  public:
    tcp_proxy(std::string target_host, int target_port);
    ~tcp_proxy();

    // Starts listening on a free loopback port; returns it (0 on failure).
    int start();
    // Closes every connection passing through now; new ones are accepted.
    void drop_all();
    // While refusing, new connections are closed as soon as they arrive.
    void set_refusing(bool refusing) { refusing_ = refusing; }
    // While cutting, a reply of the server is thrown away and the client's
    // connection reset: the server did the work, the client never hears.
    void set_cutting_replies(bool cutting) { cutting_ = cutting; }
    int port() const { return port_; }

  private:
    void run();
    struct pair_fd {
        int client;
        int server;
    };
    std::string host_;
    int target_port_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> refusing_{false};
    std::atomic<bool> cutting_{false};
    std::atomic<bool> drop_{false};
    std::thread thread_;
    std::vector<pair_fd> pairs_;
};
