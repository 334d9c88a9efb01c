/*
 * Checks the creation options and writes a point layer as a new data base. The first point
 * accepted by ICreateFeature makes open_files create partial files beside the final names, and
 * later points are appended to them. finish supplies the title and corners, which are not settled
 * until then, and renames the files into place. A failure in the point layer goes through refuse,
 * which marks the layer failed and removes the partial files. SheetWriteLayer collects a ring of
 * the type that finish accepts as the source of the corners.
 */
#include "gdal/write_layers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal/text_codec.h"
#include "mapdb/coordinates.h"
#include "mapdb/database_name.h"
#include "mapdb/file_real.h"
#include "mapdb/real_text.h"
#include "services/errors/runtime_error.h"
#include "services/files/file_system.h"

namespace mapdb::gdal {
namespace {

// The largest point count: the last coordinate record, after the five header records, must
// stay exact as a 4-byte real. The fill refuses a point past it too, told here in words.
constexpr auto kMostPoints = static_cast<std::uint64_t>(kLastExactRecordNumber) - 5;
// The message in ICreateFeature spells this number out; the assertion stops the build if the
// constant and the words part ways.
static_assert(kMostPoints == 16777211);

// A layer option wins over a dataset option of the same name. The result points into the option
// list and is null when neither has it.
const char* option(char** layer, char** dataset, const char* name) {
  const char* value = CSLFetchNameValue(layer, name);
  return value != nullptr ? value : CSLFetchNameValue(dataset, name);
}

// The whole text must be the number: "12" passes, while "12abc", " 12" and an empty text give
// nullopt. The caller checks the range.
std::optional<double> number(const char* text) {
  double value = 0;
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return value;
}

// Whether the first axis of the data is the longitude (the usual GIS order), for a
// geographic reference.
bool first_axis_is_longitude(const OGRSpatialReference& srs) {
  // The mapping gives, for each data axis, the number of the reference's axis counted from 1,
  // negative when reversed. For a latitude-first reference in traditional order it is {2, 1}: the
  // first data axis is axis 2, which points east, so the answer is true. With {1, 2} it is north,
  // so false.
  const std::vector<int>& mapping = srs.GetDataAxisToSRSAxisMapping();
  if (mapping.empty()) return true;
  OGRAxisOrientation orientation = OAO_Other;
  srs.GetAxis(nullptr, std::abs(mapping[0]) - 1, &orientation);
  return orientation != OAO_North && orientation != OAO_South;
}

std::string feature_name(OGRFeature* feature, std::uint64_t ordinal) {
  if (feature->GetFID() != OGRNullFID) {
    return "feature " + std::to_string(feature->GetFID());
  }
  return "point " + std::to_string(ordinal);
}

}  // namespace

// Options not given stay unset, so the layer can tell a missing one from an empty or zero one. The
// first bad option ends the reading with nullopt.
std::optional<WriteSettings> write_settings(char** dataset_options, char** layer_options) {
  WriteSettings settings;
  if (!variant_option(option(layer_options, dataset_options, "VARIANT"), settings.variant)) {
    return std::nullopt;
  }
  if (const char* title = option(layer_options, dataset_options, "TITLE")) settings.title = title;
  if (const char* corners = option(layer_options, dataset_options, "CORNERS")) {
    // The variant may still depend on the layer's reference, so the text is read as planar just to
    // check it. The order within a pair does not matter to a range check; final_corners reads the
    // text again with the real variant.
    const std::optional<CornerTable> table = parse_corners(MapVariant::Planar, corners);
    const bool fits = table && std::all_of(table->begin(), table->end(), [](const auto& pair) {
                        return is_encodable(pair.first) && is_encodable(pair.second);
                      });
    if (!fits) {
      CPLError(CE_Failure, CPLE_IllegalArg,
               "MapDB: CORNERS=%s: give four X Y pairs below 2^127 separated by commas "
               "(north-west, south-west, south-east, north-east)",
               corners);
      return std::nullopt;
    }
    settings.corners = corners;
  }
  if (const char* field = option(layer_options, dataset_options, "IDENTIFIER_FIELD")) {
    settings.identifier_field = field;
  }
  if (const char* field = option(layer_options, dataset_options, "CODE_FIELD")) {
    settings.code_field = field;
  }
  if (const char* code = option(layer_options, dataset_options, "CODE")) {
    const std::optional<double> value = number(code);
    if (!value || !is_encodable(*value)) {
      CPLError(CE_Failure, CPLE_IllegalArg, "MapDB: CODE=%s: give a number below 2^127", code);
      return std::nullopt;
    }
    settings.code = value;
  }
  return settings;
}

WriteOnlyLayer::WriteOnlyLayer(const std::string& name, OGRwkbGeometryType type)
    : definition_(new OGRFeatureDefn(name.c_str())) {
  SetDescription(definition_->GetName());
  // The layer's own hold on the definition, given up in the destructor; without it the count would
  // start at zero.
  definition_->Reference();
  definition_->SetGeomType(type);
}

WriteOnlyLayer::~WriteOnlyLayer() {
  definition_->Release();
}

int WriteOnlyLayer::TestCapability(const char* capability) {
  return EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCCreateField);
}

