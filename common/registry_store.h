// Section files: what the store, the reader and the writer share.  Only
// registry*.cpp include this.
#pragma once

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
