#pragma once
// One copy of the game per data folder. The local store and the device credentials of a data
// folder belong to one player: a second copy on the same folder would share them and log the
// first out. So the first copy holds the folder's lock ("tarvola.lock") for as long as it runs,
// and notes in it the address of the service it plays on.
//
// A second copy on the same folder plays as a player of its own: it takes the first free folder of
// `copies/2` .. `copies/8` under the data folder (each with its own lock, local store and
// credentials) and joins the first copy's service, so that two copies on one machine can sit at one
// table. When the first copy has no service another can join (it is still starting, or plays on
// the in-memory fallback), or every copy folder is taken, the second copy says why and does not
// start.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/folder_lock.h"

namespace tarvola {

struct DataFolderClaim {
  std::unique_ptr<FolderLock> lock;  // held while the copy runs; empty when refused
  std::filesystem::path folder;      // this copy's own folder (the data folder, or copies/N in it)
  // A second copy: the address of the first copy's service (ws://HOST:PORT), which this one joins.
  std::string firstCopyService;
  std::string refusal;  // why this copy cannot start (lock empty)
};

DataFolderClaim claimDataFolder(const std::filesystem::path& dataFolder);

// What the first copy notes in its lock, and what a second copy reads back.
std::string dataFolderNote(long pid, const std::string& serviceUrl);
std::string serviceOfNote(const std::string& note);

}  // namespace tarvola
