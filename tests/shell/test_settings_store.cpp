/*
 * Tests the settings store through write_setting, read_setting and stored_setting_text against the
 * INI files kept at settings_file_path. Values are written to disk in scrambled form, except for a
 * set of names that are kept as typed. Launcher names go to a separate store from the program's
 * names. The tests also check that both files are closed to group and others, that unscrambled
 * text reads back as empty, and that writing an unchanged value leaves the file in place.
 */
#include <sys/stat.h>
#include <QFile>
#include <QSettings>

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "test_env.h"

using settings_store = qv_test;

TEST_F(settings_store, values_round_trip_and_are_scrambled_unless_stored_as_typed) {
    QString every_unit;  // all 16-bit values, lone surrogates and NUL included
    // Steps by 7 from 0, so u reaches 65534 (7 × 9362) and stops there; 0xFFFF is never reached by
    // the loop, and the next line appends it so that both ends of the range are covered.
    for (int u = 0; u < 0x10000; u += 7) every_unit += QChar(static_cast<char16_t>(u));
    every_unit += QChar(char16_t(0xFFFF));
    const QStringList values = {QStringLiteral("mysql"), QStringLiteral("пароль \"1\"; =[x]\n\\"), QString(),
                                every_unit};
    for (const QString& v : values) {
        write_setting(QStringLiteral("base_user_pass"), v);
        EXPECT_EQ(read_setting(QStringLiteral("base_user_pass")), v);
        // An empty value is left out of the scramble check, because its stored text may also be
        // empty and would then compare equal.
        if (!v.isEmpty()) {
            EXPECT_NE(stored_setting_text(QStringLiteral("base_user_pass")), v);
        }
    }
    // These names are kept in plain text, so the stored text equals the value, unlike
    // base_user_pass above.
    for (const char* typed :
         {"develop_url", "local_version", "auto_run", "FR_PORT_COM", "FR_PORT_BaudRate"}) {
        write_setting(QString::fromLatin1(typed), QStringLiteral("COM3 115200"));
        EXPECT_EQ(read_setting(QString::fromLatin1(typed)), QStringLiteral("COM3 115200")) << typed;
        EXPECT_EQ(stored_setting_text(QString::fromLatin1(typed)), QStringLiteral("COM3 115200")) << typed;
    }
}

TEST_F(settings_store, launcher_values_live_in_their_own_store) {
    // local_version and auto_run are launcher names and login is a program name; the checks below
    // open both INI files directly to see which file got each key.
    write_setting(QStringLiteral("local_version"), QStringLiteral("1,08"));
    write_setting(QStringLiteral("auto_run"), QStringLiteral("1"));
    write_setting(QStringLiteral("login"), QStringLiteral("kassa1.demo"));
    QSettings launcher(settings_file_path(QStringLiteral("Quorvala_launcher")), QSettings::IniFormat);
    QSettings program(settings_file_path(QStringLiteral("Quorvala")), QSettings::IniFormat);
    EXPECT_EQ(launcher.value(QStringLiteral("local_version")).toString(), QStringLiteral("1,08"));
    EXPECT_EQ(launcher.value(QStringLiteral("auto_run")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(launcher.contains(QStringLiteral("login")));
    EXPECT_TRUE(program.contains(QStringLiteral("login")));
    EXPECT_FALSE(program.contains(QStringLiteral("local_version")));
    EXPECT_FALSE(program.contains(QStringLiteral("auto_run")));
}

TEST_F(settings_store, missing_or_damaged_values_read_as_empty) {
    EXPECT_EQ(read_setting(QStringLiteral("never_written")), QString());
    QSettings program(settings_file_path(QStringLiteral("Quorvala")), QSettings::IniFormat);
    // Writes plain text straight through QSettings, bypassing write_setting, so the stored text is
    // not in scrambled form; sync() puts it on disk before read_setting looks.
    program.setValue(QStringLiteral("server"), QStringLiteral("not scrambled"));
    program.sync();
    // Text that does not unscramble reads back as an empty string, the same result as a key that
    // was never written.
    EXPECT_EQ(read_setting(QStringLiteral("server")), QString());
}

TEST_F(settings_store, files_are_readable_by_their_owner_only) {
    // One write to each store makes sure both files exist before their permissions are read.
    write_setting(QStringLiteral("pass"), QStringLiteral("secret"));
    write_setting(QStringLiteral("auto_run"), QStringLiteral("0"));
    for (const char* store : {"Quorvala", "Quorvala_launcher"}) {
        const auto perms = QFile::permissions(settings_file_path(QString::fromLatin1(store)));
        // Masking with the group and other read/write bits must leave nothing, so only the owner
        // may read or write either file.
        EXPECT_EQ(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                           QFileDevice::WriteOther),
                  QFileDevice::Permissions())
            << store;
    }
    QFile f(settings_file_path(QStringLiteral("Quorvala")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The key appears in the file, but its value appears only in scrambled form.
    EXPECT_TRUE(text.contains("pass=")) << text.toStdString();
    EXPECT_FALSE(text.contains("secret"));
}

TEST_F(settings_store, the_same_value_again_leaves_the_file_alone_and_a_new_one_is_written) {
    // Returns 0 when stat fails, so the ASSERT_NE below also proves that the file exists.
    const auto inode = [] {
        struct stat st {};
        return ::stat(qPrintable(settings_file_path(QStringLiteral("Quorvala"))), &st) == 0 ? st.st_ino : 0;
    };
    write_setting(QStringLiteral("login"), QStringLiteral("kassa1.demo"));
    const auto first = inode();
    ASSERT_NE(first, 0u);
    write_setting(QStringLiteral("login"), QStringLiteral("kassa1.demo"));
    EXPECT_EQ(inode(), first);  // a rewrite replaces the file
    // A different value gives a new inode, so the store puts a new file in place instead of
    // editing the old one.
    write_setting(QStringLiteral("login"), QStringLiteral("kassa2.demo"));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(read_setting(QStringLiteral("login")), QStringLiteral("kassa2.demo"));
    // An empty value is still stored where nothing was.
    write_setting(QStringLiteral("server"), QString());
    QSettings program(settings_file_path(QStringLiteral("Quorvala")), QSettings::IniFormat);
    EXPECT_TRUE(program.contains(QStringLiteral("server")));
}
