#include "records_harness.h"
