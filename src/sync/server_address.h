#pragma once

#include <QString>

// Why the back office's address `base` is refused ("" when it is not): the
// back office is reached over HTTPS with its certificate checked; plain HTTP
// only on this machine (127.0.0.1, ::1, localhost), for a developer's server.
QString server_address_refusal(const QString& base);
