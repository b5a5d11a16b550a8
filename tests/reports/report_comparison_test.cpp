#include "reports/report_comparison.h"

#include <gtest/gtest.h>
