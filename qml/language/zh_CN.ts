<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>main</name>
    <message>
        <source>Tavimo</source>
        <translation>Tavimo</translation>
    </message>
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
    <name>DialogTitleBar</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Tavimo</source>
        <translation>Tavimo</translation>
    </message>
</context>
</TS>
