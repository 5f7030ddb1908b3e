/*
 * Turns each show or hide request into one debug log line naming the ad type and the caller's
 * source, so calling code can be followed without an ad back end; Instance builds the object the
 * first time it is asked for.
 */
#include "sdk/ads/VantuAdSDKStub.h"

#include <memory>

#include "engine/core/RuntimeStatic.h"
#include "sdk/core/Log.h"

std::mutex VantuAdSDKStub::locker;

namespace {
pel::RuntimeStatic<std::unique_ptr<VantuAdSDKStub>> g_stub;
}

VantuAdSDKStub& VantuAdSDKStub::Instance() {
  // Held over both the check and the creation, so two threads asking first at the same moment
  // still get one object.
  std::lock_guard<std::mutex> hold(locker);
  auto& held = *g_stub;
  if (!held) held = std::make_unique<VantuAdSDKStub>();
  return *held;
}

void VantuAdSDKStub::Install() {
  if (installed) return;
  installed = true;
  Log::D("--- Editor call::[Install]");
}

void VantuAdSDKStub::ShowAd(AdType type, const std::string& source) {
  Log::D(std::string("--- Editor call::[ShowAd]: ") + ToString(type) + " : " + source);
}

void VantuAdSDKStub::ShowBanner(AdType type, BannerPositionType /*positionType*/, const std::string& source) {
  Log::D(std::string("--- Editor call::[ShowBanner]: ") + ToString(type) + " : " + source);
}

void VantuAdSDKStub::HideBanner(AdType type, const std::string& source) {
  Log::D(std::string("--- Editor call::[HideAllBanner]: ") + ToString(type) + " : " + source);
}

void VantuAdSDKStub::OnAdPlayResult(const AdPlayResult& result) {
  Log::D(std::string("--- Editor [OnPlayResult]: ") + (result.success ? "True" : "False"));
}
