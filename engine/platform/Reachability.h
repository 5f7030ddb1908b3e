#pragma once
// How the device can reach the internet, as far as the machine's interfaces tell. On the desktop:
// an interface that is up, not loopback, with an address that is not link-local, means a local
// area network; if only mobile-broadband interfaces (wwan*, wwp*, rmnet*, ppp*) qualify, carrier
// data. Read fresh on each call; in order of precedence, Override() of the current runtime, then
// the environment variable PELMORA_REACHABILITY=none|carrier|lan, then the interfaces.
// Main thread only.
#include <string>
#include <vector>

namespace pel {

enum NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// "none", "carrier" or "lan": the words of PELMORA_REACHABILITY.
const char* ReachabilityName(NetworkReachability r);

// One address of one interface, as getifaddrs reports it.
struct NetworkInterface {
  std::string name;
  bool up = false;        // IFF_UP and IFF_RUNNING
  bool loopback = false;  // IFF_LOOPBACK
  std::string address;    // numeric IPv4 or IPv6 address
};

class Reachability {
 public:
  // The reachability now (see the precedence above).
  static NetworkReachability Current();
  // Pins Current() for the current runtime until ClearOverride() or the runtime's end.
  static void Override(NetworkReachability r);
  static void ClearOverride();
  // The verdict for a list of interface addresses.
  static NetworkReachability FromInterfaces(const std::vector<NetworkInterface>& interfaces);
  // The machine's IPv4 and IPv6 interface addresses; empty when they cannot be read.
  static std::vector<NetworkInterface> ReadInterfaces();
};

}  // namespace pel
