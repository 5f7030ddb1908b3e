#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pel::logserver {

// Largest record body accepted; the game's records are a few dozen bytes.
constexpr size_t kMaxBodyBytes = 64 * 1024;

// The five record kinds the game sends.
inline constexpr std::string_view kRecordNames[] = {"register", "login", "playTime", "event", "ads"};

// A record as it goes into storage.
struct NewRecord {
  std::string project;
  std::string name;
  std::string uuid;
  std::string recordId;    // 32 lower-case hex digits, or empty when the client sent none
  int64_t receivedAt = 0;  // milliseconds since the Unix epoch, UTC
  std::string body;        // the JSON object as the client sent it
  // The time the reports count it at (its making time); 0 stands for its receipt time.
  int64_t datedAt = 0;
  int64_t DatedAt() const { return datedAt != 0 ? datedAt : receivedAt; }
};

// A record as it comes back out, with the number storage gave it.
struct StoredRecord : NewRecord {
  int64_t id = 0;
};

bool IsLowerHex32(std::string_view text);
bool IsRecordName(std::string_view name);

// Checks a record's kind and body. Returns the empty text when the body is a JSON object with
// every member its kind requires, of the right type; otherwise a one-line reason.
std::string CheckRecordBody(std::string_view name, std::string_view body);

}  // namespace pel::logserver
