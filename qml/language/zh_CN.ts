<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Tavimo</source>
        <translation>Tavimo</translation>
    </message>
    <message>
        <source>© 2026 Orvale. All rights reserved.</source>
        <translation>© 2026 Orvale 版权所有。</translation>
    </message>
</context>
<context>
    <name>AppUpdateDialog</name>
    <message>
        <source>Tavimo</source>
        <translation>Tavimo</translation>
    </message>
    <message>
        <source>Detected a new version update. New version: %1</source>
        <translation>发现新版本：%1</translation>
    </message>
    <message>
        <source>You are using the latest version: %1</source>
        <translation>您正在使用最新版本：%1</translation>
    </message>
    <message>
        <source>Checking for updates, please wait.</source>
        <translation>检测更新，请稍后。</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>检测中</translation>
    </message>
</context>
<context>
    <name>AudioStatus</name>
    <message>
        <source>Sound is starting…</source>
        <translation>声音正在启动…</translation>
    </message>
    <message>
        <source>Playing this phone&apos;s sound</source>
        <translation>正在播放这部手机的声音</translation>
    </message>
</context>
<context>
    <name>DeviceGuide</name>
    <message>
        <source>Please connect your Android device to this computer with a usb cable.</source>
        <translation>请用 USB 数据线将安卓设备连接到这台电脑。</translation>
    </message>
    <message>
        <source>Ultra HD Android cast screen to OBS, enjoy smooth live broadcast and recorded broadcast experience.</source>
        <translation>超高清安卓投屏到 OBS，畅享流畅的直播与录播体验。</translation>
    </message>
    <message>
        <source>Android phone</source>
        <translation>安卓手机</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>注意：</translation>
    </message>
    <message>
        <source>Turn on developer options and USB debugging.</source>
        <translation>打开开发者选项和 USB 调试。</translation>
    </message>
    <message>
        <source>Connect your device to this computer with a usb cable.</source>
        <translation>用 USB 数据线将设备连接到这台电脑。</translation>
    </message>
    <message>
        <source>The capture server (the scrcpy 3.0.2 server file) is missing. Download it, or choose the file if you have it.</source>
        <translation>缺少采集服务（scrcpy 3.0.2 的服务文件）。请下载它；如果您已有该文件，也可以选择它。</translation>
    </message>
    <message>
        <source>Choose file…</source>
        <translation>选择文件…</translation>
    </message>
    <message>
        <source>The capture server</source>
        <translation>采集服务</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>WiFi</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>USB Connection</source>
        <translation>USB 连接</translation>
    </message>
    <message>
        <source>WiFi Connection</source>
        <translation>WiFi 连接</translation>
    </message>
    <message>
        <source>Already connected over Wi-Fi</source>
        <translation>已通过 Wi-Fi 连接</translation>
    </message>
    <message>
        <source>Install Audio</source>
        <translation>安装音频</translation>
    </message>
    <message>
        <source>Start Audio</source>
        <translation>开启音频</translation>
    </message>
    <message>
        <source>Stop Audio</source>
        <translation>关闭音频</translation>
    </message>
    <message>
        <source>Choose file…</source>
        <translation>选择文件…</translation>
    </message>
    <message>
        <source>This phone cannot send its sound (Android 11 or later needed)</source>
        <translation>这部手机无法发送声音（需要 Android 11 或更高版本）</translation>
    </message>
    <message>
        <source>The capture server</source>
        <translation>采集服务</translation>
    </message>
    <message>
        <source>The sound app</source>
        <translation>声音应用</translation>
    </message>
    <message>
        <source>Unlock the phone, then Stop and Start to add its sound</source>
        <translation>解锁手机，然后点击“停止”再点击“开始”，即可加入它的声音</translation>
    </message>
    <message>
        <source>The phone did not send its sound; the log has the capture server&apos;s reason</source>
        <translation>手机没有发送声音；日志中有采集服务给出的原因</translation>
    </message>
    <message>
        <source>Looking for the phone&apos;s cameras…</source>
        <translation>正在查找手机的摄像头…</translation>
    </message>
    <message>
        <source>This phone has no camera</source>
        <translation>这台手机没有摄像头</translation>
    </message>
    <message>
        <source>The phone refused access to its cameras</source>
        <translation>手机拒绝访问其摄像头</translation>
    </message>
    <message>
        <source>Cameras need Android 12</source>
        <translation>摄像头需要 Android 12</translation>
    </message>
    <message>
        <source>The phone did not list its cameras</source>
        <translation>手机未列出其摄像头</translation>
    </message>
    <message>
        <source>Back camera</source>
        <translation>后置摄像头</translation>
    </message>
    <message>
        <source>Front camera</source>
        <translation>前置摄像头</translation>
    </message>
    <message>
        <source>Camera %1</source>
        <translation>摄像头 %1</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>屏幕</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>画面来源</translation>
    </message>
