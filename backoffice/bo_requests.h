#pragma once

#include <QString>
#include <functional>

class bo_store;

// A form field of the request by name ("" when absent).
using bo_field = std::function<QString(const char* name)>;

// "request.php": delivery requests kept by the back office, one operation per
// call ("opearation"):
// - "get_list": `param` is one of the six list conditions the work place
//   sends (a point's requests by system status, all of them, or those a point
//   gave to others, with an optional user status, on one date). The condition
//   is recognised by its shape and its values are bound; any other text is
//   refused with {"type":"error"}. One JSON object per line, or
//   {"type":"empty"}.
// - "get": `id`; the JSON header, then one JSON line per item.
// - "add" / "update": `head_data` and `item0`..`item{item_count-1}` as JSON;
//   "ok", a line break and the request's id.
// - "update_status": `id`, `order_id`, `idlink`, `status` (1 processed,
//   2 printed, 3 paid, 4 deleted; deleting only an unprocessed request);
//   {"type":"ok"}.
// Anything malformed is answered "error: " + the reason, or a JSON error.
QString bo_request_php(bo_store& store, const bo_field& field);

// "chat.php": "send" stores a message from the session's trading point to a
// point (`ap_to`) or an employee (`emp_to`) in the downloaded table `chat`;
// {"type":"ok","id":...,"dt":...}, or {"type":"error",...}.
QString bo_chat_php(bo_store& store, const bo_field& field, int session_idap);

// The simulator's own tables of requests and their items.
QStringList bo_request_tables_ddl();
