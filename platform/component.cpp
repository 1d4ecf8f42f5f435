// Component streams inside resource envelopes. The reader works through one
// bounded cursor, so no length from the bytes is trusted before it is checked
// against what is left.
#include "platform/component.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/taggedvalue.h"
#include "platform/text.h"

namespace plat {

namespace {

// The type word, flags word, tree-items magic and version are written as they are and compared
// exactly on read.
constexpr std::uint16_t kResourceType = 10;
constexpr std::uint16_t kResourceFlags = 0x1030;
// One node record without its caption bytes: four int32 indexes (16), Data (4), the child count
// (4), Height (4), Expanded (1) and the caption length (4) make 33.
constexpr std::size_t kNodeRecordSize = 33;
constexpr std::int32_t kTreeItemsMagic = -7;
constexpr std::uint16_t kTreeItemsVersion = 1;
// Pixel bytes of one 16 x 16 image at 4 bytes a pixel: 1024.
constexpr std::size_t kImageBytes = kImageSize * kImageSize * 4;
// The image-list header: the two bytes "Li" plus three int32 for count, width and height, 2 + 12 =
// 14.
constexpr std::size_t kImageListHeader = 14;

[[noreturn]] void Invalid() { throw EReadError(SInvalidStreamFormat); }
[[noreturn]] void CannotWrite() { throw EWriteError(SWriteError); }

// Every read of a component payload goes through this cursor.
class Cursor : public TByteCursor {
public:
    // Every short read raises EReadError with the stream-format message, so a truncated field
    // reports the same error as a bad value.
    Cursor(const std::uint8_t* data, std::size_t size) : TByteCursor(data, size, SInvalidStreamFormat) {}
};

// Builds output in one growing string, in the same little-endian layout the cursor reads back.
class Out {
public:
    void U8(std::uint8_t b) { s_.push_back(static_cast<char>(b)); }

    template <typename T>
    void LE(T value) {
        std::uint8_t b[sizeof(T)];
        PutLE(b, value);
        s_.append(reinterpret_cast<const char*>(b), sizeof(T));
    }

    void Raw(const std::string& bytes) { s_ += bytes; }
    void Raw(const std::uint8_t* bytes, std::size_t n) { s_.append(reinterpret_cast<const char*>(bytes), n); }

    void Short(const std::string& text) {
        // Refused rather than cut, since the single length byte holds at most 255.
        if (text.size() > 255) CannotWrite();
        U8(static_cast<std::uint8_t>(text.size()));
        Raw(text);
    }

