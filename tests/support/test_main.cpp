// One main for every test executable: offscreen, one QApplication, and the
// machine seam replaced before anything else runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "fake_system.h"

fake_system& the_fake_system() {
    static fake_system s;
    return s;
}

int main(int argc, char** argv) {
    install_system(&the_fake_system());
    // The diagnostic log's file of tests that choose no folder stays out of the user's state folder.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The real-screen tests skip themselves where no X display is named.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen screen is the terminal's: 1024x768 and, as with no window
    // manager, windows without frames (its default is 800x600 with frames).
    QTemporaryFile screen_config;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screen_config.open()) {
        screen_config.write(R"({"windowFrameMargins": false, "screens": [{"name": "terminal", "x": 0, "y": 0,
            "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screen_config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen_config.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
