<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Tavimo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© 2026 Orvale. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppUpdateDialog</name>
    <message>
        <source>Tavimo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detected a new version update. New version: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are using the latest version: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking for updates, please wait.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AudioStatus</name>
    <message>
        <source>Sound is starting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playing this phone&apos;s sound</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceGuide</name>
    <message>
        <source>Please connect your Android device to this computer with a usb cable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ultra HD Android cast screen to OBS, enjoy smooth live broadcast and recorded broadcast experience.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn on developer options and USB debugging.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect your device to this computer with a usb cable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server (the scrcpy 3.0.2 server file) is missing. Download it, or choose the file if you have it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose file…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already connected over Wi-Fi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose file…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This phone cannot send its sound (Android 11 or later needed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sound app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlock the phone, then Stop and Start to add its sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone did not send its sound; the log has the capture server&apos;s reason</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looking for the phone&apos;s cameras…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This phone has no camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone refused access to its cameras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cameras need Android 12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone did not list its cameras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Front camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceStateAdvice</name>
    <message>
        <source>Accept the prompt on the phone to allow USB debugging.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This computer may not open the phone over USB (no udev rule for it). Install the package android-sdk-platform-tools-common (sudo apt install android-sdk-platform-tools-common) or add a udev rule for the phone, then unplug it and plug it in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone is offline: adb cannot talk to it. Unplug it and plug it in again. Streaming needs the phone started normally with USB debugging on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adb is still checking this computer&apos;s key with the phone. Unlock the phone and wait a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone is in recovery mode. Streaming needs the phone started normally with USB debugging on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone is in sideload mode. Streaming needs the phone started normally with USB debugging on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone is in its bootloader. Streaming needs the phone started normally with USB debugging on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adb is connecting to the phone. Wait a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adb cannot use the phone in its current state. Streaming needs the phone started normally with USB debugging on.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceStream</name>
    <message>
        <source>Starting the stream…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the broadcaster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone disconnected — the stream resumes when it is back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to OBS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In OBS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceTable</name>
    <message>
        <source>Device List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tavimo code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steps of mirror to OBS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogTitleBar</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FetchMessages</name>
    <message>
        <source>%1 B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 downloaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 (%3 %)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was downloaded and checked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download stopped: no data came for %1 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download failed: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server answered %1 instead of the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent the download on to an address that is not safe (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent an empty file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file came incomplete (%1 bytes).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent a web page, not the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file that came is not the expected release (its SHA-256 is %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file could not be saved: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tavimo&apos;s installation names no download address for it (Config.ini beside the program).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The release archive is not as expected: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file could not be put in place: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FetchPanel</name>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainLayout</name>
    <message>
        <source>or</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click &apos;Start&apos; to get Tavimo code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Success to copy Tavimo code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adb was not found. Put the adb program beside Tavimo, or install it (on Debian: sudo apt install adb), then restart Tavimo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server is missing. Put the scrcpy 3.0.2 server file, named &quot;scrcpy-server&quot;, in the folder %1 and press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tavimo is copying the capture server to the phone. Press Start again in a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not copy the capture server to the phone: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server stopped on the phone: %1. Check that &quot;scrcpy-server&quot; is the scrcpy 3.0.2 server, then press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No video came from the phone. Check that &quot;scrcpy-server&quot; is the scrcpy 3.0.2 server and the phone is unlocked, then press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone stopped sending video, so the stream has ended. Press Start to stream again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The broadcaster closed the stream. Press Start to stream again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Four phones are streaming already. Stop one of them first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No free network port for the stream. Close programs that use ports 55001 to 57201, then press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adb could not open the connection to the phone: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect the phone to Wi-Fi first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to the phone over Wi-Fi: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept the prompt on the phone to allow USB debugging.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio is not available yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audio app is installed on the phone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio needs the sndcpy script beside Tavimo (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audio script failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audio script did not finish within 30 seconds: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sound came from the phone (%1). Allow the audio app on the phone, then press Start Audio again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone&apos;s sound stopped (%1): its audio app ended or the phone went away. Press Start Audio to play it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added to OBS.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another program took this phone&apos;s port, so its code is now %1. Put the new code into the broadcaster.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adb could not list the phones: %1. Tavimo keeps trying.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server file is in place. Press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is not the scrcpy 3.0.2 server; streaming may fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not copy the capture server file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the phone&apos;s adb to restart on Wi-Fi, then connecting again…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server refused to send the phone&apos;s sound, so the stream has ended. Turn off &quot;Phone sound in the stream&quot; in the settings, then press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the capture server file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scrcpy server file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The capture server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sound app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Start Audio again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone needs the sound app (sndcpy.apk), and Tavimo has none yet. Press Download to fetch it, then press Start Audio again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera mirroring needs Android 12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The chosen camera is gone; choose again under Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No camera faces that way; choose another under Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No camera size fits the resolution; change it in the settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another app took the camera; the stream ended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One camera at a time: stop the other camera first</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MenuActions</name>
    <message>
        <source>Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please join QQ group: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MenuDialog</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NoticePopup</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ObsGuide</name>
    <message>
        <source>Step 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open OBS, and add &lt;b&gt;Media Source&lt;/b&gt; to &lt;b&gt;Sources&lt;/b&gt;.(If it already exists, there is no need to add it again.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uncheck &lt;b&gt;Local File&lt;/b&gt; on properties pop-up window of &lt;b&gt;Media Source&lt;/b&gt;(Double click &lt;b&gt;Media Source&lt;/b&gt; to pop up). Copy &lt;b&gt;Tavimo code&lt;/b&gt; in device list of Tavimo to &lt;b&gt;Input&lt;/b&gt; of the properties pop-up window, then click &lt;b&gt;OK&lt;/b&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quicker: press &lt;b&gt;Add to OBS&lt;/b&gt; on a streaming phone&apos;s row, and Tavimo adds it to OBS for you (OBS&apos;s WebSocket server must be on, see Settings). The steps below do it by hand.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ObsMessages</name>
    <message>
        <source>In OBS: Tools → WebSocket Server Settings → Enable WebSocket server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In OBS: Tools → WebSocket Server Settings → Show Connect Info, then enter its Server Password in Tavimo&apos;s Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS does not answer at %1. Start OBS and turn its server on. %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This OBS has no obs-websocket 5. Update OBS to version 28 or later, or follow &quot;Steps of mirror to OBS&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS asks for a password. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS refused the password. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS refused: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS has a source named &quot;%1&quot; that is not a media source. Rename or remove it in OBS, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS did not answer in time (%1). Check that OBS is not busy, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to OBS broke off (%1). Try again; if it keeps happening, restart OBS.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ObsSection</name>
    <message>
        <source>Connected to OBS %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS WebSocket server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept until Tavimo closes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept in the system keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS&apos;s Server Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBS password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No system keyring was found, so Tavimo keeps the password only until it closes and asks for it again next time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>General Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bit Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please input 1-100.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max 100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max FPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume streams automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone sound in the stream (Android 11 and later)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android 11 and 12 phones are silent while their sound is in the stream; Android 13 and later keep playing it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TopBar</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateFlow</name>
    <message>
        <source>No update address is set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server&apos;s reply could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not reach the update server: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tavimo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
