#pragma once

#include <QDialog>

#include "hall/object_links.h"

class QGridLayout;
class QScrollArea;
class QWidget;

// The simple table picker: locations along the top, their tables below.
class TFM_OBJECTS : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_OBJECTS(QWidget* parent = nullptr);

    // Builds the location strip and the tables of the first location.
    void load();
    void show_tables(int location_id);
    int chosen_id() const { return chosen_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void place_tables();

    QWidget* pnl_locations_ = nullptr;
    QWidget* pnl_tables_ = nullptr;
    QList<hall_place> tables_;
    int location_ = -1;
    int chosen_ = 0;
};

// The real picker behind select_object.
bool run_select_object(QString& name, int& object_id, int& service_percent);
