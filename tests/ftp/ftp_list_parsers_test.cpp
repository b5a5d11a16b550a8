#include "ftp/ftp_list_parsers.h"

#include <gtest/gtest.h>
