// Plain and gzip-compressed streams for section files.

#include "ioz.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <zlib.h>

#include "log.h"
#include "mem.h"
#include "shared.h"
#include "support.h"

// One open stream: method tells which of the two handles is in use, and the other one is null. The
// record comes from qv_malloc and goes back through qv_free, so no constructor or destructor runs;
// its fields must stay plain types and be set by hand wherever a record is made.
struct fz_FILE {
  enum fz_method method;
  FILE *plain; // FZ_PLAIN
  gzFile zlib; // FZ_ZLIB
};

struct fz_FILE *fz_from_file(const char *filename, const char *in_mode,
                             enum fz_method method, int compress_level)
{
  qv_assert(filename != nullptr && in_mode != nullptr);
  const bool writing = (in_mode[0] == 'w');

  if (!is_reg_file_for_access(filename, writing)) {
    return nullptr;
  }

  if (writing) {
    // Level 0 wins over the method passed in, so the file is written through stdio and the mode
    // gets no level digit.
    if (compress_level == 0) {
      method = FZ_PLAIN;
    }
  } else {
    method = FZ_ZLIB;
  }

  std::string mode(in_mode);
  struct fz_FILE *fp = nullptr;

  switch (method) {
  case FZ_ZLIB: {
    // Reading "r" becomes "rb"; writing "w" at level 6 becomes "wb6", and at level 12 "wb9".
    mode += 'b';
    if (writing) {
      // zlib reads every digit of the mode as a new level, so a level
      // outside 1..9 must not reach it as more than one digit.
      mode += static_cast<char>('0' + CLIP(1, compress_level, 9));
    }
    gzFile gz = gzopen(filename, mode.c_str());
    if (gz == nullptr) {
      return nullptr;
    }
    fp = static_cast<struct fz_FILE *>(qv_malloc(sizeof(*fp)));
    fp->method = FZ_ZLIB;
    fp->plain = nullptr;
    fp->zlib = gz;
    return fp;
  }
  case FZ_PLAIN: {
    FILE *f = fopen(filename, mode.c_str());
    if (f == nullptr) {
      return nullptr;
    }
    fp = static_cast<struct fz_FILE *>(qv_malloc(sizeof(*fp)));
    fp->method = FZ_PLAIN;
    fp->plain = f;
    fp->zlib = nullptr;
    return fp;
  }
  case FZ_LAST:
    break;
  }
  die("Internal error: Bad fz_fromFile method: %d", static_cast<int>(method));
}

// The method is FZ_PLAIN even for reading, so gzip data in such a stream is handed out as it
// stands, not inflated as fz_from_file would do.
struct fz_FILE *fz_from_stream(FILE *stream)
{
  if (stream == nullptr) {
    return nullptr;
  }
  struct fz_FILE *fp = static_cast<struct fz_FILE *>(qv_malloc(sizeof(*fp)));
  fp->method = FZ_PLAIN;
  fp->plain = stream;
  fp->zlib = nullptr;
  return fp;
}

// The record is freed even when the close reports an error, so fp must not be used again after
// either result.
int fz_fclose(struct fz_FILE *fp)
{
  qv_assert(fp != nullptr);
  int error = 0;

  switch (fp->method) {
  case FZ_PLAIN:
    error = fclose(fp->plain);
    break;
  case FZ_ZLIB:
    error = gzclose(fp->zlib);
    // zlib's errors are negative; a positive code is a status and counts as success, as in
    // fz_ferror.
    if (error > 0) {
      error = 0;
    }
    break;
  case FZ_LAST:
    die("Internal error: Bad fz_fclose method: %d",
        static_cast<int>(fp->method));
  }
  qv_free(fp);
  return error;
}

// A line longer than size - 1 characters comes back in pieces, and only the last piece holds the
// newline.
char *fz_fgets(char *buffer, int size, struct fz_FILE *fp)
{
  qv_assert(fp != nullptr);
  switch (fp->method) {
  case FZ_PLAIN:
    return fgets(buffer, size, fp->plain);
  case FZ_ZLIB:
    return gzgets(fp->zlib, buffer, size);
  case FZ_LAST:
    break;
  }
  die("Internal error: Bad fz_fgets method: %d", static_cast<int>(fp->method));
}

