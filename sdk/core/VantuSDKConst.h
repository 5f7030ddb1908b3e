#pragma once
// The SDK's constants: its version, the addresses of the privacy and terms pages, and the
// preference keys it owns.
#include <string>

class VantuSDKConst {
 public:
  static constexpr const char* VANTU_SDK_VERSION = "1.0.0";
  static constexpr const char* VANTU_USER_ID = "vantu_user_id";
  static constexpr const char* VANTU_REGISTER_USER_ID = "vantu_register_user_id";
  static constexpr const char* VANTU_PLAY_ONCE_TIME = "vantu_play_once_time";
  static constexpr const char* PRIVACY_PAGE_PATH = "/games/PelmoraPolicy_CN.html";
  static constexpr const char* TERMS_PAGE_PATH = "/games/PelmoraTerm.html";

  // "https://" + the web host of the SDK configuration (vantuWebHost) + the page's path; ""
  // (with an error logged) when no host is configured.
  static std::string VANTU_PRIVACY_URL();
  static std::string VANTU_TERMS_URL();
};
