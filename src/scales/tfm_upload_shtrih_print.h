#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "scales/label_upload.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

// Shows the goods of a scales screen in its grid (both upload screens).
void fill_scale_item_grid(QTableWidget* grid, const QList<scale_item>& items, bool with_type);
// The goods grid of a scales screen with its navigator row (first, previous,
// next, last and refresh), added to `layout`.
QTableWidget* add_scale_item_grid(QWidget* parent, QBoxLayout* layout, const std::function<void()>& refresh);
// The "Выбор типа PLU кода" group, its index stored in `setting` at each click.
QWidget* plu_choice_group(QWidget* parent, QButtonGroup*& group, const char* setting);

// The bottom row of a scales screen: its actions (object name, caption, role,
// handler), then "Закрыть", which rejects the dialog.
struct screen_action {
    const char* name;
    QString caption;
    const char* role;
    std::function<void()> run;
};
void add_screen_actions(QDialog* dialog, QBoxLayout* layout, const QList<screen_action>& actions);

// "Прогрузить весы Штрих-Принт": the goods with a PLU code, sent to every
// scales of the list marked for loading.
class TFM_UPLOAD_SHTRIH_PRINT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_UPLOAD_SHTRIH_PRINT(QWidget* parent = nullptr);
    ~TFM_UPLOAD_SHTRIH_PRINT() override;

    // (Re)opens the goods with the query of the "Только весовые" box.
    void get_data();
    bool connect_to_slim(const QString& host, const QString& remote_port, const QString& local_port,
                         const QString& TimeOut);
    void btn_uploadClick();
    void btn_clearClick();
    void btn_print_pluClick();

    const QList<scale_item>& items() const { return items_; }
    int which_plu() const;

  private:
    void sync_log();
    void take_link_fields();

    std::unique_ptr<shtrih_print_link> link_;
    QList<scale_item> items_;
    QButtonGroup* rg_plu_ = nullptr;
    QCheckBox* chk_weighed_ = nullptr;
    QLineEdit* edt_password_ = nullptr;
    QLineEdit* edt_remote_port_ = nullptr;
    QLineEdit* edt_local_port_ = nullptr;
    QLineEdit* edt_timeout_ = nullptr;
    QTableWidget* grid_items_ = nullptr;
    QPlainTextEdit* memo_log_ = nullptr;
};

// "IP - адреса весов": the Shtrih-Print scales list, each change written at once.
class TFM_SLIM_IP : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_SLIM_IP(QWidget* parent = nullptr);
    void reload();
    void btn_insertClick();
    void btn_deleteClick();

  private:
    void cell_changed(int row, int column);
    QTableWidget* grid_ = nullptr;
    bool filling_ = false;
};

void show_shtrih_print_upload(QWidget* parent);
void show_scales_list(QWidget* parent);
