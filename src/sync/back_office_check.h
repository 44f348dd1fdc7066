#pragma once

// Before a call the user asked for: a fresh login of the account and the
// connection check. False after showing "Не удалось авторизоваться повторите
// попытку!" or "Отсутствует интеренет соединение...".
bool back_office_ready();
