/*
 * Reads the counter scales' weight into a text field and manages the single Shtrih-Slim driver
 * object that such a reading needs. That driver lives in a function-local static:
 * create_slim_driver fills it, release_slim_driver empties it, and read_slim fails with a message
 * while it is empty. Massa-K scales get a new driver object for each reading and each port test.
 */
#include "scales/counter_weight.h"

#include <memory>

#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "platform/devices/device_error.h"
#include "platform/devices/device_factory.h"

namespace {

std::unique_ptr<Scale45>& slim() {
    static std::unique_ptr<Scale45> d;
    return d;
}

const QString kNotConnected = QStringLiteral("Весы не подключены!");

// The device is enabled only around the reading, and the weight is written with up to 10
// significant digits. Any device error logs, shows the not-connected message and empties the
// field.
void read_slim(QString& entry) {
    try {
        if (!slim()) throw device_error(QStringLiteral("Драйвер весов не загружен"));
        slim()->set_DeviceEnabled(true);
        slim()->ReadWeight();
        entry = QString::number(slim()->Weight(), 'g', 10);
        slim()->set_DeviceEnabled(false);
    } catch (const device_error& e) {
        write_log(e.text());
        show_message(kNotConnected);
        entry.clear();
    }
}

void read_massa_k(QString& entry) {
    std::unique_ptr<IScale> scales;
    try {
        scales = devices().create_IScale();
    } catch (const device_error& e) {
        write_log(e.text());
        show_message(kNotConnected);
        entry.clear();
        return;
    }
    try {
        scales->set_Connection(read_setting(QString::fromLatin1(setting::massa_k_com)));
        // A refused connection empties the field, a non-zero ReadWeight leaves it unchanged with
        // no message, and an unstable weight empties it. A stable 1234 from Weight() is written as
        // "1.234".
        if (scales->OpenConnection() != 0) {
            show_message(QStringLiteral("Не удалось подключиться к весам МАССА-К!"));
            entry.clear();
        } else if (scales->ReadWeight() == 0) {
            if (scales->Stable() == 1) {
                entry = QString::number(scales->Weight() / 1000.0, 'f', 3);
            } else {
                show_message(QStringLiteral("Вес не стабилен!"));
                entry.clear();
            }
        }
    } catch (const device_error& e) {
        write_log(e.text());  // a failed reading leaves the field as it is
    }
    // The connection is closed even after a refused open or a failed reading; an error here
    // empties the field, even after a good reading.
    try {
        scales->CloseConnection();
    } catch (const device_error& e) {
        write_log(e.text());
        show_message(kNotConnected);
        entry.clear();
    }
}

}  // namespace

void read_counter_weight(QString& entry) {
    const auto s = wp_settings();
    if (s->slim == 1)
        read_slim(entry);
    else if (s->slim_massa == 1)
        read_massa_k(entry);
}

QString create_slim_driver() {
    try {
        slim() = devices().create_Scale45();
        return {};
    } catch (const device_error& e) {
        // Reset on failure, so slim_driver_loaded reports false afterwards.
        slim().reset();
        const QString text =
            QStringLiteral("Не удалось загрузить драйвер весов Штрих-СЛИМ, Scale45! ") + e.text();
        write_log(text);
        show_message(text);
        return text;
    }
}

void release_slim_driver() {
    slim().reset();
}

bool slim_driver_loaded() {
    return slim() != nullptr;
}

bool test_massa_k_port(const QString& port) {
    try {
        std::unique_ptr<IScale> scales = devices().create_IScale();
        scales->set_Connection(port);
        // The port is closed whatever the open returned.
        const bool ok = scales->OpenConnection() == 0;
        scales->CloseConnection();
        return ok;
    } catch (const device_error& e) {
        write_log(e.text());
        return false;
    }
}
