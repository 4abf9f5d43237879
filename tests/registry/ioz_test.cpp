// Plain and gzip streams.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ioz.h"
#include "registry_test_util.h"

using regtest::read_file;
using regtest::TempDir;
using regtest::write_file;

namespace {

// Pieces are joined until fz_fgets() gives null, which comes at the end of the data and also after
// a read error, so callers ask fz_ferror() to tell the two apart. Each piece is added as a C
// string, so a NUL in the data would hide the rest of its piece.
std::string read_all_lines(struct fz_FILE *fp, int bufsize = 200000)
{
  std::string all;
  std::string buf(static_cast<size_t>(bufsize), '\0');
  while (fz_fgets(buf.data(), bufsize, fp) != nullptr) {
    all += buf.c_str();
  }
  return all;
}

// The size test comes first so that the empty file and a one-byte file are never indexed. Without
// the casts 0x8b would be negative where char is signed and never compare equal.
bool is_gzip(const std::string &bytes)
{
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f
         && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

} // namespace

TEST(Ioz, PlainAndGzipWritesReadBackTheSame)
{
  TempDir dir;
  // Level 0 gives a plain file although FZ_ZLIB is asked for; the other levels give gzip.
  for (int level : {0, 1, 6, 9}) {
    std::string name = dir.file("out" + std::to_string(level));
    struct fz_FILE *fp = fz_from_file(name.c_str(), "w", FZ_ZLIB, level);
    ASSERT_NE(fp, nullptr);
    // The result counts the formatted text, not the format: "[sec]" and the newline are 6.
    EXPECT_EQ(fz_fprintf(fp, "[%s]\n", "sec"), 6);
    EXPECT_GE(fz_fprintf(fp, "x=%d\n", -5), 0);
    EXPECT_EQ(fz_ferror(fp), 0);
    EXPECT_EQ(fz_fclose(fp), 0);

    // Read back after the close, because buffered data and the gzip trailer may not be on disk
    // before it.
    std::string bytes = read_file(name);
    EXPECT_EQ(is_gzip(bytes), level != 0) << level;
    if (level == 0) {
      EXPECT_EQ(bytes, "[sec]\nx=-5\n");
    }

    // Reading always goes through the gzip reader, whatever method is asked.
    fp = fz_from_file(name.c_str(), "r", FZ_PLAIN, 0);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(read_all_lines(fp), "[sec]\nx=-5\n") << level;
    EXPECT_EQ(fz_ferror(fp), 0);
    EXPECT_EQ(fz_fclose(fp), 0);
  }
}

TEST(Ioz, GzipFormattedWritesOfAnyLengthAreKept)
{
  TempDir dir;
  std::string name = dir.file("long.gz");
  std::string line1(10000, 'a');
  std::string line2(100000, 'b');
  // Puts '0', '7', '4' and so on at 0, 7, 14, so the line isn't one repeated letter and misplaced
  // pieces can show in the comparison.
  for (size_t i = 0; i < line2.size(); i += 7) {
    line2[i] = static_cast<char>('0' + i % 10);
  }

  struct fz_FILE *fp = fz_from_file(name.c_str(), "w", FZ_ZLIB, 9);
  ASSERT_NE(fp, nullptr);
  // Three characters before the text and two after it: 3 + 10000 + 2.
  EXPECT_EQ(fz_fprintf(fp, "k=\"%s\"\n", line1.c_str()), 10005);
  EXPECT_EQ(fz_fprintf(fp, "%s\n", line2.c_str()), 100001);
  // Writing nothing returns 0, which is no error.
  EXPECT_EQ(fz_fprintf(fp, "%s", ""), 0);
  EXPECT_EQ(fz_fclose(fp), 0);

  fp = fz_from_file(name.c_str(), "r", FZ_ZLIB, 0);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(read_all_lines(fp), "k=\"" + line1 + "\"\n" + line2 + "\n");
  fz_fclose(fp);
}

TEST(Ioz, OpenRules)
{
  TempDir dir;
  // A directory is no regular file, for reading or writing.
  EXPECT_EQ(fz_from_file(dir.path().c_str(), "r", FZ_ZLIB, 0), nullptr);
  // Both levels are tried because level 0 writes plain and level 6 writes gzip.
  EXPECT_EQ(fz_from_file(dir.path().c_str(), "w", FZ_ZLIB, 0), nullptr);
  EXPECT_EQ(fz_from_file(dir.path().c_str(), "w", FZ_ZLIB, 6), nullptr);

  // A missing file: none for reading, created for writing.
  std::string missing = dir.file("missing");
  EXPECT_EQ(fz_from_file(missing.c_str(), "r", FZ_ZLIB, 0), nullptr);
  struct fz_FILE *fp = fz_from_file(missing.c_str(), "w", FZ_ZLIB, 0);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fz_fclose(fp), 0);
  struct stat st;
  EXPECT_EQ(stat(missing.c_str(), &st), 0);

  EXPECT_EQ(fz_from_stream(nullptr), nullptr);
}

TEST(Ioz, StreamWrapsAPlainFile)
{
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs("one\ntwo\n", f);
  // Goes back to the start, since the position is behind the text just written; C also requires
  // such a step between writing and reading one stream.
  rewind(f);
  struct fz_FILE *fp = fz_from_stream(f);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(read_all_lines(fp), "one\ntwo\n");
  EXPECT_EQ(fz_ferror(fp), 0);
  EXPECT_EQ(fz_fclose(fp), 0);
}

TEST(Ioz, TruncatedGzipStreamReportsAnError)
{
  TempDir dir;
  std::string name = dir.file("cut.gz");
  struct fz_FILE *fp = fz_from_file(name.c_str(), "w", FZ_ZLIB, 1);
  ASSERT_NE(fp, nullptr);
  for (int i = 0; i < 5000; i++) {
    // The largest product, 4999 * 7919, is below 40 million and fits an int.
    fz_fprintf(fp, "line%d=%d\n", i, i * 7919 % 10007);
  }
  ASSERT_EQ(fz_fclose(fp), 0);
  std::string bytes = read_file(name);
  ASSERT_GT(bytes.size(), 100u);

  // Cut in the middle of the data, and just before the end (in the trailer
  // that holds the checksum).
  for (size_t keep : {bytes.size() / 2, bytes.size() - 3}) {
    // A gzip trailer is 8 bytes, the checksum and then the length. Dropping 3 bytes keeps all data
    // and the checksum but leaves one byte of the length.
    write_file(name, bytes.substr(0, keep));
    fp = fz_from_file(name.c_str(), "r", FZ_ZLIB, 0);
    ASSERT_NE(fp, nullptr);
    // The text is thrown away; the stream has to be read up to the cut before the error can show.
    read_all_lines(fp, 64);
    EXPECT_NE(fz_ferror(fp), 0) << keep;
    EXPECT_STRNE(fz_strerror(fp), "") << keep;
    fz_fclose(fp);
  }
}
