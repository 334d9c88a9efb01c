/*
 * Compares a typed point line with its fixed-column form and words a message for the first
 * difference it meets. Faults of a whole angle (order, leading letter, too few numbers, sign) are
 * tested first, so that the walk over the slot table finds three numbers in each angle. The walk
 * checks the gap before a field, then the field itself, and carries the end of the previous field
 * in both lines. gap_slip and token_slip word what it finds and change nothing.
 */
#include "points/loose_slips.h"

#include "points/message_text.h"

namespace mapdb::loose {
namespace {

// The fields of the fixed columns, in their order.
enum class Field { Identifier, Degrees, Minutes, Seconds, Letter };

struct Slot {
  Field field;
  bool latitude;
  std::size_t begin;  // byte offset in the fixed line
  std::size_t width;
};

// A slot that begins where the one before ends allows no gap: the latitude degrees start at 5,
// right after the identifier's 0-4. Elsewhere one character lies between, such as offset 7 before
// the latitude minutes.
constexpr Slot kSlots[] = {
    {Field::Identifier, true, 0, 5}, {Field::Degrees, true, 5, 2},   {Field::Minutes, true, 8, 2},
    {Field::Seconds, true, 11, 6},   {Field::Letter, true, 17, 1},   {Field::Degrees, false, 18, 3},
    {Field::Minutes, false, 22, 2},  {Field::Seconds, false, 25, 6}, {Field::Letter, false, 31, 1},
};

// Offsets count from 0, columns from 1: begin 5 and width 2 give "columns 6-7".
std::string columns_text(std::size_t begin, std::size_t width) {
  if (width == 1) return "column " + std::to_string(begin + 1);
  return "columns " + std::to_string(begin + 1) + "-" + std::to_string(begin + width);
}

std::string field_name(const Slot& slot) {
  const std::string angle = slot.latitude ? "latitude" : "longitude";
  switch (slot.field) {
    case Field::Identifier:
      return "identifier";
    case Field::Degrees:
      return angle + " degrees";
    case Field::Minutes:
      return angle + " minutes";
    case Field::Seconds:
      return angle + " seconds";
    case Field::Letter:
      return angle + " hemisphere letter";
  }
  return {};
}

const char* mark_name(Unit unit) {
  switch (unit) {
    case Unit::Degrees:
      return "degree mark";
    case Unit::Minutes:
      return "minute mark";
    default:
      return "second mark";
  }
}

// The typed token of a slot, or nothing where the reading has none (a letter from a sign).
const Token* token_of(const Reading& r, const Slot& slot) {
  if (slot.field == Field::Identifier) return r.identifier;
  const Angle& angle = slot.latitude ? r.latitude : r.longitude;
  if (slot.field == Field::Letter) return angle.letter;
  // Relies on the order of Field: Degrees, Minutes and Seconds are 1 to 3, so they index numbers 0
  // to 2.
  const std::size_t k = static_cast<std::size_t>(slot.field) - 1;
  return k < angle.numbers.size() ? angle.numbers[k] : nullptr;
}

// What stands between two fields, against what the fixed columns put there.
std::string gap_slip(std::string_view line, std::size_t from, std::size_t to, const Slot& next,
                     const Token* previous, std::string_view wanted) {
  const std::string next_name = field_name(next);
  const std::string next_start =
      "the " + next_name + " must start in " + columns_text(next.begin, 1);
  // The leftmost TAB, comma or mark decides the message; blanks are counted only when none of them
  // is found.
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t column = column_of(line, i);
    if (line[i] == '\t') {
      return "a TAB at column " + std::to_string(column) + ": use blanks" +
             (wanted.empty() ? ": " + next_start : "");
    }
    if (line[i] == ',') {
      return "a comma at column " + std::to_string(column) +
             ": a comma ends the point line: separate the fields by blanks, in their columns";
    }
    // A token without a mark has kNone here, which matches no offset. The mark's length comes from
    // the token, as a degree sign may take one byte or two.
    if (previous != nullptr && i == previous->mark_begin) {
      return std::string("the ") + mark_name(previous->unit) + " " +
             quoted(line.substr(previous->mark_begin, previous->mark_end - previous->mark_begin)) +
             " at column " + std::to_string(column) +
             ": write no marks: the columns tell degrees, minutes and seconds apart";
    }
  }
  const std::size_t blanks = to - from;
  const std::size_t first = column_of(line, from);
  if (blanks > wanted.size()) {
    const std::string where = blanks == 1 ? "a blank at column " + std::to_string(first)
                                          : std::to_string(blanks) + " blanks at columns " +
                                                std::to_string(first) + "-" +
                                                std::to_string(first + blanks - 1);
    if (!wanted.empty()) {
      return where + ": one blank, in " + columns_text(next.begin - 1, 1) + ", stands before the " +
             next_name;
    }
    // In "00001  48" the gap runs from offset 5 to 7, which gives "2 blanks at columns 6-7".
    if (next.field == Field::Degrees && next.latitude) {
      return where + " after the identifier: the latitude must start in column 6";
    }
    if (next.field == Field::Letter) {
      return where + " before the hemisphere letter: write the letter in " +
             columns_text(next.begin, 1) + ", right after the seconds";
    }
    if (next.field == Field::Degrees) {
      return where + " after the hemisphere letter: the longitude must start in column 19";
    }
    return where + ": " + next_start;
  }
  // Also reached by a gap of the right length with another character in it, such as the colon in
  // 48:12.
  return "no blank before the " + next_name + ": write one in " + columns_text(next.begin - 1, 1);
}

// What a typed number looks like against the field it fills.
std::string token_slip(const Token& t, const Slot& slot, std::string_view typed,
                       std::string_view wanted) {
  const std::string head = field_name(slot) + " " + quoted(typed);
  const std::string write =
      ": write \"" + std::string(wanted) + "\" (" + columns_text(slot.begin, slot.width) + ")";
  if (slot.field == Field::Identifier) {
    return head + " has " + count_text(typed.size(), "digit", "digits") + write;
  }
  if (slot.field != Field::Seconds) {
    return head + " have " + count_text(typed.size(), "digit", "digits") + write;
  }
  // Decimals are judged before the digits in front of the point: 5.1234 is told of its 4 decimals,
  // while the text to write, "05.123", mends both.
  if (!t.point) return head + " have no decimals" + write;
  if (t.fraction.size() > 3) {
    return head + " have " + count_text(t.fraction.size(), "decimal", "decimals") + write +
           ", rounded";
  }
  if (t.fraction.size() != 3) {
    return head + " have " + count_text(t.fraction.size(), "decimal", "decimals") + write;
  }
  return head + " have " + count_text(t.whole.size(), "digit", "digits") +
         " before the decimal point" + write;
}

}  // namespace

