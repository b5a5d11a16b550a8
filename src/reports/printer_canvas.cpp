#include "reports/printer_canvas.h"
