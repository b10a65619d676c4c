#pragma once
// Puts a finished `.part` file in place of its target, so a reader never sees half a file.
#include <QString>

// Replaces `target` (when there is one) with `partial` by a rename. "" when done, else the
// target and the system's reason; the partial file is removed then.
QString placeFile(const QString &partial, const QString &target);
