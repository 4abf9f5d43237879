// Command-line options, the data search path and data files, the user's
// home directory and name, and the local-network multicast group.
#pragma once

#include <cstddef>

// The value of the option at argv[*i] when it is option_name (long form
// "--port", short form "-p", or "--port=value"); null when it is not.
// A missing or empty value exits with status 1.
char *get_option(const char *option_name, char **argv, int *i, int argc);
bool is_option(const char *option_name, char *option);

const char **get_data_dirs(int *num_dirs);

// Where a data-file name came from.  Names read from files or connections
// (DF_UNTRUSTED) may be neither absolute nor hold a ".." component.
enum datafile_origin {
  DF_TRUSTED = 0,
  DF_UNTRUSTED = 1,
};

// The full name of the first existing file of this name along the data path
// (null when none); with a null name, the whole data path as one text.  The
// result is overwritten by the next call.
const char *datafilename(const char *filename, enum datafile_origin origin);
// As datafilename; a missing file is fatal (exit status 1).
const char *datafilename_required(const char *filename,
                                  enum datafile_origin origin);
// Null-terminated new array of new texts: names (without the suffix) of every
// data file ending in suffix, sorted, no duplicates.  Free with
// free_datafilelist.
char **datafilelist(const char *suffix);
void free_datafilelist(char **list);

const char *user_home_dir();
const char *user_username();
const char *get_multicast_group();

// Forgets every cached answer above (data path, last file name, home
// directory, user name, multicast group); the next call computes it again
// from the environment.
void datafile_free();
