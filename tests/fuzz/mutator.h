/*
 * Turns valid sample texts into malformed fuzz inputs and writes run counts for scripts. A
 * mutator's seed comes from a hash of its name. input() reseeds the generator from that seed and
 * the iteration number, picks one sample and applies one to four random edits: bit flips, odd
 * bytes, tokens, removals, repeats, truncation, splices of other samples and line shuffles.
 * Nothing else feeds the generator, so an input depends only on the name, the samples and the
 * iteration. fuzz_report appends one summary line per call to the file named by QV_FUZZ_REPORT.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>

// A seeded, deterministic mutation of valid samples: the same name and
// iteration give the same input on every machine, so a failure found by a
// long run is replayed by its iteration number.
class mutator {
  public:
    // Each name gives its own seed, so two fuzz targets walk different sequences for the same
    // iteration numbers.
    explicit mutator(const QString& name) : seed_(fnv(name.toUtf8())) {}

    // The input of iteration `i`: a sample with one to four changes of its
    // bytes (the replies arrive as UTF-8 and are decoded as the client does).
    QString input(const QStringList& samples, int i) {
        // Reseeding on every call makes iteration i independent of the ones before it. The i + 1
        // keeps iteration 0 from multiplying to zero and reusing the bare seed. samples must hold
        // at least one entry.
        rng_.seed(seed_ ^ (0x9e3779b97f4a7c15ULL * uint64_t(i + 1)));
        QByteArray b = samples[pick(samples.size())].toUtf8();
        const int changes = 1 + pick(4);
        for (int c = 0; c < changes; ++c) mutate(b, samples);
        // Bytes that are no longer valid UTF-8, such as a lone \xc3, become replacement characters
        // in the decoded text.
        return QString::fromUtf8(b);
    }

    // The count of iterations: QV_FUZZ_ITERATIONS, else the brief run of CI.
    static int iterations() {
        // An unset, non-numeric, zero or negative value falls back to 60; QV_FUZZ_ITERATIONS=5000
        // gives 5000.
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("QV_FUZZ_ITERATIONS", &ok);
        return ok && n > 0 ? n : 60;
    }

  private:
    // Each byte is XORed in and the result multiplied, wrapping at 64 bits. An empty name returns
    // the starting constant unchanged.
    static uint64_t fnv(const QByteArray& b) {
        uint64_t h = 1469598103934665603ULL;
        for (const char c : b) h = (h ^ uint8_t(c)) * 1099511628211ULL;
        return h;
    }
    // Maps the generator's output to 0..n-1. An n of zero or less gives 0, so an empty list must
    // not be indexed with it.
    int pick(qsizetype n) { return n <= 0 ? 0 : int(rng_() % uint64_t(n)); }

    // Built once, on first use. The NUL entry and the 3000-byte run come from the size
    // constructors, because a NUL inside a string literal would end the const char* conversion.
    static const QList<QByteArray>& tokens() {
        static const QList<QByteArray> t = {";",
                                            "\n",
                                            "\r\n",
                                            "\r",
                                            ",",
                                            ".",
                                            "*",
                                            "<.,>",
                                            "<enter>",
                                            "empty",
                                            "error",
                                            "ok",
                                            "no",
                                            "001",
                                            "-1",
                                            "0",
                                            "-0",
                                            "2147483648",
                                            "99999999999999999999",
                                            "1e308",
                                            "1e-320",
                                            "nan",
                                            "inf",
                                            "-inf",
                                            "1,5",
                                            "0x1F",
                                            "null",
                                            "true",
                                            "{}",
                                            "[]",
                                            "{\"id\":",
                                            "\"\"",
                                            "\"",
                                            "'",
                                            "\\",
                                            "%",
                                            "_",
                                            "`",
                                            QByteArray(1, '\0'),
                                            "' OR '1'='1",
                                            "\"); DROP TABLE s_items; --",
                                            "ConnectionSuccessfull",
                                            "\"type\":\"login\"",
                                            "\xf0\x9f\x98\x80",
                                            "\xe2\x80\xae",
                                            "\xff\xfe",
                                            "\xc3",
                                            "\xed\xa0\x80",
                                            QByteArray(3000, 'A'),
                                            ";;;;;;;;",
                                            "\n\n\n"};
        return t;
    }

    void mutate(QByteArray& b, const QStringList& samples) {
        // at runs from 0 to the size, so inserts can land at the end. The index edits use at %
        // size: with size 5 and at 5, byte 0 is written.
        const int at = pick(b.size() + 1);
        switch (pick(9)) {
            case 0:  // flip a bit
                if (!b.isEmpty()) b[at % b.size()] = char(b[at % b.size()] ^ (1 << pick(8)));
                break;
            case 1: {  // an interesting byte
                static const char bytes[] = {'\0', '\n', '\r', ';', ',', '.', '-', '"', '\'', '\\',
                                             '%',  '_',  '{',  '}', '[', ']', ':', '<', '>',  '\xff'};
                // sizeof bytes is the count of the twenty chars, because the braced list adds no
                // terminator.
                if (!b.isEmpty()) b[at % b.size()] = bytes[pick(sizeof bytes)];
                break;
            }
            case 2:
            case 3:  // a token
                b.insert(at, tokens()[pick(tokens().size())]);
                break;
            case 4:  // a range removed
                // remove clamps a range that runs past the end, and it does nothing when at equals
                // the size.
                b.remove(at, 1 + pick(16));
                break;
            case 5: {  // a range repeated
                // mid at the end yields an empty part, so the insert then changes nothing.
                const QByteArray part = b.mid(at, 1 + pick(64));
                b.insert(pick(b.size() + 1), part);
                break;
            }
            case 6:  // cut short
                b.truncate(at);
                break;
            case 7: {  // a piece of another sample
                const QByteArray other = samples[pick(samples.size())].toUtf8();
                const int from = pick(other.size() + 1);
                b.insert(at, other.mid(from, 1 + pick(128)));
                break;
            }
            default: {  // a line repeated or two lines swapped
                QList<QByteArray> lines = b.split('\n');
                // x and y may be the same, so a swap can leave the text unchanged. Joining with
                // the same separator keeps every \r that came before a \n.
                const int x = pick(lines.size()), y = pick(lines.size());
                if (pick(2) == 0)
                    lines.insert(x, lines[y]);
                else
                    std::swap(lines[x], lines[y]);
                b = lines.join('\n');
                break;
            }
        }
    }

    uint64_t seed_;
    // Reseeded on each input(), so its state never carries from one iteration to the next.
    std::mt19937_64 rng_;
};

// One line "name|executions|failures" for scripts/fuzz, in the file that
// QV_FUZZ_REPORT names (nothing without it).
inline void fuzz_report(const QString& name, int executions, int failures) {
    // An unset variable gives an empty file name, and nothing is written. Append keeps earlier
    // lines, and each call adds one, such as "поиск|9|0".
    QFile report(qEnvironmentVariable("QV_FUZZ_REPORT"));
    if (!report.fileName().isEmpty() && report.open(QIODevice::Append))
        report.write(QStringLiteral("%1|%2|%3\n").arg(name).arg(executions).arg(failures).toUtf8());
}
