#pragma once

// JSON read strictly, as bytes and their length: a repeated key at any depth,
// anything but JSON white space after the value, a byte-order mark, a NUL
// byte, bad UTF-8 or nesting past the limit all refuse the whole document.
// Home files, discovery files and request bodies go through here.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vantrel {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct StrictJsonOptions {
  // Containers may nest this deep; the top-level value is depth 1.
  size_t max_depth = 128;
};

Result<Json> parse_strict_json(std::string_view text, StrictJsonOptions options = {});
Result<OrderedJson> parse_strict_ordered_json(std::string_view text,
                                              StrictJsonOptions options = {});

// A record is a JSON object with known keys, or (where the format allows it)
// an array holding the values in field order.
struct RecordField {
  std::string_view name;
  bool required = true;
};

enum class UnknownKeys { refuse, ignore };
enum class ArrayForm { refuse, accept };

struct RecordRules {
  UnknownKeys unknown_keys = UnknownKeys::refuse;
  ArrayForm array_form = ArrayForm::refuse;
};

// One slot per field, in field order; empty when an optional field is absent.
// The error text says what was wrong (for logs; callers show their own message).
Result<std::vector<std::optional<Json>>> read_record(const Json& value,
                                                     std::span<const RecordField> fields,
                                                     RecordRules rules = {});

// Typed views that refuse the wrong JSON type instead of converting.
std::optional<std::string> json_string(const Json& value);
std::optional<bool> json_bool(const Json& value);
// Integers only (no fraction, no exponent form); negative refused.
std::optional<uint64_t> json_u64(const Json& value);
std::optional<int64_t> json_i64(const Json& value);

}  // namespace vantrel
