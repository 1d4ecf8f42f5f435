// The container's tagged values and entry-table records as they are written
// and read, and the raise helpers the container's own code shares.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "container/hhfs.h"
#include "platform/taggedvalue.h"

namespace hhfs {

// The tags are the platform's, shared with the component streams.
using THHFSValueTag = plat::TValueTag;
using enum plat::TValueTag;

void HHFS_WriteValueType(TStream& stream, THHFSValueTag tag);
void HHFS_WriteInteger(TStream& stream, std::int32_t value);
void HHFS_WriteInt64(TStream& stream, std::int64_t value);
// Pure ASCII takes the short or long string form, anything with a byte of
// 0x80 or more the UTF-8 form; text that is not valid UTF-8 is converted
// from Windows-1252 first, so tag 20 always holds valid UTF-8.
void HHFS_WriteString(TStream& stream, const std::string& text);
void HHFS_WriteStringValue(TStream& stream, const std::string& text, const std::string& utf8Text);
void HHFS_WriteBinary(TStream& stream, const void* buffer, std::int32_t count);
void HHFS_WriteDate(TStream& stream, double value);

// Raise plat::EReadError: "Invalid value for property" for a wrong tag or a
// negative length, "Stream read error" when the stream ends inside a value.
THHFSValueTag HHFS_ReadValueType(TStream& stream);
std::int32_t HHFS_ReadInteger(TStream& stream);
std::int64_t HHFS_ReadInt64(TStream& stream);
// Answers UTF-8; 8-bit forms that are not valid UTF-8 are read as Windows-1252.
std::string HHFS_ReadString(TStream& stream);
std::int32_t HHFS_ReadBinaryLength(TStream& stream);
double HHFS_ReadDate(TStream& stream);
[[noreturn]] void HHFS_RaiseReadError(const std::string& message);
[[noreturn]] void HHFS_RaiseInvalidValue();

// Reads exactly count bytes, growing the result only as bytes arrive, so a
// huge declared length costs no more memory than the stream really holds.
std::string HHFS_ReadBytes(TStream& stream, std::int64_t count);

std::string HHFS_BufferToString(const void* buffer, std::int32_t count);

// Writes one entry-table record to stream, as the parser reads it back.
void HHFS_WriteEntryRecord(TStream& stream, const HHFS_FileEntryRecord& entry);

// Raises EHHFSException with message filled by args.
[[noreturn]] void HHFS_RaiseErrorFmt(const std::string& message, std::initializer_list<std::string_view> args);

}  // namespace hhfs
