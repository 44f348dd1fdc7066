#pragma once

class QApplication;
class QRect;
class QWidget;

// A touch terminal may run with no window manager, which neither maximises
// nor places windows. So the program does it itself: a window asked to be
// maximised or full screen covers the available screen; any other window is
// made no larger than that screen and centred over its parent window, or over
// the screen when it has none.
void fit_to_screen(QWidget* window);
// The available geometry of the screen a window is on (or will be on).
QRect available_screen(const QWidget* window);
// Fits every top-level window each time it is shown or maximised.
void set_window_fitting(QApplication& app, bool on);
bool window_fitting();
