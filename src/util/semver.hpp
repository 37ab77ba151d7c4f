#pragma once

// Semantic versions (semver.org 2.0.0): parsing and precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vantrel {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers
  std::string build;             // ignored by precedence

  static Result<SemVer> parse(std::string_view text);
  std::string text() const;
};

// Precedence: build metadata ignored; a pre-release sorts before its release.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace vantrel
