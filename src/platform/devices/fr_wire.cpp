/*
 * Implements the byte level of the registrar's serial protocol and the host's side of its
 * exchange. The fr_wire helpers build and check frames, pack little-endian numbers and convert
 * text between QString and code page 1251 in fixed-width, zero-padded fields. memory_transport
 * stands in for a port: it hands each write to a device function and queues that function's reply
 * for reading. fr_link runs one command per transact: it sends ENQ until the device waits, sends
 * the frame until it is taken, then reads the answer and confirms it with ACK, refusing bad frames
 * with NAK. An answer held from an earlier command is kept in late_ until take_late_answer
 * collects it.
 */
#include "platform/devices/fr_wire.h"

namespace fr_wire {

quint8 check_byte(const QByteArray& body) {
    // Seeding the XOR with the length folds the length byte into the check. Example: body {0x10,
    // 0x01} gives 2 ^ 0x10 ^ 0x01 = 0x13.
    quint8 x = static_cast<quint8>(body.size());
    for (char c : body) x ^= static_cast<quint8>(c);
    return x;
}

QByteArray frame(const QByteArray& body) {
    QByteArray out;
    out.reserve(body.size() + 3);
    out.append(STX);
    // The length byte counts only the body (command and data), not STX or the check byte; the body
    // must be at most 255 bytes.
    out.append(static_cast<char>(static_cast<quint8>(body.size())));
    out.append(body);
    out.append(static_cast<char>(check_byte(body)));
    return out;
}

void put_number(QByteArray& out, quint64 value, int bytes) {
    // Least significant byte first, and bits above 8*bytes are dropped. Example: 0x1234 in 3 bytes
    // gives 34 12 00.
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

quint64 get_number(const QByteArray& in, int pos, int bytes) {
    quint64 v = 0;
    // Walks from the highest byte down, so each shift moves the bytes read so far up by one place.
    // Bytes past the end of `in` count as zero, so a short answer gives a smaller number rather
    // than an error. Example: bytes 34 12 at pos 0 with bytes = 2 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i) {
        const int at = pos + i;
        v = (v << 8) | (at < in.size() ? static_cast<quint8>(in.at(at)) : 0);
    }
    return v;
}

QByteArray to_cp1251(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
        } else if (u >= 0x0410 && u <= 0x044f) {
            out.append(static_cast<char>(0xc0 + (u - 0x0410)));
        } else if (u == 0x0401) {
            out.append(static_cast<char>(0xa8));  // Ё
        } else if (u == 0x0451) {
            out.append(static_cast<char>(0xb8));  // ё
        } else if (u == 0x2116) {
            out.append(static_cast<char>(0xb9));  // №
        } else {
            // Any other non-ASCII character becomes '?', so from_cp1251 cannot bring it back.
            out.append('?');
        }
    }
    return out;
}

QString from_cp1251(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const quint8 b = static_cast<quint8>(c);
        // Reverses to_cp1251 for the same set of characters; any other byte from 0x80 to 0xBF
        // becomes '?'.
        if (b < 0x80)
            out.append(QChar(b));
        else if (b >= 0xc0)
            out.append(QChar(char16_t(0x0410 + (b - 0xc0))));
        else if (b == 0xa8)
            out.append(QChar(char16_t(0x0401)));
        else if (b == 0xb8)
            out.append(QChar(char16_t(0x0451)));
        else if (b == 0xb9)
            out.append(QChar(char16_t(0x2116)));
        else
            out.append(QLatin1Char('?'));
    }
    return out;
}

QByteArray text_field(const QString& text, int width) {
    // The text is cut after encoding; each character encodes to one byte, so the width counts
    // characters as well. Example: "AB" at width 4 gives 41 42 00 00.
    QByteArray b = to_cp1251(text).left(width);
    b.append(QByteArray(width - b.size(), '\0'));
    return b;
}

QString field_text(const QByteArray& field) {
    const qsizetype end = field.indexOf('\0');
    // The text stops at the first zero byte; a field without one is taken whole.
    return from_cp1251(end < 0 ? field : field.left(end));
}

}  // namespace fr_wire

bool memory_transport::write(const QByteArray& bytes) {
    written_.append(bytes);
    // The device function replies at once, so its whole reply is queued before the next read.
    for (char c : device_(bytes)) incoming_.push_back(static_cast<quint8>(c));
    return true;
}

int memory_transport::read_byte(int timeout_ms) {
    if (incoming_.empty()) {
        // The time-out is added instead of slept, so tests can tell how long a real line would
        // have waited.
        waited_ms_ += timeout_ms;
        return -1;
    }
    const int b = incoming_.front();
    incoming_.pop_front();
    return b;
}

using namespace fr_wire;

fr_answer fr_link::parse(const QByteArray& body) {
    fr_answer a;
    // An empty body gives command 0, and a body without a result code gives error 0xff, so a short
    // frame is never read out of range.
    a.command = body.isEmpty() ? 0 : static_cast<quint8>(body.at(0));
    a.error = body.size() > 1 ? static_cast<quint8>(body.at(1)) : 0xff;
    a.data = body.mid(2);
    return a;
}

fr_link::enq_reply fr_link::enquire() {
    // Input is dropped first so that a stale byte still on the line is not taken as the reply to
    // this ENQ.
    line_.discard_input();
    line_.write(QByteArray(1, ENQ));
    const int b = line_.read_byte(timing_.enq_ms);
    // Any reply other than NAK or ACK, a time-out (-1) included, counts as silence; device_silent
    // reports it for the last ENQ.
    silent_ = b != NAK && b != ACK;
    if (b == NAK) return enq_reply::ready;
    if (b == ACK) return enq_reply::holds_answer;
    return enq_reply::silent;
}

