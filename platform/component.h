// Component streaming of the tree view and the image list: the 16-bit
// resource envelope, the typed property records, the tree items and the
// image-list pixels. Plain data in, bytes out, and back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

#include "platform/stream.h"

namespace plat {

inline constexpr const char* SInvalidStreamFormat = "Invalid stream format";

// Deeper trees are refused by the reader and the writer alike, so that a
// writer never produces a stream its reader refuses.
inline constexpr int kMaxTreeDepth = 1000;

enum class TComponentValueKind { Integer, Identifier, False, True, Nil, Binary };

struct TComponentValue {
    TComponentValueKind Kind = TComponentValueKind::Nil;
    std::int64_t Integer = 0;
    // The identifier for Identifier, the bytes for Binary.
    std::string Text;

    static TComponentValue Int(std::int64_t v) { return {TComponentValueKind::Integer, v, {}}; }
    static TComponentValue Ident(std::string s) { return {TComponentValueKind::Identifier, 0, std::move(s)}; }
    static TComponentValue Bool(bool b) { return {b ? TComponentValueKind::True : TComponentValueKind::False, 0, {}}; }
    static TComponentValue NilValue() { return {TComponentValueKind::Nil, 0, {}}; }
    static TComponentValue Bytes(std::string s) { return {TComponentValueKind::Binary, 0, std::move(s)}; }
    bool operator==(const TComponentValue&) const = default;
};

struct TPropertyRecord {
    std::string Name;  // a dotted path for a property of a sub-object
    TComponentValue Value;
    bool operator==(const TPropertyRecord&) const = default;
};

// One streamed component without children.
struct TComponentData {
    std::string ClassName;
    std::string Name;
    std::vector<TPropertyRecord> Properties;

    // The first record of that name, or nullptr.
    const TPropertyRecord* Find(const std::string& name) const;
    bool operator==(const TComponentData&) const = default;
};

// Envelope plus component stream. Short strings (names, identifiers) must be
// at most 255 bytes; a binary value at most INT32_MAX. Raises EWriteError
// for what cannot be written, or the stream's own error.
void WriteComponentResource(TStream& stream, const TComponentData& component);
// Reads from the stream's position. Every length and count is checked
// against the bytes left; anything malformed raises EReadError
// "Invalid stream format".
TComponentData ReadComponentResource(TStream& stream);

// --- tree view ---------------------------------------------------------

// What a node's record holds besides its caption and its children.
struct TTreeNodeFields {
    std::int32_t ImageIndex = 0;
    std::int32_t SelectedIndex = 0;
    std::int32_t StateIndex = -1;
    std::int32_t OverlayIndex = -1;
    std::uint32_t Data = 0;
    std::int32_t Height = 0;
    bool Expanded = false;
    bool operator==(const TTreeNodeFields&) const = default;
};

struct TTreeNodeData : TTreeNodeFields {
    std::string Caption;  // UTF-8
    std::vector<TTreeNodeData> Children;
    bool operator==(const TTreeNodeData&) const = default;
};

// The payload of "Items.Data": every node depth-first.
std::string EncodeTreeItems(const std::vector<TTreeNodeData>& topLevel);
std::vector<TTreeNodeData> DecodeTreeItems(const std::string& payload);

// A node of "Items.Data" where it lies in the payload.
struct TTreeNodeView : TTreeNodeFields {
    std::string_view Caption;  // as stored: UTF-8, or Windows-1252 when not valid UTF-8
    std::int32_t ChildCount = 0;
};

// Reads "Items.Data" node by node, depth-first, without copying it: a tree
// of many nodes is read straight into the caller's own model. The payload
// must outlive the reader and every view it gave. Anything malformed raises
// EReadError "Invalid stream format".
class TTreeItemsReader {
public:
    explicit TTreeItemsReader(std::string_view payload);

    std::int32_t TopLevelCount() const { return topLevel_; }
    // The next node; its ChildCount children follow, each with all of its
    // own. depth is the node's level, 1 at the top.
    TTreeNodeView Next(int depth);
    // The most nodes the bytes left can still hold: a bound for reserving.
    std::size_t MostNodesLeft() const;
    // Refuses bytes after the last node.
    void Finish() const;

private:
    TByteCursor in_;
    std::int32_t topLevel_ = 0;
};

struct TTreeViewBounds {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// The tree view's records as the maker writes them: bounds that are not 0,
// Align, DefaultItemHeight, ParentShowHint, TabOrder, an empty OnKeyUp and,
// with at least one node, Items.Data.
TComponentData MakeTreeViewComponent(const TTreeViewBounds& bounds, const std::vector<TTreeNodeData>& topLevel);
void WriteTreeViewResource(TStream& stream, const TTreeViewBounds& bounds, const std::vector<TTreeNodeData>& topLevel);

struct TTreeViewResource {
    TComponentData Component;        // every record, Items.Data included
    std::vector<TTreeNodeData> Nodes;  // decoded Items.Data; empty without it
};
// Refuses a component that is not a "TTreeView".
TTreeViewResource ReadTreeViewResource(TStream& stream);

struct TTreeViewResourceView {
    TComponentData Component;  // every record; the "Items.Data" value without its bytes
    bool HasItems = false;
    std::string_view Items;    // the "Items.Data" payload, within the bytes read
};
// The same from a resource held whole in memory, without copying its items;
// bytes after the resource are not looked at.
TTreeViewResourceView ViewTreeViewResource(std::string_view bytes);

// --- image list --------------------------------------------------------

inline constexpr int kImageSize = 16;

// 16 x 16 pixels, rows top to bottom, each 0xAARRGGBB (not premultiplied);
// stored little-endian, which gives the bytes blue, green, red, alpha.
struct TImage16 {
    std::array<std::uint32_t, kImageSize * kImageSize> Pixels{};
    std::uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y * kImageSize + x)]; }
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * kImageSize + x)]; }
    bool operator==(const TImage16&) const = default;
};

std::string EncodeImageListBitmap(const std::vector<TImage16>& images);
std::vector<TImage16> DecodeImageListBitmap(const std::string& payload);

// An unnamed "TImageList" whose only record is "Bitmap" (none when empty).
void WriteImageListResource(TStream& stream, const std::vector<TImage16>& images);
// Refuses a component that is not a "TImageList", or whose images are not 16 x 16.
std::vector<TImage16> ReadImageListResource(TStream& stream);

}  // namespace plat
