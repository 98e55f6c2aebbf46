// SPDX-License-Identifier: MIT
// What the window needs from Qt before its first widget exists: the font that
// stands in for "MS Sans Serif" and one fixed widget style, so that the
// pixel-exact layout looks the same on every desktop.
#ifndef OPGRID_WINDOW_QT_TOOLKIT_H
#define OPGRID_WINDOW_QT_TOOLKIT_H

#include <QFont>

namespace opgrid::window {

// The family that is drawn wherever the layout names "MS Sans Serif".
inline constexpr const char *kSubstituteFamily = "Liberation Sans";

// Call once, after the QApplication exists and before any widget is made:
// substitutes "MS Sans Serif", selects the Fusion style and makes the
// window's standard font the application's.
void PrepareToolkit();

// The font of every control that has none of its own: Liberation Sans at
// 10 pixels.
QFont StandardFont();

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_TOOLKIT_H