// A field of whatever type is accepted, since points look up the ones they need by name; the
// others are not stored. AddFieldDefn copies the definition, so the caller keeps its own.
OGRErr WriteOnlyLayer::CreateField(OGRFieldDefn* field, int) {
  definition_->AddFieldDefn(field);
  return OGRERR_NONE;
}

PointWriteLayer::PointWriteLayer(const std::string& name, const OGRSpatialReference* srs,
                                 OGRwkbGeometryType type, WriteSettings settings,
                                 DatabasePaths paths)
    : WriteOnlyLayer(name, type), settings_(std::move(settings)), paths_(std::move(paths)) {
  // GeoPackage gives a layer without a reference one of these two, which mean none.
  const char* srs_name = srs != nullptr ? srs->GetName() : nullptr;
  // Dropped before the tests below, since the geographic one of the two would otherwise make the
  // data base geographic.
  if (srs_name != nullptr &&
      (EQUAL(srs_name, "Undefined geographic SRS") || EQUAL(srs_name, "Undefined Cartesian SRS"))) {
    srs = nullptr;
  }
  const bool geographic = srs != nullptr && srs->IsGeographic();
  // A VARIANT option outranks the reference; without either the data base is planar.
  variant_ = settings_.variant.value_or(geographic ? MapVariant::Geographic : MapVariant::Planar);
  if (srs != nullptr) {
    // The geometry field takes its own reference to the clone, so the one that came from Clone is
    // released here.
    OGRSpatialReference* own = srs->Clone();
    definition_->GetGeomFieldDefn(0)->SetSpatialRef(own);
    own->Release();
    if (geographic) x_is_longitude_ = first_axis_is_longitude(*srs);
  }
}

PointWriteLayer::~PointWriteLayer() {
  // A layer destroyed before finish has succeeded leaves no data base: its partial files go with
  // it.
  if (!finished_) abandon();
}

// A field named by an option is looked up alone. Otherwise the first fallback the layer has is
// used, even when its value is null in this feature: with both "identifier" and "id" present, a
// null "identifier" gives nullopt and "id" is not consulted.
std::optional<double> PointWriteLayer::field_value(OGRFeature* feature,
                                                   const std::optional<std::string>& name,
                                                   const char* const* fallbacks) {
  int index = -1;
  if (name) {
    index = feature->GetFieldIndex(name->c_str());
  } else {
    for (const char* const* fallback = fallbacks; *fallback != nullptr && index < 0; ++fallback) {
      index = feature->GetFieldIndex(*fallback);
    }
  }
  if (index < 0 || !feature->IsFieldSetAndNotNull(index)) return std::nullopt;
  return feature->GetFieldAsDouble(index);
}

// Rounds to a 4-byte real and remembers the largest change for the warning in finish: 16777217
// becomes 16777216, a change of 1. A value that rounds to infinity is left out of that record.
double PointWriteLayer::stored_planar(double x) {
  const double stored = static_cast<float>(x);
  if (std::isfinite(stored)) {
    largest_planar_change_ = std::max(largest_planar_change_, std::fabs(stored - x));
  }
  return stored;
}

// One refusal ends the whole layer: failed_ makes later features and finish fail too. It returns
// the failure code so that callers can report and leave in one statement.
OGRErr PointWriteLayer::refuse(const std::string& message) {
  CPLError(CE_Failure, CPLE_AppDefined, "MapDB: %s: %s", paths_.index.c_str(), message.c_str());
  failed_ = true;
  abandon();
  return OGRERR_FAILURE;
}

// The channels are closed and the session dropped before the names are removed. The destructor
// calls this, hence noexcept.
void PointWriteLayer::abandon() noexcept {
  channels_.close_quietly({kIndexChannel, kCoordinateChannel});
  fill_.reset();
  remove_partial_files();
}