</context>
<context>
    <name>DeviceStateAdvice</name>
    <message>
        <source>Accept the prompt on the phone to allow USB debugging.</source>
        <translation>请在手机上的提示中允许 USB 调试。</translation>
    </message>
    <message>
        <source>This computer may not open the phone over USB (no udev rule for it). Install the package android-sdk-platform-tools-common (sudo apt install android-sdk-platform-tools-common) or add a udev rule for the phone, then unplug it and plug it in again.</source>
        <translation>这台电脑无权通过 USB 打开这部手机（没有对应的 udev 规则）。请安装软件包 android-sdk-platform-tools-common（sudo apt install android-sdk-platform-tools-common）或为这部手机添加 udev 规则，然后拔下手机再重新插上。</translation>
    </message>
    <message>
        <source>The phone is offline: adb cannot talk to it. Unplug it and plug it in again. Streaming needs the phone started normally with USB debugging on.</source>
        <translation>手机处于离线状态：adb 无法与它通信。请拔下手机再重新插上。投屏需要手机正常开机并打开 USB 调试。</translation>
    </message>
    <message>
        <source>adb is still checking this computer&apos;s key with the phone. Unlock the phone and wait a moment.</source>
        <translation>adb 仍在与手机核对这台电脑的密钥。请解锁手机并稍候。</translation>
    </message>
    <message>
        <source>The phone is in recovery mode. Streaming needs the phone started normally with USB debugging on.</source>
        <translation>手机处于恢复模式。投屏需要手机正常开机并打开 USB 调试。</translation>
    </message>
    <message>
        <source>The phone is in sideload mode. Streaming needs the phone started normally with USB debugging on.</source>
        <translation>手机处于旁加载（sideload）模式。投屏需要手机正常开机并打开 USB 调试。</translation>
    </message>
    <message>
        <source>The phone is in its bootloader. Streaming needs the phone started normally with USB debugging on.</source>
        <translation>手机处于引导加载程序（bootloader）中。投屏需要手机正常开机并打开 USB 调试。</translation>
    </message>
    <message>
        <source>adb is connecting to the phone. Wait a moment.</source>
        <translation>adb 正在连接手机，请稍候。</translation>
    </message>
    <message>
        <source>adb cannot use the phone in its current state. Streaming needs the phone started normally with USB debugging on.</source>
        <translation>adb 无法使用处于当前状态的手机。投屏需要手机正常开机并打开 USB 调试。</translation>
    </message>
</context>
<context>
    <name>DeviceStream</name>
    <message>
        <source>Starting the stream…</source>
        <translation>正在启动推流…</translation>
    </message>
    <message>
        <source>Waiting for the broadcaster</source>
        <translation>等待直播软件连接</translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation>推流中</translation>
    </message>
    <message>
        <source>Phone disconnected — the stream resumes when it is back</source>
        <translation>手机已断开，重新连接后将自动恢复推流</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Add to OBS</source>
        <translation>添加到 OBS</translation>
    </message>
    <message>
        <source>In OBS</source>
        <translation>已在 OBS 中</translation>
    </message>
