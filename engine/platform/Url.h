#pragma once
#include <string>
#include <vector>

namespace pel {

// Opens url in the system browser: only http:// and https:// addresses (with a host, no spaces
// or control characters) are accepted; the launcher xdg-open is started directly with the url as
// its one argument (no shell reads it) and reaped in a later frame. Each accepted url is logged
// and traced as kind "url" with fields url and launched. Returns false when the url is refused
// or no launcher could be started. With PELMORA_NO_BROWSER set (not "0") nothing is started:
// the url is only logged and traced, and true is returned. Main thread.
bool OpenUrl(const std::string& url);

// The addresses of this runtime that could not be opened since the last call, oldest first: each
// refused url, each one whose launcher could not be started, and each one whose launcher ended
// with a failure (xdg-open without any browser), which is known only a frame or more after
// OpenUrl returned true. Whoever tells the player takes them once a frame. Main thread.
std::vector<std::string> TakeUrlFailures();

// The address as logs show it: the value of a "token" query parameter (a one-time key) cut to
// its first four characters.
std::string UrlForLog(const std::string& url);

}  // namespace pel
