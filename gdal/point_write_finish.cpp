// The end of a data base written through GDAL: its title and corners, the final header, the
// files put in place, the reference kept beside them, and every change of a value said.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "cpl_string.h"
#include "gdal/driver_options.h"
#include "gdal/name_lock.h"
#include "gdal/reference_file.h"
#include "gdal/text_codec.h"
#include "gdal/vsi_file_system.h"
#include "gdal/write_layers.h"
#include "mapdb/coordinates.h"
#include "mapdb/file_real.h"
#include "mapdb/real_text.h"
#include "services/errors/runtime_error.h"

namespace mapdb::gdal {

std::string PointWriteLayer::final_title() {
  std::string text = settings_.title.value_or("");
  if (!settings_.title) {
    const char* copied = GetMetadataItem("TITLE");
    text = copied != nullptr ? copied : definition_->GetName();
  }
  return title_from_utf8(text, variant_, title_lossy_);
}

// The corners a data base copied through GDAL carries in its layer metadata, when they are of
// this variant: copying only some of its points keeps its sheet.
std::optional<CornerTable> PointWriteLayer::metadata_corners() {
  const char* corners = GetMetadataItem("CORNERS");
  const char* variant = GetMetadataItem("VARIANT");
  if (corners == nullptr) return std::nullopt;
  std::optional<MapVariant> copied;
  if (variant != nullptr) {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const bool known = variant_option(variant, copied);
    CPLPopErrorHandler();
    if (!known || copied != variant_) return std::nullopt;
  }
  std::optional<CornerTable> table = parse_corners(variant_, corners);
  if (table) {
    for (const auto& [a, b] : *table) {
      if (!is_encodable(a) || !is_encodable(b)) return std::nullopt;
    }
  }
  return table;
}

std::optional<CornerTable> PointWriteLayer::final_corners(const std::optional<Ring>& sheet) {
  std::optional<CornerTable> corners;
  if (settings_.corners) {
    corners = parse_corners(variant_, *settings_.corners);
  } else if (sheet) {
    CornerTable table{};
    // The sheet's ring is X Y as the points are: longitude first in a geographic data base.
    const bool swap = variant_ == MapVariant::Geographic;
    for (std::size_t row = 0; row < 4; ++row) {
      const auto [x, y] = (*sheet)[row];
      table[row] = swap ? std::pair{y, x} : std::pair{x, y};
    }
    corners = table;
  } else if ((corners = metadata_corners())) {
  } else {
    // North-west, south-west, south-east, north-east of the points.
    OGREnvelope e = extent_;
    if (written_ == 0) e.MinX = e.MaxX = e.MinY = e.MaxY = 0;  // no points: zero corners
    const std::pair<double, double> xy[4] = {
        {e.MinX, e.MaxY}, {e.MinX, e.MinY}, {e.MaxX, e.MinY}, {e.MaxX, e.MaxY}};
    CornerTable table{};
    for (std::size_t row = 0; row < 4; ++row) {
      const auto [x, y] = xy[row];
      table[row] = variant_ == MapVariant::Geographic ? std::pair{y, x} : std::pair{x, y};
    }
    corners = table;
  }
  for (auto& [a, b] : *corners) {
    if (!is_encodable(a) || !is_encodable(b) ||
        (variant_ == MapVariant::Planar &&
         (!is_encodable(static_cast<float>(a)) || !is_encodable(static_cast<float>(b))))) {
      refuse("a corner " + real_text(is_encodable(a) ? b : a) +
             " cannot be stored (a value must be below 2^127 in magnitude)");
      return std::nullopt;
    }
    if (variant_ == MapVariant::Planar) {
      a = stored_planar(a);
      b = stored_planar(b);
    }
  }
  return corners;
}

double PointWriteLayer::stored_planar(double x) {
  return as_4_byte_real(x, largest_planar_change_);
}

bool PointWriteLayer::finish(const std::optional<Ring>& sheet) {
  if (finished_) return !failed_;
  if (failed_) {
    // Said again at the end, so that a run that went on past the error (ogr2ogr
    // -skipfailures) fails all the same.
    CPLError(CE_Failure, CPLE_AppDefined,
             "MapDB: %s: the data base is not written, after the error above",
             paths_.index.c_str());
    abandon();
    return false;
  }
  if (!fill_ && !open_files()) return false;
  const std::string title = final_title();
  const std::optional<CornerTable> corners = final_corners(sheet);
  if (!corners) return false;
  try {
    fill_->set_final_header(title, *corners);
    fill_->finish();
  } catch (const RuntimeError& e) {
    refuse(e.what());
    return false;
  }
  fill_.reset();
  if (!write_new_reference()) return false;
  const Placement placement{partial_, paths_, partial_reference_, lock_->index_length()};
  if (const std::string fault = put_files_in_place(placement); !fault.empty()) {
    refuse("the data base is not written: " + fault);
    return false;
  }
  partial_ = {};
  partial_reference_.clear();
  lock_->release();
  lock_.reset();
  finished_ = true;
  report_changes();
  return true;
}

bool PointWriteLayer::write_new_reference() {
  // A reference the source only assumed (a data base read without its datum) is not made a
  // fact here.
  if (srs_ == nullptr || !settings_.write_reference || GetMetadataItem("DATUM") != nullptr) {
    return true;
  }
  partial_reference_ = reference_path(paths_) + partial_.index.substr(paths_.index.size());
  if (!write_reference(partial_reference_, *srs_)) {
    refuse("cannot write the reference " + partial_reference_);
    return false;
  }
  return true;
}

void PointWriteLayer::report_changes() {
  const char* name = paths_.index.c_str();
  if (largest_planar_change_ > 0) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: planar values are stored as 4-byte reals; the largest change was %s", name,
             real_text(largest_planar_change_).c_str());
  }
  const std::pair<const char*, const std::optional<std::pair<double, float>>&> rounded[] = {
      {"identifiers", identifier_rounded_}, {"codes", code_rounded_}};
  for (const auto& [what, example] : rounded) {
    if (!example) continue;
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: %s are stored as 4-byte reals; some were rounded (%s became %s)", name,
             what, real_text(example->first).c_str(),
             real_text(static_cast<double>(example->second)).c_str());
  }
  if (outside_sheet_ > 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "MapDB: %s: %llu of %llu points lie outside the sheet",
             name, static_cast<unsigned long long>(outside_sheet_),
             static_cast<unsigned long long>(written_));
  }
  if (z_dropped_) {
    CPLError(CE_Warning, CPLE_AppDefined, "MapDB: %s: Z and M values are not stored", name);
  }
  if (title_lossy_) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: characters of the title that the PC character set lacks are stored "
             "as '?'",
             name);
  }
}

}  // namespace mapdb::gdal
