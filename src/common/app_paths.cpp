#include "common/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace {
std::mutex g_mutex;
QString g_program_folder;
QString g_settings_folder;
QString g_user_data_folder;

QString strip(const QString& folder) {
    QString f = QDir::cleanPath(folder);
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    return f;
}
}  // namespace

QString program_folder() {
    std::lock_guard lock(g_mutex);
    if (g_program_folder.isEmpty()) return strip(QCoreApplication::applicationDirPath());
    return g_program_folder;
}

void set_program_folder(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_program_folder = folder.isEmpty() ? QString() : strip(folder);
}

QString settings_folder() {
    std::lock_guard lock(g_mutex);
    if (g_settings_folder.isEmpty())
        return strip(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return g_settings_folder;
}

void set_settings_folder(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_settings_folder = folder.isEmpty() ? QString() : strip(folder);
}

QString user_data_folder() {
    std::lock_guard lock(g_mutex);
    if (g_user_data_folder.isEmpty())
        return strip(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return g_user_data_folder;
}

void set_user_data_folder(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_user_data_folder = folder.isEmpty() ? QString() : strip(folder);
}