std::string find_slip(std::string_view line, const Reading& r, std::string_view fixed) {
  if (r.swapped) {
    return "the longitude stands before the latitude: write the latitude first, in columns 6-18";
  }
  for (const Angle* angle : {&r.latitude, &r.longitude}) {
    const std::string name = angle->name;
    const std::string columns = angle->latitude ? "columns 6-18" : "columns 19-32";
    const std::string whole =
        std::string(fixed.substr(angle->latitude ? 5 : 18, angle->latitude ? 13 : 14));
    // Each angle needs at least one number, or front() and back() are undefined. The typed text
    // stops before a mark on the last number.
    const Token& first = *angle->numbers.front();
    const Token& last = *angle->numbers.back();
    const std::string typed = std::string(line.substr(first.begin, last.end - first.begin));
    if (angle->leading_letter) {
      return "the hemisphere letter \"" + std::string(1, angle->letter->hemisphere) +
             "\" stands before the " + name + ": write it after the seconds, in column " +
             (angle->latitude ? "18" : "32");
    }
    // With one number, 48.5 is decimal degrees and 48 is degrees only; with two, the point of the
    // last tells 48 12.5 from 48 12.
    if (angle->numbers.size() < 3) {
      const char* form =
          angle->numbers.size() == 1
              ? (first.point ? " is in decimal degrees" : " has degrees only")
              : (last.point ? " is in degrees and decimal minutes" : " has no seconds");
      return name + " " + quoted(typed) + form + ": write \"" + whole + "\" (" + columns + ")";
    }
    // A signed -48.5 has returned above, with its letter in the text to write; this is for a sign
    // before a full set of numbers.
    if (first.has_sign) {
      return name + " " + quoted(typed) + " has a " + (first.negative ? "minus" : "plus") +
             " sign: write the degrees without it and the letter " +
             std::string(1, angle->hemisphere) + " in column " + (angle->latitude ? "18" : "32");
    }
  }
  std::size_t previous_end = 0;
  std::size_t previous_fixed_end = 0;
  const Token* previous = nullptr;
  for (const Slot& slot : kSlots) {
    const Token* t = token_of(r, slot);
    // Both ends stay put, so the next wanted gap covers the skipped slot too.
    if (t == nullptr) continue;
    const std::string_view wanted_gap =
        fixed.substr(previous_fixed_end, slot.begin - previous_fixed_end);
    // A field both misplaced and mistyped is reported for its place, since the gap is compared
    // first.
    if (line.substr(previous_end, t->begin - previous_end) != wanted_gap) {
      return gap_slip(line, previous_end, t->begin, slot, previous, wanted_gap);
    }
    const std::string_view wanted = fixed.substr(slot.begin, slot.width);
    std::string_view typed = line.substr(t->begin, t->end - t->begin);
    // The token may hold more digits than the identifier; previous_end moves by the cut length, so
    // the next gap starts right after it.
    if (slot.field == Field::Identifier) typed = typed.substr(0, r.identifier_digits);
    // Numbers are compared as text, so 7 is not "07"; a letter is compared by its upper-case
    // hemisphere, so n passes for N.
    const bool same = slot.field == Field::Letter ? t->hemisphere == wanted[0] : typed == wanted;
    if (!same) return token_slip(*t, slot, typed, wanted);
    previous = t;
    previous_end = t->begin + typed.size();
    previous_fixed_end = slot.begin + slot.width;
  }
  return {};
}

}  // namespace mapdb::loose
