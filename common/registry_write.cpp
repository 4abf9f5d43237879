// Section files: the writer, in the text format the reader reads.

#include "registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "ioz.h"
#include "log.h"
#include "registry_store.h"
#include "support.h"

namespace {

// String text with newline, double quote and backslash escaped.
const char *escaped(std::string &scratch, const char *text)
{
  // The result points into scratch, so it lasts only until the next call with the same scratch;
  // callers print it at once. The text a"b becomes a\"b, and the reader drops that backslash
  // again.
  scratch.clear();
  for (const char *c = text; *c != '\0'; c++) {
    switch (*c) {
    case '\n':
      scratch += "\\n";
      break;
    case '"':
      scratch += "\\\"";
      break;
    case '\\':
      scratch += "\\\\";
      break;
    default:
      scratch += *c;
      break;
    }
  }
  return scratch.c_str();
}

// The length of the base of a table entry name (letters, then "0." and a
// letter or digit), or 0 when the name does not start a table.
size_t table_base_len(const char *name)
{
  // For "units0.id" the letters stop at n = 5, "0." and 'i' follow, and the result is 5.
  // "units1.id" gives 0, since only row 0 can open a table. The tests run left to right and stop
  // at the terminator, so a short name is never read past its end.
  size_t n = 0;
  while (name[n] != '\0' && my_isalpha(name[n])) {
    n++;
  }
  if (n == 0 || name[n] != '0' || name[n + 1] != '.'
      || !my_isalnum(name[n + 2])) {
    return 0;
  }
  return n;
}

} // namespace

bool section_file_save(struct section_file *file, const char *filename,
                       int compression_level)
{
  struct fz_FILE *fs = fz_from_file(filename, "w", FZ_ZLIB, compression_level);
  if (fs == nullptr) {
    return false;
  }

  std::string scratch;
  bool write_ok = true;
  // One failed write is remembered while the loop runs on; the result is judged once, after the
  // last section.
  auto check = [&](int written) {
    if (written < 0) {
      write_ok = false;
    }
  };

  section_list_iterate(file->sections, psection) {
    check(fz_fprintf(fs, "\n[%s]\n", psection->name));

    entry_list_cursor link(psection->entries);
    while (!link.done()) {
      struct entry *pentry = link.get();
      size_t blen = table_base_len(pentry->name);

      if (blen > 0) {
        // A table: the columns are the consecutive entries named base0.*;
        // then rows base<r>.<column> follow in column order.
        std::string base(pentry->name, blen);
        std::string first = base + "0.";
        std::vector<const char *> columns;
        // A copy of the cursor looks ahead, so link stays on the first cell. Entries u0.id, u0.hp,
        // u1.id give the columns id and hp, as pointers into the entry names.
        for (entry_list_cursor l = link; !l.done(); l.advance()) {
          const char *name = l.get()->name;
          if (strncmp(name, first.c_str(), first.size()) != 0) {
            break;
          }
          columns.push_back(name + first.size());
        }

        check(fz_fprintf(fs, "%s={", base.c_str()));
        for (size_t i = 0; i < columns.size(); i++) {
          check(fz_fprintf(fs, "%c\"%s\"", i == 0 ? ' ' : ',', columns[i]));
        }
        check(fz_fprintf(fs, "\n"));

        int irow = 0;
        size_t icol = 0;
        std::string expect;
        for (;;) {
          // columns holds at least the entry that opened the table, and the first name expected is
          // that entry's own. So each table consumes an entry and the outer loop moves on.
          expect = base + std::to_string(irow) + "." + columns[icol];
          if (link.done() || expect != link.get()->name) {
            // Stopping at column 0 is the normal end of a table. Stopping later leaves a short
            // row, which still needs its newline so that the closing brace gets its own line; the
            // save itself does not fail for this.
            if (icol != 0) {
              freelog(LOG_ERROR, "unexpected exit from tabular at %s (%s)",
                      !link.done() ? link.get()->name : expect.c_str(),
                      filename);
              check(fz_fprintf(fs, "\n"));
            }
            break;
          }
          struct entry *cell = link.get();
          if (icol > 0) {
            check(fz_fprintf(fs, ","));
          }
          if (cell->svalue != nullptr) {
            check(fz_fprintf(fs, "\"%s\"", escaped(scratch, cell->svalue)));
          } else {
            check(fz_fprintf(fs, "%d", cell->ivalue));
          }
          link.advance();
          icol++;
          if (icol == columns.size()) {
            check(fz_fprintf(fs, "\n"));
            icol = 0;
            irow++;
          }
        }
        check(fz_fprintf(fs, "}\n"));
        // The entry that ended the table is written next by these rules.
        continue;
      }

      // An entry without a string value is written as an integer.
      if (pentry->svalue != nullptr) {
        check(fz_fprintf(fs, "%s=\"%s\"", pentry->name,
                         escaped(scratch, pentry->svalue)));
      } else {
        check(fz_fprintf(fs, "%s=%d", pentry->name, pentry->ivalue));
      }
      const char *comment = secfile_entry_comment(file, pentry);
      if (comment != nullptr) {
        check(fz_fprintf(fs, "  # %s\n", comment));
      } else {
        check(fz_fprintf(fs, "\n"));
      }
      link.advance();
    }
  } section_list_iterate_end;

  // The error text is fetched while fs is still open, as it belongs to the stream.
  if (!write_ok || fz_ferror(fs) != 0) {
    freelog(LOG_ERROR, "Error before closing %s: %s", filename,
            fz_strerror(fs));
    fz_fclose(fs);
    return false;
  }
  // Buffered output may reach the disk only on closing, so a failure here fails the save too.
  if (fz_fclose(fs) != 0) {
    freelog(LOG_ERROR, "Error closing %s", filename);
    return false;
  }
  return true;
}
