// The creation options of a data base being written, and the layer every written layer is.

#include <algorithm>

#include "cpl_string.h"
#include "gdal/driver_options.h"
#include "gdal/text_codec.h"
#include "gdal/write_layers.h"
#include "mapdb/file_real.h"

namespace mapdb::gdal {
namespace {

// A value in the layer list wins even when it is empty: "TITLE=" there hides the dataset's title.
// Null comes back only when neither list has the name.
const char* option(char** layer, char** dataset, const char* name) {
  const char* value = CSLFetchNameValue(layer, name);
  return value != nullptr ? value : CSLFetchNameValue(dataset, name);
}

// The parsed table serves the check alone and is dropped; the settings keep the text as given.
bool corners_option(const char* corners, WriteSettings& settings) {
  const std::optional<CornerTable> table = parse_corners(MapVariant::Planar, corners);
  // The test of `table` comes first, so text that did not parse is never dereferenced. One number
  // out of range among the eight, such as 1e39, refuses the whole option.
  const bool fits = table && std::all_of(table->begin(), table->end(), [](const auto& pair) {
                      return is_encodable(pair.first) && is_encodable(pair.second);
                    });
  if (!fits) {
    CPLError(CE_Failure, CPLE_IllegalArg,
             "MapDB: CORNERS=%s: give four X Y pairs below 2^127 separated by commas "
             "(north-west, south-west, south-east, north-east)",
             corners);
    return false;
  }
  settings.corners = corners;
  return true;
}

// "0x10" and "nan" are refused by decimal_number, a number too large by is_encodable.
bool code_option(const char* code, WriteSettings& settings) {
  const std::optional<double> value = decimal_number(code);
  if (!value || !is_encodable(*value)) {
    CPLError(CE_Failure, CPLE_IllegalArg, "MapDB: CODE=%s: give a number below 2^127", code);
    return false;
  }
  settings.code = value;
  return true;
}

}  // namespace

// The first value refused ends the call, so a caller gets complete settings or none. An option not
// given leaves its optional empty, which keeps it distinct from one given as empty text.
std::optional<WriteSettings> write_settings(char** dataset_options, char** layer_options) {
  WriteSettings settings;
  const auto given = [&](const char* name) { return option(layer_options, dataset_options, name); };
  if (!variant_option(given("VARIANT"), settings.variant)) return std::nullopt;
  if (const char* title = given("TITLE")) settings.title = title;
  if (const char* corners = given("CORNERS"); corners && !corners_option(corners, settings)) {
    return std::nullopt;
  }
  if (const char* field = given("IDENTIFIER_FIELD")) settings.identifier_field = field;
  if (const char* field = given("CODE_FIELD")) settings.code_field = field;
  if (const char* code = given("CODE"); code && !code_option(code, settings)) return std::nullopt;
  // CPLTestBool takes NO, FALSE, OFF and 0 as false and any other text as true, so no value of PRJ
  // is an error.
  if (const char* prj = given("PRJ")) settings.write_reference = CPLTestBool(prj);
  return settings;
}

WriteOnlyLayer::WriteOnlyLayer(const std::string& name, OGRwkbGeometryType type)
    : definition_(new OGRFeatureDefn(name.c_str())) {
  SetDescription(definition_->GetName());
  // A new OGRFeatureDefn starts with a count of zero. This reference is the layer's own, given
  // back by Release in the destructor; a feature still holding the definition keeps it alive past
  // the layer.
  definition_->Reference();
  definition_->SetGeomType(type);
}

WriteOnlyLayer::~WriteOnlyLayer() {
  definition_->Release();
}

int WriteOnlyLayer::TestCapability(const char* capability) {
  return EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCCreateField) ||
         EQUAL(capability, OLCStringsAsUTF8);
}

OGRErr WriteOnlyLayer::CreateField(OGRFieldDefn* field, int) {
  // AddFieldDefn copies the field, so the caller keeps its own.
  definition_->AddFieldDefn(field);
  return OGRERR_NONE;
}

}  // namespace mapdb::gdal
