/*
 * Edits a table's height, width, power port and shape, and draws a live preview of the result. The
 * button-like fields hold the values as text: clicking one opens the on-screen keyboard, and
 * reading a value parses that text back to a number. The round_ flag holds the shape, and
 * set_values is the one place that updates it together with the two shape buttons. Each change,
 * and each resize of the dialog, redraws the preview through update_preview. edit_object_size runs
 * the dialog modally and reads the values back only when it is accepted.
 */
#include "hall/tfm_object_size.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/logs.h"
#include "db/sql.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "hall/object_design.h"

namespace {
// Builds a large push button with no keyboard focus, so it can be used as a touch field whose
// caption is its value.
QPushButton* field(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(120, 60);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

TFM_OBJECT_SIZE::TFM_OBJECT_SIZE(int object_id, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_OBJECT_SIZE"));
    setWindowTitle(QStringLiteral("Настройки стола"));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    // These defaults (100 by 100, port 0, rectangle) stay in place when object_id is not above 0
    // or the database read fails.
    edt_height_ = field(this, "edt_height", QStringLiteral("100"));
    edt_width_ = field(this, "edt_width", QStringLiteral("100"));
    edt_port_ = field(this, "edt_port", QStringLiteral("0"));
    g->addWidget(new QLabel(QStringLiteral("Высота стола:"), this), 0, 0);
    g->addWidget(edt_height_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Ширина стола:"), this), 1, 0);
    g->addWidget(edt_width_, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Порт питания:"), this), 2, 0);
    g->addWidget(edt_port_, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Форма стола"), this), 3, 0);
    auto* shapes = new QHBoxLayout;
    btn_rect_ = field(this, "btn_rect", QStringLiteral("Прямоугольник"));
    btn_round_ = field(this, "btn_round", QStringLiteral("Круг"));
    btn_rect_->setCheckable(true);
    btn_round_->setCheckable(true);
    // The two shape buttons are not in a QButtonGroup, so set_values clears the other button's
    // check to keep them exclusive.
    btn_rect_->setChecked(true);
    shapes->addWidget(btn_rect_);
    shapes->addWidget(btn_round_);
    g->addLayout(shapes, 3, 1);
    v->addLayout(g);
    pnl_preview_area_ = new QWidget(this);
    pnl_preview_area_->setObjectName(QStringLiteral("pnl_preview_area"));
    pnl_preview_area_->setMinimumSize(420, 300);
    pnl_preview_ = new QFrame(pnl_preview_area_);
    pnl_preview_->setObjectName(QStringLiteral("pnl_preview"));
    v->addWidget(pnl_preview_area_, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = field(this, "btn_add", QStringLiteral("Добавить"));
    set_role(ok, "primary");
    auto* cancel = field(this, "btn_cancel", QStringLiteral("Отмена"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each field asks for a new value through the keyboard dialog; the lambdas capture this, and
    // their connections end with the dialog.
    connect(edt_height_, &QPushButton::clicked, this,
            [this] { ask(edt_height_, QStringLiteral("Введите высоту стола")); });
    connect(edt_width_, &QPushButton::clicked, this,
            [this] { ask(edt_width_, QStringLiteral("Введите ширину стола")); });
    connect(edt_port_, &QPushButton::clicked, this,
            [this] { ask(edt_port_, QStringLiteral("Введите порт подключения")); });
    // The current texts go back through set_values, which rewrites them as numbers. A text that is
    // not a number becomes "0".
    connect(btn_rect_, &QPushButton::clicked, this,
            [this] { set_values(height_value(), width_value(), port_value(), false); });
    connect(btn_round_, &QPushButton::clicked, this,
            [this] { set_values(height_value(), width_value(), port_value(), true); });
    if (object_id > 0) {
        try {
            const table_size s = placed_table_size(object_id);
            // Any stored shape above 0 opens the table as a circle; shape_value writes 0 for a
            // rectangle.
            set_values(s.height, s.width, s.port, s.shape > 0);
        } catch (const db_error& e) {
            write_log(e.text());
        }
    }
    // Called here to draw the defaults. The preview area's size at this point may not be final, so
    // resizeEvent redraws it later.
    update_preview();
}

void TFM_OBJECT_SIZE::set_values(int height, int width, int port, bool round) {
    edt_height_->setText(QString::number(height));
    edt_width_->setText(QString::number(width));
    edt_port_->setText(QString::number(port));
    round_ = round;
    btn_rect_->setChecked(!round);
    btn_round_->setChecked(round);
    update_preview();
}

int TFM_OBJECT_SIZE::height_value() const {
    return edt_height_->text().toInt();
}

int TFM_OBJECT_SIZE::width_value() const {
    return edt_width_->text().toInt();
}

int TFM_OBJECT_SIZE::port_value() const {
    bool ok = false;
    const int v = edt_port_->text().toInt(&ok);
    return ok ? v : 0;
}

// For a circle this is half the smaller side minus 10, never below 0. For example, 100 by 80 gives
// 80 / 2 - 10 = 30. A circle whose smaller side is 20 or less therefore gives 0 and reopens as a
// rectangle.
int TFM_OBJECT_SIZE::shape_value() const {
    if (!round_) return 0;
    return qMax(0, qMin(height_value(), width_value()) / 2 - 10);
}

void TFM_OBJECT_SIZE::ask(QPushButton* f, const QString& caption) {
    QString text;
    // When keyboard_input returns false, the field keeps its old text and the preview is not
    // redrawn.
    if (!keyboard_input(f->text(), false, caption, text)) return;
    f->setText(text.trimmed());
    update_preview();
}

void TFM_OBJECT_SIZE::update_preview() {
    // Sizes are clamped to at least 1 pixel, so an empty or non-numeric entry still yields a
    // visible frame.
    const int h = qMax(1, height_value());
    const int w = qMax(1, width_value());
    // A radius of half the smaller side turns a square into a circle. For example, 100 by 100
    // gives a radius of 50; a non-square size gives a rounded frame.
    const int radius = round_ ? qMin(h, w) / 2 : 0;
    pnl_preview_->setStyleSheet(
        QStringLiteral("QFrame{background:#FFFBF0;border:2px solid green;border-radius:%1px;}").arg(radius));
    pnl_preview_->resize(w, h);
    // Centers the frame in the area. When the frame is larger than the area, the offsets go
    // negative and the frame is clipped.
    pnl_preview_->move((pnl_preview_area_->width() - w) / 2, (pnl_preview_area_->height() - h) / 2);
}

void TFM_OBJECT_SIZE::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    update_preview();
}

// The outputs are written only on accept, so a cancel leaves the caller's values untouched.
bool edit_object_size(int& height, int& width, int& shape, int object_id, int& port) {
    TFM_OBJECT_SIZE form(object_id);
    if (form.exec() != QDialog::Accepted) return false;
    height = form.height_value();
    width = form.width_value();
    shape = form.shape_value();
    port = form.port_value();
    return true;
}
