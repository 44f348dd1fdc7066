#include "dialogs/gui_touch.h"

#include <QPushButton>

#include "dialogs/gui_style.h"

QPushButton* touch_button(QWidget* parent, const char* name, const QString& caption, const char* role) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(60, 60);
    b->setFocusPolicy(Qt::NoFocus);
    if (role) set_role(b, role);
    return b;
}
