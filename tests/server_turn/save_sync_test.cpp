/* A saved game lasts through a power loss: the temporary file's contents
 * are on disk before it is renamed over the save, and the directory's
 * entries after that.  fsync and rename are replaced in this program by
 * versions that note each call (with the path an fsync'd descriptor
 * names) and then do the system call. */
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game.h"
#include "server_fixture.h"
#include "srv_turn.h"
#include "turn_fixture.h"

namespace {

std::vector<std::string> calls;
bool noting = false;

std::string path_of(int fd)
{
  char link[64], target[4096];

  std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof(target) - 1);

  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

} // namespace

extern "C" int fsync(int fd)
{
  if (noting) {
    calls.push_back("fsync " + path_of(fd));
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int rename(const char *from, const char *to)
{
  if (noting) {
    calls.push_back(std::string("rename ")
                    + std::filesystem::absolute(from).string() + " "
                    + std::filesystem::absolute(to).string());
  }
  return static_cast<int>(syscall(SYS_rename, from, to));
}

namespace {

class SaveSyncTest : public TurnTest {};

TEST_F(SaveSyncTest, ContentsReachTheDiskBeforeTheNameAndTheNameAfter)
{
  for (const int level : {0, 6}) {
    game.save_compress_level = level;
    calls.clear();
    noting = true;
    {
      StdoutCapture out;

      save_game("kept.sav");
    }
    noting = false;

    const std::string here = std::filesystem::canonical(".").string();
    const std::string name = here + (level ? "/kept.sav.gz" : "/kept.sav");
    const std::vector<std::string> expected = {
        "fsync " + name + ".tmp", "rename " + name + ".tmp " + name,
        "fsync " + here};

    EXPECT_EQ(calls, expected) << "compression level " << level;
    EXPECT_TRUE(std::filesystem::exists(name));
  }
}

} // namespace