</context>
<context>
    <name>DeviceTable</name>
    <message>
        <source>Device List</source>
        <translation>设备列表</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Tavimo code</source>
        <translation>Tavimo 码</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Steps of mirror to OBS</source>
        <translation>投屏到 OBS 的步骤</translation>
    </message>
</context>
<context>
    <name>DialogTitleBar</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>FetchMessages</name>
    <message>
        <source>%1 B</source>
        <translation>%1 B</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 downloaded</source>
        <translation>已下载 %1</translation>
    </message>
    <message>
        <source>%1 of %2 (%3 %)</source>
        <translation>%1 / %2（%3%）</translation>
    </message>
    <message>
        <source>Nothing was kept.</source>
        <translation>未保留任何文件。</translation>
    </message>
    <message>
        <source>%1 was downloaded and checked.</source>
        <translation>%1已下载并校验通过。</translation>
    </message>
    <message>
        <source>The download was cancelled.</source>
        <translation>下载已取消。</translation>
    </message>
    <message>
        <source>The download stopped: no data came for %1 seconds.</source>
        <translation>下载已停止：%1 秒内没有收到数据。</translation>
    </message>
    <message>
        <source>The download failed: %1.</source>
        <translation>下载失败：%1。</translation>
    </message>
    <message>
        <source>The server answered %1 instead of the file.</source>
        <translation>服务器返回了 %1，而不是文件。</translation>
    </message>
    <message>
        <source>The server sent the download on to an address that is not safe (%1).</source>
        <translation>服务器把下载转到了一个不安全的地址（%1）。</translation>
    </message>
    <message>
        <source>The server sent an empty file.</source>
        <translation>服务器发送了一个空文件。</translation>
    </message>
    <message>
        <source>The file came incomplete (%1 bytes).</source>
        <translation>文件不完整（%1 字节）。</translation>
    </message>
    <message>
        <source>The server sent a web page, not the file.</source>
        <translation>服务器发送的是网页，而不是文件。</translation>
    </message>
    <message>
        <source>The file that came is not the expected release (its SHA-256 is %1).</source>
        <translation>收到的文件不是预期的发布版本（其 SHA-256 为 %1）。</translation>
    </message>
    <message>
        <source>The file could not be saved: %1.</source>
        <translation>无法保存文件：%1。</translation>
    </message>
    <message>
        <source>Tavimo&apos;s installation names no download address for it (Config.ini beside the program).</source>
        <translation>Tavimo 的安装中没有为它设置下载地址（程序旁边的 Config.ini）。</translation>
    </message>
    <message>
        <source>The release archive is not as expected: %1.</source>
        <translation>发布压缩包与预期不符：%1。</translation>
    </message>
    <message>
        <source>The file could not be put in place: %1.</source>
        <translation>无法把文件放到位：%1。</translation>
    </message>
