// The wildcard masks that HHFS_FindFirst matches entry names against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hhfs {

std::string HHFS_NormalizeMask(const std::string& Mask);
bool HHFS_MatchesMaskList(const std::string& Name, const std::string& Masks);
bool HHFS_MatchesMask(const std::string& Name, const std::string& Mask);
// 0 no match, 1 match, 2 no match and no later start can help.
std::int32_t HHFS_MatchWildcard(std::string_view Name, std::string_view Mask);
bool HHFS_MatchChar(char NameChar, char MaskChar);

}  // namespace hhfs
