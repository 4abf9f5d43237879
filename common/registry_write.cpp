// Section files: the writer, in the text format the reader reads.

#include "registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "genlist.h"
#include "ioz.h"
#include "log.h"
#include "support.h"

namespace {

// String text with newline, double quote and backslash escaped.
const char *escaped(std::string &scratch, const char *text)
{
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
  size_t n = 0;
  while (name[n] != '\0' && my_isalpha(name[n])) {
    n++;
  }
  if (n == 0 || name[n] != '0' || name[n + 1] != '.' || !my_isalnum(name[n + 2])) {
    return 0;
  }
  return n;
}

struct entry *link_entry(const struct genlist_link *link)
{
  return static_cast<struct entry *>(link->dataptr);
}

}  // namespace

bool section_file_save(struct section_file *file, const char *filename,
                       int compression_level)
{
  struct fz_FILE *fs = fz_from_file(filename, "w", FZ_ZLIB, compression_level);
  if (fs == nullptr) {
    return false;
  }

  std::string scratch;
  bool write_ok = true;
  auto check = [&](int written) {
    if (written < 0) {
      write_ok = false;
    }
  };

  section_list_iterate(file->sections, psection) {
    check(fz_fprintf(fs, "\n[%s]\n", psection->name));

    const struct genlist_link *link = psection->entries.list.head_link;
    while (link->dataptr != nullptr) {
      struct entry *pentry = link_entry(link);
      size_t blen = table_base_len(pentry->name);

      if (blen > 0) {
        // A table: the columns are the consecutive entries named base0.*;
        // then rows base<r>.<column> follow in column order.
        std::string base(pentry->name, blen);
        std::string first = base + "0.";
        std::vector<const char *> columns;
        for (const struct genlist_link *l = link; l->dataptr != nullptr; l = l->next) {
          const char *name = link_entry(l)->name;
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
          expect = base + std::to_string(irow) + "." + columns[icol];
          if (link->dataptr == nullptr || expect != link_entry(link)->name) {
            if (icol != 0) {
              freelog(LOG_ERROR, "unexpected exit from tabular at %s (%s)",
                      link->dataptr != nullptr ? link_entry(link)->name : expect.c_str(),
                      filename);
              check(fz_fprintf(fs, "\n"));
            }
            break;
          }
          struct entry *cell = link_entry(link);
          if (icol > 0) {
            check(fz_fprintf(fs, ","));
          }
          if (cell->svalue != nullptr) {
            check(fz_fprintf(fs, "\"%s\"", escaped(scratch, cell->svalue)));
          } else {
            check(fz_fprintf(fs, "%d", cell->ivalue));
          }
          link = link->next;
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

      if (pentry->svalue != nullptr) {
        check(fz_fprintf(fs, "%s=\"%s\"", pentry->name, escaped(scratch, pentry->svalue)));
      } else {
        check(fz_fprintf(fs, "%s=%d", pentry->name, pentry->ivalue));
      }
      if (pentry->comment != nullptr) {
        check(fz_fprintf(fs, "  # %s\n", pentry->comment));
      } else {
        check(fz_fprintf(fs, "\n"));
      }
      link = link->next;
    }
  } section_list_iterate_end;

  if (!write_ok || fz_ferror(fs) != 0) {
    freelog(LOG_ERROR, "Error before closing %s: %s", filename, fz_strerror(fs));
    fz_fclose(fs);
    return false;
  }
  if (fz_fclose(fs) != 0) {
    freelog(LOG_ERROR, "Error closing %s", filename);
    return false;
  }
  return true;
}
