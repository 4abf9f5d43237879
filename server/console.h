/*
 * console: the operator's text console on standard output: replies, the
 * start banner and (without a log file) the log, the "> " prompt, and the
 * optional three-digit status code in front of every line (RFC style).
 */
#pragma once

#include <cstddef>

/* Room for one formatted console line, terminator included. */
#define MAX_LEN_CONSOLE_LINE 512

/* Status codes of reply lines. */
enum rfc_status {
  C_IGNORE = -1,
  C_COMMENT = 0,
  C_VERSION = 1,
  C_DEBUG = 2,
  C_LOG_BASE = 10, /* a log line carries this plus its level */
  C_OK = 100,
  C_CONNECTION = 101,
  C_DISCONNECTED = 102,
  C_REJECTED = 103,
  C_FAIL = 200,
  C_METAERROR = 201,
  C_SYNTAX = 300,
  C_BOUNCE = 301,
  C_GENFAIL = 400,
  C_WARNING = 500,
  C_READY = 999
};

/* Starts the log: into the file when one is named, else onto the console. */
void con_log_init(const char *log_filename, int log_level);
void con_handle_log(int level, const char *message);

void con_write(enum rfc_status status, const char *message, ...)
    __attribute__((format(printf, 2, 3)));
void con_puts(enum rfc_status status, const char *str);
/* Writes text without a line end; returns its length. */
int con_dump(enum rfc_status status, const char *message, ...)
    __attribute__((format(printf, 2, 3)));
void con_flush(void);

void con_set_style(bool i);
bool con_get_style(void);

void con_prompt_init(void);
void con_prompt_on(void);
void con_prompt_off(void);
void con_prompt_enter(void);
void con_prompt_enter_clear(void);

/* Copies text that came from the network for the console or the log:
 * UTF-8 characters are kept, every control character (C0, DEL, C1) and
 * every byte that is not part of a UTF-8 character becomes '?'; the copy
 * is cut to at most size - 1 bytes, never inside a character.  Such text
 * is always passed as a "%s" argument, never as a format. */
void con_sanitize_text(char *dest, size_t size, const char *src);
