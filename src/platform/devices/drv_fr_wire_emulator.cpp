/*
 * Plays the registrar's side of the serial protocol on a pseudo-terminal, with a DrvFR_emulator as
 * the device's memory. A worker thread started by start() reads bytes from the master side. ENQ
 * asks for the pending answer; STX starts a frame that is checked, acknowledged, executed and
 * answered, and the answer stays pending until the host acknowledges it. Faults are set from other
 * threads under fault_mutex_ and are consumed by the frame numbers they name: lost bytes, NAKs,
 * silence and running out of paper. model_mutex_ keeps paper handling and command execution
 * together, and baud_ against the line's rate decides whether the device hears anything.
 */
#include "platform/devices/drv_fr_wire_emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/devices/device_error.h"
#include "platform/devices/fr_result_codes.h"
#include "platform/devices/fr_wire.h"

using namespace fr_wire;

namespace {
// Rates not listed give 0.
int baud_of(speed_t s) {
    switch (s) {
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

// Commands that use paper fail with no_paper while the paper is out; status, drawer and
// ContinuePrint still work.
bool prints(quint8 command) {
    switch (command) {
        case 0x12:
        case 0x17:
        case 0x25:
        case 0x29:
        case 0x40:
        case 0x41:
        case 0x50:
        case 0x51:
        case 0x80:
        case 0x82:
        case 0x85:
        case 0x88:
            return true;
        default:
            return false;
    }
}

// A field beyond the end of the data reads as 0.
int byte_at(const QByteArray& data, int i) {
    return i < data.size() ? static_cast<quint8>(data.at(i)) : 0;
}

// Holds for as long as the bytes would take on a line at that rate, 10 bits each: 10 bytes at 9600
// baud take 10*10,000,000/9600 = 10416 µs.
void pause_for(qint64 bytes, int baud) {
    if (baud <= 0 || bytes <= 0) return;
    // Start bit, eight data bits, stop bit.
    std::this_thread::sleep_for(std::chrono::microseconds(bytes * 10'000'000LL / baud));
}
}  // namespace

// The model is connected at once, so its link check does not refuse commands; journal recording is
// turned off.
DrvFR_wire_emulator::DrvFR_wire_emulator(options o)
    : options_(o), model_(std::make_unique<DrvFR_emulator>()), baud_(o.baud) {
    model_->set_journal_recording(false);
    model_->connect();
}

DrvFR_wire_emulator::~DrvFR_wire_emulator() {
    stop();
}

// On success path_ names the slave device for the host to open; the worker thread starts only
// after the master side is non-blocking.
bool DrvFR_wire_emulator::start(QString* error) {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The line starts raw, so nothing comes back as an echo before a program
    // sets it up; the device keeps the slave side open for the same reason.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

// The thread is joined before the descriptors are closed, so it is no longer reading them; a
// second call finds no thread and descriptors of -1.
void DrvFR_wire_emulator::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

// Frames are numbered from 0 in order of arrival, and byte_index counts the bytes after STX from
// 1, the length byte being 1. The setting fires once and is then reset to -1.
void DrvFR_wire_emulator::lose_request_byte(int frame, int byte_index) {
    std::lock_guard lock(fault_mutex_);
    lose_request_frame_ = frame;
    lose_request_byte_ = byte_index;
}

// byte_index is a position in the framed answer, counted from 0; the setting fires once.
void DrvFR_wire_emulator::lose_answer_byte(int frame, int byte_index) {
    std::lock_guard lock(fault_mutex_);
    lose_answer_frame_ = frame;
    lose_answer_byte_ = byte_index;
}

// The named frame is answered with NAK instead of ACK and is not executed.
void DrvFR_wire_emulator::nak_frame(int frame) {
    std::lock_guard lock(fault_mutex_);
    nak_frame_ = frame;
}

// With after_running false, the frame is dropped before ACK; with true, it is acknowledged and
// executed but its answer is withheld. Either way the device stays deaf until resume().
void DrvFR_wire_emulator::fall_silent_at(int frame, bool after_running) {
    std::lock_guard lock(fault_mutex_);
    silent_frame_ = frame;
    silent_after_ = after_running;
}

// Also cancels a silence still waiting for its frame; an answer that was withheld remains in
// pending_ for the next ENQ.
void DrvFR_wire_emulator::resume() {
    std::lock_guard lock(fault_mutex_);
    silent_frame_ = -1;
    silent_ = false;
}

// Restoring the paper after it ran out during an open document forces mode 88, so printing
// commands wait for ContinuePrint.
void DrvFR_wire_emulator::set_paper(bool present) {
    std::lock_guard lock(model_mutex_);
    if (present && !paper_ && paper_ran_out_) {
        model_->force_mode(88);  // the document waits for ContinuePrint
        paper_ran_out_ = false;
    }
    paper_ = present;
}

// The paper goes out when the named frame arrives, before it is executed, so that frame itself can
// already fail with no_paper.
void DrvFR_wire_emulator::paper_out_at(int frame) {
    std::lock_guard lock(fault_mutex_);
    paper_out_frame_ = frame;
}

// The device hears only when the host has set the slave's output rate to baud_; a failed tcgetattr
// counts as a match.
bool DrvFR_wire_emulator::line_rate_matches() const {
    termios t{};
    // The slave side's settings are the ones the host set.
    if (tcgetattr(slave_, &t) != 0) return true;
    return baud_of(cfgetospeed(&t)) == baud_.load();
}

// Returns the next byte, or -1 on timeout or stop. It polls in slices of at most 20 ms, so stop_
// is seen quickly. Bytes read while silent or at a wrong rate are still counted in bytes_in_ but
// then discarded, so they never reach a frame.
int DrvFR_wire_emulator::next_byte(int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (in_pos_ >= in_.size()) {
        in_.clear();
        in_pos_ = 0;
        if (stop_) return -1;
        const int left = timeout_ms - static_cast<int>(clock.elapsed());
        if (left < 0) return -1;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, qMin(left, 20)) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        bytes_in_ += n;
        if (options_.pace) pause_for(n, baud_);
        // A silent device hears nothing; a line at another rate is noise.
        if (silent_ || !line_rate_matches()) continue;
        in_.append(chunk, n);
    }
    return static_cast<quint8>(in_.at(in_pos_++));
}

// Pacing is applied once for the whole buffer, before writing. Partial writes continue where they
// stopped, and EAGAIN or EINTR waits up to 50 ms for room. Any other error drops the rest, and
// bytes_out_ then stays uncounted.
void DrvFR_wire_emulator::send(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (options_.pace) pause_for(bytes.size(), baud_);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 50);
            if (stop_) return;
        }
    }
    bytes_out_ += bytes.size();
}

