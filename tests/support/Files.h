#pragma once
// Whole files for tests: read as bytes (empty when missing), written with their folders made.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pel::test {

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace pel::test