    std::string& Str() { return s_; }

private:
    std::string s_;
};

void WriteValue(Out& out, const TComponentValue& v) {
    switch (v.Kind) {
        case TComponentValueKind::Integer: {
            // EncodeInteger supplies the tag byte together with the payload, so nothing else is
            // written for an integer.
            const TTaggedInteger i = EncodeInteger(v.Integer);
            out.Raw(i.Bytes, i.Size);
            break;
        }
        case TComponentValueKind::Identifier:
            out.U8(vtIdent);
            out.Short(v.Text);
            break;
        case TComponentValueKind::False: out.U8(vtFalse); break;
        case TComponentValueKind::True: out.U8(vtTrue); break;
        case TComponentValueKind::Nil: out.U8(vtNil); break;
        case TComponentValueKind::Binary:
            // The length is stored as int32, and the reader refuses a negative one.
            if (v.Text.size() > static_cast<std::size_t>(INT32_MAX)) CannotWrite();
            out.U8(vtBinary);
            out.LE(static_cast<std::int32_t>(v.Text.size()));
            out.Raw(v.Text);
            break;
    }
}

// With binaryView, a binary value is left where it lies: the answer holds
// no bytes and *binaryView shows them.
TComponentValue ReadValue(Cursor& in, std::string_view* binaryView = nullptr) {
    const std::uint8_t tag = in.U8();
    // An integer tag yields its payload size here; any other tag yields 0 and falls through to the
    // switch.
    if (const std::size_t n = IntegerPayloadSize(tag)) {
        std::uint8_t p[8];
        in.Copy(p, n);
        return TComponentValue::Int(DecodeInteger(tag, p));
    }
    switch (tag) {
        case vtIdent: return TComponentValue::Ident(in.Short());
        case vtFalse: return TComponentValue::Bool(false);
        case vtTrue: return TComponentValue::Bool(true);
        case vtNil: return TComponentValue::NilValue();
        case vtBinary: {
            // A negative length is refused before the cast would turn it into a huge size; View
            // and Bytes then check the length against what is left.
            std::int32_t n = in.LE<std::int32_t>();
            if (n < 0) Invalid();
            if (binaryView) {
                *binaryView = in.View(static_cast<std::size_t>(n));
                // The value keeps the Binary kind with empty Text, so callers checking the kind
                // still see a binary record.
                return TComponentValue::Bytes({});
            }
            return TComponentValue::Bytes(in.Bytes(static_cast<std::size_t>(n)));
        }
        default: Invalid();
    }
}

// With viewName, the first record of that name keeps a binary value where
// it lies, shown by *view.
TComponentData ParseComponent(Cursor& in, std::string_view viewName = {}, std::string_view* view = nullptr) {
    // The four-byte signature, then class name and component name as short strings, then
    // properties until an empty name.
    if (in.View(4) != "TPF0") Invalid();
    TComponentData c;
    c.ClassName = in.Short();
    c.Name = in.Short();
    bool viewed = false;
    for (;;) {
        std::string name = in.Short();
        if (name.empty()) break;
        // Only the first matching record is viewed; a later record of the same name is copied like
        // any other value.
        const bool asView = view && !viewed && name == viewName;
        viewed = viewed || asView;
        TComponentValue value = ReadValue(in, asView ? view : nullptr);
        c.Properties.push_back({std::move(name), std::move(value)});
    }
    // Child components are not part of these entries.
    if (in.U8() != 0) Invalid();
    return c;
}

void WriteNode(Out& out, const TTreeNodeData& node, int depth) {
    // The same depth limit Next applies on read, checked before any byte of this node is written.
    if (depth > kMaxTreeDepth) CannotWrite();
    if (node.Children.size() > static_cast<std::size_t>(INT32_MAX) ||
        node.Caption.size() > static_cast<std::size_t>(INT32_MAX))
        CannotWrite();
    // This order must match the reads in TTreeItemsReader::Next: the child count sits between Data
    // and Height, the caption comes last, then each child depth-first.
    out.LE(node.ImageIndex);
    out.LE(node.SelectedIndex);
    out.LE(node.StateIndex);
    out.LE(node.OverlayIndex);
    out.LE(node.Data);
    out.LE(static_cast<std::int32_t>(node.Children.size()));
    out.LE(node.Height);
    out.U8(node.Expanded ? 1 : 0);
    out.LE(static_cast<std::int32_t>(node.Caption.size()));
    out.Raw(node.Caption);
    for (const auto& child : node.Children) WriteNode(out, child, depth + 1);
}

// Every node needs at least a record, so a count is checked against that
// before anything is reserved for it.
void CheckCount(const TByteCursor& in, std::int32_t count) {
    // For example, 100 bytes left hold at most 100 / 33 = 3 records, so a count of 4 is refused.
    if (count < 0 || static_cast<std::size_t>(count) > in.Left() / kNodeRecordSize) Invalid();
}

TTreeNodeData ReadNode(TTreeItemsReader& items, int depth) {
    const TTreeNodeView v = items.Next(depth);
    TTreeNodeData node;
    // Assigning through the base copies only the shared record fields; Caption and Children are
    // filled in separately.
    static_cast<TTreeNodeFields&>(node) = v;
    node.Caption = ToUtf8(v.Caption);
    // No reservation: the bytes left are shared by every level still open,
    // so a count that they could hold at one level is no promise for all.
    for (std::int32_t i = 0; i < v.ChildCount; ++i) node.Children.push_back(ReadNode(items, depth + 1));
    return node;
}

// The resource envelope at the cursor, of a resource that may take left
// bytes from its start: answers the envelope's size and the data's.
std::size_t ReadEnvelope(Cursor& h, std::uint64_t left, std::uint32_t& dataSize) {
    // Envelope layout: 0xFF marker, type word, a name ended by a zero byte, flags word, then the
    // uint32 data size.
    if (h.U8() != 0xFF || h.LE<std::uint16_t>() != kResourceType) Invalid();
    std::size_t nameLength = 0;
    // The name is skipped, not kept; more than 255 bytes before its end byte is refused.
    while (h.U8() != 0) {
        if (++nameLength > 255) Invalid();
    }
    if (h.LE<std::uint16_t>() != kResourceFlags) Invalid();
    dataSize = h.LE<std::uint32_t>();
    // For a 9-byte name this is 1 + 2 + 9 + 1 + 2 + 4 = 19; both callers pass a left at least as
    // large as the bytes the cursor held, so left - used does not go below zero.
    const std::size_t used = 1 + 2 + nameLength + 1 + 2 + 4;
    if (dataSize > left - used) Invalid();
    return used;
}

std::string ReadExactly(TStream& stream, std::size_t n) {
    std::string s(n, '\0');
    if (n > 0) stream.ReadBuffer(s.data(), static_cast<std::int64_t>(n));
    return s;
}

}  // namespace

const TPropertyRecord* TComponentData::Find(const std::string& name) const {
    // A linear scan, so among duplicate names the earliest record wins.
    auto it = std::find_if(Properties.begin(), Properties.end(), [&](const auto& p) { return p.Name == name; });
    return it == Properties.end() ? nullptr : &*it;
}

void WriteComponentResource(TStream& stream, const TComponentData& component) {
    Out body;
    body.Raw("TPF0");
    body.Short(component.ClassName);
    body.Short(component.Name);
    for (const auto& p : component.Properties) {
        if (p.Name.empty()) CannotWrite();  // an empty name would end the list
        body.Short(p.Name);
        WriteValue(body, p.Value);
    }
    // The first zero is the empty name ending the property list; the second is the empty child
    // list ParseComponent insists on.
    body.U8(0);
    body.U8(0);
    // The envelope stores the data size as uint32.
    if (body.Str().size() > std::numeric_limits<std::uint32_t>::max()) CannotWrite();
    // The class name doubles as the envelope name, which ends at a zero byte; its 255-byte limit
    // was already enforced by body.Short above.
    if (component.ClassName.find('\0') != std::string::npos) CannotWrite();

    Out head;
    head.U8(0xFF);
    head.LE(kResourceType);
    head.Raw(component.ClassName);
    head.U8(0);
    head.LE(kResourceFlags);
    head.LE(static_cast<std::uint32_t>(body.Str().size()));
    head.Raw(body.Str());
    // Envelope and body go out in a single write.
    stream.WriteBuffer(head.Str().data(), static_cast<std::int64_t>(head.Str().size()));
}

TComponentData ReadComponentResource(TStream& stream) {
    std::int64_t size = stream.Size();
    std::int64_t pos = stream.Position();
    // A position past the end leaves no bytes, and the subtraction below would go negative.
    if (pos > size) Invalid();
    std::uint64_t left = static_cast<std::uint64_t>(size - pos);

    // 1 marker + 2 type + at most 255 name bytes + 1 end + 2 flags + 4 size
    std::string head = ReadExactly(stream, static_cast<std::size_t>(std::min<std::uint64_t>(left, 265)));
    Cursor h(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    std::uint32_t dataSize = 0;
    // ReadEnvelope checks dataSize against the whole stream tail, so the buffer made below is
    // never larger than what the stream still holds.
    const std::size_t headUsed = ReadEnvelope(h, left, dataSize);

    // Whatever followed the header in the chunk read is the start of the
    // data; the rest is read straight behind it, in room made once.
    const std::size_t inHead = std::min<std::size_t>(h.Left(), dataSize);
    std::string data(dataSize, '\0');
    if (inHead > 0) std::memcpy(data.data(), head.data() + headUsed, inHead);
    // Example: with 265 bytes read and a 19-byte envelope, 246 data bytes are already in hand and
    // only the remainder is read from the stream.
    if (dataSize > inHead)
        stream.ReadBuffer(data.data() + inHead, static_cast<std::int64_t>(dataSize - inHead));
    // Leave the stream just behind the resource.
    stream.Seek(pos + static_cast<std::int64_t>(headUsed) + dataSize, SeekOrigin::Beginning);

    // Parsing runs on the copied data, so nothing returned refers to the header chunk or the
    // stream.
    Cursor in(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return ParseComponent(in);
}

std::string EncodeTreeItems(const std::vector<TTreeNodeData>& topLevel) {
    if (topLevel.size() > static_cast<std::size_t>(INT32_MAX)) CannotWrite();
    Out out;
    out.LE(kTreeItemsMagic);
    out.LE(kTreeItemsVersion);
    // The top-level count comes first; each node then carries its own child count.
    out.LE(static_cast<std::int32_t>(topLevel.size()));
    for (const auto& node : topLevel) WriteNode(out, node, 1);
    return std::move(out.Str());
}

TTreeItemsReader::TTreeItemsReader(std::string_view payload)
    : in_(payload.data(), payload.size(), SInvalidStreamFormat) {
    // The magic is compared before the version; either mismatch refuses the payload.
    if (in_.LE<std::int32_t>() != kTreeItemsMagic || in_.LE<std::uint16_t>() != kTreeItemsVersion) Invalid();
    topLevel_ = in_.LE<std::int32_t>();
    // Checked here so a caller looping up to TopLevelCount starts from a count the bytes could
    // hold.
    CheckCount(in_, topLevel_);
}

TTreeNodeView TTreeItemsReader::Next(int depth) {
    // Refused before reading, so a chain of single-child nodes cannot drive ReadNode's recursion
    // past the limit.
    if (depth > kMaxTreeDepth) Invalid();
    TTreeNodeView v;
    v.ImageIndex = in_.LE<std::int32_t>();
    v.SelectedIndex = in_.LE<std::int32_t>();
    v.StateIndex = in_.LE<std::int32_t>();
    v.OverlayIndex = in_.LE<std::int32_t>();
    v.Data = in_.LE<std::uint32_t>();
    v.ChildCount = in_.LE<std::int32_t>();
    v.Height = in_.LE<std::int32_t>();
    v.Expanded = in_.U8() != 0;
    const std::int32_t textLength = in_.LE<std::int32_t>();
    if (textLength < 0) Invalid();
    // The caption stays in the payload; ReadNode is what copies and converts it.
    v.Caption = in_.View(static_cast<std::size_t>(textLength));
    // Checked after the caption, against the bytes left for this node's descendants and everything
    // after them.
    CheckCount(in_, v.ChildCount);
    return v;
}

// Rounds down, like CheckCount, so the bound never exceeds what whole records could fill.
std::size_t TTreeItemsReader::MostNodesLeft() const { return in_.Left() / kNodeRecordSize; }

void TTreeItemsReader::Finish() const {
    // Without this, extra bytes after the last node would go unnoticed.
    if (in_.Left() != 0) Invalid();
}

std::vector<TTreeNodeData> DecodeTreeItems(const std::string& payload) {
    TTreeItemsReader items(payload);
    std::vector<TTreeNodeData> nodes;
    // Each top-level ReadNode consumes its whole subtree before the next one starts.
    for (std::int32_t i = 0; i < items.TopLevelCount(); ++i) nodes.push_back(ReadNode(items, 1));
    items.Finish();
    return nodes;
}

TComponentData MakeTreeViewComponent(const TTreeViewBounds& bounds, const std::vector<TTreeNodeData>& topLevel) {
    TComponentData c{"TTreeView", "TreeView1", {}};
    auto bound = [&](const char* name, std::int32_t v) {
        // A zero bound gets no record at all.
        if (v != 0) c.Properties.push_back({name, TComponentValue::Int(v)});
    };
    bound("Left", bounds.Left);
    bound("Height", bounds.Height);
    bound("Top", bounds.Top);
    bound("Width", bounds.Width);
    c.Properties.push_back({"Align", TComponentValue::Ident("alClient")});
    c.Properties.push_back({"DefaultItemHeight", TComponentValue::Int(15)});
    c.Properties.push_back({"ParentShowHint", TComponentValue::Bool(false)});
    c.Properties.push_back({"TabOrder", TComponentValue::Int(0)});
    c.Properties.push_back({"OnKeyUp", TComponentValue::NilValue()});
    // With no nodes there is no Items.Data record, and ReadTreeViewResource then leaves Nodes
    // empty.
    if (!topLevel.empty()) c.Properties.push_back({"Items.Data", TComponentValue::Bytes(EncodeTreeItems(topLevel))});
    return c;
}

void WriteTreeViewResource(TStream& stream, const TTreeViewBounds& bounds, const std::vector<TTreeNodeData>& topLevel) {
    WriteComponentResource(stream, MakeTreeViewComponent(bounds, topLevel));
}

TTreeViewResource ReadTreeViewResource(TStream& stream) {
    TTreeViewResource r;
    r.Component = ReadComponentResource(stream);
    if (r.Component.ClassName != "TTreeView") Invalid();
    // Only the first Items.Data record is decoded, as Find returns it.
    if (const TPropertyRecord* items = r.Component.Find("Items.Data")) {
        if (items->Value.Kind != TComponentValueKind::Binary) Invalid();
        r.Nodes = DecodeTreeItems(items->Value.Text);
    }
    return r;
}

TTreeViewResourceView ViewTreeViewResource(std::string_view bytes) {
    Cursor h(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::uint32_t dataSize = 0;
    // The whole input counts as left, so a data size past its end is refused before the second
    // cursor is made.
    const std::size_t used = ReadEnvelope(h, bytes.size(), dataSize);
    // Bounded to the data size, so bytes after the resource lie outside this cursor.
    Cursor in(reinterpret_cast<const std::uint8_t*>(bytes.data()) + used, dataSize);
    TTreeViewResourceView r;
    // r.Items ends up pointing into bytes, so the caller must keep them alive while using it.
    r.Component = ParseComponent(in, "Items.Data", &r.Items);
    if (r.Component.ClassName != "TTreeView") Invalid();
    if (const TPropertyRecord* items = r.Component.Find("Items.Data")) {
        if (items->Value.Kind != TComponentValueKind::Binary) Invalid();
        r.HasItems = true;
    }
    return r;
}

std::string EncodeImageListBitmap(const std::vector<TImage16>& images) {
    // Example: (2147483647 - 14) / 1024 = 2097151 images at most, keeping header plus pixels
    // within int32.
    if (images.size() > (static_cast<std::size_t>(INT32_MAX) - kImageListHeader) / kImageBytes) CannotWrite();
    Out out;
    out.Raw("Li");
    out.LE(static_cast<std::int32_t>(images.size()));
    out.LE(static_cast<std::int32_t>(kImageSize));
    out.LE(static_cast<std::int32_t>(kImageSize));
    // Room for the header and every pixel is made once, before the pixel loop.
    out.Str().reserve(kImageListHeader + images.size() * kImageBytes);
    for (const auto& image : images)
        for (std::uint32_t px : image.Pixels) out.LE(px);
    return std::move(out.Str());
}

std::vector<TImage16> DecodeImageListBitmap(const std::string& payload) {
    Cursor in(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    if (in.Bytes(2) != "Li") Invalid();
    std::int32_t count = in.LE<std::int32_t>();
    std::int32_t width = in.LE<std::int32_t>();
    std::int32_t height = in.LE<std::int32_t>();
    if (width != kImageSize || height != kImageSize) Invalid();
    // The bytes after the header must be exactly count images: 3 images need 3072 bytes, and 3071
    // or 3073 are refused.
    if (count < 0 || in.Left() % kImageBytes != 0 || in.Left() / kImageBytes != static_cast<std::size_t>(count))
        Invalid();
    // Allocated only after the count has matched the bytes present.
    std::vector<TImage16> images(static_cast<std::size_t>(count));
    for (auto& image : images)
        for (auto& px : image.Pixels) px = in.LE<std::uint32_t>();
    return images;
}

void WriteImageListResource(TStream& stream, const std::vector<TImage16>& images) {
    TComponentData c{"TImageList", "", {}};
    if (!images.empty()) c.Properties.push_back({"Bitmap", TComponentValue::Bytes(EncodeImageListBitmap(images))});
    WriteComponentResource(stream, c);
}

std::vector<TImage16> ReadImageListResource(TStream& stream) {
    TComponentData c = ReadComponentResource(stream);
    if (c.ClassName != "TImageList") Invalid();
    std::vector<TImage16> images;
    // A later Bitmap record replaces an earlier one's images; with none, the result is empty.
    for (const auto& p : c.Properties) {
        if (p.Name == "Bitmap") {
            if (p.Value.Kind != TComponentValueKind::Binary) Invalid();
            images = DecodeImageListBitmap(p.Value.Text);
        } else if (p.Name == "Width" || p.Name == "Height") {
            // Width and Height records may be absent, but when present they must be the integer
            // 16.
            if (p.Value.Kind != TComponentValueKind::Integer || p.Value.Integer != kImageSize) Invalid();
        }
    }
    return images;
}

}  // namespace plat