void PointWriteLayer::remove_partial_files() noexcept {
  if (!partial_.index.empty()) VSIUnlink(partial_.index.c_str());
  if (!partial_.coordinates.empty()) VSIUnlink(partial_.coordinates.c_str());
  // Empty names mean there is nothing to remove, so a second call does no harm.
  partial_ = {};
}

// Runs once, at the first accepted point or in finish when there was none. On failure it has
// already called refuse, so callers just return.
bool PointWriteLayer::open_files() {
  // Fresh files beside the data base, so that a rename puts them in place; names taken by
  // someone else are passed over.
  FileSystem& files = posix_file_system();
  // Tries .part0 to .part999 and stops as soon as both names of a pair have been created.
  for (int attempt = 0; attempt < 1000 && partial_.index.empty(); ++attempt) {
    const std::string suffix = ".part" + std::to_string(attempt);
    const DatabasePaths names{paths_.index + suffix, paths_.coordinates + suffix};
    try {
      // Creating the file and closing it reserves the name; CreateNew fails with EEXIST when the
      // name is taken.
      files.close(files.open(names.index, OpenMode::CreateNew));
    } catch (const OsError& error) {
      if (error.code == EEXIST) continue;
      refuse(std::string("cannot create ") + names.index + ": " + std::strerror(error.code));
      return false;
    }
    try {
      files.close(files.open(names.coordinates, OpenMode::CreateNew));
    } catch (const OsError& error) {
      // partial_ is not set yet, so abandon would not know of this index file; it must be removed
      // here before the next attempt or the refusal.
      VSIUnlink(names.index.c_str());
      if (error.code == EEXIST) continue;
      refuse(std::string("cannot create ") + names.coordinates + ": " + std::strerror(error.code));
      return false;
    }
    // From here on abandon removes both files.
    partial_ = names;
  }
  if (partial_.index.empty()) {
    refuse("no free name for the files being written");
    return false;
  }
  try {
    fill_ = std::make_unique<FillSession>(channels_, files, variant_);
    fill_->open(DatabaseName{paths_.index, partial_.index, partial_.coordinates});
    // A blank title of full length and zero corners stand in for the header, whose real values
    // finish sets after the last point.
    fill_->start(std::string(title_length(variant_), ' '), CornerTable{});
  } catch (const RuntimeError& e) {
    refuse(e.what());
    return false;
  }
  return true;
}

