#include "reports/report_file.h"

#include <gtest/gtest.h>
