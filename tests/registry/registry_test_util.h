// Helpers of the section-file tests: a scratch directory, whole-file reads
// and writes, and a log capture.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "datafile.h"
#include "log.h"

#define REGISTRY_DATA_DIR ZYR_SOURCE_DIR "/tests/data/registry"

namespace regtest {

// A fresh directory, removed with everything in it at the end.
class TempDir {
public:
  TempDir()
  {
    char tmpl[] = "/tmp/zyr_secfile_testXXXXXX";
    if (mkdtemp(tmpl) != nullptr) {
      path_ = tmpl;
    }
  }
  ~TempDir()
  {
    if (!path_.empty()) {
      std::string cmd = "rm -rf '" + path_ + "'";
      (void)system(cmd.c_str());
    }
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const
  {
    return path_ + "/" + name;
  }

private:
  std::string path_;
};

inline void write_file(const std::string &path, const std::string &content)
{
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The data path for include lines: the fixture directory (or another one).
inline void use_data_path(const std::string &dir)
{
  setenv("QUORVAN_PATH", dir.c_str(), 1);
  datafile_free();
}

} // namespace regtest
