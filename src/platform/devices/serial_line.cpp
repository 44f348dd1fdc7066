/*
 * Drives a serial device through POSIX termios. open() makes the descriptor raw 8N1 without flow
 * control and non-blocking, then sets the rate and drops stale input. write() loops until every
 * byte is out, waiting with poll() whenever the device has no room. read_byte() pulls up to 256
 * bytes at a time into buffer_ and hands them out one per call, so later bytes need no system
 * call. buffer_ and pos_ are reset on close, on a rate change and on discard_input.
 */
#include "platform/devices/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>

namespace {
// Any rate not listed maps to B0, which set_baud treats as unsupported; for example 14400 gives
// B0, so open() fails with the "not supported" message.
speed_t speed_of(int baud) {
    switch (baud) {
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}
}  // namespace

// Holds exactly the seven rates speed_of accepts.
const QList<int>& serial_line::rates() {
    static const QList<int> r = {115200, 57600, 38400, 19200, 9600, 4800, 2400};
    return r;
}

serial_line::~serial_line() {
    close();
}

// close() runs first, so reopening releases any earlier descriptor and its buffered bytes.
// O_NONBLOCK makes read and write return at once, so all waiting is done by poll(); O_NOCTTY keeps
// the device from becoming the controlling terminal.
bool serial_line::open(const QString& path, int baud, QString* error) {
    close();
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // cfmakeraw switches off echo and line editing and sets 8 data bits. The next lines clear
    // two-stop-bit, parity, hardware and software flow control. VMIN and VTIME of zero make read()
    // return whatever is there without waiting.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
    // fd_ must be set before set_baud, which refuses a closed port; on a refused rate close()
    // releases the descriptor again.
    fd_ = fd;
    if (!set_baud(baud)) {
        if (error) *error = QStringLiteral("скорость %1 не поддерживается").arg(baud);
        close();
        return false;
    }
    discard_input();
    return true;
}

void serial_line::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    pos_ = 0;
}

// TCSADRAIN lets pending output leave at the old rate before the switch. Input is then dropped, so
// later reads see only bytes that arrived after the change.
bool serial_line::set_baud(int baud) {
    const speed_t s = speed_of(baud);
    if (fd_ < 0 || s == B0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
    if (tcsetattr(fd_, TCSADRAIN, &t) != 0) return false;
    discard_input();
    return true;
}

// A partial write advances and retries; for example a 300-byte frame written as 256 plus 44. A
// zero write, EAGAIN or EINTR waits up to one second for room. A silent second or a hard error
// returns false, possibly after part of the data went out.
bool serial_line::write(const QByteArray& bytes) {
    if (fd_ < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
}

// Returns a byte as 0..255, or -1 when the port is closed, on time-out or on error. Buffered bytes
// are served without waiting. The wait left is recomputed each pass, so EINTR or empty reads do
// not stretch the total: with 100 ms, a wake-up at 40 ms leaves 60 ms for the next poll().
int serial_line::read_byte(int timeout_ms) {
    if (fd_ < 0) return -1;
    if (pos_ < buffer_.size()) return static_cast<quint8>(buffer_.at(pos_++));
    buffer_.clear();
    pos_ = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int left = timeout_ms - static_cast<int>(clock.elapsed());
        if (left < 0) return -1;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        char chunk[256];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, n);
            return static_cast<quint8>(buffer_.at(pos_++));
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
        if (p.revents & (POLLHUP | POLLERR)) {
            // A line that hung up: wait out the time-out instead of spinning.
            ::poll(nullptr, 0, qMax(0, qMin(left, 5)));
        }
    }
}

// tcflush drops what the kernel holds, and the read loop then drains anything that arrived since.
// The loop ends when the non-blocking read returns 0 or -1.
void serial_line::discard_input() {
    buffer_.clear();
    pos_ = 0;
    if (fd_ < 0) return;
    tcflush(fd_, TCIFLUSH);
    char chunk[256];
    while (::read(fd_, chunk, sizeof chunk) > 0) {
    }
}
