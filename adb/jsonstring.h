#pragma once
// The one way the adb layer writes a text value into its JSON replies: always a valid
// JSON string, whatever a serial or model holds.
#include <QString>

// `value` as a JSON string literal, quotes included: the quote, the backslash and every
// control character (U+0000 to U+001F) are escaped; everything else is kept as it is.
QString jsonString(const QString &value);