// pending_ keeps the full answer and only this copy loses the byte, so a resend of that frame
// after the loss was used goes out whole.
void DrvFR_wire_emulator::send_answer(int frame) {
    QByteArray out = pending_;
    {
        std::lock_guard lock(fault_mutex_);
        if (frame == lose_answer_frame_ && lose_answer_byte_ >= 0 && lose_answer_byte_ < out.size()) {
            out.remove(lose_answer_byte_, 1);
            lose_answer_frame_ = -1;
        }
    }
    send(out);
}

// Waits for the host's verdict over at most 10 bytes: ACK drops the answer, NAK resends it, ENQ is
// acknowledged and answered again, and any other byte just uses up a try. On timeout, or after 10
// tries, pending_ stays set.
void DrvFR_wire_emulator::confirm_answer(int frame) {
    for (int tries = 0; tries < 10 && !stop_; ++tries) {
        const int b = next_byte(options_.confirm_ms);
        if (b == ACK) {
            pending_.clear();
            return;
        }
        if (b == NAK) {
            send_answer(frame);
        } else if (b == ENQ) {
            send(QByteArray(1, ACK));
            send_answer(frame);
        } else if (b < 0) {
            return;  // kept for the host's next ENQ
        }
    }
}

// The frame number is taken on each STX even if the frame is dropped later, so fault settings
// count every frame that was begun.
void DrvFR_wire_emulator::take_frame() {
    const int frame = frames_++;
    int lose = -1;
    {
        std::lock_guard lock(fault_mutex_);
        if (frame == lose_request_frame_) {
            lose = lose_request_byte_;
            lose_request_frame_ = -1;
        }
    }
    // Bytes after STX, numbered from 1; a lost one never arrived.
    int index = 1;
    // To lose byte N, the byte read at that position is discarded and the next one takes its
    // place, shifting all later bytes; the frame then usually fails on its length or its check
    // byte.
    auto get = [&]() {
        int b = next_byte(options_.byte_ms);
        if (index++ == lose && b >= 0) b = next_byte(options_.byte_ms);
        return b;
    };
    const int len = get();
    if (len < 0) return;
    QByteArray body;
    for (int i = 0; i < len; ++i) {
        const int b = get();
        if (b < 0) return;  // an incomplete frame is dropped unanswered
        body.append(static_cast<char>(b));
    }
    const int check = get();
    if (check < 0) return;
    // A wrong check byte or an empty body gets NAK; an incomplete frame gets nothing.
    if (static_cast<quint8>(check) != check_byte(body) || body.isEmpty()) {
        send(QByteArray(1, NAK));
        return;
    }
    // Faults are read under the lock and applied after it, so the setters on other threads do not
    // wait on line input or output.
    bool silent_before = false, silent_after = false, nak = false;
    {
        std::lock_guard lock(fault_mutex_);
        if (frame == silent_frame_) {
            (silent_after_ ? silent_after : silent_before) = true;
            silent_frame_ = -1;
        }
        if (frame == nak_frame_) {
            nak = true;
            nak_frame_ = -1;
        }
        if (frame == paper_out_frame_) {
            paper_ = false;
            paper_out_frame_ = -1;
        }
    }
    if (silent_before) {
        silent_ = true;
        return;
    }
    if (nak) {
        send(QByteArray(1, NAK));
        return;
    }
    // ACK goes out before execution, so the host learns that the frame arrived while the command
    // is still running.
    send(QByteArray(1, ACK));
    bool lost = false;
    const QByteArray answer = execute(body, lost);
    // A device_error from the model leaves the frame acknowledged, with no answer and nothing
    // pending.
    if (lost) return;
    pending_ = fr_wire::frame(answer);
    // With silence after running, the command has taken effect, its answer stays pending and the
    // buffered input is discarded.
    if (silent_after) {
        silent_ = true;
        in_.clear();
        in_pos_ = 0;
        return;
    }
    send_answer(frame);
    confirm_answer(frame);
}

