.pragma library

// The rules of the settings dialog, apart from its controls.

var resolutionCount = 6;
var fpsLabels = ["30", "45", "60", "90", "120"];
var defaultFpsIndex = 2; // "60"
var bitRateMin = 1;
var bitRateMax = 100;

function clamp(value, low, high) {
    return Math.min(high, Math.max(low, value));
}

// The bit-rate text after a change: out-of-range values are replaced by the nearest limit
// with a warning ("min" or "max"); an empty text and values in range stay as typed.
function bitRateRule(text) {
    if (text === "")
        return { text: text, warning: "" };
    var value = parseInt(text, 10);
    if (value < bitRateMin)
        return { text: String(bitRateMin), warning: "min" };
    if (value > bitRateMax)
        return { text: String(bitRateMax), warning: "max" };
    return { text: text, warning: "" };
}

// The stored configuration text as the controls show it, or null when it is not a JSON object.
function controlsFromConfig(configText) {
    var config;
    try {
        config = JSON.parse(configText);
    } catch (e) {
        return null;
    }
    if (config === null || typeof config !== "object" || Array.isArray(config))
        return null;
    var bitRate = Number(config.bitRate);
    var sizeIndex = parseInt(config.maxSizeIndex, 10);
    var fpsText = config.maxFps ? String(config.maxFps) : fpsLabels[defaultFpsIndex];
    var fpsIndex = fpsLabels.indexOf(fpsText);
    return {
        config: config,
        bitRateText: isFinite(bitRate) ? String(Math.floor(bitRate / 1000000)) : "",
        resolutionIndex: clamp(isNaN(sizeIndex) ? 0 : sizeIndex, 0, resolutionCount - 1),
        fpsText: fpsText,
        fpsIndex: fpsIndex < 0 ? defaultFpsIndex : fpsIndex
    };
}

// The whole configuration to store: the loaded one with the dialog's three values. The
// options the dialog has no control for keep their loaded values, except the two indexes it
// always resets. An empty bit rate keeps the loaded one rather than storing no bit rate.
function configToSave(loaded, bitRateText, resolutionIndex, fpsIndex) {
    var config = {};
    for (var key in loaded)
        config[key] = loaded[key];
    var mbps = parseInt(bitRateText, 10);
    if (!isNaN(mbps))
        config.bitRate = mbps * 1000000;
    config.maxSizeIndex = resolutionIndex;
    config.lockOrientationIndex = 0;
    config.recordFormatIndex = 0;
    config.maxFps = parseInt(fpsLabels[fpsIndex], 10);
    return config;
}
