#include "ftp/ftp_client.h"
