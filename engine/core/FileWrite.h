#pragma once
// Output files that are whole or absent. A regular file (or a new one) is written under a
// temporary name beside it, and renamed over it only once every byte is written, flushed and
// closed without an error; a failure removes the temporary file and leaves the old one, if
// any, as it was. A target that exists and is not a regular file (a device such as /dev/null
// or /dev/full, a pipe) is written in place, with every step checked the same way.
#include <cstdio>
#include <string>
#include <string_view>

namespace pel {

// The name a file is written under until it is complete.
std::string PartialName(const std::string& file);

// Writes bytes as file. False with the reason (naming file) on any failure.
bool WriteFileWhole(const std::string& file, std::string_view bytes, std::string& error);

// A file written piece by piece that only appears under its name when Commit succeeds.
class WholeFileWriter {
 public:
  WholeFileWriter() = default;
  ~WholeFileWriter();  // an uncommitted file is abandoned
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Starts the file (making its folder when missing). False with the reason on failure.
  bool Open(const std::string& file, std::string& error);
  bool isOpen() const { return out_ != nullptr; }
  // Appends and flushes; after the first failure nothing more is written and Commit fails.
  bool Append(std::string_view bytes);
  // Closes the file and gives it its name. False with the reason when any step failed.
  bool Commit(std::string& error);
  // Closes and removes what was written.
  void Abandon();

 private:
  std::string file_;
  std::string writing_;  // the name written under: the partial name, or file_ in place
  std::FILE* out_ = nullptr;
  std::string failure_;
};

}  // namespace pel
