/* Client goto and patrol. */
#ifndef ZYR_CLIENT_GOTO_H
#define ZYR_CLIENT_GOTO_H

void init_client_goto(void);
void free_client_goto(void);

#endif
