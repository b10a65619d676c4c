#pragma once
// Small helpers shared by the tests: where the build lives, free ports, scratch files.
#include <QString>
#include <QtGlobal>

namespace testenv {

// The build folder (set by CTest in TAVIMO_BUILD_DIR); holds the program and the tools.
QString buildDir();
// The source folder (TAVIMO_SOURCE_DIR).
QString sourceDir();
// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0, then released).
quint16 freeTcpPort();
// The whole text of a file, or an empty text when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace testenv