// Answers are built as command byte, result code, operator number (the low byte of the password)
// and then any data. A request shorter than a command plus password gets code 0x09, and a wrong
// password gets wrong_password. The fields start after the password.
QByteArray DrvFR_wire_emulator::execute(const QByteArray& body, bool& lost) {
    const quint8 command = static_cast<quint8>(body.at(0));
    QByteArray answer(1, static_cast<char>(command));
    const quint8 operator_number = static_cast<quint8>(options_.password);
    auto result = [&](int code, const QByteArray& extra = {}) {
        answer.append(static_cast<char>(static_cast<quint8>(code)));
        answer.append(static_cast<char>(operator_number));
        answer.append(extra);
        return answer;
    };
    if (body.size() < 5) return result(0x09);
    if (static_cast<int>(get_number(body, 1, 4)) != options_.password) return result(fr_code::wrong_password);
    const QByteArray data = body.mid(5);
    std::lock_guard lock(model_mutex_);
    // Running out with a document open is remembered, so set_paper can force mode 88 when the
    // paper returns.
    if (!paper_ && prints(command)) {
        if (model_->document_is_open()) paper_ran_out_ = true;
        return result(fr_code::no_paper);
    }
    DrvFR_emulator& m = *model_;
    auto money = [&](int pos) { return QVariant(static_cast<double>(get_number(data, pos, 5)) / 100.0); };
    try {
        switch (command) {
            case 0x10: {
                m.GetShortECRStatus();
                if (m.ResultCode() != 0) return result(m.ResultCode());
                const int mode = m.ECRMode();
                int mode_byte = mode;
                int submode = 0;
                // Mode 88 is sent as submode 3, with the mode byte taken from the document and
                // shift state. Without paper the submode becomes 2 with an open document and 1
                // otherwise, replacing the 3.
                if (mode == 88) {
                    submode = 3;
                    mode_byte = m.document_is_open() ? 8 : (m.shift_open() ? 2 : 4);
                }
                if (!paper_) submode = m.document_is_open() ? 2 : 1;
                // Layout: two flag bytes, mode, submode, then nine zero bytes.
                QByteArray s;
                put_number(s, 0, 2);  // flags
                s.append(static_cast<char>(mode_byte));
                s.append(static_cast<char>(submode));
                s.append(QByteArray(9, '\0'));
                return result(0, s);
            }
            case 0x17:
                m.set_StringForPrinting(field_text(data.mid(1, 40)));
                return result(m.PrintString());
            case 0x12:
                m.set_StringForPrinting(field_text(data.mid(1, 20)));
                return result(m.PrintWideString());
            // Field positions follow the request layout: quantity in thousandths at 0, price at 5,
            // department at 10, first tax at 11, and text from 15 after the three other tax bytes.
            case 0x80:
            case 0x82:
                m.set_StringForPrinting(field_text(data.mid(15, 40)));
                m.set_quantity(static_cast<double>(get_number(data, 0, 5)) / 1000.0);
                m.set_Price(money(5));
                m.set_Department(byte_at(data, 10));
                m.set_tax1(byte_at(data, 11));
                return result(command == 0x80 ? m.sale() : m.ReturnSale());
            // Cash is at 0 and card at 5; the text starts at 26, after two more payment sums, a
            // 2-byte discount and 4 tax bytes. Success carries a 5-byte change field of zero.
            case 0x85: {
                m.set_Summ1(money(0));
                m.set_Summ2(money(5));
                m.set_StringForPrinting(field_text(data.mid(26, 40)));
                const int r = m.CloseCheck();
                QByteArray change;
                put_number(change, 0, 5);
                return result(r, r == 0 ? change : QByteArray());
            }
            case 0x88:
                return result(m.CancelCheck());
            case 0xb0:
                return result(m.ContinuePrint());
            case 0x25:
                m.set_CutType(byte_at(data, 0) == 1);
                return result(m.CutCheck());
            case 0x29:
                m.set_StringQuantity(byte_at(data, 1));
                return result(m.FeedDocument());
            case 0x28:
                return result(m.OpenDrawer());
            // Both read Summ1, and success answers with the model's receipt count in 2 bytes.
            case 0x50:
            case 0x51: {
                m.set_Summ1(money(0));
                const int r = command == 0x50 ? m.CashInCome() : m.CashOutCome();
                QByteArray number;
                put_number(number, static_cast<quint64>(m.receipt_count()), 2);
                return result(r, r == 0 ? number : QByteArray());
            }
            case 0x40:
                return result(m.PrintReportWithoutCleaning());
            case 0x41:
                return result(m.PrintReportWithCleaning());
            default:
                return result(fr_code::not_supported);
        }
    } catch (const device_error&) {
        lost = true;
        return {};
    }
}

// Each pass of the worker loop waits up to 100 ms for a byte, so stop() is seen. ENQ with nothing
// pending gets NAK. ENQ with an answer pending gets ACK, then the answer again, and then the wait
// for confirmation.
void DrvFR_wire_emulator::run() {
    while (!stop_) {
        const int b = next_byte(100);
        if (b < 0) continue;
        if (b == ENQ) {
            if (pending_.isEmpty()) {
                send(QByteArray(1, NAK));
            } else {
                send(QByteArray(1, ACK));
                send_answer(-1);
                confirm_answer(-1);
            }
        } else if (b == STX) {
            take_frame();
        }
        // ACK, NAK and noise in between are ignored.
    }
}
