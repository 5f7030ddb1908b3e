#pragma once
// The runtime's HTTP transfers (the engine side of Http): one libcurl multi handle, pumped once
// a frame in the input phase, before any component runs, so a finished request's callback and
// the routine awaiting it both see the answer in the same frame. Created on first use.
#include <cstddef>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/platform/Http.h"

namespace pel {

class HttpClient : public FrameSystem {
 public:
  HttpClient();
  // Drops running transfers without calling their callbacks.
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  int Order() const override { return -100; }
  void SampleInput() override { Pump(); }

  // See Http::Send.
  void Send(HttpRequest request, Http::Callback done);
  // Moves every transfer on without blocking, then calls back the finished ones.
  void Pump();
  // Requests started and not yet called back.
  std::size_t pending() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pel