</context>
<context>
    <name>FetchPanel</name>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Download progress</source>
        <translation>下载进度</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>MainLayout</name>
    <message>
        <source>or</source>
        <translation>或</translation>
    </message>
    <message>
        <source>Click &apos;Start&apos; to get Tavimo code</source>
        <translation>点击“开始”获取 Tavimo 码</translation>
    </message>
    <message>
        <source>Success to copy Tavimo code:</source>
        <translation>已复制 Tavimo 码：</translation>
    </message>
    <message>
        <source>adb was not found. Put the adb program beside Tavimo, or install it (on Debian: sudo apt install adb), then restart Tavimo.</source>
        <translation>未找到 adb。请把 adb 程序放在 Tavimo 旁边，或安装它（Debian：sudo apt install adb），然后重新启动 Tavimo。</translation>
    </message>
    <message>
        <source>The capture server is missing. Put the scrcpy 3.0.2 server file, named &quot;scrcpy-server&quot;, in the folder %1 and press Start again.</source>
        <translation>缺少采集服务。请把 scrcpy 3.0.2 的服务文件（文件名为“scrcpy-server”）放到文件夹 %1 中，然后再次点击“开始”。</translation>
    </message>
    <message>
        <source>Tavimo is copying the capture server to the phone. Press Start again in a moment.</source>
        <translation>Tavimo 正在把采集服务复制到手机，请稍后再次点击“开始”。</translation>
    </message>
    <message>
        <source>Could not copy the capture server to the phone: %1</source>
        <translation>无法把采集服务复制到手机：%1</translation>
    </message>
    <message>
        <source>The capture server stopped on the phone: %1. Check that &quot;scrcpy-server&quot; is the scrcpy 3.0.2 server, then press Start again.</source>
        <translation>手机上的采集服务已停止：%1。请确认“scrcpy-server”是 scrcpy 3.0.2 的服务文件，然后再次点击“开始”。</translation>
    </message>
    <message>
        <source>No video came from the phone. Check that &quot;scrcpy-server&quot; is the scrcpy 3.0.2 server and the phone is unlocked, then press Start again.</source>
        <translation>没有收到手机的画面。请确认“scrcpy-server”是 scrcpy 3.0.2 的服务文件且手机已解锁，然后再次点击“开始”。</translation>
    </message>
    <message>
        <source>The phone stopped sending video, so the stream has ended. Press Start to stream again.</source>
        <translation>手机已停止发送画面，推流已结束。点击“开始”可重新推流。</translation>
    </message>
    <message>
        <source>The broadcaster closed the stream. Press Start to stream again.</source>
        <translation>直播软件已关闭推流。点击“开始”可重新推流。</translation>
    </message>
    <message>
        <source>Four phones are streaming already. Stop one of them first.</source>
        <translation>已有四台手机在推流，请先停止其中一台。</translation>
    </message>
    <message>
        <source>No free network port for the stream. Close programs that use ports 55001 to 57201, then press Start again.</source>
        <translation>没有可用的网络端口。请关闭占用 55001 至 57201 端口的程序，然后再次点击“开始”。</translation>
    </message>
    <message>
        <source>adb could not open the connection to the phone: %1</source>
        <translation>adb 无法建立到手机的连接：%1</translation>
    </message>
    <message>
        <source>Connect the phone to Wi-Fi first.</source>
        <translation>请先将手机连接到 Wi-Fi。</translation>
    </message>
    <message>
        <source>Could not connect to the phone over Wi-Fi: %1</source>
        <translation>无法通过 Wi-Fi 连接手机：%1</translation>
    </message>
    <message>
        <source>Accept the prompt on the phone to allow USB debugging.</source>
        <translation>请在手机上的提示中允许 USB 调试。</translation>
    </message>
    <message>
        <source>Audio is not available yet.</source>
        <translation>音频功能暂不可用。</translation>
    </message>
    <message>
        <source>The audio app is installed on the phone.</source>
        <translation>音频应用已安装到手机。</translation>
    </message>
    <message>
        <source>Audio needs the sndcpy script beside Tavimo (%1).</source>
        <translation>音频功能需要 Tavimo 旁边的 sndcpy 脚本（%1）。</translation>
    </message>
    <message>
        <source>The audio script failed: %1</source>
        <translation>音频脚本执行失败：%1</translation>
    </message>
    <message>
        <source>The audio script did not finish within 30 seconds: %1</source>
        <translation>音频脚本未在 30 秒内完成：%1</translation>
    </message>
    <message>
        <source>No sound came from the phone (%1). Allow the audio app on the phone, then press Start Audio again.</source>
        <translation>没有收到手机的声音（%1）。请在手机上允许音频应用，然后再次点击“开启音频”。</translation>
    </message>
    <message>
        <source>The phone&apos;s sound stopped (%1): its audio app ended or the phone went away. Press Start Audio to play it again.</source>
        <translation>手机的声音已停止（%1）：手机上的音频应用已结束，或手机已断开。点击“开启音频”可再次播放。</translation>
    </message>
    <message>
        <source>Added to OBS.</source>
        <translation>已添加到 OBS。</translation>
    </message>
    <message>
        <source>Another program took this phone&apos;s port, so its code is now %1. Put the new code into the broadcaster.</source>
        <translation>此手机原来的端口已被其他程序占用，投屏码已变为 %1。请将新投屏码填入直播软件。</translation>
    </message>
    <message>
        <source>adb could not list the phones: %1. Tavimo keeps trying.</source>
        <translation>adb 无法列出手机：%1。Tavimo 会继续尝试。</translation>
    </message>
    <message>
        <source>The capture server file is in place. Press Start again.</source>
        <translation>采集服务文件已就位，请再次点击“开始”。</translation>
    </message>
    <message>
        <source>This is not the scrcpy 3.0.2 server; streaming may fail</source>
        <translation>这不是 scrcpy 3.0.2 的服务文件，投屏可能失败</translation>
    </message>
    <message>
        <source>Could not copy the capture server file: %1</source>
        <translation>无法复制采集服务文件：%1</translation>
    </message>
    <message>
        <source>Waiting for the phone&apos;s adb to restart on Wi-Fi, then connecting again…</source>
        <translation>正在等待手机的 adb 在 Wi-Fi 上重新启动，然后再次连接…</translation>
    </message>
    <message>
        <source>The capture server refused to send the phone&apos;s sound, so the stream has ended. Turn off &quot;Phone sound in the stream&quot; in the settings, then press Start again.</source>
        <translation>采集服务拒绝发送手机声音，推流已结束。请在设置中关闭“推流中包含手机声音”，然后再点击“开始”。</translation>
    </message>
    <message>
        <source>Choose the capture server file</source>
        <translation>选择采集服务文件</translation>
    </message>
    <message>
        <source>scrcpy server file</source>
        <translation>scrcpy 服务文件</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>所有文件</translation>
    </message>
    <message>
        <source>The capture server</source>
        <translation>采集服务</translation>
    </message>
    <message>
        <source>Press Start again.</source>
        <translation>请再次点击“开始”。</translation>
    </message>
    <message>
        <source>The sound app</source>
        <translation>声音应用</translation>
    </message>
    <message>
        <source>Press Start Audio again.</source>
        <translation>请再次点击“开启音频”。</translation>
    </message>
    <message>
        <source>The phone needs the sound app (sndcpy.apk), and Tavimo has none yet. Press Download to fetch it, then press Start Audio again.</source>
        <translation>手机需要声音应用（sndcpy.apk），而 Tavimo 还没有它。请点击“下载”获取，然后再次点击“开启音频”。</translation>
    </message>
    <message>
        <source>Camera mirroring needs Android 12</source>
        <translation>摄像头投屏需要 Android 12</translation>
    </message>
    <message>
        <source>The chosen camera is gone; choose again under Source</source>
        <translation>所选摄像头已不存在，请在“画面来源”中重新选择</translation>
    </message>
    <message>
        <source>No camera faces that way; choose another under Source</source>
        <translation>没有朝向该方向的摄像头，请在“画面来源”中另选一个</translation>
    </message>
    <message>
        <source>No camera size fits the resolution; change it in the settings</source>
        <translation>摄像头没有符合该分辨率的尺寸，请在设置中更改分辨率</translation>
    </message>
    <message>
        <source>Another app took the camera; the stream ended</source>
        <translation>另一个应用占用了摄像头，推流已结束</translation>
    </message>
    <message>
        <source>One camera at a time: stop the other camera first</source>
        <translation>一次只能推流一个摄像头：请先停止另一个摄像头</translation>
    </message>
