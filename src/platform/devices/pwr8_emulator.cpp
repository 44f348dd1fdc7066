/*
 * Emulates the power controller library with channel_count on/off channels kept in emulator_core's
 * memory file, so their states survive a new emulator object. Each library call is recorded first
 * and then checked for a fault set on it; a fault or bad input returns 0. The state calls also
 * need a port that opened.
 */
#include "platform/devices/pwr8_emulator.h"

#include <QJsonArray>

Pwr8_emulator::Pwr8_emulator() : emulator_core(QStringLiteral("pwr8_memory.json")) {
    channels_.fill(false, channel_count);
    const QJsonArray saved = load_memory().value(QStringLiteral("channels")).toArray();
    // Saved entries beyond channel_count are ignored, and channels without one stay off.
    for (int i = 0; i < channel_count && i < saved.size(); ++i) channels_[i] = saved[i].toBool();
}

bool Pwr8_emulator::has_function(const QString& name) const {
    // A name listed in missing_ reads as not exported, even when it is one of the three.
    return !missing_.contains(name) &&
           (name == QLatin1String("openPortN") || name == QLatin1String("getPWRStateN") ||
            name == QLatin1String("setPWRStateN"));
}

bool Pwr8_emulator::failed(const char* member) {
    int code = 0;
    QString description;
    // Only a fault with a nonzero code counts as a failure.
    return take_fault(QString::fromLatin1(member), code, description) && code != 0;
}

quint8 Pwr8_emulator::openPortN(int port, int baud_rate, int mode) {
    record_call(QStringLiteral("openPortN"), {port, baud_rate, mode});
    // A failed open or a negative port sets port_ to -1, so the state calls fail until an open
    // succeeds.
    if (failed("openPortN") || port < 0) {
        port_ = -1;
        return 0;
    }
    port_ = port;
    return 1;
}

quint8 Pwr8_emulator::getPWRStateN(int channel) {
    record_call(QStringLiteral("getPWRStateN"), {channel});
    if (failed("getPWRStateN") || port_ < 0) return 0;
    // An out-of-range channel reads as off rather than as a failure.
    return channel_on(channel) ? 1 : 0;
}

quint8 Pwr8_emulator::setPWRStateN(int channel, int state) {
    record_call(QStringLiteral("setPWRStateN"), {channel, state});
    if (failed("setPWRStateN") || port_ < 0 || channel < 0 || channel >= channel_count) return 0;
    // Any nonzero state switches the channel on, and the change is saved at once.
    channels_[channel] = state != 0;
    save();
    return 1;
}

bool Pwr8_emulator::channel_on(int channel) const {
    return channel >= 0 && channel < channel_count && channels_[channel];
}

// Changes a channel without the port and fault checks, and without recording a call.
void Pwr8_emulator::set_channel(int channel, bool on) {
    if (channel < 0 || channel >= channel_count) return;
    channels_[channel] = on;
    save();
}

void Pwr8_emulator::save() {
    QJsonArray a;
    for (bool on : channels_) a.append(on);
    QJsonObject memory;
    memory.insert(QStringLiteral("channels"), a);
    save_memory(memory);
}
