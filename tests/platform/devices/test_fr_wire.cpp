/*
 * Tests the fiscal registrar's wire layer in three steps. First come the codec functions that
 * frame commands, pack numbers least significant byte first and convert text to and from cp1251.
 * Next is fr_link's exchange with fake_device, an in-memory responder reached through
 * memory_transport. Last is DrvFR_serial against DrvFR_wire_emulator on a pseudo-terminal. The
 * link tests check four things: refused frames or answers are retried without running a command
 * twice; silence ends in no_link after the set tries; a taken but unanswered command ends in
 * answer_lost without being resent; and an answer held from an earlier command is read first and
 * kept for take_late_answer.
 */
#include <QByteArray>

#include "platform/devices/device_error.h"
#include "platform/devices/drv_fr_serial.h"
#include "platform/devices/drv_fr_wire_emulator.h"
#include "platform/devices/fr_result_codes.h"
#include "platform/devices/fr_wire.h"
#include "test_env.h"

using namespace fr_wire;

namespace {
// Drops the dashes so byte lists can be written as "02-05-10".
QByteArray hex(const char* s) {
    return QByteArray::fromHex(QByteArray(s).replace('-', ""));
}

// A registrar in memory that answers every command with its code, result 0
// and operator 30, misbehaving as a test asks.
struct fake_device {
    int naks_left = 0;      // frames refused before one is taken
    int bad_answers = 0;    // answers first sent with a wrong check byte
    bool lose_ack = false;  // the ACK of the next frame never arrives
    bool mute = false;      // takes frames and never answers
    bool silent = false;    // answers nothing at all
    QByteArray held;        // the answer until the host confirms it
    int commands_run = 0;

    // A one-byte write is a control byte. ENQ gets NAK when nothing is held, or ACK followed by
    // the held answer; ACK drops the held answer; NAK sends it again. A longer write is a frame:
    // it is refused while naks_left lasts, and otherwise it counts as run.
    QByteArray operator()(const QByteArray& w) {
        if (silent) return {};
        if (w.size() == 1) {
            if (w.at(0) == ENQ) return held.isEmpty() ? QByteArray(1, NAK) : QByteArray(1, ACK) + held;
            if (w.at(0) == ACK) held.clear();
            if (w.at(0) == NAK) return held;
            return {};
        }
        if (naks_left > 0) {
            --naks_left;
            return QByteArray(1, NAK);
        }
        ++commands_run;
        // lose_ack affects only this one frame and is cleared right away.
        QByteArray out = lose_ack ? QByteArray() : QByteArray(1, ACK);
        lose_ack = false;
        if (mute) return out;
        // The answer echoes the command byte at index 2 of the frame, after the two leading bytes,
        // followed by result 00 and 1E. It stays held until the host ACKs it.
        held = frame(QByteArray(1, w.at(2)) + hex("00-1E"));
        QByteArray answer = held;
        if (bad_answers > 0) {
            --bad_answers;
            // Flipping bits of the last byte, the check byte, makes the host refuse this copy; the
            // resend after NAK comes from the intact held answer.
            answer[answer.size() - 1] = static_cast<char>(answer.at(answer.size() - 1) ^ 0x5a);
        }
        return out + answer;
    }
};

// With 10 tries of 100 ms each, a silent device costs exactly the 1000 ms checked below.
fr_link_timing timing() {
    fr_link_timing t;
    t.enq_ms = 100;
    t.ack_ms = 300;
    t.byte_ms = 50;
    t.answer_ms = 5000;
    t.tries = 10;
    return t;
}

// Command 10 followed by the password 30 as four bytes, low byte first.
const QByteArray status_request = hex("10-1E-00-00-00");

// Counts whole status frames in what the link wrote, so every resend shows up as one more copy.
int frames_in(const QByteArray& written) {
    return static_cast<int>(written.count(frame(status_request)));
}
}  // namespace

TEST(fr_wire_codec, frames_numbers_and_texts_on_the_wire) {
    // A short status request with password 30, and a device's answer to it,
    // as a real registrar exchanges them.
    EXPECT_EQ(frame(status_request), hex("02-05-10-1E-00-00-00-0B"));
    // The device answer's bytes are checked on their own, without the framing.
    EXPECT_EQ(check_byte(hex("10-00-1E-B2-02-02-00-00-9F-F8-00-00-00-75-08-00")), 0xB6);

    QByteArray n;
    // Traced: 0x0102030405 over 5 bytes is written 05 04 03 02 01. Reading 4 bytes from offset 3
    // gets 02 and 01 plus two missing bytes counted as zero, which gives 0x0102.
    put_number(n, 0x0102030405ULL, 5);
    EXPECT_EQ(n, hex("05-04-03-02-01"));
    EXPECT_EQ(get_number(n, 0, 5), 0x0102030405ULL);
    EXPECT_EQ(get_number(n, 3, 4), 0x0102ULL);  // past the end reads as zeros

    const QString text = QStringLiteral("Чек №1 Ёё-z€");
    // Each character becomes one byte, and the final € is written as 3F.
    EXPECT_EQ(to_cp1251(text), hex("D7-E5-EA-20-B9-31-20-A8-B8-2D-7A-3F"));
    EXPECT_EQ(from_cp1251(to_cp1251(QStringLiteral("АБВ абв ЯЁ"))), QStringLiteral("АБВ абв ЯЁ"));
    // text_field pads a short text with zero bytes up to the width and cuts a long one. field_text
    // reads a field back up to its padding.
    EXPECT_EQ(text_field(QStringLiteral("Ок"), 4), hex("CE-EA-00-00"));
    EXPECT_EQ(text_field(QStringLiteral("abcdef"), 4), QByteArray("abcd"));
    EXPECT_EQ(field_text(hex("CE-EA-00-00")), QStringLiteral("Ок"));
}

