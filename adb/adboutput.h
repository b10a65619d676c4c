#pragma once
// Parsers of the text adb prints: device list, property listing, wireless address. Pure
// functions, no process or socket. JSON replies are compact, in a fixed key order, and
// every value goes through jsonString(), so they are always valid JSON.
#include "adb/devicestate.h"

#include <QString>
#include <QStringList>

namespace adboutput {

// Non-empty lines of `text`, split at CR LF or LF.
QStringList lines(const QString &text);

// The state of an "adb devices" line's second field: its first word(s) name it
// ("no permissions (…); see […]" is NO_PERMISSIONS); UNKNOWN for any other text.
DeviceState::State deviceState(const QString &field);

// {"deviceList":[{"serial":"…","state":<DeviceState::State>,"detail":"…"},…]} from the
// output of "adb devices": one object per line of exactly two tab-separated fields, in
// output order; detail is adb's own text of the state ("no permissions (…); see […]").
QString devicesJson(const QString &text);

// Serials of the lines in the state "device", in output order.
QStringList readySerials(const QString &text);

// {"deviceName":"…","serial":"…","android":"…"} from a "getprop" listing, taken from the
// properties ro.product.model, ro.boot.serialno and ro.build.version.sdk. When one of the
// three is missing or empty all three members are empty texts.
QString deviceNameJson(const QString &text);

// The SDK level of a "getprop" listing (ro.build.version.sdk); 0 when it is missing or not
// a positive number.
int sdkLevel(const QString &text);

// The line of a failed adb run that names why it failed: the reason its server's start-up
// log gives (an "adb F"/"adb E" line, without its prefix), else the first line that is not
// one of adb's notes about starting its server ("* daemon not running; starting now at
// tcp:…"); else the first line at all. Standard error first, then standard output; empty
// when both are.
QString failureCause(const QString &errorOutput, const QString &output);

// Android version text of an SDK level: "9" for 28 or less (and for text that is not a
// number), "10" to "17" for 29 to 37 (32 and 33 both "13"), empty for 38 or more.
QString sdkToAndroidVersion(const QString &sdk);

// The dotted address after the first "inet addr:" (any case), possibly empty; empty when
// there is none.
QString wifiAddress(const QString &text);

// The same for the form "wlan0    inet <address>".
QString wifiAddressByIp(const QString &text);

} // namespace adboutput
