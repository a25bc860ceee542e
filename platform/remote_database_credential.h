#pragma once
// The device credential of the remote client, in its own file readable by the owner only (never in
// the app's local store, never in the database, never in a log).
#include <string>

namespace tarvola {

// The credential stored in file, "" when there is none (or file is "").
std::string loadDeviceCredential(const std::string& file);
// Replaces the file's content atomically (temporary file of mode 0600, then rename). False on
// failure. An empty credential removes the file.
bool storeDeviceCredential(const std::string& file, const std::string& credential);

}  // namespace tarvola
