/* The computer players serve the server in the tests as in the program,
 * from before the first game. */
#include "aiservices.h"

namespace {
const bool ai_services_installed = [] {
  ai_install_server_hooks();
  return true;
}();
} // namespace
