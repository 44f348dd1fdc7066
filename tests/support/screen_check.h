#pragma once

// What a user sees on the screen, checked on live widgets:
//  - every visible top-level window lies inside the screen;
//  - every visible button or label shows its whole text in the room it has
//    (its font's metrics against its contents rectangle, word wrap honoured;
//    a text elided with "…" counts as fitting);
//  - every visible push or tool button is at least 60x60 px;
//  - no visible button is pushed outside its window;
//  - no visible widget lies over the text of a label or button that is not
//    its own parent (a check box drawn over a caption, a badge over a word).
// It measures on any platform, but only a real X server (xcb, e.g. Xvfb at
// 1024x768 with no window manager) places windows as a user gets them:
// tests of window placement start with QV_SKIP_WITHOUT_DISPLAY().
//
//   program_style_scope style;            // the program's style sheet and font
//   TFM_SOMETHING f; f.show();
//   EXPECT_EQ(screen_faults(&f), QStringList());
//   EXPECT_EQ(screen_faults_of_all_windows(), QStringList());

#include <QRect>
#include <QString>
#include <QStringList>

class QFont;
class QWidget;

// The screen a terminal has at least.
inline constexpr QRect kTerminalScreen{0, 0, 1024, 768};

// The faults of one window and its visible children. `screen`: the rectangle
// the window must lie in; empty means the available geometry of its screen.
QStringList screen_faults(const QWidget* window, QRect screen = {});
// The faults of every visible top-level window of the application.
QStringList screen_faults_of_all_windows(QRect screen = {});

// One widget's own text check: empty when its whole text shows.
QString text_fault(const QWidget* w);

// True on a real X display (the xcb platform with a screen).
bool on_real_display();
#define QV_SKIP_WITHOUT_DISPLAY()                                                                 \
    do {                                                                                          \
        if (!on_real_display()) GTEST_SKIP() << "needs an X display: QT_QPA_PLATFORM=xcb (Xvfb)"; \
    } while (false)

// Applies the program's style sheet, font and window fitting for its lifetime
// and puts the application's previous ones back at the end.
class program_style_scope {
  public:
    program_style_scope();
    ~program_style_scope();
    program_style_scope(const program_style_scope&) = delete;
    program_style_scope& operator=(const program_style_scope&) = delete;

  private:
    QString sheet_;
    QFont* font_;
    bool fitting_;
};
