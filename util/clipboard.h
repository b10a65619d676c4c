#pragma once
// The system clipboard for the script-facing helpers (Utils and FlvUtils both offer Copy).
#include <QString>

// Puts `text` on the system clipboard; does nothing without a clipboard.
void copyToClipboard(const QString &text);
