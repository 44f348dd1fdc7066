#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The files the work place needs and does not carry itself: the report
// templates listed in "reports/manifest". Programs and libraries are never
// downloaded.

// Paths relative to the program folder: "reports/manifest" first, then
// "reports/<name>.html" for each name of the manifest (empty lines and "#"
// comments skipped). Only the manifest when it is missing.
QStringList required_report_files();

// Downloads `url` to `dest` through "<dest>.part", renamed when the whole body
// arrived, so a cut download leaves no file behind. `progress` gets the bytes
// received and expected (-1 when unknown). Holds the busy guard while it
// waits. Empty on success, else the error text.
QString download_file(const QString& url, const QString& dest, int timeout_ms,
                      const std::function<void(qint64 received, qint64 total)>& progress = {});

// The required-files check, one pass: missing templates are downloaded from
// the back office's "/front/local_exe/".
class required_files_check : public QObject {
    Q_OBJECT
  public:
    enum class outcome { complete, no_internet, failed };
    outcome run();
    // The message of a failed pass (shown in the form's label or message box).
    QString message() const { return message_; }
    QString error() const { return error_; }

    // How internet is checked; the back-office client by default (tests replace it).
    std::function<bool()> internet;

  signals:
    void label(const QString& text);
    void progress(qint64 received, qint64 total);

  private:
    QString message_;
    QString error_;
};

// "<name>\r\nЗагружается 0.500 мб. из 1.000 мб."
QString download_progress_text(const QString& name, qint64 received, qint64 total);
