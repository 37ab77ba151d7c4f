/*
 * Decodes, encodes, counts and trims UTF-8 text and classifies code points. The functions that
 * read bytes step through them with sequence_at: it reports a valid sequence's length, or 0 with
 * the number of bytes to skip. Strict readers stop at the first 0, while the lenient ones treat
 * the skipped bytes as one character, so counting, cutting and lossy conversion agree on where
 * characters lie.
 */
#include "util/utf8.hpp"

namespace vantrel {
namespace {

// Length of the valid sequence at s[i], or 0 when the bytes there do not
// start one; `consumed` tells how many bytes form the maximal invalid subpart.
size_t sequence_at(std::string_view s, size_t i, char32_t& cp, size_t& consumed) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  consumed = 1;
  if (c0 < 0x80) {
    cp = c0;
    return 1;
  }
  size_t need;
  // Bounds for the second byte only. E0 and F0 raise the lower one to shut out overlong forms, ED
  // lowers the upper one to exclude surrogates, and F4 lowers it to stay within 0x10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 fall through to the refusal, since they could only start overlong forms.
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    need = 1;
    cp = c0 & 0x1Fu;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    need = 2;
    cp = c0 & 0x0Fu;
    if (c0 == 0xE0) lo = 0xA0;
    if (c0 == 0xED) hi = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    need = 3;
    cp = c0 & 0x07u;
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char ck = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (ck < l || ck > h) return 0;
    cp = (cp << 6) | (ck & 0x3Fu);
    // Counts the bytes accepted so far, for a later failure: E2 82 41 returns 0 with consumed at
    // 2, so the caller resumes at 41.
    consumed = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  char32_t cp;
  size_t consumed;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = sequence_at(bytes, i, cp, consumed);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  char32_t cp;
  size_t consumed;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = sequence_at(bytes, i, cp, consumed);
    if (n == 0) return std::nullopt;
    out.push_back(cp);
    i += n;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Surrogates have no UTF-8 form, so they become the replacement character, as do values above
    // 0x10FFFF below.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    append_utf8(out, 0xFFFD);
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

size_t count_chars(std::string_view utf8) {
  size_t n = 0;
  char32_t cp;
  size_t consumed;
  // An invalid subpart counts as one: 61 FF 62 gives 3.
  for (size_t i = 0; i < utf8.size(); ++n) {
    size_t len = sequence_at(utf8, i, cp, consumed);
    i += len == 0 ? consumed : len;
  }
  return n;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char32_t cp;
  size_t consumed;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = sequence_at(bytes, i, cp, consumed);
    if (n == 0) {
      append_utf8(out, 0xFFFD);
      // consumed is at least 1, so the loop moves on even over a stray byte.
      i += consumed;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_format_character(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  // Unicode 15.1, general category Cf.
  static constexpr Range k_ranges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const Range& r : k_ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

std::string_view trim_white_space(std::string_view s) {
  char32_t cp;
  size_t consumed;
  size_t begin = 0;
  while (begin < s.size()) {
    size_t n = sequence_at(s, begin, cp, consumed);
    // Invalid bytes count as text, so trimming stops at them.
    if (n == 0 || !is_unicode_white_space(cp)) break;
    begin += n;
  }
  // Walk forward remembering where the last non-space sequence ended.
  size_t end = begin;
  for (size_t i = begin; i < s.size();) {
    size_t n = sequence_at(s, i, cp, consumed);
    size_t step = n == 0 ? consumed : n;
    // For " a b  " begin is 1 and end moves to 2, then 4, so "a b" remains; the inner space is
    // kept because b moves end past it.
    if (n == 0 || !is_unicode_white_space(cp)) end = i + step;
    i += step;
  }
  return s.substr(begin, end - begin);
}

std::string_view take_chars(std::string_view s, size_t max_chars) {
  char32_t cp;
  size_t consumed;
  size_t i = 0;
  // Advances by whole sequences, so the cut never splits a valid character; the result views s and
  // must not outlive its bytes.
  for (size_t n = 0; i < s.size() && n < max_chars; ++n) {
    size_t len = sequence_at(s, i, cp, consumed);
    i += len == 0 ? consumed : len;
  }
  return s.substr(0, i);
}

}  // namespace vantrel
