#pragma once
// Writing a data base from a GDAL point layer: the points through the data base fill the
// builders use, so the files come out byte for byte as a builder would write them, into
// files of passing names renamed over the data base's own only when every point is in.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "gdal/mapdb_gdal.h"
#include "mapdb/fill_session.h"
#include "services/files/channels.h"

namespace mapdb::gdal {

// The creation options, those of the layer over those of the dataset.
struct WriteSettings {
  std::optional<MapVariant> variant;
  std::optional<std::string> title;
  std::optional<std::string> corners;
  std::optional<std::string> identifier_field;
  std::optional<std::string> code_field;
  std::optional<double> code;
};
// Nullopt, with a GDAL error, when an option has a value it does not take.
std::optional<WriteSettings> write_settings(char** dataset_options, char** layer_options);

// A layer that is written and never read; it takes every field it is given.
class WriteOnlyLayer : public OGRLayer {
 public:
  WriteOnlyLayer(const std::string& name, OGRwkbGeometryType type);
  ~WriteOnlyLayer() override;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }
  int TestCapability(const char* capability) override;
  OGRErr CreateField(OGRFieldDefn* field, int approx_ok) override;

 protected:
  OGRFeatureDefn* definition_;
};

class PointWriteLayer final : public WriteOnlyLayer {
 public:
  PointWriteLayer(const std::string& name, const OGRSpatialReference* srs, OGRwkbGeometryType type,
                  WriteSettings settings, DatabasePaths paths);
  ~PointWriteLayer() override;

  OGRErr ICreateFeature(OGRFeature* feature) override;

  // The corners as X Y pairs of a sheet's ring.
  using Ring = std::array<std::pair<double, double>, 4>;
  // The final header, the files closed and put in place. `sheet` gives corners when the
  // source had a sheet layer. False, with a GDAL error, when the data base is not written;
  // nothing of it is left behind then.
  bool finish(const std::optional<Ring>& sheet);
  // Nothing written is kept: the partial files are removed.
  void abandon() noexcept;

 private:
  bool open_files();
  std::string final_title();
  std::optional<CornerTable> final_corners(const std::optional<Ring>& sheet);
  // The value as a planar data base stores it, the change noted.
  double stored_planar(double x);
  // Refuses the data base: a GDAL error, and every file written so far removed.
  OGRErr refuse(const std::string& message);
  void remove_partial_files() noexcept;
  // The value of a numeric field of the feature, if it has that field set.
  std::optional<double> field_value(OGRFeature* feature, const std::optional<std::string>& name,
                                    const char* const* fallbacks);

  WriteSettings settings_;
  DatabasePaths paths_;
  DatabasePaths partial_;
  MapVariant variant_;
  bool x_is_longitude_ = true;
  Channels channels_;
  std::unique_ptr<FillSession> fill_;
  bool failed_ = false;
  bool finished_ = false;
  std::uint64_t written_ = 0;
  OGREnvelope extent_;
  double largest_planar_change_ = 0.0;
  bool identifier_changed_ = false;
  bool z_dropped_ = false;
  bool title_lossy_ = false;
};

// A polygon layer named "sheet" (as the read side offers it): its one polygon gives the
// corners, the first four points of its outer ring in their order.
class SheetWriteLayer final : public WriteOnlyLayer {
 public:
  explicit SheetWriteLayer(const std::string& name) : WriteOnlyLayer(name, wkbPolygon) {}

  OGRErr ICreateFeature(OGRFeature* feature) override;

  // The corners as X Y pairs of the ring, once a polygon was written.
  const std::optional<PointWriteLayer::Ring>& ring() const noexcept { return ring_; }
  bool failed() const noexcept { return failed_; }

 private:
  std::optional<PointWriteLayer::Ring> ring_;
  bool failed_ = false;
};

// Whether a layer of that name and type is the sheet of a data base being written.
bool is_sheet_layer(const char* name, OGRwkbGeometryType type);

}  // namespace mapdb::gdal
