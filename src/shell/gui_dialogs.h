#pragma once

#include <QPointer>

#include "shell/dialogs.h"
#include "shell/tfm_inf_form.h"

// The real forms behind the dialogs seam.
class gui_dialogs : public Dialogs {
  public:
    bool show_message(const QString& text, const QString& kind, bool auto_close, int interval) override;
    void show_wait_notice(const QString& text) override;
    void close_wait_notice() override;

    TFM_INF_FORM* wait_notice() const { return notice_; }

  private:
    QPointer<TFM_INF_FORM> notice_;
};
