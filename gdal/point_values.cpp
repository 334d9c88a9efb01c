// The identifier and the code of a point written through GDAL: taken from numeric fields as
// they are, from text only when it is a decimal number, and refused with the feature, the
// field and the text otherwise, never stored as 0 or as the digits a text starts with.

#include <cctype>
#include <charconv>
#include <cstring>

#include "cpl_string.h"
#include "gdal/write_layers.h"

namespace mapdb::gdal {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Digits, at least one; advances past them.
bool digits(const char*& p) {
  const char* start = p;
  while (is_digit(*p)) ++p;
  return p != start;
}

// [+-] (digits [. digits?] | . digits) ([eE] [+-] digits)?
bool is_decimal(const char* p, const char* end) {
  if (*p == '+' || *p == '-') ++p;
  bool whole = digits(p);
  bool fraction = false;
  if (*p == '.') {
    ++p;
    fraction = digits(p);
  }
  if (!whole && !fraction) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!digits(p)) return false;
  }
  return p == end;
}

enum class FieldValue { Unset, Number, Refused };

// The number a field of the feature holds. The reason, naming the field and what it holds,
// when it holds no number.
FieldValue numeric_field(OGRFeature* feature, int index, const char* role, double& value,
                         std::string& reason) {
  if (index < 0 || !feature->IsFieldSetAndNotNull(index)) return FieldValue::Unset;
  const OGRFieldDefn* field = feature->GetFieldDefnRef(index);
  const std::string name = field->GetNameRef();
  switch (field->GetType()) {
    case OFTInteger:
      value = feature->GetFieldAsInteger(index);
      return FieldValue::Number;
    case OFTInteger64:
      value = static_cast<double>(feature->GetFieldAsInteger64(index));
      return FieldValue::Number;
    case OFTReal:
      value = feature->GetFieldAsDouble(index);
      return FieldValue::Number;
    case OFTString: {
      const char* text = feature->GetFieldAsString(index);
      if (const std::optional<double> number = decimal_number(text)) {
        value = *number;
        return FieldValue::Number;
      }
      reason = std::string("the ") + role + " field " + name + " holds \"" + text +
               "\", which is not a number";
      return FieldValue::Refused;
    }
    default:
      reason = std::string("the ") + role + " field " + name + " is a " +
               OGRFieldDefn::GetFieldTypeName(field->GetType()) + " field, not a number";
      return FieldValue::Refused;
  }
}

// The field named by the option, else the first of the usual names the layer has.
int field_index(OGRFeature* feature, const std::optional<std::string>& named,
                std::initializer_list<const char*> usual) {
  if (named) return feature->GetFieldIndex(named->c_str());
  for (const char* name : usual) {
    const int index = feature->GetFieldIndex(name);
    if (index >= 0) return index;
  }
  return -1;
}

}  // namespace

std::string PointWriteLayer::missing_field(OGRFeature* feature) const {
  const std::pair<const char*, const std::optional<std::string>&> named[] = {
      {"IDENTIFIER_FIELD", settings_.identifier_field}, {"CODE_FIELD", settings_.code_field}};
  for (const auto& [option, field] : named) {
    if (field && feature->GetFieldIndex(field->c_str()) < 0) {
      return std::string(option) + "=" + *field + ": the layer has no such field";
    }
  }
  return "";
}

std::optional<double> decimal_number(const char* text) {
  // Blanks around the number are no part of it; anything else is.
  while (*text == ' ' || *text == '\t') ++text;
  const char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (!is_decimal(text, end)) return std::nullopt;
  double value = 0;
  const char* start = *text == '+' ? text + 1 : text;
  const auto result = std::from_chars(start, end, value);
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return value;
}

bool PointWriteLayer::identifier_of(OGRFeature* feature, StoredPoint& point, std::string& reason) {
  const int index = field_index(feature, settings_.identifier_field, {"identifier", "id"});
  switch (numeric_field(feature, index, "identifier", point.identifier, reason)) {
    case FieldValue::Number:
      return true;
    case FieldValue::Refused:
      return false;
    case FieldValue::Unset:
      break;
  }
  // Without one, the feature ID, else the ordinal in the data base.
  point.identifier = feature->GetFID() != OGRNullFID ? static_cast<double>(feature->GetFID())
                                                     : static_cast<double>(points() + 1);
  return true;
}

bool PointWriteLayer::code_of(OGRFeature* feature, StoredPoint& point, std::string& reason) {
  // A constant CODE holds for every point; else the code field, "code" unless named.
  point.code = settings_.code.value_or(0.0);
  if (settings_.code) return true;
  const int index = field_index(feature, settings_.code_field, {"code"});
  return numeric_field(feature, index, "code", point.code, reason) != FieldValue::Refused;
}

}  // namespace mapdb::gdal
