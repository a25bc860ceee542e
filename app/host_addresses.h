#pragma once
// The addresses other players type to join the embedded service: with the service open to the
// local network, every address of this machine but loopback; on one address, that one.
#include <string>
#include <vector>

namespace tarvola {

struct InterfaceAddress {
  std::string address;  // numeric, "192.168.1.20" or "fd00::5"
  bool ipv6 = false;
  bool loopback = false;
  bool linkLocal = false;  // fe80::/10 (needs a zone to be typed), 169.254/16
};

// Every address of this machine's interfaces that are up (getifaddrs).
std::vector<InterfaceAddress> machineAddresses();

// The ws:// addresses others can type for a service listening on listenHost:port. "0.0.0.0": every
// IPv4 address that is not loopback nor link-local; "::": those and the IPv6 ones likewise; a
// loopback listenHost: none (only this machine reaches it); any other: that address.
std::vector<std::string> joinAddresses(const std::string& listenHost, int port,
                                       const std::vector<InterfaceAddress>& addresses);

}  // namespace tarvola