// The checks of a point come before open_files, so a first feature that is refused creates no
// file.
OGRErr PointWriteLayer::ICreateFeature(OGRFeature* feature) {
  // The cause was reported when the layer failed, so no further error is raised for the features
  // that follow.
  if (failed_ || finished_) return OGRERR_FAILURE;
  const OGRGeometry* geometry = feature->GetGeometryRef();
  const std::string which = feature_name(feature, written_ + 1);
  if (geometry == nullptr || wkbFlatten(geometry->getGeometryType()) != wkbPoint ||
      geometry->IsEmpty()) {
    return refuse(which + " has " +
                  (geometry == nullptr ? std::string("no geometry")
                                       : std::string("a ") + geometry->getGeometryName() +
                                             (geometry->IsEmpty() ? " that is empty" : "")) +
                  ": a map data base holds points only");
  }
  // written_ counts the points already stored: point 16,777,211 is accepted and the next one
  // refused.
  if (written_ >= kMostPoints) {
    return refuse("more than 16,777,211 points: a map data base holds no more");
  }
  const auto* point = geometry->toPoint();
  if (point->Is3D() || point->IsMeasured()) z_dropped_ = true;
  const double x = point->getX();
  const double y = point->getY();
  double a = x;
  double b = y;
  // The pair is latitude first in a geographic data base: X 10, Y 50 becomes a = 50, b = 10. Data
  // that already has the latitude first is left as it is.
  if (variant_ == MapVariant::Geographic && x_is_longitude_) std::swap(a, b);

  static const char* const kIdentifierFields[] = {"identifier", "id", nullptr};
  static const char* const kCodeFields[] = {"code", nullptr};
  // A named field that the layer lacks is an error, while one that exists but is null here falls
  // through to the defaults below.
  if (settings_.identifier_field &&
      feature->GetFieldIndex(settings_.identifier_field->c_str()) < 0) {
    return refuse("IDENTIFIER_FIELD=" + *settings_.identifier_field +
                  ": the layer has no such field");
  }
  if (settings_.code_field && feature->GetFieldIndex(settings_.code_field->c_str()) < 0) {
    return refuse("CODE_FIELD=" + *settings_.code_field + ": the layer has no such field");
  }
  // The identifier comes from the field, else the FID, else the point's place counted from 1.
  double identifier = static_cast<double>(written_ + 1);
  if (const auto value = field_value(feature, settings_.identifier_field, kIdentifierFields)) {
    identifier = *value;
  } else if (feature->GetFID() != OGRNullFID) {
    identifier = static_cast<double>(feature->GetFID());
  }
  // A constant CODE holds for every point; else the code field, "code" unless named.
  double code = settings_.code.value_or(0.0);
  // Testing the option and not its value lets CODE=0 override the field. A missing or null field
  // gives 0.
  if (!settings_.code) {
    code = field_value(feature, settings_.code_field, kCodeFields).value_or(code);
  }

  // Checked as given, before rounding, so that the message shows the user's own value.
  const std::pair<const char*, double> values[] = {
      {"X", x}, {"Y", y}, {"identifier", identifier}, {"code", code}};
  for (const auto& [name, value] : values) {
    if (!is_encodable(value)) {
      return refuse(which + ": the " + name + " " + real_text(value) +
                    " cannot be stored (a value must be below 2^127 in magnitude)");
    }
  }
  // Rounded before the extent is merged below, so corners derived from the points agree with what
  // is stored.
  if (variant_ == MapVariant::Planar) {
    a = stored_planar(a);
    b = stored_planar(b);
  }
  const float stored_identifier = static_cast<float>(identifier);
  // The comparison is made in double precision, so 16777217 stored as 16777216 is noticed.
  if (stored_identifier != identifier) identifier_changed_ = true;
  if (!fill_ && !open_files()) return OGRERR_FAILURE;
  try {
    fill_->append_point(a, b, static_cast<float>(code), stored_identifier);
  } catch (const RuntimeError& e) {
    // The check above sees the unrounded value; one just below 2^127 passes it and can still round
    // up to 2^127 as a 4-byte real.
    if (e.number() == err::kOverflow) {
      return refuse(which + ": a value rounds to 2^127, which the format cannot hold");
    }
    return refuse(e.what());
  }
  // Counted once the append has succeeded, because the count gives the next point its default
  // identifier.
  ++written_;
  extent_.Merge(drawing_x(variant_, a, b), drawing_y(variant_, a, b));
  return OGRERR_NONE;
}

// The TITLE option comes first, then the layer's TITLE metadata, then the layer name. An option
// given as empty still counts and makes a blank title. Metadata is read at finish, so it may be
// set after the points.
std::string PointWriteLayer::final_title() {
  std::string text = settings_.title.value_or("");
  if (!settings_.title) {
    const char* copied = GetMetadataItem("TITLE");
    text = copied != nullptr ? copied : definition_->GetName();
  }
  return title_from_utf8(text, variant_, title_lossy_);
}

