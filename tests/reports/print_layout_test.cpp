#include "reports/print_layout.h"

#include <gtest/gtest.h>
