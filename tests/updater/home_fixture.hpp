/*
 * Text passes through binary streams, so it comes back byte for byte. Reading a missing file gives
 * an empty string rather than an error; exists() tells it from an empty file. Folders within a
 * name must already exist.
 */
#pragma once

// A temporary home directory with helpers to place and read its files.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "temp_dir.hpp"

namespace vantrel {

class TestHome {
 public:
  const std::filesystem::path& path() const { return m_dir.path(); }

  void write(std::string_view name, std::string_view text) const {
    std::ofstream out(m_dir.path() / name, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::string read(std::string_view name) const {
    std::ifstream in(m_dir.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool exists(std::string_view name) const { return std::filesystem::exists(m_dir.path() / name); }

 private:
  TempDir m_dir;
};

}  // namespace vantrel
