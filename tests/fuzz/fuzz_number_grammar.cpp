// Arbitrary bytes through the number grammar and the text-item rule: the only errors allowed
// are Overflow and Type mismatch, every length stays inside the text, and the common-form
// path gives what the general scanner gives, to the bit and to the error.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/errors/runtime_error.h"
#include "services/input/item_kind.h"
#include "services/input/number_grammar.h"
#include "services/input/text_item.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The value's bits, the integer flag and the length, or the error number.
template <typename F>
std::array<std::uint64_t, 4> outcome(F&& f) {
  try {
    const mapdb::ScannedNumber n = f();
    return {std::bit_cast<std::uint64_t>(n.value), n.plain_integer, n.length, 0};
  } catch (const mapdb::RuntimeError& e) {
    return {0, 0, 0, static_cast<std::uint64_t>(e.number())};
  }
}

template <typename F>
void expect_number_errors_only(F&& f) {
  try {
    f();
  } catch (const mapdb::RuntimeError& e) {
    check(e.number() == mapdb::err::kOverflow || e.number() == mapdb::err::kTypeMismatch);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mapdb;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  expect_number_errors_only([&] {
    const ScannedNumber number = scan_number(text);
    check(number.length <= text.size());
    check(number.value == number.value);  // never NaN
    check(text_to_number(text) == number.value);
    for (ItemKind kind : {ItemKind::Integer16, ItemKind::Real4, ItemKind::Real8}) {
      expect_number_errors_only([&] { deliver_number(number, kind); });
    }
  });

  check(outcome([&] { return scan_number(text); }) ==
        outcome([&] { return scan_number_in_full(text); }));

  std::size_t consumed = 0;
  const std::string_view item = text_item_view(text, &consumed);
  check(consumed <= text.size());
  check(item.data() >= text.data() && item.data() + item.size() <= text.data() + text.size());
  return 0;
}
