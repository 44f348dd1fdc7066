#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

// The byte level of the Shtrih-M registrar's serial protocol, without a port.
//
// A message is a frame: STX, the length of what follows up to the check byte,
// the command code, its data, and the check byte (the XOR of the length and
// every byte after it). The host starts every exchange with ENQ; the device
// answers NAK when it waits for a command, ACK when it holds an answer the
// host has not confirmed yet (it then sends that answer again). A frame is
// confirmed by ACK or refused by NAK (bad check byte) on both sides; a
// refused frame is sent again. The device answers every command with a frame
// of the same command code and a result code, then waits for the host's ACK.
namespace fr_wire {
inline constexpr char STX = 0x02;
inline constexpr char ENQ = 0x05;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;

// XOR of the length byte and the body (command and data).
quint8 check_byte(const QByteArray& body);
// STX, length, body, check byte. The body is at most 255 bytes.
QByteArray frame(const QByteArray& body);

// Numbers travel little-endian, unsigned, in a fixed number of bytes.
void put_number(QByteArray& out, quint64 value, int bytes);
quint64 get_number(const QByteArray& in, int pos, int bytes);

// Texts travel in code page 1251; a text field is cut or padded with zero
// bytes to its width. A character outside the code page becomes "?".
QByteArray to_cp1251(const QString& text);
QString from_cp1251(const QByteArray& bytes);
QByteArray text_field(const QString& text, int width);
// A received text field without its padding.
QString field_text(const QByteArray& field);
}  // namespace fr_wire

// A byte line to a device: a serial port, or memory in tests.
class fr_transport {
  public:
    virtual ~fr_transport() = default;
    virtual bool write(const QByteArray& bytes) = 0;
    // The next byte (0..255), or -1 when none came within `timeout_ms`.
    virtual int read_byte(int timeout_ms) = 0;
    // Drops whatever has arrived and was not read.
    virtual void discard_input() = 0;
};

// A line in memory: every write is handed to `device`, whose reply bytes are
// read back. Waiting costs no real time: a read that finds nothing adds its
// time-out to waited_ms().
class memory_transport final : public fr_transport {
  public:
    using device_fn = std::function<QByteArray(const QByteArray& written)>;
    explicit memory_transport(device_fn device) : device_(std::move(device)) {}

    bool write(const QByteArray& bytes) override;
    int read_byte(int timeout_ms) override;
    void discard_input() override { incoming_.clear(); }

    const QByteArray& written() const { return written_; }
    qint64 waited_ms() const { return waited_ms_; }

  private:
    device_fn device_;
    std::deque<quint8> incoming_;
    QByteArray written_;
    qint64 waited_ms_ = 0;
};

// Time-outs (milliseconds) and retries of the host's side of the exchange.
struct fr_link_timing {
    int enq_ms = 100;      // the device's answer to ENQ
    int ack_ms = 300;      // the device's ACK of a frame
    int byte_ms = 50;      // between two bytes of a frame
    int answer_ms = 5000;  // the answer to a command, counted from its ACK
    int tries = 10;        // ENQ without answer, NAKed frames, refused answers
};

struct fr_answer {
    quint8 command = 0;
    quint8 error = 0;
    QByteArray data;  // after the result code
};

// The host's side of the exchange over a transport.
class fr_link {
  public:
    enum class outcome {
        answered,     // the device executed the command and its answer is in `out`
        no_link,      // the device never took the command: nothing was done
        answer_lost,  // the device took the command; whether it ran is unknown
    };

    fr_link(fr_transport& line, fr_link_timing timing) : line_(line), timing_(timing) {}

    // Sends one command (`body` = command code and data) and reads its
    // answer, waiting up to `answer_ms` for it (0: the timing's own). A
    // command the device has taken is never sent again.
    outcome transact(const QByteArray& body, fr_answer& out, int answer_ms = 0);

    // ENQ until the device answers at all, at most `tries` times.
    bool probe(int tries);

    // An answer the device held from an earlier command whose answer was
    // lost; it is read, confirmed and kept here before the next command.
    std::optional<fr_answer> take_late_answer();

    // The device gave no reply at all to the last ENQ of the last command.
    bool device_silent() const { return silent_; }

    const fr_link_timing& timing() const { return timing_; }
    void set_timing(const fr_link_timing& t) { timing_ = t; }

    // Counters for tests and benchmarks.
    int frames_sent() const { return frames_sent_; }
    int frames_resent() const { return frames_resent_; }
    int answers_refused() const { return answers_refused_; }

  private:
    enum class enq_reply { ready, holds_answer, silent };
    enq_reply enquire();
    // Reads the answer frame after its STX; true when its check byte matched.
    bool read_frame_after_stx(QByteArray& body);
    // Reads an answer frame (the STX is awaited up to `first_ms`), refusing
    // bad ones; true with the body of a good one, confirmed with ACK.
    bool read_answer(int first_ms, QByteArray& body, bool stx_seen = false);
    static fr_answer parse(const QByteArray& body);

    fr_transport& line_;
    fr_link_timing timing_;
    std::optional<fr_answer> late_;
    bool silent_ = false;
    int frames_sent_ = 0;
    int frames_resent_ = 0;
    int answers_refused_ = 0;
};
