#pragma once
// A multicast list of callbacks: subscribers are added and removed one at a time and raised in
// the order they subscribed. A raise calls the subscribers present when it began; one removed
// during the raise, before its turn, is not called, and one added during it waits for the next
// raise. Raising an empty list does nothing. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pel {

template <class... Args>
class CallbackList {
 public:
  using Callback = std::function<void(Args...)>;
  // Names one subscription, for Remove; 0 names none.
  using Id = int;

  // Subscribes fn; an empty fn subscribes nothing and returns 0.
  Id Add(Callback fn) {
    if (!fn) return 0;
    Id id = ++lastId_;
    entries_.push_back({id, std::make_shared<const Callback>(std::move(fn))});
    return id;
  }
  // Unsubscribes id; false when it is not subscribed.
  bool Remove(Id id) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].id != id || !entries_[i].fn) continue;
      if (raising_ > 0) {
        entries_[i].fn.reset();
        dirty_ = true;
      } else {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return true;
    }
    return false;
  }
  // Replaces every subscriber by fn alone (or by none when fn is empty).
  Id Set(Callback fn) {
    Clear();
    return Add(std::move(fn));
  }
  void Clear() {
    if (raising_ > 0) {
      for (auto& e : entries_) e.fn.reset();
      dirty_ = true;
    } else {
      entries_.clear();
    }
  }
  // Number of subscribers.
  std::size_t size() const {
    std::size_t n = 0;
    for (auto& e : entries_)
      if (e.fn) ++n;
    return n;
  }
  bool empty() const { return size() == 0; }

  // A subscriber's exception leaves the raise (the list stays consistent).
  void Raise(Args... args) {
    const std::size_t n = entries_.size();
    RaiseScope scope(*this);
    for (std::size_t i = 0; i < n; ++i) {
      // A local reference keeps the callable alive should it remove itself.
      std::shared_ptr<const Callback> fn = entries_[i].fn;
      if (fn) (*fn)(args...);
    }
  }

 private:
  struct Entry {
    Id id;
    std::shared_ptr<const Callback> fn;
  };
  struct RaiseScope {
    explicit RaiseScope(CallbackList& l) : list(l) { ++list.raising_; }
    ~RaiseScope() {
      if (--list.raising_ == 0 && list.dirty_) {
        list.dirty_ = false;
        std::erase_if(list.entries_, [](const Entry& e) { return !e.fn; });
      }
    }
    CallbackList& list;
  };
  std::vector<Entry> entries_;
  Id lastId_ = 0;
  int raising_ = 0;
  bool dirty_ = false;
};

}  // namespace pel
