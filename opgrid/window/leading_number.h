// SPDX-License-Identifier: MIT
#ifndef OPGRID_WINDOW_LEADING_NUMBER_H
#define OPGRID_WINDOW_LEADING_NUMBER_H

#include <string_view>

namespace opgrid::window {

// The number with which `text` begins: blanks (spaces, tabs) before it are
// skipped, then one optional sign, decimal digits and at most one decimal
// point "."; reading stops at the first character that cannot belong to the
// number. A text that does not begin with a number gives 0. Independent of the
// locale. " 74" gives 74, "2.9" 2.9, "3x" 3, "abc" and "" 0, "1e3" 1.
double LeadingNumber(std::string_view text);

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_LEADING_NUMBER_H
