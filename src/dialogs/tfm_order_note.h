#pragma once

#include <QDialog>

#include "dialogs/gui_text_keyboard.h"

class QPlainTextEdit;

// The note editor: the order's comment ("Комментарий к счету") or the
// shift's note ("Примечание к смене").
class TFM_ORDER_NOTE : public QDialog {
    Q_OBJECT
  public:
    TFM_ORDER_NOTE(const QString& caption, const QString& text, QWidget* parent = nullptr);
    // Each line followed by a line break.
    QString note() const;

    void pnl_add_clientClick();     // "Добавить"
    void btn_cancel_clientClick();  // "Отмена"
    void Button1Click();

  private:
    QPlainTextEdit* memo_;
    text_editor_keys keys_;
};
