// SPDX-License-Identifier: MIT
// The units of the windows' layout tables: rectangles in twips (1/1440 inch)
// and fonts by family, size and weight, free of any toolkit. The main window's
// table and the simulation window's use them alike, so that one scaling
// serves both.
#ifndef OPGRID_WINDOW_TWIPS_H
#define OPGRID_WINDOW_TWIPS_H

#include <string_view>

namespace opgrid::window {

struct TwipsRect {
  int left;
  int top;
  int width;
  int height;
};

struct FontSpec {
  std::string_view family;
  int hundredthsOfPoint;  // 825 for 8.25 pt
  bool bold;

  bool operator==(const FontSpec &) const = default;
};

// The fonts of the listing and of the outputs' digit, the same in the main
// window and in the simulation window.
inline constexpr FontSpec kListingFont{"MS Sans Serif", 975, false};
inline constexpr FontSpec kOutputsFont{"MS Sans Serif", 1350, true};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_TWIPS_H