</context>
<context>
    <name>MenuActions</name>
    <message>
        <source>Support</source>
        <translation>技术支持</translation>
    </message>
    <message>
        <source>Please join QQ group: %1</source>
        <translation>请加入QQ群：%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>好的</translation>
    </message>
</context>
<context>
    <name>MenuDialog</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>技术支持</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>用户引导</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>检测更新</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
</context>
<context>
    <name>NoticePopup</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ObsGuide</name>
    <message>
        <source>Step 1</source>
        <translation>第一步</translation>
    </message>
    <message>
        <source>Open OBS, and add &lt;b&gt;Media Source&lt;/b&gt; to &lt;b&gt;Sources&lt;/b&gt;.(If it already exists, there is no need to add it again.)</source>
        <translation>打开 OBS，在&lt;b&gt;来源&lt;/b&gt;中添加&lt;b&gt;媒体源&lt;/b&gt;。（如果已经存在，则无需重复添加。）</translation>
    </message>
    <message>
        <source>Step 2</source>
        <translation>第二步</translation>
    </message>
    <message>
        <source>Uncheck &lt;b&gt;Local File&lt;/b&gt; on properties pop-up window of &lt;b&gt;Media Source&lt;/b&gt;(Double click &lt;b&gt;Media Source&lt;/b&gt; to pop up). Copy &lt;b&gt;Tavimo code&lt;/b&gt; in device list of Tavimo to &lt;b&gt;Input&lt;/b&gt; of the properties pop-up window, then click &lt;b&gt;OK&lt;/b&gt;.</source>
        <translation>在&lt;b&gt;媒体源&lt;/b&gt;的属性窗口（双击&lt;b&gt;媒体源&lt;/b&gt;弹出）中取消勾选&lt;b&gt;本地文件&lt;/b&gt;。把 Tavimo 设备列表中的&lt;b&gt;Tavimo 码&lt;/b&gt;复制到属性窗口的&lt;b&gt;输入&lt;/b&gt;中，然后点击&lt;b&gt;确定&lt;/b&gt;。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Previous step</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Next step</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Quicker: press &lt;b&gt;Add to OBS&lt;/b&gt; on a streaming phone&apos;s row, and Tavimo adds it to OBS for you (OBS&apos;s WebSocket server must be on, see Settings). The steps below do it by hand.</source>
        <translation>更快的方法：在正在推流的手机那一行点击&lt;b&gt;添加到 OBS&lt;/b&gt;，Tavimo 会替你把它加入 OBS（需要开启 OBS 的 WebSocket 服务器，见“设置”）。下面是手动添加的步骤。</translation>
    </message>
