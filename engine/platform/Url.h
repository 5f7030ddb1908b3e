#pragma once
#include <string>

namespace pel {

// Opens url in the system browser: only http:// and https:// addresses (with a host, no spaces
// or control characters) are accepted; the launcher xdg-open is started directly with the url as
// its one argument (no shell reads it) and reaped in a later frame. Each accepted url is logged
// and traced as kind "url" with fields url and launched. Returns false when the url is refused
// or no launcher could be started. With PELMORA_NO_BROWSER set (not "0") nothing is started:
// the url is only logged and traced, and true is returned. Main thread.
bool OpenUrl(const std::string& url);

}  // namespace pel
