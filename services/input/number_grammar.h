#pragma once
// The number grammar shared by the keyboard, the item reads from files and text_to_number.

#include <cstddef>
#include <string>
#include <string_view>

#include "services/input/item_kind.h"

namespace mapdb {

struct ScannedNumber {
  double value = 0.0;
  // An integer written without decimal point or exponent (or an &H / &O constant): taken
  // exactly by an Integer16 item.
  bool plain_integer = true;
  // The characters of the text the number took, its type suffix included.
  std::size_t length = 0;
};

// Scans a number from the start of text (blanks, TABs, carriage returns and line feeds are
// ignored before and inside it). Raises 6 beyond the 8-byte range and 13 for a type suffix
// that does not fit.
ScannedNumber scan_number(std::string_view text);

// The value of the number at the start of the text; 0 when none starts it.
double text_to_number(std::string_view text);

// The scanned number delivered into a numeric item kind: Real8 as formed, Real4 rounded to
// the nearest 4-byte real, Integer16 exact or rounded half to even; 6 beyond the range.
ItemValue deliver_number(const ScannedNumber& number, ItemKind kind);

}  // namespace mapdb
