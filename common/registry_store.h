// Section files: what the store, the reader and the writer share.  Only
// registry*.cpp include this.
#pragma once

#include <cstdint>
#include <vector>

#include "registry.h"

struct sbuffer;

// The file's block allocator, made on first use.
struct sbuffer *secfile_sb(struct section_file *file);
// A new section at the end of the file.
struct section *secfile_new_section(struct section_file *file, const char *name);
// A new entry at the end of the section, with no value yet.
struct entry *secfile_new_entry(struct section_file *file, struct section *psection,
                                const char *name);
// Builds the index of every "section.entry" path.  With duplicates allowed
// the last entry of a path wins; without, a duplicate stops the program.
void secfilehash_build(struct section_file *file, bool allow_duplicates);

// What the reader knows of each entry as it makes it, so that the index is
// built without walking the lists again: the hash of the entry's path (see
// secfile_path_hash), its section's place in the file's list, the entry.
struct secfile_index_record {
  std::uint32_t hash;
  std::uint32_t section;
  struct entry *pentry;
};
// FNV-1a of the bytes, continued from h (start with SECFILE_PATH_HASH_START).
constexpr std::uint32_t SECFILE_PATH_HASH_START = 2166136261u;
inline std::uint32_t secfile_path_hash(std::uint32_t h, const char *bytes, size_t len)
{
  for (size_t i = 0; i < len; i++) {
    h ^= static_cast<unsigned char>(bytes[i]);
    h *= 16777619u;
  }
  return h;
}
// secfilehash_build from the records of every entry of the file, in any
// order of sections (each section's own in file order).
void secfilehash_build_from(struct section_file *file, bool allow_duplicates,
                            std::vector<secfile_index_record> records);
