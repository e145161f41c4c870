// The SQL function that rounds an amount exactly as the page does, so that a sum, a filter or a
// status worked out in SQL agrees with the amounts the page shows.
//
//   money_millimes(x)  toMillimes(x) of ui/data/money.ts, Math.round(Number(x.toFixed(3)) * 1000):
//                      the exact binary value of x rounded to the nearest thousandth, an exact half
//                      going away from zero (1.0005 → 1000, since its binary value lies below the
//                      half; −0.0625 → −63), as a whole number of millimes. Multiplying by 1000
//                      first, as ROUND(x * 1000) does, would round the product instead. A text is
//                      read as the page's Number(x) reads it (blanks trimmed; "" → 0; "0x1F" → 31;
//                      "12abc" → 0); a value that is no finite number, or a blob, → 0; NULL → NULL,
//                      as ROUND gives it, so that COALESCE and SUM treat it as they did. The answer
//                      is a REAL holding a whole number, −0 answered as 0.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

namespace webshell {

// toMillimes of a number as the page gives it.
double money_millimes(double value);

// Registers money_millimes on `db`; answers the engine's failure text when it refuses it.
std::optional<std::string> register_money_functions(sqlite3* db);

}  // namespace webshell
