#pragma once

#include <QDate>
#include <QString>

// The label-scales driver ("AddIn.DrvLP"): one object per connection to one
// scales on the network. Properties are setters (set_<name>); methods return
// the driver's result code (0 = done). Any member may raise device_error.
class DrvLP {
  public:
    virtual ~DrvLP() = default;

    virtual void set_RemoteHost(const QString& v) = 0;
    virtual void set_RemotePort(int v) = 0;
    virtual void set_LocalPort(int v) = 0;
    virtual void set_TimeoutUDP(int v) = 0;
    virtual void set_Password(int v) = 0;
    virtual void set_PLUNumber(int v) = 0;
    virtual void set_ItemCode(int v) = 0;
    virtual void set_NameFirst(const QString& v) = 0;
    virtual void set_NameSecond(const QString& v) = 0;
    virtual void set_Price(double v) = 0;
    virtual void set_ShelfLife(int v) = 0;
    virtual void set_Tare(int v) = 0;
    virtual void set_GroupCode(int v) = 0;
    virtual void set_MessageNumber(int v) = 0;
    virtual void set_PictureNumber(int v) = 0;
    virtual void set_ROSTEST(int v) = 0;
    virtual void set_GoodsType(int v) = 0;  // 0 weighed, 1 piece
    virtual void set_ExpiryDate(const QDate& v) = 0;

    virtual bool Connected() const = 0;
    virtual int Connect() = 0;
    // Stores the goods record set so far under PLUNumber.
    virtual int SetPLUDataEx() = 0;
    // Empties the scales' goods base.
    virtual int ClearGoodsDB() = 0;
};
