/*
 * A read-only, unwrapped log view: it copies the lines already in diagnostic_log, then follows its
 * line_added and cleared signals.
 */
#include "shell/log_panel_widget.h"

#include "common/logs.h"

log_panel_widget::log_panel_widget(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("Memo1"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFixedHeight(80);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    diagnostic_log& log = diagnostic_log::instance();
    for (const QString& line : log.lines()) appendPlainText(line);
    // Queued: lines written on other threads arrive in the order written.
    connect(&log, &diagnostic_log::line_added, this, &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);
    connect(&log, &diagnostic_log::cleared, this, &QPlainTextEdit::clear, Qt::QueuedConnection);
}

// Clears the shared log itself, not just this view; the panel then empties through the queued
// cleared signal.
void log_panel_widget::mouseDoubleClickEvent(QMouseEvent*) {
    diagnostic_log::instance().clear();
}
