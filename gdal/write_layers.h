#pragma once
// Writing a data base from a GDAL point layer: the points through the data base fill the
// builders use, so the files come out byte for byte as a builder would write them, into
// files of passing names renamed over the data base's own only when every point is in.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  bool write_reference = true;
};
// Nullopt, with a GDAL error, when an option has a value it does not take.
std::optional<WriteSettings> write_settings(char** dataset_options, char** layer_options);

// A layer that is written and never read; it takes every field it is given.
class WriteOnlyLayer : public OGRLayer {
 public:
  WriteOnlyLayer(const std::string& name, OGRwkbGeometryType type);
  ~WriteOnlyLayer() override;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  // The features written so far.
  GIntBig GetFeatureCount(int) override { return features_; }
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }
  int TestCapability(const char* capability) override;
  OGRErr CreateField(OGRFieldDefn* field, int approx_ok) override;

 protected:
  OGRFeatureDefn* definition_;
  GIntBig features_ = 0;
};

// The corners as X Y pairs of a sheet's ring.
using Ring = std::array<std::pair<double, double>, 4>;

class PointWriteLayer final : public WriteOnlyLayer {
 public:
  PointWriteLayer(const std::string& name, const OGRSpatialReference* srs, OGRwkbGeometryType type,
                  WriteSettings settings, DatabasePaths paths);
  ~PointWriteLayer() override;

  // A point the data base cannot hold is refused with a GDAL error naming the feature; the
  // others are written all the same.
  OGRErr ICreateFeature(OGRFeature* feature) override;
  GIntBig GetFeatureCount(int) override { return static_cast<GIntBig>(points()); }

  // The final header, the files closed and put in place. `sheet` gives corners when the
  // source had a sheet layer. False, with a GDAL error, when the data base is not written;
  // nothing of it is left behind then.
  bool finish(const std::optional<Ring>& sheet);
  // Nothing written is kept: the partial files are removed.
  void abandon() noexcept;
  // A transaction: the points of the features given meanwhile wait, and are written when it
  // is committed (false, with a GDAL error, when that fails) or thrown away when it is rolled
  // back.
  void begin_transaction() noexcept { in_transaction_ = true; }
  bool commit_transaction();
  void rollback_transaction() noexcept;
  // Whether the last thing the layer was given was a rollback (or a transaction is still
  // open): a dataset closed then was stopped on an error.
  bool stopped() const noexcept { return !failed_ && (in_transaction_ || rolled_back_last_); }
  bool stopped_in_transaction() const noexcept { return in_transaction_; }
  // The points written and waiting in the transaction.
  std::uint64_t points() const noexcept { return written_ + waiting_.size(); }
  std::uint64_t written() const noexcept { return written_; }
  // Whether a data base that stands under the name when the lock is taken is written over
  // (a data base opened for update); a new one is refused when another writer made one
  // meanwhile.
  void set_may_replace(bool may) noexcept { may_replace_ = may; }

 private:
  // A point as it will be stored.
  struct StoredPoint {
    double latitude_or_x = 0;
    double longitude_or_y = 0;
    double identifier = 0;
    double code = 0;
    double planar_change = 0;  // what storing as 4-byte reals changed
  };
  // The point a feature gives; nullopt, with the reason, when it cannot be stored.
  std::optional<StoredPoint> point_of(OGRFeature* feature, std::string& reason);
  bool geometry_of(OGRFeature* feature, StoredPoint& point, std::string& reason);
  bool identifier_of(OGRFeature* feature, StoredPoint& point, std::string& reason);
  bool code_of(OGRFeature* feature, StoredPoint& point, std::string& reason);
  // The option naming a field the feature lacks, in words; "" when there is none.
  std::string missing_field(OGRFeature* feature) const;
  OGRErr store(const StoredPoint& point);
  // The sheet a point should lie on, when the corners are known before the points.
  const std::optional<CornerTable>& early_corners();
  void note_outside_sheet(const StoredPoint& point);

  bool open_files();
  std::string final_title();
  std::optional<CornerTable> final_corners(const std::optional<Ring>& sheet);
  std::optional<CornerTable> metadata_corners();
  // The value as a planar data base stores it, the change noted.
  double stored_planar(double x);
  // Refuses the data base: a GDAL error, and every file written so far removed.
  OGRErr refuse(const std::string& message);
  // Refuses one feature: a GDAL error naming it; the data base goes on.
  OGRErr refuse_feature(const std::string& which, const std::string& reason);
  // Writes the reference the data base is to have beside the new files; false, with a
  // GDAL error, when that fails.
  bool write_new_reference();
  void report_changes();
  void remove_partial_files() noexcept;

  WriteSettings settings_;
  DatabasePaths paths_;
  DatabasePaths partial_;
  std::string partial_reference_;
  std::unique_ptr<class NameLock> lock_;
  bool may_replace_ = false;
  MapVariant variant_;
  OGRSpatialReference* srs_ = nullptr;
  Channels channels_;
  std::unique_ptr<FillSession> fill_;
  bool failed_ = false;
  bool finished_ = false;
  std::uint64_t offered_ = 0;
  std::uint64_t written_ = 0;
  OGREnvelope extent_;
  std::optional<std::optional<CornerTable>> early_corners_;
  OGREnvelope sheet_box_;
  std::uint64_t outside_sheet_ = 0;
  double largest_planar_change_ = 0.0;
  std::optional<std::pair<double, float>> identifier_rounded_;
  std::optional<std::pair<double, float>> code_rounded_;
  bool z_dropped_ = false;
  bool title_lossy_ = false;
  bool in_transaction_ = false;
  bool rolled_back_last_ = false;
  bool said_abandoned_ = false;
  std::vector<StoredPoint> waiting_;  // the points of the open transaction
};

// A polygon layer named "sheet" (as the read side offers it): its one polygon gives the
// corners, the first four points of its outer ring in their order.
class SheetWriteLayer final : public WriteOnlyLayer {
 public:
  explicit SheetWriteLayer(const std::string& name) : WriteOnlyLayer(name, wkbPolygon) {}

  OGRErr ICreateFeature(OGRFeature* feature) override;

  // The corners as X Y pairs of the ring, once a polygon was written.
  const std::optional<Ring>& ring() const noexcept { return ring_; }

 private:
  std::optional<Ring> ring_;
};

// Whether a layer of that name and type is the sheet of a data base being written.
bool is_sheet_layer(const char* name, OGRwkbGeometryType type);

// The value of a numeric field as text gives it: a decimal number, nothing else (no letters,
// no hexadecimal, no NaN or infinity). Nullopt when the text is not one.
std::optional<double> decimal_number(const char* text);

// The value as a 4-byte real, the largest change so far updated.
double as_4_byte_real(double x, double& largest_change);

// The new files of a data base, written completely under passing names, and the data base
// they replace.
struct Placement {
  DatabasePaths partial;               // NAME.NDX.partN, NAME.LSF.partN
  DatabasePaths final_paths;           // NAME.NDX, NAME.LSF
  std::string partial_reference;       // the new NAME.prj written as NAME.prj.partN, or ""
  std::uint64_t old_index_length = 0;  // 0: no data base stands under the name
};
// Puts the new files in place of the data base's (see file_placement.cpp for the order).
// "" when they stand; else what failed, with the old files put back.
std::string put_files_in_place(const Placement& placement);

}  // namespace mapdb::gdal
