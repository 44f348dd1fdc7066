#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/devices/drv_fr_emulator.h"

// The Shtrih-M registrar emulator behind its serial protocol on a
// pseudo-terminal: a program opens port_path() as it would a real port and
// speaks the device's protocol; the commands reach the emulator's model
// (DrvFR_emulator: tape, fiscal memory, injected faults), whose results go
// back as the device's answers. A model fault that raises loses the command
// on the line. Faults of the line itself are injected by the number of the
// frame the device receives (frames_received() before the frame).
//
// The device runs on a thread of its own; read the model between commands.
class DrvFR_wire_emulator {
  public:
    struct options {
        int baud = 115200;     // the device's rate; bytes sent at another rate are noise to it
        bool pace = false;     // bytes take their transmission time at that rate
        int password = 30;     // the operator password it accepts
        int byte_ms = 50;      // between two bytes of a frame
        int confirm_ms = 300;  // the host's ACK of an answer
    };
    explicit DrvFR_wire_emulator(options o);
    DrvFR_wire_emulator() : DrvFR_wire_emulator(options{}) {}
    ~DrvFR_wire_emulator();

    // Opens the pseudo-terminal and starts the device; false with the reason.
    bool start(QString* error = nullptr);
    void stop();
    QString port_path() const { return path_; }

    DrvFR_emulator& model() { return *model_; }

    int frames_received() const { return frames_.load(); }
    qint64 bytes_received() const { return bytes_in_.load(); }
    qint64 bytes_sent() const { return bytes_out_.load(); }

    // Line faults, each once, on the frame numbered `frame`.
    void lose_request_byte(int frame, int byte_index);  // 1 = the length byte
    void lose_answer_byte(int frame, int byte_index);
    void nak_frame(int frame);
    // The device stops answering at `frame`: before taking it, or after
    // running it with its answer held back; resume() brings it back (the
    // held answer is then given on the host's ENQ).
    void fall_silent_at(int frame, bool after_running);
    void resume();
    bool silent() const { return silent_.load(); }
    // Without paper, printing commands fail with "Нет чековой ленты"; paper
    // put back after a document ran out waits for ContinuePrint.
    void set_paper(bool present);
    // The paper runs out just before the device runs `frame`.
    void paper_out_at(int frame);
    void set_baud(int baud) { baud_ = baud; }

  private:
    void run();
    int next_byte(int timeout_ms);
    void send(const QByteArray& bytes);
    void send_answer(int frame);
    void confirm_answer(int frame);
    void take_frame();
    QByteArray execute(const QByteArray& body, bool& lost);
    bool line_rate_matches() const;

    options options_;
    std::unique_ptr<DrvFR_emulator> model_;
    std::mutex model_mutex_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> baud_;

    QByteArray in_;
    qsizetype in_pos_ = 0;
    QByteArray pending_;  // the last answer, until the host confirms it

    std::atomic<int> frames_{0};
    std::atomic<qint64> bytes_in_{0};
    std::atomic<qint64> bytes_out_{0};

    std::mutex fault_mutex_;
    int lose_request_frame_ = -1, lose_request_byte_ = -1;
    int lose_answer_frame_ = -1, lose_answer_byte_ = -1;
    int nak_frame_ = -1;
    int silent_frame_ = -1;
    bool silent_after_ = false;
    std::atomic<bool> silent_{false};
    std::atomic<bool> paper_{true};
    bool paper_ran_out_ = false;
    int paper_out_frame_ = -1;
};
