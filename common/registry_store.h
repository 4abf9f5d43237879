// Section files: what the store, the reader and the writer share.  Only
// registry*.cpp include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "registry.h"

struct sbuffer;

// Entries are made in blocks of this many; an entry's ordinal (its place
// in the order of making) gives its block and its place there.
constexpr std::uint32_t SECFILE_ENTRY_BLOCK = 1024;

struct secfile_store {
  struct sbuffer *sb = nullptr;       // names, values, sections, runs
  std::vector<struct entry *> blocks; // SECFILE_ENTRY_BLOCK entries each
  std::uint32_t num_made = 0;         // entries made: the next ordinal
  // The section of every run by the ordinal it starts at, in ordinal order:
  // which section an entry belongs to.
  struct run_start {
    std::uint32_t ordinal;
    struct section *psection;
  };
  std::vector<run_start> run_starts;
  // The comments written after entries (those with has_comment).
  std::unordered_map<const struct entry *, char *> comments;

  // The index of a loaded file: an open-addressed table of the entries by
  // the hash of their path "section.entry".  No path is stored: a slot
  // names the entry by ordinal, and a lookup compares the path it is given
  // with the names of the entry and its section.
  struct slot {
    std::uint32_t hash;
    std::uint32_t ref; // ordinal + 1; 0: the slot is free
  };
  std::vector<slot> slots;
  bool indexed = false;
  int num_entries_hashbuild = 0; // num_entries when built
};

// The file's store, made on first use.
struct secfile_store *secfile_store_of(struct section_file *file);
// The store's block allocator, made on first use.
struct sbuffer *secfile_sb(struct section_file *file);
// A new section at the end of the file; the name is copied.
struct section *secfile_new_section(struct section_file *file,
                                    const char *name);
// A new entry at the end of the section, with no value yet, named by the
// given text (kept as it is: the caller makes it last as long as the file).
struct entry *secfile_new_entry_named(struct section_file *file,
                                      struct section *psection, char *name);
// The comment written after the entry, or none.
const char *secfile_entry_comment(const struct section_file *file,
                                  const struct entry *pentry);

// A hash of the bytes, eight at a time.
inline std::uint32_t secfile_path_hash(const char *bytes, size_t len)
{
  constexpr std::uint64_t K1 = 0xbf58476d1ce4e5b9u;
  constexpr std::uint64_t K2 = 0x94d049bb133111ebu;
  std::uint64_t h = 0x9e3779b97f4a7c15u ^ len;

  for (; len >= 8; bytes += 8, len -= 8) {
    std::uint64_t w;
    memcpy(&w, bytes, 8);
    h = (h ^ w) * K1;
    h ^= h >> 31;
  }
  if (len > 0) {
    std::uint64_t w = 0;
    memcpy(&w, bytes, len);
    h = (h ^ w) * K1;
    h ^= h >> 31;
  }
  h *= K2;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// Builds the index of every "section.entry" path, from the hash of each
// entry's path by ordinal (see secfile_path_hash).  With duplicates
// allowed the last entry of a path in file order wins; without, a
// duplicate stops the program.
void secfilehash_build_from(struct section_file *file, bool allow_duplicates,
                            const std::vector<std::uint32_t> &hashes);
