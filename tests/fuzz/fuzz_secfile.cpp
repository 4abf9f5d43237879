// Feeds random bytes to the section-file loader as a file (plain or gzip,
// include lines followed through a private data path).  What loads is
// looked up entry by entry and saved; when every name is one that the
// writer can write back as it was, the saved file must load to the same
// entries and save to the same bytes again.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile.h"
#include "log.h"
#include "registry.h"

namespace {

std::string work_dir;

void quiet_log(int, const char *) {}

void write_bytes(const std::string &path, const uint8_t *data, size_t size)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) {
    abort();
  }
  if (size > 0 && fwrite(data, 1, size, f) != size) {
    abort();
  }
  fclose(f);
}

std::string read_bytes(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Names the writer puts back unchanged: plain characters only (no '[',
// '*', quotes, blanks or comment characters at the start of a line).
bool writable_name(const char *name, bool section)
{
  for (const char *c = name; *c != '\0'; c++) {
    unsigned char u = static_cast<unsigned char>(*c);
    bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                 || (u >= '0' && u <= '9') || u == '_' || u == '.' || u == ','
                 || u == '-' || (section && u == ' ');
    if (!plain) {
      return false;
    }
  }
  return true;
}

struct flat_entry {
  std::string section, name, svalue;
  bool is_string;
  int ivalue;
  bool operator==(const flat_entry &o) const
  {
    return section == o.section && name == o.name && is_string == o.is_string
           && svalue == o.svalue && ivalue == o.ivalue;
  }
};

// Every entry in order; false when some name would not come back as it is.
bool flatten(const struct section_file *file, std::vector<flat_entry> &out)
{
  bool writable = true;
  section_list_iterate(file->sections, psection) {
    writable = writable && writable_name(psection->name, true);
    entry_list_iterate(psection->entries, pentry) {
      writable = writable && writable_name(pentry->name, false);
      out.push_back({psection->name, pentry->name,
                     pentry->svalue != nullptr ? pentry->svalue : "",
                     pentry->svalue != nullptr, pentry->ivalue});
    } entry_list_iterate_end;
  } section_list_iterate_end;
  return writable;
}

// Looks every entry up through the index, as callers do.
void look_up_all(struct section_file *file)
{
  section_list_iterate(file->sections, psection) {
    entry_list_iterate(psection->entries, pentry) {
      if (section_file_lookup(file, "%s.%s", psection->name, pentry->name)) {
        int ival = 0;
        (void)secfile_lookup_str_int(file, &ival, "%s.%s", psection->name,
                                     pentry->name);
        (void)secfile_lookup_vec_dimen(file, "%s.%s", psection->name,
                                       pentry->name);
      }
    } entry_list_iterate_end;
  } section_list_iterate_end;
  int n = 0;
  char **names = secfile_get_secnames_prefix(file, "", &n);
  free(names);
  section_file_check_unused(file, "fuzz");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  char tmpl[] = "/tmp/zyr_fuzz_secfileXXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    abort();
  }
  work_dir = tmpl;
  static char dir_to_remove[sizeof(tmpl)];
  memcpy(dir_to_remove, tmpl, sizeof(tmpl));
  atexit([] {
    std::string cmd = std::string("rm -rf '") + dir_to_remove + "'";
    (void)system(cmd.c_str());
  });
  // Include lines find only what is in the private directory: an included
  // file, and the input itself.
  const char inc[] = "[inc]\nx=1\nt={ \"a\"\n\"b\"\n}\n";
  write_bytes(work_dir + "/inc.sec", reinterpret_cast<const uint8_t *>(inc),
              sizeof(inc) - 1);
  setenv("QUORVAN_PATH", work_dir.c_str(), 1);
  // Every message is formatted (so its code runs) and dropped.
  log_init(nullptr, LOG_DEBUG, quiet_log);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string input = work_dir + "/input.sec";
  const std::string out1 = work_dir + "/out1.sec";
  const std::string out2 = work_dir + "/out2.sec";
  write_bytes(input, data, size);

  struct section_file file;
  if (!section_file_load(&file, input.c_str())) {
    section_file_free(&file);
    return 0;
  }
  look_up_all(&file);

  std::vector<flat_entry> first;
  bool writable = flatten(&file, first);
  // Now and then the writer goes through gzip.
  int level = (size % 8 == 0) ? 1 : 0;
  if (!section_file_save(&file, out1.c_str(), level)) {
    abort();
  }
  section_file_free(&file);

  struct section_file again;
  bool reloaded = section_file_load(&again, out1.c_str());
  if (writable) {
    if (!reloaded) {
      abort(); // the writer wrote what the reader refuses
    }
    std::vector<flat_entry> second;
    flatten(&again, second);
    if (!(first == second)) {
      abort(); // the entries changed on the way through the writer
    }
    if (!section_file_save(&again, out2.c_str(), level)
        || read_bytes(out1) != read_bytes(out2)) {
      abort(); // save, load and save again changed the bytes
    }
  }
  section_file_free(&again);
  return 0;
}
