/* The zyrclient program: the client core on the GTK+ 2 front end. */
#include "zyrclient.h"

int main(int argc, char *argv[])
{
  client_main(argc, argv);
}