bool fr_link::probe(int tries) {
    for (int i = 0; i < tries; ++i)
        if (enquire() != enq_reply::silent) return true;
    return false;
}

bool fr_link::read_frame_after_stx(QByteArray& body) {
    const int len = line_.read_byte(timing_.byte_ms);
    // Reads on from the length byte, the caller having taken the STX; a byte that does not come
    // within byte_ms fails the frame.
    if (len < 0) return false;
    body.clear();
    for (int i = 0; i < len; ++i) {
        const int b = line_.read_byte(timing_.byte_ms);
        if (b < 0) return false;
        body.append(static_cast<char>(b));
    }
    const int check = line_.read_byte(timing_.byte_ms);
    return check >= 0 && static_cast<quint8>(check) == check_byte(body);
}

bool fr_link::read_answer(int first_ms, QByteArray& body, bool stx_seen) {
    int wait_ms = first_ms;
    // Only refused (NAKed) answers count toward tries; a missing STX ends the read at once.
    for (int refused = 0; refused < timing_.tries;) {
        if (!stx_seen) {
            int b = -1;
            // Stray control bytes before the frame are skipped.
            for (int skipped = 0; skipped < 64; ++skipped) {
                b = line_.read_byte(wait_ms);
                if (b < 0 || b == STX) break;
            }
            if (b != STX) return false;
        }
        // stx_seen applies only to the first attempt, because an answer sent again brings its own
        // STX.
        stx_seen = false;
        if (read_frame_after_stx(body)) {
            line_.write(QByteArray(1, ACK));
            return true;
        }
        ++answers_refused_;
        ++refused;
        // What is left of the bad frame is dropped before the NAK so it is not read as the start
        // of the repeat; later waits for STX use ack_ms instead of first_ms.
        line_.discard_input();
        line_.write(QByteArray(1, NAK));  // the device sends the answer again
        wait_ms = timing_.ack_ms;
    }
    return false;
}

fr_link::outcome fr_link::transact(const QByteArray& body, fr_answer& out, int answer_ms) {
    if (answer_ms <= 0) answer_ms = timing_.answer_ms;
    // 1. The device must be waiting for a command; an answer it still holds
    //    belongs to an earlier command and is kept aside.
    for (int silent = 0, held = 0;;) {
        // held and silent reach tries separately. A held answer is read and confirmed so that the
        // device goes back to waiting, and a good one replaces any earlier late_.
        const enq_reply r = enquire();
        if (r == enq_reply::ready) break;
        if (r == enq_reply::holds_answer) {
            QByteArray earlier;
            if (read_answer(timing_.answer_ms, earlier)) late_ = parse(earlier);
            if (++held >= timing_.tries) return outcome::no_link;
            continue;
        }
        if (++silent >= timing_.tries) return outcome::no_link;
    }

    // 2. The frame, until the device confirms it. A frame without a reply is
    //    sent again only when ENQ shows that the device did not take it.
    const QByteArray f = frame(body);
    bool stx_seen = false;
    bool taken = false;
    for (int attempt = 0; attempt < timing_.tries && !taken; ++attempt) {
        if (attempt > 0) ++frames_resent_;
        line_.write(f);
        ++frames_sent_;
        const int b = line_.read_byte(timing_.ack_ms);
        if (b == ACK) {
            taken = true;
        } else if (b == STX) {
            taken = true;  // its ACK was lost; the answer follows
            stx_seen = true;
        } else if (b == NAK) {
            continue;
        } else {
            // No reply, so ENQ decides. If the device stays silent for tries ENQs, the result is
            // answer_lost, since the frame may have been taken. Ready leaves taken false, so the
            // frame is sent again. holds_answer means the frame was taken and the answer will come
            // again.
            enq_reply r = enq_reply::silent;
            for (int i = 0; i < timing_.tries && r == enq_reply::silent; ++i) r = enquire();
            if (r == enq_reply::silent) return outcome::answer_lost;
            if (r == enq_reply::holds_answer) taken = true;  // the answer comes again
        }
    }
    // Reached only when every attempt got NAK or found the device ready, so the command did not
    // run.
    if (!taken) return outcome::no_link;

    // 3. The answer. When it does not come, ENQ asks whether it still will.
    QByteArray answer;
    bool got = read_answer(answer_ms, answer, stx_seen);
    // Ready means the device now waits for a command and has no answer left to send; each silent
    // reply uses up one of the tries.
    for (int i = 0; !got && i < timing_.tries; ++i) {
        const enq_reply r = enquire();
        if (r == enq_reply::ready) return outcome::answer_lost;
        if (r == enq_reply::holds_answer) got = read_answer(answer_ms, answer);
    }
    if (!got) return outcome::answer_lost;
    out = parse(answer);
    // An answer with another command code belongs to an earlier exchange; it is kept in late_, and
    // this command's outcome stays unknown.
    if (out.command != static_cast<quint8>(body.at(0))) {
        late_ = out;
        return outcome::answer_lost;
    }
    return outcome::answered;
}

std::optional<fr_answer> fr_link::take_late_answer() {
    // The held answer is handed over once; later calls return empty until another one is stored.
    std::optional<fr_answer> a = late_;
    late_.reset();
    return a;
}