</context>
<context>
    <name>ObsMessages</name>
    <message>
        <source>In OBS: Tools → WebSocket Server Settings → Enable WebSocket server</source>
        <translation>在 OBS 中：工具 → WebSocket 服务器设置 → 启用 WebSocket 服务器</translation>
    </message>
    <message>
        <source>In OBS: Tools → WebSocket Server Settings → Show Connect Info, then enter its Server Password in Tavimo&apos;s Settings.</source>
        <translation>在 OBS 中：工具 → WebSocket 服务器设置 → 显示连接信息，然后把其中的服务器密码填入 Tavimo 的“设置”。</translation>
    </message>
    <message>
        <source>OBS does not answer at %1. Start OBS and turn its server on. %2.</source>
        <translation>%1 上的 OBS 没有响应。请启动 OBS 并开启它的服务器。%2。</translation>
    </message>
    <message>
        <source>This OBS has no obs-websocket 5. Update OBS to version 28 or later, or follow &quot;Steps of mirror to OBS&quot;.</source>
        <translation>这个 OBS 没有 obs-websocket 5。请把 OBS 升级到 28 或更高版本，或按照“投屏到 OBS 的步骤”手动添加。</translation>
    </message>
    <message>
        <source>OBS asks for a password. %1</source>
        <translation>OBS 需要密码。%1</translation>
    </message>
    <message>
        <source>OBS refused the password. %1</source>
        <translation>OBS 拒绝了这个密码。%1</translation>
    </message>
    <message>
        <source>OBS refused: %1</source>
        <translation>OBS 拒绝了请求：%1</translation>
    </message>
    <message>
        <source>OBS has a source named &quot;%1&quot; that is not a media source. Rename or remove it in OBS, then try again.</source>
        <translation>OBS 中已有名为“%1”的来源，但它不是媒体源。请在 OBS 中重命名或删除它，然后重试。</translation>
    </message>
    <message>
        <source>OBS did not answer in time (%1). Check that OBS is not busy, then try again.</source>
        <translation>OBS 没有及时响应（%1）。请确认 OBS 没有卡住，然后重试。</translation>
    </message>
    <message>
        <source>The connection to OBS broke off (%1). Try again; if it keeps happening, restart OBS.</source>
        <translation>与 OBS 的连接意外中断（%1）。请重试；如果一再发生，请重新启动 OBS。</translation>
    </message>
