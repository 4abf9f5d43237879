// Console reader thread: one line per reader, polled without waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform.h"

namespace {

// Standard input is a pipe that the test writes to.
class ConsoleTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    saved_stdin = dup(0);
    ASSERT_GE(saved_stdin, 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(dup2(fds[0], 0), 0);
    close(fds[0]);
    write_fd = fds[1];
    clearerr(stdin);
  }
  void TearDown() override
  {
    // Let any reader still waiting end before standard input is restored.
    close_input();
    my_init_console();
    wait_line();
    dup2(saved_stdin, 0);
    close(saved_stdin);
    clearerr(stdin);
  }

  void send(const std::string &text)
  {
    ASSERT_EQ(write(write_fd, text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
  }
  void close_input()
  {
    if (write_fd >= 0) {
      close(write_fd);
      write_fd = -1;
    }
  }
  // Polls as the server loop does, giving up after a few seconds.
  std::optional<std::string> wait_line()
  {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      const char *line = my_read_console();
      if (line != nullptr) {
        return std::string(line);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

  int saved_stdin = -1;
  int write_fd = -1;
};

TEST_F(ConsoleTest, NoReaderGivesNothing)
{
  EXPECT_EQ(my_read_console(), nullptr);
}

TEST_F(ConsoleTest, OneLinePerReader)
{
  my_init_console();
  EXPECT_EQ(my_read_console(), nullptr); // nothing typed yet
  send("start\nlist\n");
  EXPECT_EQ(wait_line(), "start");
  EXPECT_EQ(my_read_console(), nullptr); // idle until the next reader
  my_init_console();
  EXPECT_EQ(wait_line(), "list");
}

TEST_F(ConsoleTest, LongLinesArriveInPieces)
{
  std::string exact(99, 'a');
  std::string longer = std::string(99, 'b') + std::string(51, 'c');
  send(exact + "\n" + longer + "\n");
  my_init_console();
  EXPECT_EQ(wait_line(), exact);
  // The reader's 100 bytes held the 99 characters but not the newline, which
  // the next reader takes as an empty line.
  my_init_console();
  EXPECT_EQ(wait_line(), "");
  my_init_console();
  EXPECT_EQ(wait_line(), std::string(99, 'b'));
  my_init_console();
  EXPECT_EQ(wait_line(), std::string(51, 'c'));
}

TEST_F(ConsoleTest, EndOfInputGivesEmptyLines)
{
  send("last");
  close_input();
  my_init_console();
  EXPECT_EQ(wait_line(), "last");
  for (int pass = 0; pass < 3; pass++) {
    my_init_console();
    EXPECT_EQ(wait_line(), "");
  }
}

TEST_F(ConsoleTest, SecondInitWhileReadingStartsNoThread)
{
  my_init_console();
  my_init_console();
  send("one\ntwo\n");
  EXPECT_EQ(wait_line(), "one");
  // A second reader would have taken "two" and left this one waiting.
  my_init_console();
  EXPECT_EQ(wait_line(), "two");
}

TEST(PlatformTest, FileKinds)
{
  char dir[] = "/tmp/zyr_platform_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/f";
  FILE *fp = fopen(file.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fclose(fp);

  EXPECT_EQ(platform_file_kind(file.c_str()), PF_REGULAR);
  EXPECT_EQ(platform_file_kind(dir), PF_DIRECTORY);
  EXPECT_EQ(platform_file_kind((std::string(dir) + "/none").c_str()),
            PF_MISSING);
  EXPECT_TRUE(platform_file_exists(dir));

  std::vector<std::string> names;
  EXPECT_TRUE(platform_list_dir(dir, &names));
  EXPECT_EQ(names, std::vector<std::string>{"f"});
  names.clear();
  EXPECT_FALSE(
      platform_list_dir((std::string(dir) + "/none").c_str(), &names));
  EXPECT_EQ(errno, ENOENT);

  unlink(file.c_str());
  rmdir(dir);
}

TEST(PlatformTest, SleepWaitsAtLeastTheTime)
{
  auto start = std::chrono::steady_clock::now();
  platform_sleep_ms(5);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(5));
}

} // namespace
