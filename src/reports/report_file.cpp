#include "reports/report_file.h"
