// The work place's entry.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

#include "db/tdm_base.h"
#include "orders/tdm_work_base.h"
#include "platform/system/system.h"
#include "shell/dialogs.h"
#include "shell/gui_dialogs.h"
#include "shell/gui_style.h"
#include "shell/shell_rules.h"
#include "shell/tfm_main.h"
#include "sync/tdm_http.h"

namespace {

// A refusal before any form exists: a plain system box, and the console.
int refuse_start(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QMessageBox::critical(nullptr, QStringLiteral("Quorvala"), text);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quorvala"));
    apply_program_style(app);

    // One copy per machine, locked under the executable's file name.
    const int lock =
        system_seam().acquire_single_instance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (lock < 0) return refuse_start(QStringLiteral("Невозможно создать мьютекс"));
    if (lock == 1) return refuse_start(QStringLiteral("Программа уже запущена"));

    gui_dialogs dialogs;
    install_dialogs(&dialogs);

    // What lives for the whole run, in this order.
    TFM_MAIN main_form;
    TDM_BASE::instance();
    TDM_HTTP::instance();
    TDM_WORK_BASE::instance();
    dialogs.key_board();
    dialogs.show_splash();

    // Work screens by interface value: each screen is added here as it is
    // built; a value without one opens nothing.
    screens().clear();

    main_form.FormCreate();
    int exit_code = 0;
    if (!main_form.FormShow(exit_code)) {
        TDM_BASE::instance().disconnectDB();
        return exit_code;
    }
    dialogs.hide_splash();
    main_form.show();
    const int rc = app.exec();
    install_dialogs(nullptr);
    return main_form.exited() ? 0 : rc;
}
