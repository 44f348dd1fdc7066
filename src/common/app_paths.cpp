/*
 * Keeps the program, settings, user-data and state folders, plus a build time, as overridable
 * globals guarded by one mutex. A getter returns its override when one is set; otherwise it
 * computes the platform default on each call, without caching it. Setting an empty folder removes
 * the override. Every folder returned is cleaned and has no trailing slash.
 */
#include "common/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace {
std::mutex g_paths_mutex;
QString g_program_folder;
QString g_settings_folder;
QString g_user_data_folder;
QString g_state_folder;
QDateTime g_build_time;

// Example: "/opt/app/" comes back as "/opt/app"; the size check keeps a lone "/" intact.
QString strip(const QString& folder) {
    QString f = QDir::cleanPath(folder);
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    return f;
}
}  // namespace

QString program_folder() {
    std::lock_guard lock(g_paths_mutex);
    if (g_program_folder.isEmpty()) return strip(QCoreApplication::applicationDirPath());
    return g_program_folder;
}

void set_program_folder(const QString& folder) {
    std::lock_guard lock(g_paths_mutex);
    g_program_folder = folder.isEmpty() ? QString() : strip(folder);
}

QString settings_folder() {
    std::lock_guard lock(g_paths_mutex);
    if (g_settings_folder.isEmpty())
        return strip(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return g_settings_folder;
}

void set_settings_folder(const QString& folder) {
    std::lock_guard lock(g_paths_mutex);
    g_settings_folder = folder.isEmpty() ? QString() : strip(folder);
}

QString user_data_folder() {
    std::lock_guard lock(g_paths_mutex);
    if (g_user_data_folder.isEmpty())
        return strip(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return g_user_data_folder;
}

void set_user_data_folder(const QString& folder) {
    std::lock_guard lock(g_paths_mutex);
    g_user_data_folder = folder.isEmpty() ? QString() : strip(folder);
}

QString state_folder() {
    std::lock_guard lock(g_paths_mutex);
    if (!g_state_folder.isEmpty()) return g_state_folder;
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG_STATE_HOME is used only when it is an absolute path; otherwise the folder is
    // "~/.local/state" under the home directory.
    return strip(QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.local/state"));
}

void set_state_folder(const QString& folder) {
    std::lock_guard lock(g_paths_mutex);
    g_state_folder = folder.isEmpty() ? QString() : strip(folder);
}

QDateTime program_build_time() {
    std::lock_guard lock(g_paths_mutex);
    // Stays a default-constructed QDateTime until set_program_build_time is called.
    return g_build_time;
}

void set_program_build_time(const QDateTime& t) {
    std::lock_guard lock(g_paths_mutex);
    g_build_time = t;
}
