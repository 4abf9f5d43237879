/*
 * console: output to the operator's console.
 */
#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "shared.h"
#include "support.h"

namespace {

bool console_show_prompt = false;
bool console_prompt_is_showing = false;
bool console_rfcstyle = false;
bool first = true;

/* A byte that must not reach a terminal from our own texts: C0 controls
 * other than tab and line feed, and DEL.  Bytes above 127 pass, so texts
 * of the rulesets in any 8-bit encoding stay whole. */
bool is_terminal_control(unsigned char c)
{
  return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f;
}

/* Writes text with every terminal control replaced, so that no escape
 * sequence can reach the operator's terminal whatever the text holds. */
void write_clean(const char *text)
{
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
       *p != '\0'; p++) {
    fputc(is_terminal_control(*p) ? '?' : *p, stdout);
  }
}

void con_update_prompt(void)
{
  if (console_prompt_is_showing || !console_show_prompt) {
    return;
  }
  con_dump(C_READY, "> ");
  con_flush();
  console_prompt_is_showing = true;
}

} // namespace

void con_log_init(const char *log_filename, int log_level)
{
  log_init(log_filename, log_level,
           (log_filename == nullptr || log_filename[0] == '\0')
               ? con_handle_log
               : nullptr);
}

void con_handle_log(int level, const char *message)
{
  if (console_rfcstyle) {
    con_write(static_cast<enum rfc_status>(C_LOG_BASE + level), "%s", message);
  } else {
    con_write(static_cast<enum rfc_status>(C_LOG_BASE + level), "%d: %s",
              level, message);
  }
}

void con_write(enum rfc_status status, const char *message, ...)
{
  static char buf[MAX_LEN_CONSOLE_LINE];
  va_list args;

  va_start(args, message);
  my_vsnprintf(buf, sizeof(buf), message, args);
  va_end(args);

  con_puts(status, buf);
}

void con_puts(enum rfc_status status, const char *str)
{
  if (console_prompt_is_showing) {
    fputc('\n', stdout);
  }
  if (console_rfcstyle && status >= 0) {
    fprintf(stdout, "%.3d ", static_cast<int>(status));
  }
  write_clean(str);
  fputc('\n', stdout);
  /* Each line goes out at once, also when standard output is a pipe or a
   * file that a program reads. */
  fflush(stdout);
  console_prompt_is_showing = false;
  con_update_prompt();
}

int con_dump(enum rfc_status status, const char *message, ...)
{
  static char buf[MAX_LEN_CONSOLE_LINE];
  va_list args;

  va_start(args, message);
  my_vsnprintf(buf, sizeof(buf), message, args);
  va_end(args);

  if (console_prompt_is_showing) {
    fputc('\n', stdout);
  }
  int len = 0;

  if (console_rfcstyle && status >= 0) {
    len = fprintf(stdout, "%.3d ", static_cast<int>(status));
  }
  write_clean(buf);
  console_prompt_is_showing = false;
  return len + static_cast<int>(strlen(buf));
}

void con_flush(void)
{
  fflush(stdout);
}

void con_set_style(bool i)
{
  console_rfcstyle = i;
  if (console_rfcstyle) {
    con_puts(C_OK, "Ok. RFC-style set.");
  } else {
    con_puts(C_OK, "Ok. Standard style set.");
  }
}

bool con_get_style(void)
{
  return console_rfcstyle;
}

void con_prompt_init(void)
{
  if (first) {
    con_puts(C_COMMENT, "");
    con_puts(C_COMMENT, "For introductory help, type 'help'.");
    first = false;
  }
}

void con_prompt_on(void)
{
  console_show_prompt = true;
  con_update_prompt();
}

void con_prompt_off(void)
{
  console_show_prompt = false;
}

void con_prompt_enter(void)
{
  console_prompt_is_showing = false;
}

void con_prompt_enter_clear(void)
{
  console_prompt_is_showing = true;
}

void con_sanitize_text(char *dest, size_t size, const char *src)
{
  if (size == 0) {
    return;
  }

  size_t i = 0;

  while (*src != '\0') {
    const size_t len = utf8_printable_length(src);

    /* A character is copied whole or not at all. */
    if (i + (len == 0 ? 1 : len) >= size) {
      break;
    }
    if (len == 0) {
      dest[i++] = '?';
      src++;
    } else {
      memcpy(dest + i, src, len);
      i += len;
      src += len;
    }
  }
  dest[i] = '\0';
}
