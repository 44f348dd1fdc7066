/*
 * Forwards TCP connections from a loopback port to a fixed target on one background thread, and
 * lets the test thread drop, refuse or cut connections. start creates a self-pipe and the
 * listener, then launches run. run polls the pipe, the listener and both ends of every accepted
 * pair, and copies bytes each way. The test thread does not touch pairs_ itself: it sets atomic
 * flags and writes a byte to the pipe, so poll returns at once instead of after its 200 ms
 * timeout. The destructor joins the thread before closing any descriptor.
 */
#include "tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <tuple>

tcp_proxy::tcp_proxy(std::string target_host, int target_port)
    : host_(std::move(target_host)), target_port_(target_port) {}

tcp_proxy::~tcp_proxy() {
    stop_ = true;
    // The wake byte makes poll return at once, so stop_ is seen without waiting out the timeout.
    // wake_[1] stays -1 when start was never called or pipe failed, and in that case no thread was
    // started.
    if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    for (auto& p : pairs_) {
        close(p.client);
        close(p.server);
    }
    if (listen_fd_ >= 0) close(listen_fd_);
    for (int fd : wake_)
        if (fd >= 0) close(fd);
}

int tcp_proxy::start() {
    // Returns 0 on any setup failure; descriptors opened before the failure are closed by the
    // destructor.
    if (pipe(wake_) != 0) return 0;
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_fd_, 16) != 0)
        return 0;
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
    return port_;
}

// Blocks the caller, checking every millisecond, until run has closed every pair and cleared
// drop_. This needs the run thread, because only run resets drop_.
void tcp_proxy::drop_all() {
    drop_ = true;
    (void)!write(wake_[1], "x", 1);
    while (drop_) usleep(1000);
}

void tcp_proxy::run() {
    std::vector<char> buf(64 * 1024);
    while (!stop_) {
        // Drops happen on the run thread at the top of the loop, so the pollfd list built below
        // only holds pairs that still exist.
        if (drop_) {
            for (auto& p : pairs_) {
                shutdown(p.client, SHUT_RDWR);
                shutdown(p.server, SHUT_RDWR);
                close(p.client);
                close(p.server);
            }
            pairs_.clear();
            drop_ = false;
        }
        std::vector<pollfd> fds;
        // The layout of fds is fixed: index 0 is the wake pipe, 1 the listener, then the client
        // and server ends of pair i at 2+2i and 3+2i. For example, the server end of pair 1 is
        // fds[5].
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listen_fd_, POLLIN, 0});
        for (auto& p : pairs_) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // A timeout or an interrupted poll simply loops again, so stop_ and drop_ are rechecked at
        // least every 200 ms.
        if (poll(fds.data(), fds.size(), 200) <= 0) continue;
        if (fds[0].revents) {
            char c[16];
            (void)!read(wake_[0], c, sizeof c);
        }
        if (fds[1].revents & POLLIN) {
            const int c = accept(listen_fd_, nullptr, nullptr);
            if (c >= 0) {
                if (refusing_) {
                    close(c);
                } else {
                    const int s = socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in t{};
                    t.sin_family = AF_INET;
                    t.sin_port = htons(static_cast<uint16_t>(target_port_));
                    inet_pton(AF_INET, host_.c_str(), &t.sin_addr);
                    // connect is blocking. If the target refuses, the accepted client is closed at
                    // once and sees its connection end without data.
                    if (connect(s, reinterpret_cast<sockaddr*>(&t), sizeof t) == 0) {
                        pairs_.push_back({c, s});
                    } else {
                        close(s);
                        close(c);
                    }
                }
            }
        }
        std::vector<size_t> dead;
        for (size_t i = 0; i < pairs_.size(); ++i) {
            const pollfd& pc = fds[2 + 2 * i];
            const pollfd& ps = fds[3 + 2 * i];
            bool broken = false;
            // Each pair is served in both directions, client to server and then server to client,
            // each only when poll flagged that end.
            for (auto [from, to, ev] : {std::tuple{pairs_[i].client, pairs_[i].server, pc.revents},
                                        std::tuple{pairs_[i].server, pairs_[i].client, ps.revents}}) {
                if (!ev) continue;
                const ssize_t n = read(from, buf.data(), buf.size());
                // Zero bytes means the peer closed, and a negative count is an error. Either way
                // the whole pair is torn down, not just one direction.
                if (n <= 0) {
                    broken = true;
                    break;
                }
                // While cutting, the server's reply is read and discarded. Linger {1,0} makes the
                // close below send a reset, so the client sees its connection reset after the
                // server has already done the work.
                if (cutting_ && from == pairs_[i].server) {
                    const linger reset{1, 0};
                    setsockopt(pairs_[i].client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    broken = true;
                    break;
                }
                ssize_t off = 0;
                // Short writes are resumed from off until all n bytes have passed; a failed write
                // breaks the pair.
                while (off < n) {
                    const ssize_t w = write(to, buf.data() + off, static_cast<size_t>(n - off));
                    if (w <= 0) {
                        broken = true;
                        break;
                    }
                    off += w;
                }
            }
            if (broken) dead.push_back(i);
        }
        // Erasing from the highest index down keeps the lower stored indices pointing at the same
        // pairs.
        for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
            close(pairs_[*it].client);
            close(pairs_[*it].server);
            pairs_.erase(pairs_.begin() + static_cast<long>(*it));
        }
    }
}
