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
    <name>DialogFrame</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
    <name>PlaceholderPage</name>
    <message>
        <source>The device list comes next</source>
        <translation>设备列表即将推出</translation>
    </message>
    <message>
        <source>This version does not list phones or start streams yet. The menu above already offers settings, language, update check and about.</source>
        <translation>此版本尚不能列出手机或开始推流。上方菜单已提供设置、语言切换、检测更新和关于。</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>General Settings</source>
        <translation type="vanished">常规设置</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation type="vanished">分辨率：</translation>
    </message>
    <message>
        <source>Bit Rate:</source>
        <translation type="vanished">比特率：</translation>
    </message>
    <message>
        <source>Max FPS</source>
        <translation type="vanished">最大帧率</translation>
    </message>
    <message>
        <source>Please input 1-100.</source>
        <translation type="vanished">请输入:1~100</translation>
    </message>
    <message>
        <source>Max 100</source>
        <translation type="vanished">最大100</translation>
    </message>
    <message>
        <source>Min 1</source>
        <translation type="vanished">最小1</translation>
    </message>
    <message>
        <source>original</source>
        <translation type="vanished">原始</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="vanished">取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="vanished">保存</translation>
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
    <name>UpdateDialog</name>
    <message>
        <source>OK</source>
        <translation type="vanished">确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="vanished">取消</translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="vanished">更新</translation>
    </message>
    <message>
        <source>Checking for updates, please wait.</source>
        <translation type="vanished">检测更新，请稍后。</translation>
    </message>
    <message>
        <source>You are using the latest version: %1</source>
        <translation type="vanished">您正在使用最新版本：%1</translation>
    </message>
    <message>
        <source>Detected a new version update. New version: %1</source>
        <translation type="vanished">发现新版本：%1</translation>
    </message>
    <message>
        <source>Tavimo</source>
        <translation type="vanished">Tavimo</translation>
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
