#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// "Введите или отсканируйте штрих-код сертификата": the barcode of a
// certificate is checked at the back office; OK carries the certificate
// instance it answered with.
class TFM_CERTIFICATE_CHECK : public QDialog {
    Q_OBJECT
  public:
    TFM_CERTIFICATE_CHECK(const QString& mode, int certificate_kind, QWidget* parent = nullptr);

    int certificate() const { return certificate_; }
    void btn_acceptClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void edt_codeClick();

    QString mode_;
    int certificate_kind_ = 0;
    int certificate_ = 0;
    QLineEdit* edt_code_ = nullptr;
    QPushButton* btn_accept_ = nullptr;
};

// The check as a modal form: the certificate instance, 0 when none was accepted.
int show_certificate_check(int certificate_kind, const QString& mode);
