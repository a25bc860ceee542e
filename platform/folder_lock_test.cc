// The folder lock: one owner at a time, the owner's note for the others, and the lock gone with
// its owner. (flock locks belong to an open file, so two acquires in one process contend as two
// processes do.)
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace tarvola {
namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("tarvola_folder_lock_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  return folder;
}

TEST(FolderLock, OneOwnerAtATimeAndItsNoteForTheOthers) {
  const fs::path folder = freshFolder("owner") / "nested";
  std::string note, error;
  auto first = FolderLock::acquire(folder, "lock", &note, &error);
  ASSERT_TRUE(first) << error;
  EXPECT_TRUE(fs::exists(folder / "lock"));
  struct stat st {};
  ASSERT_EQ(::stat((folder / "lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(first->writeNote("pid 12 with a longer first note\n"));
  ASSERT_TRUE(first->writeNote("pid 12\nws://127.0.0.1:7420\n"));  // replaced, not appended
  EXPECT_FALSE(FolderLock::acquire(folder, "lock", &note, &error));
  EXPECT_EQ(error, "");  // refused because it is held, not because of a fault
  EXPECT_EQ(note, "pid 12\nws://127.0.0.1:7420\n");

  // Another file of the same folder is another lock.
  EXPECT_TRUE(FolderLock::acquire(folder, "other.lock", &note, &error));

  first.reset();
  auto second = FolderLock::acquire(folder, "lock", &note, &error);
  EXPECT_TRUE(second) << error;
  EXPECT_EQ(note, "");
  fs::remove_all(folder.parent_path());
}

TEST(FolderLock, AFolderThatCannotBeMadeIsAnErrorNotAHolder) {
  const fs::path base = freshFolder("file");
  fs::create_directories(base);
  { std::ofstream(base / "plain") << "x"; }
  std::string note = "stale", error;
  EXPECT_FALSE(FolderLock::acquire(base / "plain" / "sub", "lock", &note, &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  EXPECT_EQ(note, "");
  fs::remove_all(base);
}

}  // namespace
}  // namespace tarvola
