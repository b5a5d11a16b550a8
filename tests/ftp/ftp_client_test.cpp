#include "ftp/ftp_client.h"

#include <gtest/gtest.h>
