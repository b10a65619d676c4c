#pragma once

// Registers the Toou2D 1.0 module (T2DWorld, TThemeBinder and the TTheme singleton) with the
// QML type system; call once before the first document loads.
void registerToou2D();
