// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

/// One integer setting of a track with its default and range. The stored value is never clamped;
/// every read is, so relative changes accumulate beyond a bound ("V127 V+10 V-5" reads 127 thrice).
/// The read value is kept beside it: notes read several settings each, changes are rare.
class TValueMemory {
 public:
  int32_t Default = 0;

  /// Sets the range and default, then Reset.
  void SetRange(int32_t min, int32_t max, int32_t defaultValue) {
    min_ = min;
    max_ = max;
    Default = defaultValue;
    Reset();
  }
  int Reset() { return SetValue(Default); }
  int SetValue(int64_t value) {
    stored_ = value;
    value_ = static_cast<int32_t>(std::clamp<int64_t>(stored_, min_, max_));
    return value_;
  }
  int AddValue(int64_t delta) { return SetValue(std::clamp<int64_t>(stored_ + delta, kStoreMin, kStoreMax)); }
  /// The value in its range.
  [[nodiscard]] int GetValue() const { return value_; }
  /// The value as stored, which relative changes may have taken beyond the range.
  [[nodiscard]] int64_t Stored() const { return stored_; }
  [[nodiscard]] int GetDefault() const { return std::clamp(Default, min_, max_); }

 private:
  // Far beyond any 32-bit value, yet safe from overflow however often a value is added.
  static constexpr int64_t kStoreMin = -(int64_t{1} << 60);
  static constexpr int64_t kStoreMax = int64_t{1} << 60;

  int32_t value_ = 0;
  int64_t stored_ = 0;  // 64 bits: repeated relative changes must not overflow
  int32_t min_ = std::numeric_limits<int32_t>::min();
  int32_t max_ = std::numeric_limits<int32_t>::max();
};
