# The program folder of an installation. The program takes Config.ini, adb, scrcpy-server and
# the sndcpy scripts from its own folder, so all of them are installed here, next to it:
#   install(PROGRAMS ... DESTINATION ${TAVIMO_INSTALL_APPDIR})
# Relative paths are below CMAKE_INSTALL_PREFIX (/usr in the Debian package).
set(TAVIMO_INSTALL_APPDIR "lib/tavimo" CACHE STRING
  "Program folder: the program and the files it reads beside itself")