size_t fz_fread(void *buffer, size_t size, struct fz_FILE *fp)
{
  qv_assert(fp != nullptr);
  switch (fp->method) {
  case FZ_PLAIN:
    return fread(buffer, 1, size, fp->plain);
  case FZ_ZLIB: {
    size_t done = 0;

    // gzread takes an unsigned count and returns an int.
    while (done < size) {
      // The cap keeps each count within an int: a request for 2.5 GiB is read as 1, 1 and 0.5 GiB.
      const size_t want = std::min<size_t>(size - done, 1u << 30);
      const int n = gzread(fp->zlib, static_cast<char *>(buffer) + done,
                           static_cast<unsigned>(want));

      // 0 is the end of the data and -1 an error; both keep the bytes already read, so the caller
      // has to ask fz_ferror which it was.
      if (n <= 0) {
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }
  case FZ_LAST:
    break;
  }
  die("Internal error: Bad fz_fread method: %d", static_cast<int>(fp->method));
}

int fz_fprintf(struct fz_FILE *fp, const char *format, ...)
{
  qv_assert(fp != nullptr);
  va_list ap;
  int result = -1;

  switch (fp->method) {
  case FZ_PLAIN:
    va_start(ap, format);
    result = vfprintf(fp->plain, format, ap);
    va_end(ap);
    return result;
  case FZ_ZLIB: {
    // Format into a growing buffer: a saved game has lines far longer than
    // any fixed buffer (goto routes, map rows), and all of them must reach
    // the file.
    char stack_buffer[4096];
    va_start(ap, format);
    int len = vsnprintf(stack_buffer, sizeof(stack_buffer), format, ap);
    va_end(ap);
    if (len < 0) {
      return -1;
    }
    const char *text = stack_buffer;
    std::string big;
    // The length excludes the closing NUL: 4095 characters still fit the stack buffer, while 4096
    // need a second pass into 4097 bytes. That pass starts ap anew, because the first vsnprintf
    // used it up.
    if (static_cast<size_t>(len) >= sizeof(stack_buffer)) {
      big.resize(static_cast<size_t>(len) + 1);
      va_start(ap, format);
      vsnprintf(big.data(), big.size(), format, ap);
      va_end(ap);
      text = big.c_str();
    }
    if (len == 0) {
      return 0;
    }
    int written = gzwrite(fp->zlib, text, static_cast<unsigned>(len));
    // gzwrite returns 0 on an error, which a caller looking for a negative number would miss.
    return written == len ? written : -1;
  }
  case FZ_LAST:
    break;
  }
  die("Internal error: Bad fz_fprintf method: %d",
      static_cast<int>(fp->method));
}

int fz_ferror(struct fz_FILE *fp)
{
  qv_assert(fp != nullptr);
  switch (fp->method) {
  case FZ_PLAIN:
    return ferror(fp->plain);
  case FZ_ZLIB: {
    int errnum = 0;
    (void)gzerror(fp->zlib, &errnum);
    // A gzip file cut off in the middle gives the negative Z_BUF_ERROR once reading hits the cut,
    // which is how load_data tells it from a real end.
    return errnum <= 0 ? errnum : 0;
  }
  case FZ_LAST:
    break;
  }
  die("Internal error: Bad fz_ferror method: %d",
      static_cast<int>(fp->method));
}

const char *fz_strerror(struct fz_FILE *fp)
{
  qv_assert(fp != nullptr);
  switch (fp->method) {
  case FZ_PLAIN:
    // errno belongs to the last failing call, so ask for the text before other library calls can
    // change it.
    return mystrerror(errno);
  case FZ_ZLIB: {
    int errnum = 0;
    const char *message = gzerror(fp->zlib, &errnum);
    if (errnum == Z_ERRNO) {
      return mystrerror(errno);
    }
    // This text belongs to the zlib handle and is gone after gzclose, so it must be used or copied
    // before fz_fclose.
    return message;
  }
  case FZ_LAST:
    break;
  }
  die("Internal error: Bad fz_strerror method: %d",
      static_cast<int>(fp->method));
}
