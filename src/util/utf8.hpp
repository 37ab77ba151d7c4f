#pragma once

// UTF-8 helpers. Texts shown to people are measured in characters (code
// points), never bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

bool is_valid_utf8(std::string_view bytes);

// Code points of valid UTF-8, or nothing.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// Code points in valid UTF-8 (invalid bytes count one each).
size_t count_chars(std::string_view utf8);

// Invalid sequences become U+FFFD, one per maximal invalid subpart (the
// WHATWG decoder's rule), so any bytes become displayable text.
std::string lossy_utf8(std::string_view bytes);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// General category Cf (format characters): invisible, such as U+200B ZERO
// WIDTH SPACE, U+202E RIGHT-TO-LEFT OVERRIDE and U+FEFF.
bool is_format_character(char32_t c);

// General category Cc: the C0 and C1 control codes and DEL.
constexpr bool is_control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

// Removes White_Space code points at both ends of valid UTF-8.
std::string_view trim_white_space(std::string_view utf8);

// The first max_chars code points of valid UTF-8.
std::string_view take_chars(std::string_view utf8, size_t max_chars);

}  // namespace vantrel
