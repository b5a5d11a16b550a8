#include "reports/printer_canvas.h"

#include <gtest/gtest.h>
