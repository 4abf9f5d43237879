/* Help data: the help topics. */
#pragma once

void boot_help_texts(void);
void free_help_texts(void);
