#include "sdk/core/VantuSDKConst.h"

#include "sdk/core/Log.h"
#include "sdk/core/VantuSDKConfig.h"

namespace {
std::string PageUrl(const char* path) {
  const VantuSDKConfig* cfg = VantuSDKConfig::Instance();
  if (!cfg || cfg->vantuWebHost.empty()) {
    Log::E(std::string("no web host in the SDK configuration (vantuWebHost): cannot address ") + path);
    return "";
  }
  // Over TLS, so the policy the player is shown cannot be swapped on the way.
  return "https://" + cfg->vantuWebHost + path;
}
}  // namespace

std::string VantuSDKConst::VANTU_PRIVACY_URL() { return PageUrl(PRIVACY_PAGE_PATH); }
std::string VantuSDKConst::VANTU_TERMS_URL() { return PageUrl(TERMS_PAGE_PATH); }
