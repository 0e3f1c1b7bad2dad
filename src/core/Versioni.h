#pragma once
#include <QString>

// Program versions ("1.0.2.000") compared part by part as numbers, so that
// "1.0.10.0" is newer than "1.0.2.000". Missing parts count as 0; a part that
// is not a number is compared as text after its leading digits.
// Result: below 0 when a is older than b, 0 when equal, above 0 when newer.
int ConfrontaNumeriVersione(const QString& a, const QString& b);
