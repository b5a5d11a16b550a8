// Names that cannot be written exactly in UTF-8, written with escapes that no real name reads as:
// one path for one file.
//
//   <XX>     a byte of a server's name that is no UTF-8 text (two upper-case hexadecimal digits);
//            <3C> is also the "<" of a real name (local or not) that would otherwise read as the
//            start of an escape
//   <XXXX>   a UTF-16 unit of a local name that has no pair (a lone surrogate)
//   <#X…>    at the start of a local name: the file's identity (1 to 16 upper-case hexadecimal
//            digits), for a name that the system gives identically to another entry of its folder
//            (under Wine, names that are not valid in the system's encoding); the name follows
//
// A "<" starts an escape only when one of these forms follows it, so a name that holds none of
// them (every ordinary name, "<b>.txt" too) is written as it is. Each form holds "<", which no
// Windows name holds, and a server's name holding one of them is itself escaped, so the mapping
// goes back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Whether text holds an escape (a "<" that one of the forms follows).
bool HoldsNameEscape(std::string_view text);

// The text of a name's bytes: well-formed UTF-8 characters as they are, every other byte as <XX>,
// a "<" that would read as an escape as <3C>. Valid UTF-8 without such a "<" comes back unchanged.
std::string EscapedNameOfBytes(std::string_view bytes);

// The bytes back from such a text; nothing when it holds an escape that is not a byte's.
std::optional<std::string> BytesOfEscapedName(std::string_view text);

// The text of a local name's UTF-16 units: pairs and other units as UTF-8, a lone surrogate as
// <XXXX>, a "<" that would read as an escape as <3C>.
std::string EscapedNameOfUtf16(std::u16string_view units);

// The UTF-16 units back from such a text (an identity at its start left out); nothing when the
// text is not UTF-8 or holds a byte's escape other than <3C>.
std::optional<std::u16string> Utf16OfEscapedName(std::string_view text);

// name with the file identity id in front (<#X…>).
std::string NameWithFileIdentity(std::uint64_t id, std::string_view name);

// The identity at the start of a name, and where the name after it starts; nothing without one.
struct EscapedFileIdentity {
    std::uint64_t id = 0;
    std::size_t nameStart = 0;
};
std::optional<EscapedFileIdentity> FileIdentityOfEscapedName(std::string_view text);
