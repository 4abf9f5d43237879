/* The connection dialog of the GUI. */
#pragma once

struct packet_authentication_request;

void gui_server_connect(void);
void close_connection_dialog(void);
void server_autoconnect(void);
/* The server asks for a password; the GUI answers. */
void handle_authentication_request(
    struct packet_authentication_request *packet);
