/*
 * Draws a borderless 800x600 splash picture: a vertical blue gradient with two centred lines of
 * white text, placed in the middle of the primary screen and repainted when its activation
 * changes.
 */
#include "shell/tfm_logo.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TFM_LOGO::TFM_LOGO(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen) {
    setObjectName(QStringLiteral("TFM_LOGO"));
    setFixedSize(800, 600);
    // Without a primary screen the widget keeps its default position.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFM_LOGO::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) update();
}

void TFM_LOGO::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(28, 111, 208));
    g.setColorAt(1, QColor(17, 56, 112));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"), 56, QFont::Bold);
    p.setFont(f);
    p.drawText(rect().adjusted(0, -60, 0, -60), Qt::AlignCenter, QStringLiteral("Quorvala"));
    f.setPointSize(22);
    f.setBold(false);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 80, 0, 80), Qt::AlignCenter, QStringLiteral("Front"));
}
