#include "servers/logserver/RateLimiter.h"

#include <algorithm>

namespace pel::logserver {

RateLimiter::RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(std::max(1.0, burst)) {}

bool RateLimiter::Allow(const std::string& address, int64_t nowMillis) {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  Prune(nowMillis);
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, nowMillis});
  auto& b = it->second;
  if (!fresh) {
    const double refill = static_cast<double>(nowMillis - b.lastMillis) / 1000.0 * perSecond_;
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, refill));
    b.lastMillis = nowMillis;
  }
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

// Buckets that have filled up again say nothing a fresh one would not, so the table stays as
// small as the set of addresses sending right now.
void RateLimiter::Prune(int64_t nowMillis) {
  if (nowMillis - lastPrune_ < 10'000) return;
  lastPrune_ = nowMillis;
  const double fullAfterMillis = burst_ / perSecond_ * 1000.0;
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    if (static_cast<double>(nowMillis - it->second.lastMillis) >= fullAfterMillis) {
      it = buckets_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace pel::logserver
