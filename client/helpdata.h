/* Help data: the help topics. */
#ifndef ZYR_CLIENT_HELPDATA_H
#define ZYR_CLIENT_HELPDATA_H

void boot_help_texts(void);
void free_help_texts(void);

#endif
