#include "engine/platform/Http.h"

#include "engine/core/Runtime.h"
#include "engine/platform/HttpClient.h"

namespace pel {

void Http::Send(HttpRequest request, Callback done) {
  Runtime::Current().Service<HttpClient>().Send(std::move(request), std::move(done));
}

HttpFetch Http::Fetch(HttpRequest request) { return HttpFetch(std::move(request)); }

HttpFetch::HttpFetch(HttpRequest request) : request_(std::move(request)) {}

void HttpFetch::await_suspend(Routine::Handle h) {
  WaitSignal(state_->signal).await_suspend(h);
  // The state, not the awaiter, is what the callback may outlive the routine with.
  auto state = state_;
  Http::Send(std::move(request_), [state](const HttpResponse& r) {
    state->response = r;
    state->signal->done = true;
  });
}

HttpResponse HttpFetch::await_resume() { return std::move(state_->response); }

}  // namespace pel
