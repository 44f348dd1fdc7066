#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/devices/drv_lp.h"
#include "platform/devices/emulator_core.h"

// Label scales in software. The scales themselves live in the program folder
// ("devices/label_scales.json"), one per network address, so that every
// driver object, test and the demo sees the same ones: each keeps every goods
// record it was sent, in order, and its goods base by PLU. A scales answers
// on UDP port 1111 with the factory password 30. Fault switches: an address
// that refuses connections, and an item code that the scales rejects (the
// driver raises device_error with the given text).
struct label_plu {
    int plu = 0;
    int item_code = 0;
    QString name_first;
    QString name_second;
    double price = 0;
    int goods_type = 0;
    int shelf_life = 0;
    int tare = 0;
    int group_code = 0;
    QDate expiry;
};

namespace label_scales {
inline constexpr int udp_port = 1111;
inline constexpr int factory_password = 30;

void refuse_connection(const QString& host, bool refuse);
void fail_item(const QString& host, int item_code, const QString& text);
// Every record the scales at `host` were sent, in order.
QList<label_plu> received(const QString& host);
// Its goods base: the last record of each PLU, by PLU.
QList<label_plu> goods(const QString& host);
int clear_count(const QString& host);
// The addresses that have received anything.
QStringList hosts();
}  // namespace label_scales

class DrvLP_emulator final : public DrvLP, public emulator_core {
  public:
    // Result codes.
    static constexpr int no_link = -1;
    static constexpr int bad_password = 0x4F;

    DrvLP_emulator();

    void set_RemoteHost(const QString& v) override;
    void set_RemotePort(int v) override;
    void set_LocalPort(int v) override;
    void set_TimeoutUDP(int v) override;
    void set_Password(int v) override;
    void set_PLUNumber(int v) override;
    void set_ItemCode(int v) override;
    void set_NameFirst(const QString& v) override;
    void set_NameSecond(const QString& v) override;
    void set_Price(double v) override;
    void set_ShelfLife(int v) override;
    void set_Tare(int v) override;
    void set_GroupCode(int v) override;
    void set_MessageNumber(int v) override;
    void set_PictureNumber(int v) override;
    void set_ROSTEST(int v) override;
    void set_GoodsType(int v) override;
    void set_ExpiryDate(const QDate& v) override;

    bool Connected() const override { return connected_; }
    int Connect() override;
    int SetPLUDataEx() override;
    int ClearGoodsDB() override;

    QString host() const { return host_; }

  private:
    void fault(const char* member);
    QString host_;
    int remote_port_ = 0;
    int password_ = 0;
    bool connected_ = false;
    label_plu record_;
};
