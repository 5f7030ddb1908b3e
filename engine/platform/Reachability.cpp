/*
 * Answers what kind of network the machine can use by asking sources in turn and stopping at the
 * first that has an answer: the value pinned on the current runtime, the environment variable,
 * then the interfaces, or the browser's online flag under Emscripten. The pin and the last bad
 * environment value share one runtime service. Reading the interfaces is kept apart from judging
 * them, so the verdict depends only on the list passed in.
 */
#include "engine/platform/Reachability.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <optional>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"

namespace pel {
namespace {

struct ReachabilityState : RuntimeService {
  std::optional<NetworkReachability> pinned;
  std::string warnedValue;  // the bad environment value already warned about
};

bool IsMobileBroadband(const std::string& name) {
  // rfind with position 0 can match only at the start, so "wwan0" counts and "xwwan0" does not.
  for (const char* prefix : {"wwan", "wwp", "rmnet", "ppp"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

// 169.254.0.0/16 and fe80::/10 reach only the local link, never the internet.
bool IsLinkLocalOrUnusable(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    std::uint32_t a = ntohl(v4.s_addr);
    return (a >> 16) == 0xA9FE || a == 0;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    // A /10 prefix fixes the first byte and the top two bits of the second, so fe80 to febf match
    // and fec0 does not.
    bool linkLocal = v6.s6_addr[0] == 0xFE && (v6.s6_addr[1] & 0xC0) == 0x80;
    return linkLocal || IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6);
  }
  // Text that parses as neither family, an empty string included, counts as unusable.
  return true;
}

std::optional<NetworkReachability> FromEnvironment() {
  const char* value = std::getenv("PELMORA_REACHABILITY");
  if (!value || !*value) return std::nullopt;
  std::string v = value;
  if (v == "none") return NotReachable;
  if (v == "carrier") return ReachableViaCarrierDataNetwork;
  if (v == "lan") return ReachableViaLocalAreaNetwork;
  // The last bad value is remembered per runtime, so repeated calls warn once until it changes;
  // with no current runtime, each call warns.
  if (auto* rt = Runtime::CurrentOrNull()) {
    auto& s = rt->Service<ReachabilityState>();
    if (s.warnedValue == v) return std::nullopt;
    s.warnedValue = v;
  }
  Debug::LogWarning("[Reachability] PELMORA_REACHABILITY='" + v +
                    "' is not one of none, carrier, lan; the interfaces decide");
  return std::nullopt;
}

}  // namespace

const char* ReachabilityName(NetworkReachability r) {
  switch (r) {
    case NotReachable: return "none";
    case ReachableViaCarrierDataNetwork: return "carrier";
    case ReachableViaLocalAreaNetwork: return "lan";
  }
  return "none";
}

NetworkReachability Reachability::Current() {
  if (auto* rt = Runtime::CurrentOrNull())
    if (auto* s = rt->FindService<ReachabilityState>(); s && s->pinned) return *s->pinned;
  if (auto env = FromEnvironment()) return *env;
#ifdef __EMSCRIPTEN__
  // A page sees no interfaces, only whether the browser believes it is online; which kind of
  // network carries it is not told.
  return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) ? ReachableViaLocalAreaNetwork : NotReachable;
#else
  return FromInterfaces(ReadInterfaces());
#endif
}

void Reachability::Override(NetworkReachability r) { Runtime::Current().Service<ReachabilityState>().pinned = r; }

void Reachability::ClearOverride() {
  if (auto* rt = Runtime::CurrentOrNull())
    if (auto* s = rt->FindService<ReachabilityState>()) s->pinned.reset();
}

NetworkReachability Reachability::FromInterfaces(const std::vector<NetworkInterface>& interfaces) {
  bool carrier = false;
  for (auto& i : interfaces) {
    if (!i.up || i.loopback || IsLinkLocalOrUnusable(i.address)) continue;
    // One usable address on another kind of interface settles it, while carrier must wait for the
    // whole list: wwan0 and eth0 give lan in either order.
    if (!IsMobileBroadband(i.name)) return ReachableViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? ReachableViaCarrierDataNetwork : NotReachable;
}

std::vector<NetworkInterface> Reachability::ReadInterfaces() {
  std::vector<NetworkInterface> out;
#ifdef __EMSCRIPTEN__
  return out;
#endif
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // ifa_addr may be null for an interface without an address, so it is tested before the family
    // is read.
    if (!a->ifa_addr || (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = a->ifa_addr->sa_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr);
    if (!inet_ntop(a->ifa_addr->sa_family, raw, text, sizeof text)) continue;
    NetworkInterface i;
    i.name = a->ifa_name ? a->ifa_name : "";
    i.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    i.loopback = a->ifa_flags & IFF_LOOPBACK;
    i.address = text;
    out.push_back(std::move(i));
  }
  // Names and addresses were copied into strings above, so nothing in out points into the freed
  // list.
  freeifaddrs(list);
  return out;
}

}  // namespace pel
