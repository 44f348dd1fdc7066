#pragma once

#include <QString>

class bo_store;

// "return_local.php": the paid bill a guest brings goods back from, found
// among the bills the work places uploaded by its number (`idout`) and its
// creation time to the minute (`date2`, "dd.MM.yyyy hh:mm:ss"). The data file
// holds one account, so every work place's bills are searched; when several
// match (another work place or shift reused the number) the most recently
// created one is answered.
//
// The answer is the header line and one line per top-level bill line, fields
// separated by ";" (a ";" or line break inside a text becomes a blank).
// Header: 0 back-office id, 1 number, 2 creation time, 3 parent id,
// 4 shift, 5 employee, 6 client, 7 table, 8 payment type (0: several),
// 9 service %, 10 closing time, 11 discount %, 12 discount sum, 13 printed,
// 14 closed, 15 employee who took the payment, 16 note, 17 guests,
// 18 total, 19 trading point, 20 service sum, 21 sum from the client,
// 22 work place, 23 discount.
// Line: 0 line id at the work place, 1 bill's back-office id, 2 parent
// line, 3 time, 4 printed, 5 item, 6 price, 7 sum, 8 quantity, 9 unit,
// 10 cooked, 11 subdivision, 12 combo, 13 note, 14 service sum,
// 15 discount sum, 16 sale sum, 17 item name, 18 sold by weight (1).
// Errors: "101" not found, "102" the search failed, "103" no number,
// "104" no or unreadable date, "105" the bill's header is unreadable.
QString bo_return_local(bo_store& store, const QString& date2, const QString& idout);
