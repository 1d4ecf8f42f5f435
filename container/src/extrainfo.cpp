// The extra-info list: named, typed values kept in the metadata block.
#include <unordered_map>

#include "container/hhfs.h"
#include "platform/text.h"
#include "values.h"

namespace hhfs {

// A kind above eikBinary is refused, and only the value member that matches the kind is copied. A
// field whose name is already listed is replaced in place and keeps its index; otherwise it is
// appended. Either way its index is returned.
std::int32_t THHFSFileExtraInfoList::SetField(const THHFSFileExtraInfoField& field) {
    if (field.Kind > eikBinary) throw EHHFSException("Invalid extra-info kind");
    THHFSFileExtraInfoField copy;
    copy.Name = field.Name;
    copy.Kind = field.Kind;
    switch (field.Kind) {
        case eikText:
        case eikBinary: copy.ValueBuffer = field.ValueBuffer; break;
        case eikInteger: copy.IntValue = field.IntValue; break;
        case eikDate: copy.DateValue = field.DateValue; break;
        case eikBoolean: copy.BoolValue = field.BoolValue; break;
        default: break;
    }
    std::int32_t i = IndexOfField(field.Name);
    if (i >= 0) {
        fields_[static_cast<std::size_t>(i)] = std::move(copy);
        return i;
    }
    fields_.push_back(std::move(copy));
    return Count() - 1;
}

// The reference points into fields_, so a later append can invalidate it.
const THHFSFileExtraInfoField& THHFSFileExtraInfoList::GetField(std::int32_t index) const {
    if (index < 0 || index >= Count()) throw plat::EListError("List index out of bounds");
    return fields_[static_cast<std::size_t>(index)];
}

// A linear scan with plat::SameTextAscii that returns the first match, or -1.
std::int32_t THHFSFileExtraInfoList::IndexOfField(const std::string& name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (plat::SameTextAscii(fields_[i].Name, name)) return static_cast<std::int32_t>(i);
    return -1;
}

// Writes the count, then each field's name, kind and value. ReadFromStream reads them in the same
// order, so the two must change together.
void THHFSFileExtraInfoList::WriteToStream(TStream& stream) const {
    HHFS_WriteInteger(stream, Count());
    for (const auto& f : fields_) {
        HHFS_WriteString(stream, f.Name);
        HHFS_WriteInteger(stream, f.Kind);
        switch (f.Kind) {
            case eikText: HHFS_WriteString(stream, HHFS_BufferToString(f.ValueBuffer.data(), f.ValueSize())); break;
            case eikInteger: HHFS_WriteInt64(stream, f.IntValue); break;
            case eikDate: HHFS_WriteDate(stream, f.DateValue); break;
            case eikBoolean: HHFS_WriteInteger(stream, f.BoolValue); break;
            case eikBinary: HHFS_WriteBinary(stream, f.ValueBuffer.data(), f.ValueSize()); break;
            default: break;
        }
    }
}

void THHFSFileExtraInfoList::ReadFromStream(TStream& stream) {
    Clear();
    // The count is read as 64 bits and narrowed to 32 bits; a count of zero or less reads no
    // fields.
    std::int32_t count = static_cast<std::int32_t>(HHFS_ReadInt64(stream));
    // Folded name -> index, so that a long list reads in linear time; a
    // repeated name still replaces the earlier field, as SetField does.
    std::unordered_map<std::string, std::int32_t> index;
    for (std::int32_t i = 0; i < count; ++i) {
        THHFSFileExtraInfoField f;
        f.Name = HHFS_ReadString(stream);
        std::int64_t k = HHFS_ReadInt64(stream);
        // A kind outside 0..4 is read as eikBinary, so its value is taken as a length-prefixed
        // byte run.
        f.Kind = (k < 0 || k > 4) ? static_cast<std::uint8_t>(eikBinary) : static_cast<std::uint8_t>(k);
        switch (f.Kind) {
            case eikText: {
                std::string s = HHFS_ReadString(stream);
                f.ValueBuffer.assign(s.begin(), s.end());
                break;
            }
            case eikInteger: f.IntValue = HHFS_ReadInt64(stream); break;
            case eikDate: f.DateValue = HHFS_ReadDate(stream); break;
            // Any nonzero stored value becomes 1.
            case eikBoolean: f.BoolValue = HHFS_ReadInteger(stream) != 0 ? 1 : 0; break;
            case eikBinary: {
                std::int32_t n = HHFS_ReadBinaryLength(stream);
                std::string bytes = HHFS_ReadBytes(stream, n);
                f.ValueBuffer.assign(bytes.begin(), bytes.end());
                break;
            }
        }
        // The key is the ASCII-lowercased name, and the value is the index an append would get.
        // Reading "Title" then "TITLE" leaves one field at index 0 that holds the second value.
        auto [it, added] = index.try_emplace(plat::AsciiLowerCase(f.Name), Count());
        if (added) {
            fields_.push_back(std::move(f));
        } else {
            fields_[static_cast<std::size_t>(it->second)] = std::move(f);
        }
    }
}

}  // namespace hhfs