TEST(fr_wire_link, refused_frames_and_answers_are_sent_again_and_the_command_runs_once) {
    struct row {
        const char* what;
        int naks;
        int bad_answers;
        bool lose_ack;
        int frames_written;
    };
    // frames_written traced: two NAKs mean three frames before one is taken. A refused answer is
    // resent by the device after the host's NAK, not by a new frame. A lost ACK still lets the
    // answer through, so those cases stay at one.
    const row rows[] = {
        {"clean", 0, 0, false, 1},
        {"frame refused twice (check byte)", 2, 0, false, 3},
        {"answer refused once", 0, 1, false, 1},
        {"the device's ACK lost", 0, 0, true, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fake_device dev;
        dev.naks_left = r.naks;
        dev.bad_answers = r.bad_answers;
        dev.lose_ack = r.lose_ack;
        memory_transport line(std::ref(dev));
        fr_link link(line, timing());
        fr_answer a;
        ASSERT_EQ(link.transact(status_request, a), fr_link::outcome::answered);
        EXPECT_EQ(a.command, 0x10);
        EXPECT_EQ(a.error, 0);
        EXPECT_EQ(a.data, hex("1E"));
        // In every row the device ran the command exactly once, however many retries there were.
        EXPECT_EQ(dev.commands_run, 1);
        EXPECT_EQ(frames_in(line.written()), r.frames_written);
        EXPECT_EQ(link.answers_refused(), r.bad_answers);
        // The answer was confirmed: the device holds nothing.
        EXPECT_TRUE(dev.held.isEmpty());
        // The memory transport answers at once, so no row waits out any timeout.
        EXPECT_EQ(line.waited_ms(), 0);
    }
}

TEST(fr_wire_link, a_silent_device_times_out_after_its_tries) {
    fake_device dev;
    dev.silent = true;
    memory_transport line(std::ref(dev));
    fr_link link(line, timing());
    fr_answer a;
    EXPECT_EQ(link.transact(status_request, a), fr_link::outcome::no_link);
    // Ten ENQs, each waited for 100 ms; the command itself was never sent.
    EXPECT_EQ(line.written(), QByteArray(10, ENQ));
    EXPECT_EQ(line.waited_ms(), 1000);
    EXPECT_TRUE(link.device_silent());
    EXPECT_FALSE(link.probe(2));
}

TEST(fr_wire_link, a_taken_command_without_an_answer_is_never_sent_again) {
    fake_device dev;
    dev.mute = true;
    memory_transport line(std::ref(dev));
    fr_link link(line, timing());
    fr_answer a;
    // The device ACKed the frame and then kept quiet. The link waits the whole answer_ms before
    // giving up with answer_lost, and it does not resend.
    EXPECT_EQ(link.transact(status_request, a), fr_link::outcome::answer_lost);
    EXPECT_EQ(dev.commands_run, 1);
    EXPECT_EQ(frames_in(line.written()), 1);
    // The answer was awaited for its full time before ENQ found nothing held.
    EXPECT_GE(line.waited_ms(), 5000);
    // The device did acknowledge, so it is not marked silent.
    EXPECT_FALSE(link.device_silent());
}

TEST(fr_wire_link, an_answer_held_from_an_earlier_command_is_read_first_and_kept) {
    fake_device dev;
    dev.held = frame(hex("85-00-1E-00-00-00-00-00"));  // a receipt close, answered but never confirmed
    memory_transport line(std::ref(dev));
    fr_link link(line, timing());
    fr_answer a;
    // The link's opening ENQ draws ACK plus the held 0x85 answer. That answer is kept aside rather
    // than taken for the status request's own reply.
    ASSERT_EQ(link.transact(status_request, a), fr_link::outcome::answered);
    EXPECT_EQ(a.command, 0x10);
    const auto late = link.take_late_answer();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->command, 0x85);
    EXPECT_EQ(late->error, 0);
    // A late answer is handed out only once.
    EXPECT_FALSE(link.take_late_answer().has_value());
}