// The CORNERS option outranks the sheet, and the sheet outranks the extent of the points. A
// nullopt means that refuse has already been called.
std::optional<CornerTable> PointWriteLayer::final_corners(const std::optional<Ring>& sheet) {
  std::optional<CornerTable> corners;
  if (settings_.corners) {
    // write_settings has parsed this same text, so the result is taken to hold a table when it is
    // dereferenced below.
    corners = parse_corners(variant_, *settings_.corners);
  } else if (sheet) {
    CornerTable table{};
    // The sheet's ring is in the axis order of the points.
    const bool swap = variant_ == MapVariant::Geographic && x_is_longitude_;
    for (std::size_t row = 0; row < 4; ++row) {
      const auto [x, y] = (*sheet)[row];
      table[row] = swap ? std::pair{y, x} : std::pair{x, y};
    }
    corners = table;
  } else {
    // Corners copied with a layer's metadata are not taken: they would not follow a
    // reprojection of the points. A sheet layer does.
    // North-west, south-west, south-east, north-east of the points.
    OGREnvelope e = extent_;
    // An envelope without points has infinite bounds, which cannot serve as corners.
    if (written_ == 0) e.MinX = e.MaxX = e.MinY = e.MaxY = 0;  // no points: zero corners
    // Points at (0, 0) and (10, 5) give the rows (0, 5), (0, 0), (10, 0) and (10, 5).
    const std::pair<double, double> xy[4] = {
        {e.MinX, e.MaxY}, {e.MinX, e.MinY}, {e.MaxX, e.MinY}, {e.MaxX, e.MaxY}};
    CornerTable table{};
    for (std::size_t row = 0; row < 4; ++row) {
      const auto [x, y] = xy[row];
      // The extent was built with drawing_x and drawing_y, so X is the longitude here whatever the
      // axis order of the input; the swap depends on the variant alone.
      table[row] = variant_ == MapVariant::Geographic ? std::pair{y, x} : std::pair{x, y};
    }
    corners = table;
  }
  // Corners from all three sources pass the same range check and, when planar, the same rounding,
  // which also counts towards the warning about changed values.
  for (auto& [a, b] : *corners) {
    if (!is_encodable(a) || !is_encodable(b)) {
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

// Completes the data base; a repeated call after success does nothing and returns true. After a
// refused point it returns false and puts nothing in place.
bool PointWriteLayer::finish(const std::optional<Ring>& sheet) {
  if (finished_) return !failed_;
  if (failed_) {
    abandon();
    return false;
  }
  // A layer without points still makes a data base, so the files are opened here if no point did
  // so.
  if (!fill_ && !open_files()) return false;
  // Title and corners come before the warnings below because working them out can set title_lossy_
  // and largest_planar_change_.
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
  // The session has finished both files before they are renamed, and the index is renamed only if
  // the coordinates were.
  if (VSIRename(partial_.coordinates.c_str(), paths_.coordinates.c_str()) != 0 ||
      VSIRename(partial_.index.c_str(), paths_.index.c_str()) != 0) {
    refuse(std::string("cannot put the data base in place: ") + std::strerror(errno));
    return false;
  }
  // The partial names no longer exist; clearing them leaves nothing for a later clean-up to
  // remove.
  partial_ = {};
  finished_ = true;
  // The warnings sum up the whole layer, one for each kind of loss, and are given only once the
  // data base is in place.
  if (largest_planar_change_ > 0) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: planar values are stored as 4-byte reals; the largest change was %s",
             paths_.index.c_str(), real_text(largest_planar_change_).c_str());
  }
  if (identifier_changed_) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: identifiers are stored as 4-byte reals; some were rounded",
             paths_.index.c_str());
  }
  if (z_dropped_) {
    CPLError(CE_Warning, CPLE_AppDefined, "MapDB: %s: Z and M values are not stored",
             paths_.index.c_str());
  }
  if (title_lossy_) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: characters of the title that the PC character set lacks are stored "
             "as '?'",
             paths_.index.c_str());
  }
  return true;
}

bool is_sheet_layer(const char* name, OGRwkbGeometryType type) {
  // Flattening makes the 3D and measured polygon types compare equal to the plain ones.
  const OGRwkbGeometryType flat = wkbFlatten(type);
  return EQUAL(name, "sheet") && (flat == wkbPolygon || flat == wkbMultiPolygon);
}

OGRErr SheetWriteLayer::ICreateFeature(OGRFeature* feature) {
  const OGRGeometry* geometry = feature->GetGeometryRef();
  const OGRPolygon* polygon = nullptr;
  if (geometry != nullptr && wkbFlatten(geometry->getGeometryType()) == wkbPolygon) {
    polygon = geometry->toPolygon();
  } else if (geometry != nullptr && wkbFlatten(geometry->getGeometryType()) == wkbMultiPolygon &&
             geometry->toMultiPolygon()->getNumGeometries() == 1) {
    polygon = geometry->toMultiPolygon()->getGeometryRef(0);
  }
  const OGRLinearRing* ring = polygon != nullptr ? polygon->getExteriorRing() : nullptr;
  std::string fault;
  // A second polygon is refused whatever its shape; the ring already taken stays.
  if (ring_) {
    fault = "a sheet holds one polygon";
  } else if (ring == nullptr || ring->getNumPoints() < 4) {
    fault = "the sheet must be a polygon of four corners";
  }
  if (!fault.empty()) {
    CPLError(CE_Failure, CPLE_AppDefined, "MapDB: %s", fault.c_str());
    // Remembered beyond this call, so the failure is not lost if the caller ignores the return
    // value.
    failed_ = true;
    return OGRERR_FAILURE;
  }
  PointWriteLayer::Ring corners{};
  // The coordinates are copied as plain numbers, so nothing refers to the feature after the call.
  // They stay in the feature's axis order; final_corners swaps them where needed.
  for (int i = 0; i < 4; ++i) corners[i] = {ring->getX(i), ring->getY(i)};
  ring_ = corners;
  return OGRERR_NONE;
}

}  // namespace mapdb::gdal
