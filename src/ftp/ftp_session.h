// What the FTP walk needs of a connection: folders changed by name, listings fetched (LIST, or
// MLSD where offered), names read.
//
// Names go back to the server byte for byte as its listings wrote them, whatever their encoding;
// the text shown for a name is read from its bytes alone (see DecodeName), so that a server that
// mixes encodings in one listing still shows every name right.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "listing/listing_state.h"

// A name as a listing of the server wrote it: its bytes, which every command sends back
// unchanged, and the UTF-8 text shown for it.
struct FtpName {
    std::string bytes;
    std::string text;
};

class FtpSession {
public:
    virtual ~FtpSession() = default;
    // "CWD" with a name's bytes as the server wrote them, relative to the current folder, or "..";
    // throws on any refusal.
    virtual void ChangeFolder(const std::string& nameBytes) = 0;
    // "LIST" of the current folder: its lines in the server's order, as the server's bytes;
    // throws on failure.
    virtual StringList FetchListing() = 0;
    // Whether the server offers "MLSD" (it listed MLST or MLSD in its FEAT reply), for a
    // connection that asked.
    virtual bool OffersMlsd() const { return false; }
    // "MLSD" of the current folder: its lines in the server's order; throws on failure.
    virtual StringList FetchMlsdListing() { throw std::logic_error("MLSD is not offered"); }
    // The text of a name's bytes: the bytes themselves when they are valid UTF-8, otherwise the
    // bytes read in the ANSI code page, or escaped (EscapedNameOfBytes) when that reading would not
    // give them back.
    virtual std::string DecodeName(std::string_view bytes) const = 0;
};
