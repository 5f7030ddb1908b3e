#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pel::logserver {

// A token bucket per client address: each address may send `burst` requests at once and then
// `perSecond` a second. A rate of 0 turns the limit off.
class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst);

  // True when the request from this address may go ahead; nowMillis is a steady clock.
  bool Allow(const std::string& address, int64_t nowMillis);

 private:
  struct Bucket {
    double tokens;
    int64_t lastMillis;
  };
  void Prune(int64_t nowMillis);

  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  int64_t lastPrune_ = 0;
};

}  // namespace pel::logserver
