#include "ruleset_test_util.h"
