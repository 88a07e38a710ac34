#pragma once
// Files as the tests write, read and list them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

namespace tesserae::testing {

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder (none when it is missing).
inline std::set<std::string> FileNames(const std::filesystem::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    out.insert(entry.path().filename().string());
  return out;
}

// One of our executables, beside the test binary or one folder up.
inline std::string ToolPath(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  for (const fs::path& candidate : {self.parent_path().parent_path() / name, self.parent_path() / name}) {
    if (fs::exists(candidate)) return candidate.string();
  }
  return {};
}

}  // namespace tesserae::testing
