/*
 * Sends each diagnostic line to an in-memory list of at most 200 numbered lines, which signals the
 * panel, and to a size-rotated file. The list and the file are written under the log's one mutex,
 * so file lines keep the list's order. A separate local log has its own mutex and opens its file
 * anew on every call.
 */
#include "common/logs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/money.h"

namespace {
constexpr int kMaxLogLines = 200;
constexpr qint64 kMaxLogFileBytes = 1024 * 1024;
constexpr int kKeptLogFiles = 3;
std::mutex g_local_log_mutex;

// The diagnostic log's file, kept open between lines; callers serialise.
class rotating_file {
  public:
    void append(const QString& text) {
        const QString path = diagnostic_log_path();
        // Reopens when the state folder has moved, so set_state_folder takes effect on the next
        // line, and retries after a failed open.
        if (path != path_ || !file_.isOpen()) open(path);
        if (!file_.isOpen()) return;
        const QByteArray line = (now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) +
                                 log_file_text(text) + QLatin1Char('\n'))
                                    .toUtf8();
        // Rotation needs a non-empty file, so a line larger than the limit still lands in a fresh
        // file instead of rotating it away empty.
        if (file_.size() > 0 && file_.size() + line.size() > kMaxLogFileBytes) {
            file_.close();
            // Shifting from the oldest (.3 deleted, .2 to .3, .1 to .2, live file to .1) means no
            // rename targets a file that still exists.
            QFile::remove(path + QStringLiteral(".%1").arg(kKeptLogFiles));
            for (int i = kKeptLogFiles - 1; i >= 1; --i)
                QFile::rename(path + QStringLiteral(".%1").arg(i), path + QStringLiteral(".%1").arg(i + 1));
            QFile::rename(path, path + QStringLiteral(".1"));
            open(path);
            if (!file_.isOpen()) return;
        }
        file_.write(line);
        file_.flush();
    }

  private:
    void open(const QString& path) {
        file_.close();
        path_ = path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        file_.setFileName(path);
        // Permissions are set only after a successful open; a failed open leaves the file closed,
        // and append drops lines until a later open succeeds.
        if (file_.open(QIODevice::Append))
            file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QFile file_;
    QString path_;
};

rotating_file& log_file() {
    static rotating_file f;
    return f;
}
}  // namespace

QString diagnostic_log_path() {
    return state_folder() + QStringLiteral("/Quorvala/diagnostic.log");
}

QString mask_named_secrets(const QString& text) {
    static const QRegularExpression secret(
        QStringLiteral(
            "([\"']?[A-Za-z_]*(?:pass|pwd)[A-Za-z_]*[\"']?\\s*[:=]\\s*)(\"[^\"]*\"|[^&;,\\s}\"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(secret, QStringLiteral("\\1***"));
    return out;
}

QString log_file_text(const QString& text) {
    // Named secrets, and hex runs of a hash's length.
    static const QRegularExpression hash(QStringLiteral("[0-9A-Fa-f]{32,}"));
    constexpr qsizetype kMaxChars = 16000;  // a whole download reply helps nobody reading the file
    // Truncation comes before masking so the suffix counts the cut characters: a 16500-character
    // text keeps 16000 and ends with " ... [+500]".
    QString out = mask_named_secrets(text.size() > kMaxChars
                                         ? text.left(kMaxChars) +
                                               QStringLiteral(" ... [+%1]").arg(text.size() - kMaxChars)
                                         : text);
    // Any run of 32 or more hex digits becomes ***, whatever it is.
    out.replace(hash, QStringLiteral("***"));
    // CRLF first, then lone CR, so each break becomes exactly one newline, and every continuation
    // is indented four spaces under the time stamp.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    return out;
}

diagnostic_log& diagnostic_log::instance() {
    static diagnostic_log log;
    return log;
}

void diagnostic_log::write(const QString& text) {
    std::lock_guard lock(mutex_);
    // At 200 lines the list starts over instead of dropping its oldest line, so numbering restarts
    // at 0 right after cleared().
    if (lines_.size() >= kMaxLogLines) {
        lines_.clear();
        emit cleared();
    }
    const QString line = QString::number(lines_.size()) + QStringLiteral(") ") + mask_named_secrets(text);
    lines_.append(line);
    // The file gets the unmasked text because log_file_text applies the same masking plus its hex
    // and length rules; holding mutex_ here serialises the rotating file.
    log_file().append(text);
    emit line_added(line);
}

void diagnostic_log::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    emit cleared();
}

QStringList diagnostic_log::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void write_log(const QString& text) {
    diagnostic_log::instance().write(text);
}

QString local_log_path() {
    return user_data_folder() + QStringLiteral("/QUORVALA/localLog.txt");
}

void write_local_log(const QString& text) {
    std::lock_guard lock(g_local_log_mutex);
    const QString folder = user_data_folder() + QStringLiteral("/QUORVALA");
    QDir dir;
    if (!dir.exists(folder) && !dir.mkpath(folder)) dir.mkpath(folder);
    QFile f(folder + QStringLiteral("/localLog.txt"));
    if (!f.open(QIODevice::Append | QIODevice::Text)) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    }
    QString line;
    if (!text.isEmpty()) {
        const QDateTime t = now();
        // Example line: "14.12.2026 9:05:07: text".
        line = fmt_short_date(t.date()) + QLatin1Char(' ') + fmt_long_time(t.time()) + QStringLiteral(": ") +
               text;
    }
    line += QLatin1Char('\n');
    f.write(line.toUtf8());
    f.flush();
}
