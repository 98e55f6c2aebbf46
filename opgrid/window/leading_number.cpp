// SPDX-License-Identifier: MIT
#include "window/leading_number.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace opgrid::window {

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // from_chars takes neither a sign nor a lone point, so gather digits and
  // the point first and hand it only what belongs to the number.
  std::string number;
  bool point = false;
  bool digits = false;
  bool wholePartNonZero = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (!point && c != '0') wholePartNonZero = true;
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  double value = 0.0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // A whole part of one or more is too large; anything else is too small.
    value = wholePartNonZero ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace opgrid::window
