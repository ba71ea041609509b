// Folder listing and the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

class Folder : public testing::Test {
 protected:
  void Touch(const std::string& name) { std::ofstream(root_ + "/" + name) << "x"; }
  test_support::TempFolder folder_{"corvana-list"};
  // root_ is bound to folder_'s path, so folder_ must stay declared above it in order to be built
  // first.
  const std::string& root_ = folder_.path();
};

// Matching ignores case in the extension and includes both a leading-dot name and a folder.
// Sorting ignores case too, and a.ckl comes before Ab.Ckl because '.' sorts below 'b'.
TEST_F(Folder, ListsMatchingNamesInCaseInsensitiveOrder) {
  for (const char* name : {"b.ckl", "a.ckl", "C.CKL", "song.ckl.bak", "song", "c.txt", "Ab.Ckl", ".x.ckl"})
    Touch(name);
  mkdir((root_ + "/sub.ckl").c_str(), 0755);
  mkdir((root_ + "/other").c_str(), 0755);
  EXPECT_EQ(ListFolder(root_ + "/*.ckl"),
            (std::vector<std::string>{".x.ckl", "a.ckl", "Ab.Ckl", "b.ckl", "C.CKL", "sub.ckl"}));
}

TEST_F(Folder, MissingOrEmptyFolderGivesNothing) {
  EXPECT_TRUE(ListFolder(root_ + "/*.ckl").empty());
  // A folder that does not exist is not an error and simply yields no names.
  EXPECT_TRUE(ListFolder(root_ + "/none/*.ckl").empty());
}

TEST_F(Folder, RelativeWildcardResolvesAgainstWorkingDirectory) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  mkdir((root_ + "/patterns").c_str(), 0755);
  std::ofstream(root_ + "/patterns/z.ckl") << "x";
  ASSERT_EQ(SetCurrentFolder(root_), 0);
  // Names come back without their folder part.
  EXPECT_EQ(ListFolder("./patterns/*.ckl"), std::vector<std::string>{"z.ckl"});
  EXPECT_EQ(SetCurrentFolder(root_ + "/missing"), -1);
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), root_) << "a failed change keeps the old folder";
  EXPECT_EQ(SetCurrentFolder(""), -1);
  // Restores the old folder so that later tests do not run inside the temporary one.
  ASSERT_EQ(SetCurrentFolder(old), 0);
}

TEST_F(Folder, LongPathIsHandledInFull) {
  // Deeper than the 260 characters of a fixed path buffer.
  std::string deep = root_;
  while (deep.size() < 600) {
    // Each step adds 37 characters, and each mkdir must succeed because the next folder nests
    // inside it.
    deep += "/abcdefghijklmnopqrstuvwxyz0123456789";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(SetCurrentFolder(deep), 0);
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), deep);
  ASSERT_EQ(SetCurrentFolder(old), 0);
}

}  // namespace
