/*
 * Writes an output file under a working name and gives it its real name once nothing has gone
 * wrong. Open picks the name to write under, Append adds bytes, and Commit closes, renames and
 * reports. The first failure is kept in failure_, which stops further writes and the rename. A
 * null out_ means nothing is open, so Abandon does nothing after Commit.
 */
#include "engine/core/FileWrite.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pel {
namespace fs = std::filesystem;

std::string PartialName(const std::string& file) { return file + ".partial"; }

WholeFileWriter::~WholeFileWriter() { Abandon(); }

bool WholeFileWriter::Open(const std::string& file, std::string& error) {
  Abandon();
  file_ = file;
  failure_.clear();
  std::error_code ec;
  const fs::path parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  // Renaming over a device would replace its node with a plain file, so such targets are opened
  // directly.
  const bool inPlace = fs::exists(file, ec) && !fs::is_regular_file(file, ec);
  writing_ = inPlace ? file : PartialName(file);
  out_ = std::fopen(writing_.c_str(), "wb");
  if (!out_) {
    error = file + ": cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

bool WholeFileWriter::Append(std::string_view bytes) {
  if (!out_ || !failure_.empty()) return false;
  // Cleared so that a stale errno is not reported as the cause; EIO stands in when none is set.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size() || std::fflush(out_) != 0) {
    failure_ = std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

bool WholeFileWriter::Commit(std::string& error) {
  if (!out_) {
    error = file_ + ": was not opened";
    return false;
  }
  errno = 0;
  if (failure_.empty() && (std::fflush(out_) != 0 || std::ferror(out_))) failure_ = std::strerror(errno ? errno : EIO);
  errno = 0;
  // fclose comes first in the condition so the stream is closed even after an earlier failure.
  if (std::fclose(out_) != 0 && failure_.empty()) failure_ = std::strerror(errno ? errno : EIO);
  out_ = nullptr;
  std::error_code ec;
  if (failure_.empty() && writing_ != file_) {
    fs::rename(writing_, file_, ec);
    if (ec) failure_ = ec.message();
  }
  if (!failure_.empty()) {
    if (writing_ != file_) fs::remove(writing_, ec);
    error = file_ + ": could not be written in full (" + failure_ + ")";
    return false;
  }
  return true;
}

void WholeFileWriter::Abandon() {
  if (!out_) return;
  std::fclose(out_);
  out_ = nullptr;
  std::error_code ec;
  if (writing_ != file_) fs::remove(writing_, ec);
}

bool WriteFileWhole(const std::string& file, std::string_view bytes, std::string& error) {
  WholeFileWriter w;
  if (!w.Open(file, error)) return false;
  // The result can be ignored because Commit reports a failed Append.
  w.Append(bytes);
  return w.Commit(error);
}

}  // namespace pel