// The serial driver against the wire emulator on a pseudo-terminal.
class fr_wire_device : public qv_test {
  protected:
    // The driver's timeouts are far shorter than fake_device's so the pseudo-terminal tests run
    // quickly; long_answer_ms is set apart at 600.
    static DrvFR_serial::options driver_options(const QString& port, int baud = 115200, int password = 30) {
        DrvFR_serial::options o;
        o.port = port;
        o.baud = baud;
        o.password = password;
        o.timing.enq_ms = 30;
        o.timing.ack_ms = 80;
        o.timing.byte_ms = 30;
        o.timing.answer_ms = 400;
        o.timing.tries = 3;
        o.long_answer_ms = 600;
        return o;
    }
    static DrvFR_wire_emulator::options device_options(int baud = 115200) {
        DrvFR_wire_emulator::options o;
        o.baud = baud;
        o.byte_ms = 15;
        o.confirm_ms = 150;
        return o;
    }
};

TEST_F(fr_wire_device, wire_connect_finds_the_device_rate_and_checks_the_password) {
    // The device is set to 9600 and the driver starts at 115200, so connect has to find the
    // device's rate itself.
    DrvFR_wire_emulator dev(device_options(9600));
    ASSERT_TRUE(dev.start());
    DrvFR_serial fr(driver_options(dev.port_path(), 115200));
    EXPECT_EQ(fr.connect(), 0);
    EXPECT_EQ(fr.baud(), 9600);
    EXPECT_EQ(fr.GetShortECRStatus(), 0);
    EXPECT_EQ(fr.ECRMode(), 4);
    fr.disconnect();
    EXPECT_FALSE(fr.is_open());

    DrvFR_serial wrong(driver_options(dev.port_path(), 9600, 1));
    // A driver with password 1 reaches the device and gets wrong_password with its text.
    EXPECT_EQ(wrong.connect(), fr_code::wrong_password);
    EXPECT_EQ(wrong.ResultCodeDescription(), QStringLiteral("Неверный пароль"));

    DrvFR_serial missing(driver_options(QStringLiteral("/dev/quorvala-no-such-port")));
    // A port that cannot be opened raises instead of returning a code.
    EXPECT_THROW(missing.connect(), device_error);
}

TEST_F(fr_wire_device, wire_receipt_reaches_the_device_with_its_amounts_and_texts) {
    DrvFR_wire_emulator dev(device_options());
    ASSERT_TRUE(dev.start());
    DrvFR_serial fr(driver_options(dev.port_path()));
    ASSERT_EQ(fr.connect(), 0);
    fr.set_StringForPrinting(QStringLiteral("Борщ украинский №2"));
    ASSERT_EQ(fr.PrintString(), 0);
    fr.set_StringForPrinting(QStringLiteral("Чек"));
    fr.set_quantity(1.5);
    fr.set_Price(QVariant::fromValue<qint64>(200));
    fr.set_Department(1);
    ASSERT_EQ(fr.sale(), 0);
    // Traced: 1.5 × 200 = 300 is owed and nothing has been paid yet, so the close is refused.
    // After that, 250.50 cash plus 50 card, 300.50 in all, closes it.
    EXPECT_EQ(fr.CloseCheck(), fr_code::short_payment);  // nothing paid yet
    EXPECT_EQ(fr.ResultCodeDescription(), QStringLiteral("Сумма оплаты меньше итога чека"));
    fr.set_Summ1(QStringLiteral("250.50"));
    fr.set_Summ2(QVariant::fromValue<qint64>(50));
    fr.set_StringForPrinting(QString());
    ASSERT_EQ(fr.CloseCheck(), 0);
    EXPECT_EQ(dev.model().receipt_count(), 1);
    // The drawer reads 250 for the 250.50 paid in cash; the card part never enters it.
    EXPECT_EQ(dev.model().drawer_cash(), 250);
    const QStringList tape = dev.model().tape();
    EXPECT_EQ(tape.mid(0, 5), (QStringList{"Борщ украинский №2", "ПРОДАЖА", "Чек", "1.5 X 200", "=300.00"}));
    EXPECT_TRUE(tape.contains(QStringLiteral("НАЛИЧНЫМИ =250.50")));
    // A wide line, a feed, a cut and the drawer.
    fr.set_StringForPrinting(QStringLiteral("ИТОГ: 300"));
    EXPECT_EQ(fr.PrintWideString(), 0);
    fr.set_StringQuantity(2);
    EXPECT_EQ(fr.FeedDocument(), 0);
    EXPECT_EQ(fr.CutCheck(), 0);
    EXPECT_EQ(fr.OpenDrawer(), 0);
    EXPECT_EQ(dev.model().drawer_openings(), 1);
    // A feed of 2 adds two empty lines and the cut adds one line. Opening the drawer adds nothing
    // to the tape.
    EXPECT_EQ(dev.model().tape().mid(tape.size()),
              (QStringList{"ИТОГ: 300", "", "", "-------- ОТРЕЗ --------"}));
}
