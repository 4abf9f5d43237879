/*
 * aiservices: the computer players' side of the server's table of
 * services (srv_ai.h).
 */
#pragma once

/* Installs the computer players' services in the server; a program (or
 * test) that plays computer players calls it once at start-up, before
 * the first game. */
void ai_install_server_hooks(void);
