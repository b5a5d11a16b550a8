#include "reports/print_layout.h"
