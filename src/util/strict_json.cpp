/*
 * Parses JSON text into a document while refusing input that the library alone would let through,
 * and picks known fields and typed values out of the result. Both parse entry points share
 * parse_with, which screens the raw bytes and then feeds parser events to StrictSax; the handler
 * attaches each value to the innermost open container. A handler method that returns false stops
 * the parse, and the stored message becomes the error. read_record works on the parsed value, and
 * the json_ helpers read single values by exact type.
 */
#include "util/strict_json.hpp"

#include <fmt/format.h>

#include <limits>
#include <set>

namespace vantrel {
namespace {

// Builds the document itself so it can see every key as it arrives.
template <class J>
class StrictSax {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  explicit StrictSax(size_t max_depth) : m_max_depth(max_depth) {}

  bool null() { return put(J(nullptr)); }
  bool boolean(bool v) { return put(J(v)); }
  bool number_integer(number_integer_t v) { return put(J(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(J(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(J(v)); }
  bool string(string_t& v) { return put(J(std::move(v))); }
  bool binary(binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(size_t) {
    if (!enter()) return false;
    m_keys.emplace_back();
    return open(J::object());
  }
  bool key(string_t& k) {
    // The set belongs to the innermost open object, so the same key may appear in a parent and its
    // child but not twice in one object.
    if (!m_keys.back().insert(k).second) return refuse(fmt::format("duplicate key \"{}\"", k));
    m_pending_key = std::move(k);
    return true;
  }
  bool end_object() {
    m_keys.pop_back();
    m_stack.pop_back();
    return true;
  }
  bool start_array(size_t) {
    if (!enter()) return false;
    return open(J::array());
  }
  bool end_array() {
    m_stack.pop_back();
    return true;
  }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (m_error.empty()) {
      std::string what = ex.what();
      // nlohmann prefixes "[json.exception.parse_error.101] parse error at ..."; keep the tail.
      auto colon = what.find("parse error");
      m_error = colon == std::string::npos ? what : what.substr(colon);
      (void)position;
    }
    return false;
  }

  J take() { return std::move(m_root); }
  const std::string& error() const { return m_error; }

 private:
  bool enter() {
    // Counts the container about to open: with a limit of 1, [] passes and [[]] is refused.
    // Scalars add no depth.
    if (m_stack.size() + 1 > m_max_depth) return refuse("nesting is too deep");
    return true;
  }
  bool refuse(std::string why) {
    m_error = std::move(why);
    return false;
  }
  // Stores the value in the innermost open container and returns its final address, which open
  // pushes on the stack.
  J* place(J&& v) {
    if (m_stack.empty()) {
      m_root = std::move(v);
      return &m_root;
    }
    J& parent = *m_stack.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    // The key is still the pending one: its value comes right after it, before any nested key can
    // overwrite it.
    auto& slot = parent[m_pending_key];
    slot = std::move(v);
    return &slot;
  }
  bool put(J&& v) {
    place(std::move(v));
    return true;
  }
  bool open(J&& container) {
    m_stack.push_back(place(std::move(container)));
    return true;
  }

  size_t m_max_depth;
  J m_root;
  // Open containers, outermost first. The pointers stay valid because a parent gains no element
  // until its open child has been closed and popped, so no growth moves a container still on the
  // stack.
  std::vector<J*> m_stack;
  // One set per open object and none for arrays, so end_array leaves it alone.
  std::vector<std::set<string_t>> m_keys;
  string_t m_pending_key;
  std::string m_error;
};

// The parser below takes a NUL byte for the end of its input and skips a
// byte-order mark, so `{"a":1}\0junk` or a marked document would pass. JSON
// allows neither: a raw NUL is never valid, not even inside a string.
std::optional<std::string> refused_bytes(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return "a byte-order mark is not JSON";
  if (text.find('\0') != std::string_view::npos) return "a NUL byte is not JSON";
  return std::nullopt;
}

template <class J>
Result<J> parse_with(std::string_view text, StrictJsonOptions options) {
  if (auto why = refused_bytes(text)) return fail(std::move(*why));
  StrictSax<J> sax(options.max_depth);
  bool ok = J::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                         /*strict=*/true);
  if (!ok) return fail(sax.error().empty() ? std::string("invalid JSON") : sax.error());
  return sax.take();
}

}  // namespace

Result<Json> parse_strict_json(std::string_view text, StrictJsonOptions options) {
  return parse_with<Json>(text, options);
}

Result<OrderedJson> parse_strict_ordered_json(std::string_view text, StrictJsonOptions options) {
  return parse_with<OrderedJson>(text, options);
}

// A JSON null fills its slot and so satisfies a required field; only an absent one leaves it
// empty.
Result<std::vector<std::optional<Json>>> read_record(const Json& value,
                                                     std::span<const RecordField> fields,
                                                     RecordRules rules) {
  std::vector<std::optional<Json>> slots(fields.size());
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      size_t i = 0;
      while (i < fields.size() && fields[i].name != it.key()) ++i;
      if (i == fields.size()) {
        if (rules.unknown_keys == UnknownKeys::refuse)
          return fail(fmt::format("unknown field \"{}\"", it.key()));
        continue;
      }
      slots[i] = it.value();
    }
  } else if (value.is_array() && rules.array_form == ArrayForm::accept) {
    if (value.size() > fields.size())
      return fail(fmt::format("expected at most {} elements", fields.size()));
    // A shorter array leaves the trailing slots empty: two values for three fields pass only if
    // the third is optional.
    for (size_t i = 0; i < value.size(); ++i) slots[i] = value[i];
  } else {
    return fail(rules.array_form == ArrayForm::accept ? "expected an object or an array"
                                                      : "expected an object");
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !slots[i])
      return fail(fmt::format("missing field \"{}\"", fields[i].name));
  }
  return slots;
}

std::optional<std::string> json_string(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<bool> json_bool(const Json& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

// Parsed non-negative integers are stored unsigned, while values built from a signed int are not,
// so both kinds are looked at; -1 gives nothing.
std::optional<uint64_t> json_u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    if (v >= 0) return static_cast<uint64_t>(v);
  }
  return std::nullopt;
}

std::optional<int64_t> json_i64(const Json& value) {
  // Must come first: is_number_integer is also true for unsigned values, and reading
  // 9223372036854775808 as int64_t would wrap to a negative number.
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return static_cast<int64_t>(v);
    return std::nullopt;
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

}  // namespace vantrel
