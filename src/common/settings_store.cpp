#include "common/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <mutex>

#include "common/app_paths.h"

namespace {

std::mutex g_mutex;

// Fixed key of the scrambling; any non-empty text, the same both ways.
const char16_t kKey[] = u"Qv#Front$Kassa!2015";
constexpr int kKeyLen = sizeof(kKey) / sizeof(kKey[0]) - 1;

bool stored_as_typed(const QString& name) {
    return name == QLatin1String("develop_url") || name == QLatin1String("local_version") ||
           name == QLatin1String("auto_run") || name == QLatin1String("FR_PORT_COM") ||
           name == QLatin1String("FR_PORT_BaudRate");
}

QString store_of(const QString& name) {
    if (name == QLatin1String("local_version") || name == QLatin1String("auto_run"))
        return QStringLiteral("Quorvala_launcher");
    return QStringLiteral("Quorvala");
}

// The scrambled units may be any 16-bit value (NUL, lone surrogates), which a
// text file cannot hold; they are kept as four hex digits each.
QString scramble(const QString& value) {
    QString out;
    out.reserve(value.size() * 4);
    for (int i = 0; i < value.size(); ++i) {
        const char16_t u = static_cast<char16_t>(value[i].unicode() + kKey[(i + 1) % kKeyLen]);
        out += QStringLiteral("%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

bool unscramble(const QString& stored, QString& value) {
    if (stored.size() % 4 != 0) return false;
    QString out;
    out.reserve(stored.size() / 4);
    for (int i = 0; i * 4 < stored.size(); ++i) {
        bool ok = false;
        const uint u = QStringView(stored).mid(i * 4, 4).toUInt(&ok, 16);
        if (!ok) return false;
        out += QChar(static_cast<char16_t>(u - kKey[(i + 1) % kKeyLen]));
    }
    value = out;
    return true;
}

#ifdef Q_OS_WIN
std::unique_ptr<QSettings> open_store(const QString& store) {
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + store,
                                       QSettings::NativeFormat);
}
#else
std::unique_ptr<QSettings> open_store(const QString& store) {
    QDir().mkpath(settings_folder());
    return std::make_unique<QSettings>(settings_file_path(store), QSettings::IniFormat);
}
#endif

QString read_raw(const QString& name) {
    auto s = open_store(store_of(name));
    const QVariant v = s->value(name);
    return v.isValid() ? v.toString() : QString();
}

}  // namespace

QString settings_file_path(const QString& store) {
    return settings_folder() + QLatin1Char('/') + store + ".ini";
}

QString stored_setting_text(const QString& name) {
    std::lock_guard lock(g_mutex);
    return read_raw(name);
}

QString read_setting(const QString& name) {
    std::lock_guard lock(g_mutex);
    const QString raw = read_raw(name);
    if (stored_as_typed(name)) return raw;
    QString value;
    if (!unscramble(raw, value)) return QString();
    return value;
}

QString setting_text(const char* name) {
    return read_setting(QString::fromLatin1(name));
}

void write_setting(const QString& name, const QString& value) {
    std::lock_guard lock(g_mutex);
    const QString store = store_of(name);
#ifndef Q_OS_WIN
    // Passwords and cookies live here: the file is created readable by its
    // owner only, and rewrites keep its permissions.
    const QString path = settings_file_path(store);
    if (!QFile::exists(path)) {
        QDir().mkpath(settings_folder());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) f.close();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    {
        auto s = open_store(store);
        const QString stored = stored_as_typed(name) ? value : scramble(value);
        // The same value again (every start and cycle stores the identity and
        // the cookies) leaves the file as it is: no rewrite, no disk flush.
        const QVariant old = s->value(name);
        if (old.isValid() && old.toString() == stored) return;
        s->setValue(name, stored);
        s->sync();
    }
}
