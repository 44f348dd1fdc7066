#pragma once

#include "platform/report/report_preview.h"

class QPrintPreviewDialog;
class QWidget;

// The preview window over a rendered document, not yet shown: the program
// runs it modally, tests open() it and look inside.
QPrintPreviewDialog* create_report_preview(const report_document& doc, QWidget* parent = nullptr);

class gui_report_previewer : public report_previewer {
  public:
    void preview(const report_document& doc) override;
};
