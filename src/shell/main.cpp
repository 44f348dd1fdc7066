// The work place's entry.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/formats.h"
#include "db/tdm_base.h"
#include "platform/system/system.h"
#include "shell/dialogs.h"
#include "shell/gui_dialogs.h"
#include "shell/log_panel_widget.h"
#include "shell/logs.h"
#include "shell/setting_names.h"
#include "shell/settings_store.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quorvala"));

    const int lock =
        system_seam().acquire_single_instance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    gui_dialogs dialogs;
    install_dialogs(&dialogs);
    if (lock == 1) {
        show_message(QStringLiteral("Программа уже запущена"));
        return 1;
    }
    if (lock < 0) {
        show_message(QStringLiteral("Невозможно создать мьютекс"));
        return 1;
    }

    set_format_settings();
    QString type = read_setting(QString::fromLatin1(setting::base_type));
    if (type.isEmpty()) type = QStringLiteral("sqlite");
    TDM_BASE& base = TDM_BASE::instance();
    const QString err = base.connectToDB(type, read_setting(QString::fromLatin1(setting::base_user_name)),
                                         read_setting(QString::fromLatin1(setting::base_user_pass)),
                                         read_setting(QString::fromLatin1(setting::base_name)),
                                         read_setting(QString::fromLatin1(setting::server)));
    if (!err.isEmpty()) return 1;
    base.checkConfigTable(read_setting(QString::fromLatin1(setting::base_name)));
    if (type == QLatin1String("mysql")) base.start_watchdog();

    // The work place's main form arrives with the shell; until then a plain
    // window shows the database state and the diagnostic log.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorvala Front"));
    auto* layout = new QVBoxLayout(&window);
    auto* info = new QLabel(QStringLiteral("Тип базы: %1\nВерсия базы: %2")
                                .arg(type, base.get_option(QStringLiteral("base_version"), QString())));
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    for (const QString& line : diagnostic_log::instance().lines()) memo->appendPlainText(line);
    QObject::connect(&diagnostic_log::instance(), &diagnostic_log::line_added, memo,
                     &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);
    QObject::connect(&diagnostic_log::instance(), &diagnostic_log::cleared, memo, &QPlainTextEdit::clear,
                     Qt::QueuedConnection);
    auto* close = new QPushButton(QStringLiteral("      Закрыть"));
    close->setObjectName(QStringLiteral("btn_exit"));
    close->setMinimumHeight(60);
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
    layout->addWidget(info);
    layout->addWidget(memo, 1);
    layout->addWidget(close);
    window.resize(1024, 768);
    window.show();
    const int rc = app.exec();
    base.disconnectDB();
    return rc;
}