</context>
<context>
    <name>ObsSection</name>
    <message>
        <source>Connected to OBS %1</source>
        <translation>已连接到 OBS %1</translation>
    </message>
    <message>
        <source>OBS WebSocket server</source>
        <translation>OBS WebSocket 服务器</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>地址：</translation>
    </message>
    <message>
        <source>OBS address</source>
        <translation>OBS 地址</translation>
    </message>
    <message>
        <source>OBS port</source>
        <translation>OBS 端口</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Kept until Tavimo closes</source>
        <translation>保留到 Tavimo 关闭</translation>
    </message>
    <message>
        <source>Kept in the system keyring</source>
        <translation>已保存在系统密钥环中</translation>
    </message>
    <message>
        <source>OBS&apos;s Server Password</source>
        <translation>OBS 的服务器密码</translation>
    </message>
    <message>
        <source>OBS password</source>
        <translation>OBS 密码</translation>
    </message>
    <message>
        <source>No system keyring was found, so Tavimo keeps the password only until it closes and asks for it again next time.</source>
        <translation>未找到系统密钥环，Tavimo 只在本次运行期间保留密码，下次启动时会再次询问。</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>测试连接</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>General Settings</source>
        <translation>常规设置</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>分辨率：</translation>
    </message>
    <message>
        <source>Bit Rate:</source>
        <translation>比特率：</translation>
    </message>
    <message>
        <source>Max FPS</source>
        <translation>最大帧率</translation>
    </message>
    <message>
        <source>Please input 1-100.</source>
        <translation>请输入:1~100</translation>
    </message>
    <message>
        <source>Max 100</source>
        <translation>最大100</translation>
    </message>
    <message>
        <source>Min 1</source>
        <translation>最小1</translation>
    </message>
    <message>
        <source>original</source>
        <translation>原始</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Resume streams automatically</source>
        <translation>自动恢复推流</translation>
    </message>
    <message>
        <source>Phone sound in the stream (Android 11 and later)</source>
        <translation>推流中包含手机声音（Android 11 及以上）</translation>
    </message>
    <message>
        <source>Android 11 and 12 phones are silent while their sound is in the stream; Android 13 and later keep playing it.</source>
        <translation>Android 11 和 12 的手机在声音进入推流期间不会外放；Android 13 及以上的手机会继续播放。</translation>
    </message>
</context>
<context>
    <name>TopBar</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
</context>
<context>
    <name>UpdateFlow</name>
    <message>
        <source>No update address is set</source>
        <translation>未设置更新地址</translation>
    </message>
    <message>
        <source>The update server&apos;s reply could not be read.</source>
        <translation>无法读取更新服务器的答复。</translation>
    </message>
    <message>
        <source>Could not reach the update server: %1</source>
        <translation>无法连接更新服务器：%1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tavimo</source>
        <translation>Tavimo</translation>
    </message>
</context>
</TS>
