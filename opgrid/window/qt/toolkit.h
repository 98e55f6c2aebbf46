// SPDX-License-Identifier: MIT
// What the window needs from Qt before its first widget exists: the font that
// stands in for "MS Sans Serif" and one fixed widget style, so that the
// pixel-exact layout looks the same on every desktop, and Qt's own texts in
// German; and the one conversion of the program's UTF-8 texts to Qt's.
#ifndef OPGRID_WINDOW_QT_TOOLKIT_H
#define OPGRID_WINDOW_QT_TOOLKIT_H

#include <QFont>
#include <QString>
#include <string_view>

#include "window/layout_table.h"

namespace opgrid::window {

// The family that is drawn wherever the layout names "MS Sans Serif".
inline constexpr const char *kSubstituteFamily = "Liberation Sans";

// Call after the QApplication exists and before any widget is made:
// installs Qt's German translation (qtbase_de.qm from Qt's translations
// folder) and keeps to Qt's own dialogs, substitutes "MS Sans Serif",
// selects the Fusion style and makes the window's standard font the
// application's. The first call also has the program wait at exit, at most
// 2 s, until the threads of Qt's global thread pool have ended.
void PrepareToolkit();

// The font of every control that has none of its own: Liberation Sans at
// 10 pixels.
QFont StandardFont();
// The font that a layout table names, at the layout's own resolution.
QFont LayoutFont(const FontSpec &spec);

// `text`, UTF-8 as every text of the program is, as Qt's.
inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_TOOLKIT_H
