#pragma once

#include <httplib.h>

#include <QString>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A back office on loopback that answers every POST path with the reply the
// test set for it ("empty" when none) and the internet check with "ok", and
// keeps the form fields of the last POST.
class reply_peer {
  public:
    reply_peer() {
        server_.Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        // The body is read here: the library refuses form bodies above 8 KB.
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
            std::string body;
            reader([&](const char* data, size_t len) {
                body.append(data, len);
                return true;
            });
            std::lock_guard lock(mutex_);
            last_.clear();
            httplib::detail::parse_query_text(body, last_);
            const auto it = replies_.find(req.path);
            res.set_content(it == replies_.end() ? std::string("empty") : it->second,
                            "text/plain; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~reply_peer() {
        server_.stop();
        thread_.join();
    }
    void set(const char* path, const QString& reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = reply.toStdString();
    }
    // A field of the last POST, as the server decoded it.
    QString field(const std::string& name) {
        std::lock_guard lock(mutex_);
        const auto it = last_.find(name);
        return it == last_.end() ? QString() : QString::fromStdString(it->second);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  private:
    httplib::Server server_;
    std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::multimap<std::string, std::string> last_;
    int port_ = 0;
    std::thread thread_;
};
