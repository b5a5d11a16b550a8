#include "reports/report_comparison.h"
