// SPDX-License-Identifier: MIT
// opgrid's icon for the Qt window, from the PNGs built into the program
// (16 to 256 px), so it shows also where no icon theme has it installed.
#pragma once

#include <QIcon>

namespace opgrid {

// The name of the icon and of the desktop entry (org.opgrid.opgrid.desktop).
inline constexpr const char *kApplicationId = "org.opgrid.opgrid";

QIcon AppIcon();

}  // namespace opgrid
