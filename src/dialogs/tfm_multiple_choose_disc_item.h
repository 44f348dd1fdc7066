#pragma once

#include <QDialog>

#include "dialogs/dialogs.h"

class QTableWidget;

// The two-column chooser of one row of a list.
class TFM_MULTIPLE_CHOOSE_DISC_ITEM : public QDialog {
    Q_OBJECT
  public:
    TFM_MULTIPLE_CHOOSE_DISC_ITEM(const list_rows& rows, const QString& field_a, const QString& field_b,
                                  const QString& header_a, const QString& header_b,
                                  QWidget* parent = nullptr);
    // Index of the selected row, -1 when none.
    int selected_row() const;

    void advglsbtn_ok_select_clientClick();
    void advglsbtn_cancel_select_clientClick();

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QTableWidget* grid_;
};
