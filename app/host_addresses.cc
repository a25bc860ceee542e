/*
 * Lists the machine's network addresses and turns them into the links other players can type. The
 * two steps are separate: the first asks the system and marks each address, the second filters and
 * formats a list it is given, without touching the network.
 */
#include "app/host_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace tarvola {

std::vector<InterfaceAddress> machineAddresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  // A failure gives an empty list, which looks the same as a machine with no addresses.
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before its family is read.
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    InterfaceAddress a;
    if (i->ifa_addr->sa_family == AF_INET) {
      const in_addr& v4 = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
      ::inet_ntop(AF_INET, &v4, text, sizeof text);
      // Host byte order puts the first number in the top byte, so a shift by 16 leaves the first
      // two: 169.254 is 0xa9fe.
      const uint32_t host = ntohl(v4.s_addr);
      a.loopback = (host >> 24) == 127;
      a.linkLocal = (host >> 16) == 0xa9fe;
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr;
      ::inet_ntop(AF_INET6, &v6, text, sizeof text);
      a.ipv6 = true;
      a.loopback = IN6_IS_ADDR_LOOPBACK(&v6);
      a.linkLocal = IN6_IS_ADDR_LINKLOCAL(&v6);
    } else {
      continue;
    }
    a.address = text;
    out.push_back(a);
  }
  ::freeifaddrs(list);
  return out;
}

std::vector<std::string> joinAddresses(const std::string& listenHost, int port,
                                       const std::vector<InterfaceAddress>& addresses) {
  auto url = [port](const std::string& host, bool ipv6) {
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    return "ws://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
  };
  std::vector<std::string> out;
  const bool anyV4 = listenHost == "0.0.0.0";
  const bool anyV6 = listenHost == "::";
  if (anyV4 || anyV6) {
    for (const InterfaceAddress& a : addresses) {
      if (a.loopback || a.linkLocal || (a.ipv6 && !anyV6)) continue;
      const std::string u = url(a.address, a.ipv6);
      // An address found on two interfaces is listed once, at its first place.
      if (std::find(out.begin(), out.end(), u) == out.end()) out.push_back(u);
    }
    return out;
  }
  const bool ipv6 = listenHost.find(':') != std::string::npos;
  const bool loopback = listenHost.rfind("127.", 0) == 0 || listenHost == "::1" || listenHost == "localhost";
  if (!loopback) out.push_back(url(listenHost, ipv6));
  return out;
}

}  // namespace tarvola
