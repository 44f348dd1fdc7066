// The local settings form, every tab and device page, and the scales screens
// on the terminal's screen: each fits 1024x768, shows its captions whole and
// keeps touch-sized buttons.
#include <QApplication>
#include <QTabWidget>

#include "db_fixture.h"
#include "local_settings/tfm_local_settings.h"
#include "scales/tfm_upload_massa_k.h"
#include "scales/tfm_upload_shtrih_print.h"
#include "screen_check.h"

namespace {

// Fixture that needs a display and a database with the schema applied. The display check comes
// before db_test::SetUp, so a skipped run never opens a database.
class settings_screens : public db_test {
  protected:
    void SetUp() override {
        QV_SKIP_WITHOUT_DISPLAY();
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
    }
    // Three event-loop passes let tab switches lay out before measuring.
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

// Visits every top-level tab of the settings form. On the device tab it also visits each device
// page, so a tab with four pages gets four checks.
TEST_P(settings_screens, every_tab_of_the_settings_form_fits_the_terminal) {
    program_style_scope style;
    TFM_LOCAL_SETTINGS f;
    // An empty callable, so nothing runs synchronisation while the form is shown.
    f.run_sync = [] {};
    f.setWindowState(Qt::WindowMaximized);
    f.show();
    auto* devices = f.findChild<QTabWidget*>(QStringLiteral("pc_devices"));
    ASSERT_NE(devices, nullptr);
    for (int i = 0; i < f.tabs()->count(); ++i) {
        f.tabs()->setCurrentIndex(i);
        // Only the tab that is the devices widget loops over pages; every other tab is checked
        // once.
        const int pages = f.tabs()->widget(i) == devices ? devices->count() : 1;
        for (int p = 0; p < pages; ++p) {
            if (pages > 1) devices->setCurrentIndex(p);
            settle();
            SCOPED_TRACE(f.tabs()->tabText(i).toStdString() + " / " + devices->tabText(p).toStdString());
            // The minimum height is checked as well as the faults, so a page cannot need more rows
            // than the terminal has.
            EXPECT_LE(f.minimumSizeHint().height(), kTerminalScreen.height());
            EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
        }
    }
}

TEST_P(settings_screens, scales_screens_fit_the_terminal) {
    program_style_scope style;
    // Each scales screen is hidden before the next is shown. The last list is left unmaximised at
    // its own size.
    TFM_UPLOAD_SHTRIH_PRINT shtrih;
    shtrih.setWindowState(Qt::WindowMaximized);
    shtrih.show();
    settle();
    EXPECT_EQ(screen_faults(&shtrih, kTerminalScreen), QStringList());
    shtrih.hide();
    TFM_UPLOAD_MASSA_K massa;
    massa.setWindowState(Qt::WindowMaximized);
    massa.show();
    settle();
    EXPECT_EQ(screen_faults(&massa, kTerminalScreen), QStringList());
    massa.hide();
    TFM_SLIM_IP list;
    list.show();
    settle();
    EXPECT_EQ(screen_faults(&list, kTerminalScreen), QStringList());
}

QV_INSTANTIATE_ENGINES(settings_screens);

}  // namespace
