#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

// A named control of a form (a failed expectation when it is missing), and a
// finger on a named button of it: a press and release on its middle, or, for
// a check box or radio button (whose hit area depends on the laid-out form),
// its click.
template <typename T = QWidget>
T* child(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void tap(QWidget* form, const char* name) {
    auto* b = child<QAbstractButton>(form, name);
    if (!b) return;
    if (b->isCheckable())
        b->click();
    else
        QTest::mouseClick(b, Qt::LeftButton);
}
