// A data base opened as a GDAL dataset: its header read through the data base reader, the
// points both files hold, its reference, and its two layers.

#include <algorithm>

#include "cpl_string.h"
#include "gdal/driver_options.h"
#include "gdal/mapdb_gdal.h"
#include "gdal/reference_file.h"
#include "gdal/text_codec.h"
#include "gdal/vsi_file_system.h"
#include "mapdb/findings.h"
#include "mapdb/map_database_reader.h"

namespace mapdb::gdal {
namespace {

// The header, title and corners of a data base; its findings become warnings. Nullopt, with
// a GDAL error, when it cannot be read.
std::optional<DatabaseInfo> read_database(const DatabasePaths& paths,
                                          std::optional<MapVariant> variant) {
  // The reader lives only inside the try block, so what the layers need later is copied into
  // `database` before it closes.
  DatabaseInfo database;
  database.paths = paths;
  std::vector<std::string> findings;
  try {
    MapDatabaseReader reader(
        vsi_file_system(), paths.index, paths.coordinates, variant, [&](const Finding& finding) {
          // Findings of kind LeftOver are dropped at opening: they become neither a warning nor
          // the reason given in the error below.
          if (finding.kind == FindingKind::LeftOver) return;
          findings.push_back(finding_place(finding, paths.index, paths.coordinates));
        });
    if (!reader.points_readable()) {
      // The first finding kept is given as the reason; the others are not shown, since the open
      // fails here.
      CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: the points of %s cannot be read: %s",
               paths.index.c_str(), findings.empty() ? "" : findings.front().c_str());
      return std::nullopt;
    }
    database.variant = reader.variant();
    database.title = reader.title();
    database.corners = reader.corners();
    database.counted = static_cast<std::uint64_t>(reader.header().point_count);
  } catch (const DatabaseReadError& e) {
    // Only when the reader could not tell the variant does the message name the open option that
    // settles it.
    CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: %s%s", e.what(),
             e.failure() == ReadFailure::VariantUnknown ? "; give -oo VARIANT=GEO or XY" : "");
    return std::nullopt;
  } catch (const std::exception& e) {
    CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: %s: %s", paths.index.c_str(), e.what());
    return std::nullopt;
  }
  // Warnings wait until the header has been read in full, so a failed open gives its one error and
  // no warnings from here.
  for (const std::string& finding : findings) {
    CPLError(CE_Warning, CPLE_AppDefined, "MapDB: %s", finding.c_str());
  }
  return database;
}

// Points are offered as far as both files hold them; none past the end of a short file.
void count_available(DatabaseInfo& database) {
  // Integer division counts whole records only: a record cut short at the end of a file does not
  // count.
  const std::uint64_t index_records = file_length(database.paths.index) / kIndexRecordLength;
  const std::uint64_t coordinate_records =
      file_length(database.paths.coordinates) / coordinate_record_length(database.variant);
  // One index record and five coordinate records precede the points. The tests keep the unsigned
  // subtraction from wrapping to a huge count in a file shorter than that. For example, 1000
  // counted points with 901 index records and 1005 coordinate records give min(1000, 900, 1000) =
  // 900.
  database.available = std::min({database.counted, index_records > 0 ? index_records - 1 : 0,
                                 coordinate_records > 5 ? coordinate_records - 5 : 0});
  // Files longer than the header's count give no warning: the header's count is then the limit.
  if (database.available < database.counted) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s is incomplete: the header counts %llu points, the files hold %llu",
             database.paths.index.c_str(), static_cast<unsigned long long>(database.counted),
             static_cast<unsigned long long>(database.available));
  }
}

// Set on the dataset as well as on the point layer, so the note is seen whichever of them is
// asked.
constexpr const char* kAssumedDatum =
    "The data base does not record its datum: reported as WGS 84. Give the datum with the open "
    "option CRS (for example CRS=EPSG:4267).";

// TITLE, VARIANT and CORNERS, and the note on an assumed datum.
char** layer_metadata(const DatabaseInfo& database, ReferenceSource source) {
  // CSLSetNameValue makes the list from null and may move it as it grows, hence each result is
  // assigned back. The caller owns the list and frees it with CSLDestroy.
  char** metadata = nullptr;
  metadata = CSLSetNameValue(metadata, "TITLE", title_to_utf8(database.title).c_str());
  metadata = CSLSetNameValue(metadata, "VARIANT",
                             database.variant == MapVariant::Geographic ? "GEO" : "XY");
  metadata = CSLSetNameValue(metadata, "CORNERS",
                             corners_text(database.variant, database.corners).c_str());
  if (source == ReferenceSource::Assumed) {
    metadata = CSLSetNameValue(metadata, "DATUM", kAssumedDatum);
  }
  return metadata;
}

}  // namespace

// Each step that can fail comes before the dataset is allocated, so the early returns have no
// dataset to free.
MapDbDataset* MapDbDataset::open_for_reading(const DatabasePaths& paths, GDALOpenInfo* info) {
  std::optional<MapVariant> variant;
  // With no VARIANT given, `variant` stays empty and the reader is left to tell it from the files.
  if (!variant_option(CSLFetchNameValue(info->papszOpenOptions, "VARIANT"), variant)) {
    return nullptr;
  }
  std::optional<DatabaseInfo> database = read_database(paths, variant);
  if (!database) return nullptr;
  // Needs the variant and count read above, and must come before the layers are made, because the
  // point layer keeps its own copy of the information.
  count_available(*database);
  DatabaseReference reference;
  if (!reference_of(paths, database->variant, CSLFetchNameValue(info->papszOpenOptions, "CRS"),
                    reference)) {
    return nullptr;
  }

  auto* dataset = new MapDbDataset();
  dataset->paths_ = paths;
  dataset->writable_ = info->eAccess == GA_Update;
  dataset->opened_ = std::make_unique<DatabaseInfo>(*database);
  if (reference.source == ReferenceSource::Assumed) {
    dataset->SetMetadataItem("DATUM", kAssumedDatum);
  }
  // A copy of its own, because the reference itself is released at the end of this function.
  if (reference.source == ReferenceSource::Sidecar)
    dataset->kept_reference_ = reference.srs->Clone();
  char** metadata = layer_metadata(*database, reference.source);
  // Points first, sheet second: the two pointers set below rely on this order. They do not own the
  // layers; `layers_` does.
  dataset->layers_.push_back(make_point_layer(*database, reference.srs, metadata));
  dataset->layers_.push_back(make_sheet_layer(*database, reference.srs));
  dataset->read_points_ = dataset->layers_[0].get();
  dataset->read_sheet_ = dataset->layers_[1].get();
  // The list can go now, since the point layer's SetMetadata has copied it.
  CSLDestroy(metadata);
  // Gives up this function's hold only; the point layer's geometry field has taken its own
  // reference, so the object lives on there.
  if (reference.srs != nullptr) reference.srs->Release();
  return dataset;
}

}  // namespace mapdb::gdal
