// What the FTP walk needs of a connection: folders changed by name, listings fetched.
#pragma once

#include <string>

#include "listing/listing_state.h"

class FtpSession {
public:
    virtual ~FtpSession() = default;
    // "CWD name" relative to the current folder, or ".."; throws on any refusal.
    virtual void ChangeFolder(const std::string& name) = 0;
    // "LIST" of the current folder: its lines in the server's order; throws on failure.
    virtual StringList FetchListing() = 0;
};
