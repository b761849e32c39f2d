#pragma once

#include <ostream>
#include <variant>

#include "models/parameter/adv_patch_data.h"
#include "models/parameter/parameter_change.h"

// Readable failure messages: records print their class, type and field bytes.
namespace parameter {

inline void PrintTo(const ParameterChange& change, std::ostream* out) {
  *out << change.parameterType() << " " << toString(change.data()) << " [";
  for (const int b : build(change.data())) *out << " " << b;
  *out << " ]";
}

inline void PrintTo(const AdvPatchDataDump& dump, std::ostream* out) {
  *out << dump.type() << " " << toString(dump.data());
  if (const auto pad = soundPadNumber(dump.data())) *out << " pad " << *pad;
}

}  // namespace parameter
