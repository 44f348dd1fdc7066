/*
 * Fetches the report templates the work place needs. required_report_files reads the local
 * manifest into relative paths, download_file pulls one file through a temporary .part file while
 * a nested event loop waits, and required_files_check::run walks the list, skipping files already
 * present and stopping at the first missing connection or download error, reporting through its
 * signals.
 */
#include "shell/required_files.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "common/app_paths.h"
#include "common/busy_guard.h"
#include "sync/tdm_http.h"

QStringList required_report_files() {
    // The manifest always comes first, so a missing manifest yields just this entry and run
    // fetches it.
    QStringList files{QStringLiteral("reports/manifest")};
    QFile f(program_folder() + QStringLiteral("/reports/manifest"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return files;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString name = raw.trimmed();
        if (name.isEmpty() || name.startsWith(QLatin1Char('#'))) continue;
        // Names come from a file that can be downloaded: keep them plain.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
            name.startsWith(QLatin1Char('.')))
            continue;
        files << QStringLiteral("reports/") + name + QStringLiteral(".html");
    }
    return files;
}

QString download_file(const QString& url, const QString& dest, int timeout_ms,
                      const std::function<void(qint64, qint64)>& progress) {
    busy_guard busy;
    const QString part = dest + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return out.errorString();
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    // Redirects are not followed: a 3xx reply keeps its status and fails the status check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeout_ms);
    QNetworkReply* reply = nam.get(request);
    QString write_error;
    // Body chunks go to the .part file as they arrive; the first write failure is kept in
    // write_error.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (out.write(reply->readAll()) < 0) write_error = out.errorString();
    });
    if (progress) QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Clicks and keys are not processed while waiting.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Writes what is left after finished, unless a write already failed.
    if (write_error.isEmpty() && out.write(reply->readAll()) < 0) write_error = out.errorString();
    QString error = write_error;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Status 0 means no HTTP status arrived; then the network error below decides.
    if (error.isEmpty() && status != 0 && status != 200)
        error = QStringLiteral("HTTP/1.1 ") + QString::number(status) + QLatin1Char(' ') +
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError) error = reply->errorString();
    // A short body is an error when the length is known: expected 1000 with 900 written gives
    // "Получено 900 байт из 1000".
    if (error.isEmpty() && expected > 0 && out.size() != expected)
        error = QStringLiteral("Получено ") + QString::number(out.size()) + QStringLiteral(" байт из ") +
                QString::number(expected);
    reply->deleteLater();
    out.close();
    if (error.isEmpty()) {
        // QFile::rename does not overwrite, so the old file goes first.
        QFile::remove(dest);
        if (!QFile::rename(part, dest)) error = QStringLiteral("Не удалось записать файл ") + dest;
    }
    // Any failure removes the partial file; when only the rename failed, dest is already gone too.
    if (!error.isEmpty()) QFile::remove(part);
    return error;
}

QString download_progress_text(const QString& name, qint64 received, qint64 total) {
    // Bytes to megabytes with three decimals: 524288 gives 0.500.
    const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 3); };
    return name + QStringLiteral("\r\nЗагружается ") + mb(received) + QStringLiteral(" мб. из ") + mb(total) +
           QStringLiteral(" мб.");
}

required_files_check::outcome required_files_check::run() {
    message_.clear();
    error_.clear();
    const QString folder = program_folder();
    QDir().mkpath(folder + QStringLiteral("/reports"));
    const auto has_internet = [this] {
        return internet ? internet() : TDM_HTTP::instance().check_internet_connection();
    };
    emit label(QStringLiteral("Список файлов для загрузки..."));
    // The manifest comes first: the list of the rest is in it.
    for (int pass = 0; pass < 2; ++pass) {
        // Re-read each pass: without a manifest the first pass lists only the manifest, the second
        // its full list.
        const QStringList files = required_report_files();
        for (const QString& rel : files) {
            const QString name = QFileInfo(rel).fileName();
            emit label(QStringLiteral("Файл - ") + name);
            const QString dest = folder + QLatin1Char('/') + rel;
            if (QFile::exists(dest)) continue;
            // Internet is checked only for a missing file, through the internet hook when one is
            // set.
            if (!has_internet()) {
                message_ = QStringLiteral(
                    "Отсутствует интернет подключение для продолжения загрузки нажмите \"Повторить\"...");
                return outcome::no_internet;
            }
            const QString url =
                TDM_HTTP::instance().address_base() + QStringLiteral("/front/local_exe/") + name;
            error_ = download_file(url, dest, 10000, [this, name](qint64 received, qint64 total) {
                emit progress(received, total);
                emit label(download_progress_text(name, received, total));
            });
            if (!error_.isEmpty()) {
                message_ = QStringLiteral("Ошибка при скачивании файла - ") + name + QStringLiteral(".") +
                           QStringLiteral("\r\n") + QStringLiteral("Для продолжения нажмите \"Повторить\" ");
                return outcome::failed;
            }
        }
        // One entry means the manifest was missing at read time, so the second pass reads it after
        // the download; a manifest naming no files just repeats a pass where nothing is missing.
        if (files.size() > 1) break;  // the manifest was there: the list was complete
    }
    return outcome::complete;
}
