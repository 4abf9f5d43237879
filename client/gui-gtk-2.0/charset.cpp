/* Character set conversions between the client, the wire and the
 * terminal. */
#include "charset.h"

#include <glib.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "mem.h"
#include "support.h"

// Null until init_network_charset has run, and until then wire_charset falls back to UTF-8.
char *network_charset = nullptr;

// The result is one of the arguments or a literal, never new memory. A caller that keeps it must
// copy it, as init_network_charset does.
const char *choose_network_charset(const char *env_value,
                                   const char *locale_charset)
{
  if (env_value) {
    return env_value;
  }
  // ANSI_X3.4-1968 is the formal name of ASCII, reported for the plain C locale. ISO-8859-1 leaves
  // ASCII text unchanged and can also carry accented letters.
  if (strcmp(locale_charset, "ANSI_X3.4-1968") == 0
      || strcmp(locale_charset, "ASCII") == 0) {
    return "ISO-8859-1";
  }
  return locale_charset;
}

void init_network_charset(void)
{
  const char *locale_charset = nullptr;

  g_get_charset(&locale_charset);
  free(network_charset);
  network_charset = strdup(choose_network_charset(
      getenv("QUORVAN_NETWORK_ENCODING"), locale_charset));
}

namespace {

const char *wire_charset(void)
{
  return network_charset ? network_charset : "UTF-8";
}

} // namespace

namespace gui_charset {

char *put_conv(const char *src, size_t *length)
{
  gsize written = 0;
  gchar *out =
      g_convert(src, -1, wire_charset(), "UTF-8", nullptr, &written, nullptr);

  if (!out) {
    *length = 0;
    return nullptr;
  }

  // The text is copied because GLib memory must go back through g_free, while callers get a
  // qv_malloc block. written does not count the terminator, hence the extra byte.
  char *copy = static_cast<char *>(qv_malloc(written + 1));

  memcpy(copy, out, written);
  copy[written] = '\0';
  g_free(out);
  *length = written;
  return copy;
}

bool get_conv(char *dst, size_t ndst, const char *src, size_t nsrc)
{
  gsize written = 0;
  gchar *out = g_convert(src, static_cast<gssize>(nsrc), "UTF-8",
                         wire_charset(), nullptr, &written, nullptr);

  if (!out) {
    if (ndst > 0) {
      dst[0] = '\0';
    }
    return false;
  }

  bool fits = true;

  if (ndst > 0) {
    size_t len = written;

    // One byte is kept for the terminator. With ndst 8, a text of 7 bytes fits, while one of 8 is
    // cut to 7 and gives false.
    if (len >= ndst) {
      len = ndst - 1;
      fits = false;
    }
    memcpy(dst, out, len);
    dst[len] = '\0';
  }
  g_free(out);
  return fits;
}

} // namespace gui_charset

char *ntoh_str(const char *src)
{
  return g_convert(src, -1, "UTF-8", wire_charset(), nullptr, nullptr,
                   nullptr);
}

void fprintf_utf8(FILE *stream, const char *format, ...)
{
  va_list ap;

  va_start(ap, format);
  gchar *text = g_strdup_vprintf(format, ap);
  va_end(ap);

  // g_get_charset returns true when the locale itself uses UTF-8, and then no conversion is
  // needed.
  if (g_get_charset(nullptr)) {
    fputs(text, stream);
  } else {
    GError *error = nullptr;
    gchar *local = g_locale_from_utf8(text, -1, nullptr, nullptr, &error);

    if (!local) {
      // If the conversion fails, the reason is printed and the text follows unconverted, so the
      // message is not lost.
      fprintf(stream, "fprintf_utf8: %s\n", error ? error->message : "");
      fputs(text, stream);
    } else {
      fputs(local, stream);
      g_free(local);
    }
    if (error) {
      g_error_free(error);
    }
  }
  fflush(stream);
  g_free(text);
}

void locale_to_utf8_in_place(char *text, size_t size)
{
  gchar *utf8 = g_locale_to_utf8(text, -1, nullptr, nullptr, nullptr);

  if (utf8) {
    // UTF-8 can be longer than the original, as an accented Latin-1 letter takes two bytes. The
    // conversion therefore uses its own buffer, and the copy back is limited to size, which must
    // be the full size of text.
    mystrlcpy(text, utf8, size);
    g_free(utf8);
  }
}
