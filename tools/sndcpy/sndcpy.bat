@echo off
rem Makes an Android phone's sound reachable on this computer, for Tavimo's audio forwarding:
rem installs the sndcpy app (SNDCPY_APK, else "sndcpy.apk" beside this script) when the phone lacks it,
rem forwards the local port to the app's socket "sndcpy", starts the app and exits. Afterwards
rem raw 48 kHz stereo 16-bit audio comes from 127.0.0.1:<port> once a client connects.
rem
rem   sndcpy.bat <serial> [port]      port: 20189 unless given
rem
rem With SNDCPY_INSTALL_ONLY=1 in the environment it (re)installs the app and does nothing else.
rem Uses the adb beside this script, else the one on PATH. Never waits for input. Exit status:
rem 0 done, 2 wrong arguments, 3 no app file, 4 install failed, 5 forward failed, 6 start failed.
setlocal EnableExtensions
set "here=%~dp0"
set "adb=adb"
if exist "%here%adb.exe" set "adb=%here%adb.exe"
set "package=com.rom1v.sndcpy"
rem The app file Tavimo fetched into the user's data folder, else the one beside this script.
set "apk=%here%sndcpy.apk"
if defined SNDCPY_APK set "apk=%SNDCPY_APK%"
set "serial=%~1"
set "port=%~2"
if "%port%"=="" set "port=20189"

if "%serial%"=="" (
  echo sndcpy: no phone serial given ^(usage: sndcpy.bat ^<serial^> [port]^) 1>&2
  exit /b 2
)
echo %port%| findstr /r /x "[0-9][0-9]*" >nul || (
  echo sndcpy: the port must be a number 1>&2
  exit /b 2
)
if %port% lss 1 goto badport
if %port% gtr 65535 goto badport

if "%SNDCPY_INSTALL_ONLY%"=="1" (
  call :install
  exit /b
)
"%adb%" -s "%serial%" shell pm list packages %package% | findstr /x /c:"package:%package%" >nul || call :install
if errorlevel 1 exit /b
rem Lets the app capture the sound without asking on the phone's screen.
"%adb%" -s "%serial%" shell appops set %package% PROJECT_MEDIA allow
"%adb%" -s "%serial%" forward tcp:%port% localabstract:sndcpy || (
  echo sndcpy: forwarding port %port% to %serial% failed 1>&2
  exit /b 5
)
"%adb%" -s "%serial%" shell am start %package%/.MainActivity || (
  echo sndcpy: starting the sndcpy app on %serial% failed 1>&2
  exit /b 6
)
echo sndcpy: %serial% plays on 127.0.0.1:%port%
exit /b 0

:badport
echo sndcpy: the port must be between 1 and 65535 1>&2
exit /b 2

:install
if not exist "%apk%" (
  echo sndcpy: %apk% not found: the sound app file ^(sndcpy.apk^) is missing 1>&2
  exit /b 3
)
echo sndcpy: installing %apk% on %serial%
"%adb%" -s "%serial%" install -t -r -g "%apk%" || (
  echo sndcpy: installing %apk% on %serial% failed 1>&2
  exit /b 4
)
exit /b 0
