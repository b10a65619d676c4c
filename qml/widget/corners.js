.pragma library

// Which corners a combination of Qt.AlignLeft/Right/Top/Bottom flags selects. Each side flag
// narrows the choice: Qt.AlignTop alone selects both top corners, Qt.AlignTop | Qt.AlignLeft
// only the top-left one, no vertical and no horizontal flag all four.
var left = 0x1, right = 0x2, top = 0x20, bottom = 0x40;
var all = left | right | top | bottom;

function selected(flags) {
    var anyHorizontal = (flags & (left | right)) !== 0;
    var anyVertical = (flags & (top | bottom)) !== 0;
    var h = function (side) { return !anyHorizontal || (flags & side) !== 0; };
    var v = function (side) { return !anyVertical || (flags & side) !== 0; };
    return {
        topLeft: v(top) && h(left),
        topRight: v(top) && h(right),
        bottomLeft: v(bottom) && h(left),
        bottomRight: v(bottom) && h(right)
    };
}
