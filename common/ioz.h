// Streams through which section files are read and written: plain text or
// gzip-compressed through zlib.  Reading always goes through the gzip reader,
// which reads uncompressed files as they are, so a reader never needs to know
// how a file was written.
#pragma once

#include <cstdio>

enum fz_method {
  FZ_PLAIN = 0, // standard buffered file
  FZ_ZLIB = 1,  // zlib gzip handle
  FZ_LAST = 2,
};

// The stream record is private to ioz.cpp.
struct fz_FILE;

// Opens a stream.  The name must be a regular file; for a mode beginning with
// "w" a file that does not exist yet is accepted too.  When writing, level 0
// selects FZ_PLAIN and any other level keeps the given method (callers pass
// FZ_ZLIB); when reading the method is always FZ_ZLIB.  Null on failure.
struct fz_FILE *fz_from_file(const char *filename, const char *in_mode,
                             enum fz_method method, int compress_level);
// Wraps an open plain stream (which the fz_FILE then owns); null for null.
struct fz_FILE *fz_from_stream(FILE *stream);
// Closes and frees; 0 on success, else the close error.
int fz_fclose(struct fz_FILE *fp);
// One line, as the standard fgets.
char *fz_fgets(char *buffer, int size, struct fz_FILE *fp);
// Up to size bytes, as the standard fread: the number read, short only at
// the end of the data or on an error (fz_ferror tells which).
size_t fz_fread(void *buffer, size_t size, struct fz_FILE *fp);
// Formatted output of any length; the number of bytes written, or a
// negative number on error.
int fz_fprintf(struct fz_FILE *fp, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Plain: the stream's error flag; gzip: zlib's error number when it is 0 or
// negative, else 0.
int fz_ferror(struct fz_FILE *fp);
// Text of the stream's last error.
const char *fz_strerror(struct fz_FILE *fp);
