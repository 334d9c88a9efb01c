#include "mapdb/variant_evidence.h"

#include <algorithm>

#include "mapdb/file_real.h"
#include "mapdb/record_checks.h"

namespace mapdb {
namespace {

// Exponent bytes of reals between 2^-40 and 2^40, the plausible sizes of a coordinate.
constexpr int kPlausibleLow = 129 - 40;
constexpr int kPlausibleHigh = 129 + 40;

bool plausible_exponent(std::uint8_t exponent) {
  return exponent == 0 || (exponent >= kPlausibleLow && exponent <= kPlausibleHigh);
}

// One coordinate record of the variant: both reals valid and of a plausible size.
bool record_fits(MapVariant variant, const std::uint8_t* bytes) {
  if (variant == MapVariant::Geographic) {
    for (int half = 0; half < 2; ++half) {
      const FileReal8 real = real8_at(bytes + 8 * half);
      if (!file_real_fault(real).empty() || !plausible_exponent(real[7])) return false;
    }
  } else {
    for (int half = 0; half < 2; ++half) {
      const FileReal4 real = real4_at(bytes + 4 * half);
      if (!file_real_fault(real).empty() || !plausible_exponent(real[3])) return false;
    }
  }
  return true;
}

}  // namespace

bool content_fits(MapVariant variant, const VariantEvidence& evidence) {
  const std::size_t length = coordinate_record_length(variant);
  const std::string_view prefix = evidence.prefix;
  if (prefix.size() < kHeaderRecords * length) return false;
  // A title typed at the keyboard holds no control bytes.
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(prefix[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  // The corners, and the counted points as far as the prefix reaches.
  std::uint64_t records = kHeaderRecords;
  if (evidence.counted_points) records = saturating_add(records, *evidence.counted_points);
  records = std::min<std::uint64_t>(records, prefix.size() / length);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(prefix.data());
  for (std::uint64_t record = 2; record <= records; ++record) {
    if (!record_fits(variant, bytes + (record - 1) * length)) return false;
  }
  return true;
}

std::optional<MapVariant> variant_from_lengths(const VariantEvidence& evidence) {
  if (!evidence.length || !evidence.last_record) return std::nullopt;
  const std::uint64_t length = *evidence.length;
  const std::uint64_t last = std::max(*evidence.last_record, kHeaderRecords);
  const std::uint64_t geographic = saturating_mul(last, 16);
  const std::uint64_t planar = saturating_mul(last, 8);
  if (length == geographic) return MapVariant::Geographic;
  if (length == planar) return MapVariant::Planar;
  // Long enough for the planar records in use, too short for the geographic ones.
  if (length > planar && length < geographic) return MapVariant::Planar;
  return std::nullopt;
}

}  // namespace mapdb
