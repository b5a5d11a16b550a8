#include "ftp/ftp_list_parsers.h"
