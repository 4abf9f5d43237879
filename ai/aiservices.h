/*
 * aiservices: the computer players' side of the server's table of
 * services (srv_ai.h).
 */
#pragma once

/* ai_install_server_hooks() is declared by the server beside its table
 * of services, so that the program can call it without an ai/ header;
 * it is defined here, in the computer players' library. */
#include "srv_ai.h"
