.pragma library

// A version text of one to three decimal numbers ("2", "2.2", "2.2.4") as one comparable
// number: a*10000 + b*100 + c. Each part counts by its leading digits; a part without any
// makes the value NaN, which compares as never newer. Any other number of parts gives 0.
function version2Int(text) {
    var parts = String(text).split(".");
    if (parts.length > 3)
        return 0;
    var weights = [10000, 100, 1];
    var value = 0;
    for (var i = 0; i < parts.length; ++i) {
        var digits = /^[0-9]+/.exec(parts[i]);
        if (!digits)
            return NaN;
        value += parseInt(digits[0], 10) * weights[i];
    }
    return value;
}

// Greater than 0 when `a` is newer than `b`; NaN (not greater than 0) when either is unreadable.
function versionCompare(a, b) {
    return version2Int(a) - version2Int(b);
}
