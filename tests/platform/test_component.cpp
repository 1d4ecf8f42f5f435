/*
 * Tests the component stream writer and readers for tree-view and image-list resources: written
 * bytes are compared with hex fixtures, read back field by field, and refused when cut short or
 * patched. Raw builders compose streams byte by byte without the writer, so malformed cases can be
 * made that the writer would never produce. ExpectInvalid requires the stream reader, and for
 * trees also the in-memory view plus DecodeTreeItems, to raise EReadError with the same message.
 * Further tests cover integer tag sizes, the nesting cap, memory use under an address limit and
 * caption decoding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/component.h"
#include "platform/exceptions.h"
#include "tests/addresslimit.h"

using namespace plat;

namespace {

std::string LoadHex(const std::string& name) {
    std::ifstream f(std::string(LORVANE_FIXTURES) + "/component/" + name);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << name;
    std::string out;
    int nibble = -1;
    for (char c : text) {
        // Only 0-9 and a-f count; whitespace, uppercase letters and anything else are skipped, so
        // a fixture may be laid out freely.
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            // Two digits make one byte, high digit first: "eb" gives 14*16+11 = 235. An odd digit
            // left over at the end is dropped.
            out.push_back(static_cast<char>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

std::string Bytes(TMemoryStream& s) { return s.ToString(); }

std::vector<TTreeNodeData> HelpIntroTree() {
    TTreeNodeData page;
    page.Caption = "intro.htm";
    page.ImageIndex = page.SelectedIndex = 1;
    TTreeNodeData folder;
    folder.Caption = "help";
    folder.Expanded = true;
    folder.Children.push_back(page);
    return {folder};
}

std::vector<TImage16> ThreeImages() {
    std::vector<TImage16> images(3);
    images[0].At(1, 0) = 0xFFFF0000;  // opaque red
    images[1].At(15, 15) = 0x8000FF00;  // half-transparent green
    images[2].At(0, 1) = 0x40302010;
    return images;
}

// Raw builders, independent of the writer, for malformed streams.
std::string Le32(std::int32_t v) {
    // Little-endian: Le32(235) gives eb 00 00 00.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}
// One length byte, so only strings up to 255 bytes are represented correctly.
std::string Short(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
std::string Envelope(const std::string& cls, const std::string& body) {
    // Three fixed bytes, the class name, three more fixed bytes, then the body length as Le32; for
    // "TTreeView" that is 3+9+3 = 15 bytes before the length, so the body starts at 19 and the
    // tree fixture's 254 bytes hold a 235-byte body.
    return std::string("\xff\x0a\x00", 3) + cls + std::string("\0\x30\x10", 3) + Le32(static_cast<std::int32_t>(body.size())) + body;
}
std::string TreeWithItems(const std::string& items) {
    // The Items.Data length field lands at 19+4+10+10+11+1 = 55, the offset the "binary length
    // negative" case overwrites.
    return Envelope("TTreeView", "TPF0" + Short("TTreeView") + Short("TreeView1") + Short("Items.Data") + "\x0a" +
                                     Le32(static_cast<std::int32_t>(items.size())) + items + std::string(2, '\0'));
}
std::string NodeRecord(std::int32_t count, std::int32_t textLength, const std::string& caption) {
    // Seven Le32 fields (the sixth is the child count), one zero byte, then text length and
    // caption: 7*4+1+4 = 33 bytes plus the caption. The length is passed separately so it can
    // disagree with the caption.
    return Le32(1) + Le32(1) + Le32(-1) + Le32(-1) + Le32(0) + Le32(count) + Le32(0) + std::string(1, '\0') +
           Le32(textLength) + caption;
}
// Ten bytes: Le32, two fixed bytes, then the top-level count as Le32.
std::string ItemsHeader(std::int32_t count) { return Le32(-7) + std::string("\x01\x00", 2) + Le32(count); }

void ExpectInvalid(const std::string& bytes, bool asTree, const std::string& what) {
    TReadOnlyMemoryStream s(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    try {
        if (asTree)
            ReadTreeViewResource(s);
        else
            ReadImageListResource(s);
        // Reached only when the reader returned without raising.
        ADD_FAILURE() << what << ": accepted";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Invalid stream format") << what;
    }
    if (!asTree) return;
    // The viewer's way: the items read where they lie in the bytes.
    try {
        const TTreeViewResourceView view = ViewTreeViewResource(bytes);
        // The view alone does not decode the items, so they are decoded here to give the in-memory
        // path the same chance to refuse; a resource without items has nothing more to check.
        if (view.HasItems) DecodeTreeItems(std::string(view.Items));
        ADD_FAILURE() << what << ": accepted in memory";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Invalid stream format") << what << " in memory";
    }
}

}  // namespace

TEST(ComponentStream, TreeMatchesGoldenBytes) {
    TMemoryStream s;
    WriteTreeViewResource(s, {2, 2, 175, 219}, HelpIntroTree());
    std::string golden = LoadHex("tree-help-intro.hex");
    ASSERT_EQ(golden.size(), 254u);
    EXPECT_EQ(Bytes(s), golden);
    // The size field at 15 holds 235, the body length after the 19-byte head.
    EXPECT_EQ(golden.substr(15, 4), std::string("\xeb\x00\x00\x00", 4));

    TReadOnlyMemoryStream in(golden.data(), static_cast<std::int64_t>(golden.size()));
    TTreeViewResource r = ReadTreeViewResource(in);
    // The reader must consume the stream exactly, no more and no less.
    EXPECT_EQ(in.Position(), 254);
    EXPECT_EQ(r.Nodes, HelpIntroTree());
    EXPECT_EQ(r.Component.Name, "TreeView1");
    std::vector<std::string> names;
    for (const auto& p : r.Component.Properties) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Left", "Height", "Top", "Width", "Align", "DefaultItemHeight",
                                               "ParentShowHint", "TabOrder", "OnKeyUp", "Items.Data"}));
    EXPECT_EQ(r.Component.Find("Height")->Value, TComponentValue::Int(219));
    EXPECT_EQ(r.Component.Find("Align")->Value, TComponentValue::Ident("alClient"));
    // OnKeyUp is present in the stream with a Nil value, not absent.
    EXPECT_EQ(r.Component.Find("OnKeyUp")->Value.Kind, TComponentValueKind::Nil);
}

// In memory the items are not copied: the view shows the very bytes the
// stream reader copies, and every other record as it reads them.
TEST(ComponentStream, AViewOfATreeShowsWhatTheStreamReads) {
    TTreeNodeData odd;
    odd.Caption = "caf\xe9";  // not UTF-8
    odd.StateIndex = 4;
    odd.Data = 9;
    odd.Children = HelpIntroTree();
    TMemoryStream written;
    WriteTreeViewResource(written, {1, 2, 3, 4}, {odd, HelpIntroTree()[0]});
    TMemoryStream empty;
    WriteTreeViewResource(empty, {}, {});
    for (const std::string& bytes : {LoadHex("tree-help-intro.hex"), Bytes(written), Bytes(empty)}) {
        TReadOnlyMemoryStream in(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        TTreeViewResource read = ReadTreeViewResource(in);
        const std::string followed = bytes + "trailing bytes";
        // Trailing bytes are appended so the view has to stop at the resource's own length and its
        // Items must point into this buffer.
        TTreeViewResourceView view = ViewTreeViewResource(followed);

        const TPropertyRecord* items = read.Component.Find("Items.Data");
        ASSERT_EQ(view.HasItems, items != nullptr);
        if (items) {
            EXPECT_EQ(view.Items, items->Value.Text);
            EXPECT_GE(view.Items.data(), followed.data());
            EXPECT_LE(view.Items.data() + view.Items.size(), followed.data() + followed.size());
            EXPECT_EQ(DecodeTreeItems(std::string(view.Items)), read.Nodes);
            // The view's component carries the items only as the view, so the read copy's Items
            // text is emptied before the two components are compared.
            read.Component.Properties[static_cast<std::size_t>(items - read.Component.Properties.data())]
                .Value.Text.clear();
        }
        EXPECT_EQ(view.Component, read.Component);
    }

    // Node by node, depth-first, captions as stored.
    const std::string bytes = Bytes(written);
    const TTreeViewResourceView view = ViewTreeViewResource(bytes);
    TTreeItemsReader reader(view.Items);
    ASSERT_EQ(reader.TopLevelCount(), 2);
    // Next takes the depth the caller expects: odd(1) > help(2) > intro(3), then help(1) >
    // intro(2).
    const TTreeNodeView first = reader.Next(1);
    // The reader gives the caption bytes as stored, unlike ReadTreeViewResource, which converts
    // non-UTF-8 captions.
    EXPECT_EQ(first.Caption, "caf\xe9");
    EXPECT_EQ(first.StateIndex, 4);
    EXPECT_EQ(first.Data, 9u);
    EXPECT_EQ(first.ChildCount, 1);
    std::vector<std::string> order;
    for (int depth : {2, 3, 1, 2}) {
        const TTreeNodeView v = reader.Next(depth);
        order.push_back(std::string(v.Caption) + "/" + std::to_string(v.ChildCount) + (v.Expanded ? " open" : ""));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"help/1 open", "intro.htm/0", "help/1 open", "intro.htm/0"}));
    // All five nodes have been read; after Finish no further Next is allowed.
    EXPECT_EQ(reader.MostNodesLeft(), 0u);
    reader.Finish();
    EXPECT_THROW(reader.Next(1), EReadError);
}

TEST(ComponentStream, ImageListMatchesGoldenBytesInBgraOrder) {
    TMemoryStream s;
    WriteImageListResource(s, ThreeImages());
    std::string golden = LoadHex("imagelist-three.hex");
    ASSERT_EQ(golden.size(), 3136u);
    EXPECT_EQ(Bytes(s), golden);

    // Image 0's pixel (1, 0): 20-byte envelope, 16 bytes of names, "Bitmap" record head 12, payload head 14.
    std::size_t pixel = 20 + 16 + 12 + 14 + 4;
    // The 32-bit value 0xFFFF0000 stored little-endian puts blue first and alpha last: 00 00 ff
    // ff.
    EXPECT_EQ(golden.substr(pixel, 4), std::string("\x00\x00\xff\xff", 4));

    TReadOnlyMemoryStream in(golden.data(), static_cast<std::int64_t>(golden.size()));
    std::vector<TImage16> images = ReadImageListResource(in);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].At(1, 0), 0xFFFF0000u);
    EXPECT_EQ(images[1].At(15, 15), 0x8000FF00u);
    EXPECT_EQ(images[2].At(0, 1), 0x40302010u);
    EXPECT_EQ(images, ThreeImages());
}

TEST(ComponentStream, RoundTripKeepsEveryNodeField) {
    TTreeNodeData deep;
    deep.Caption = "";  // an emptied caption
    deep.ImageIndex = 1;
    deep.SelectedIndex = 2;
    deep.StateIndex = 5;
    deep.OverlayIndex = 7;
    deep.Data = 0xDEADBEEF;
    deep.Height = 3;
    TTreeNodeData mid;
    mid.Caption = "Caf\xc3\xa9 \xe2\x82\xac";
    mid.Expanded = true;
    mid.Children = {deep, deep};
    TTreeNodeData empty;
    empty.Caption = "empty folder";
    std::vector<TTreeNodeData> tree = {mid, empty, HelpIntroTree()[0]};

    TMemoryStream s;
    // Zero (omitted as default), a value past 16 bits and a negative one cover the integer
    // encodings in a bounds record.
    WriteTreeViewResource(s, {0, 300, 70000, -5}, tree);
    s.SetPosition(0);
    TTreeViewResource r = ReadTreeViewResource(s);
    EXPECT_EQ(r.Nodes, tree);
    EXPECT_EQ(r.Component.Find("Left"), nullptr);  // 0 is the default and not written
    EXPECT_EQ(r.Component.Find("Top")->Value.Integer, 300);
    EXPECT_EQ(r.Component.Find("Width")->Value.Integer, 70000);
    EXPECT_EQ(r.Component.Find("Height")->Value.Integer, -5);
}

TEST(ComponentStream, EmptyTreeAndEmptyImageListHaveNoDataRecord) {
    TMemoryStream t;
    WriteTreeViewResource(t, {2, 2, 175, 219}, {});
    t.SetPosition(0);
    TTreeViewResource r = ReadTreeViewResource(t);
    EXPECT_TRUE(r.Nodes.empty());
    EXPECT_EQ(r.Component.Find("Items.Data"), nullptr);

    TMemoryStream i;
    WriteImageListResource(i, {});
    // An empty list is the 20-byte envelope, 16 bytes of names and 2 more bytes, with no Bitmap
    // record.
    EXPECT_EQ(i.Size(), 20 + 16 + 2);
    i.SetPosition(0);
    EXPECT_TRUE(ReadImageListResource(i).empty());
}

// Each value must take the fewest bytes after its tag: one for -128..127, two for -32768..32767,
// four for other 32-bit values, eight beyond that, all little-endian.
TEST(ComponentStream, IntegersTakeTheSmallestTag) {
    struct Case {
        std::int64_t value;
        std::string bytes;
    } cases[] = {
        {0, std::string("\x02\x00", 2)},
        {127, "\x02\x7f"},
        {-128, "\x02\x80"},
        {128, std::string("\x03\x80\x00", 3)},
        {-129, "\x03\x7f\xff"},
        {32767, "\x03\xff\x7f"},
        {32768, std::string("\x04\x00\x80\x00\x00", 5)},
        {-32769, "\x04\xff\x7f\xff\xff"},
        {INT32_MAX, "\x04\xff\xff\xff\x7f"},
        {INT64_C(2147483648), std::string("\x13\x00\x00\x00\x80\x00\x00\x00\x00", 9)},
        {INT64_MIN, std::string("\x13\x00\x00\x00\x00\x00\x00\x00\x80", 9)},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        WriteComponentResource(s, {"T", "", {{"P", TComponentValue::Int(c.value)}}});
        std::string all = Bytes(s);
        // envelope 1+2+2+2+4, "TPF0", "T", "", "P"
        std::string value = all.substr(11 + 4 + 2 + 1 + 2, c.bytes.size());
        EXPECT_EQ(value, c.bytes) << c.value;
        s.SetPosition(0);
        EXPECT_EQ(ReadComponentResource(s).Properties.at(0).Value.Integer, c.value);
    }
}

TEST(ComponentStream, EveryPrefixOfTheGoldenFilesIsRefused) {
    for (const char* name : {"tree-help-intro.hex", "imagelist-three.hex"}) {
        std::string golden = LoadHex(name);
        bool tree = std::strncmp(name, "tree", 4) == 0;
        // Every proper prefix, from empty to one byte short, must be refused: 254 tree cases and
        // 3136 image-list cases.
        for (std::size_t n = 0; n < golden.size(); ++n) ExpectInvalid(golden.substr(0, n), tree, name + std::to_string(n));
    }
}

TEST(ComponentStream, MalformedStreamsAreRefused) {
    std::string tree = LoadHex("tree-help-intro.hex");
    std::string images = LoadHex("imagelist-three.hex");
    // Overwrites in place, keeping the length, so each case changes only the named field.
    auto patch = [](std::string s, std::size_t at, const std::string& bytes) { return s.replace(at, bytes.size(), bytes); };
    // Offsets in the tree fixture: body at 19, Items.Data payload at 163,
    // first node record at 173 (Count at 193, TextLength at 202), second at 210.
    struct Case {
        const char* what;
        std::string bytes;
        bool tree;
    } cases[] = {
        {"marker", patch(tree, 0, "\xfe"), true},
        {"resource type", patch(tree, 1, "\x0b"), true},
        {"flags", patch(tree, 13, "\x31"), true},
        {"size beyond the end", patch(tree, 15, "\xec"), true},
        {"signature", patch(tree, 19, "TPF1"), true},
        {"unknown value tag", patch(tree, 48, "\x06"), true},
        {"child component", patch(tree, 253, "\x01"), true},
        {"tree magic", patch(tree, 163, "\xf8"), true},
        {"tree version", patch(tree, 167, "\x02"), true},
        {"top-level count too high", patch(tree, 169, "\x02"), true},
        {"top-level count negative", patch(tree, 169, Le32(-1)), true},
        {"child count huge", patch(tree, 193, Le32(INT32_MAX)), true},
        {"child count negative", patch(tree, 193, Le32(-2)), true},
        {"text length negative", patch(tree, 202, Le32(-1)), true},
        {"text length past the end", patch(tree, 202, Le32(200)), true},
        {"items are not bytes",
         Envelope("TTreeView", "TPF0" + Short("TTreeView") + Short("TreeView1") + Short("Items.Data") + "\x08" +
                                   std::string(2, '\0')),
         true},
        {"trailing bytes in the items", TreeWithItems(ItemsHeader(1) + NodeRecord(0, 1, "a") + "x"), true},
        {"binary length negative", TreeWithItems("").replace(55, 4, Le32(-1)), true},
        {"image list read as a tree", images, true},
        {"tree read as an image list", tree, false},
        {"image signature", patch(images, 48, "Lj"), false},
        {"image count too high", patch(images, 50, Le32(4)), false},
        {"image count negative", patch(images, 50, Le32(-1)), false},
        {"image width", patch(images, 54, Le32(32)), false},
        {"image height", patch(images, 58, Le32(8)), false},
    };
    // Image-list cases are read only by the stream reader; tree cases also through the view.
    for (const auto& c : cases) ExpectInvalid(c.bytes, c.tree, c.what);
}

TEST(ComponentStream, NestingIsCapped) {
    // A single path of depth nodes, each with one child except the last.
    auto chain = [](int depth) {
        std::string items = ItemsHeader(1);
        for (int i = 0; i < depth; ++i) items += NodeRecord(i + 1 < depth ? 1 : 0, 0, "");
        return items;
    };
    std::string ok = TreeWithItems(chain(kMaxTreeDepth));
    TReadOnlyMemoryStream s(ok.data(), static_cast<std::int64_t>(ok.size()));
    EXPECT_EQ(ReadTreeViewResource(s).Nodes.size(), 1u);
    ExpectInvalid(TreeWithItems(chain(kMaxTreeDepth + 1)), true, "too deep");

    TTreeNodeData root;
    TTreeNodeData* n = &root;
    for (int i = 1; i <= kMaxTreeDepth; ++i) n = &n->Children.emplace_back();
    TMemoryStream out;
    // A root with kMaxTreeDepth descendants is one level too deep; the writer must refuse before
    // writing any byte.
    EXPECT_THROW(WriteTreeViewResource(out, {}, {root}), EWriteError);
    EXPECT_EQ(out.Size(), 0);
}

// A 4.2 MB tree whose every one of 1,000 levels announces as many children
// as the bytes left could hold: the reader must not reserve for all of them
// at once, so under a 1 GiB address space it ends with its own message.
TEST(ComponentStream, DeepTreeOfHugeCountsEndsWithTheFormatsMessage) {
    // total = 10 + levels*33 + padding; each record claims as many children as the bytes after it
    // could hold, so the last claims 4,200,000 / 33 = 127,272.
    const std::size_t padding = 4200000;
    const std::size_t levels = kMaxTreeDepth + 1;
    const std::size_t total = 10 + levels * 33 + padding;
    std::string items = ItemsHeader(1);
    for (std::size_t i = 0; i < levels; ++i) {
        std::size_t left = total - items.size() - 33;
        items += NodeRecord(static_cast<std::int32_t>(left / 33), 0, "");
    }
    items += std::string(padding, '\0');
    const std::string bytes = TreeWithItems(items);
    ASSERT_GT(bytes.size(), 4000000u);
    // The lambda's result comes back as a string, so a refusal, an acceptance or a failure to stay
    // inside the address limit can all be compared.
    std::string got = testutil::RunUnderAddressLimit([&] {
        TReadOnlyMemoryStream s(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        try {
            ReadTreeViewResource(s);
        } catch (const EReadError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    });
    EXPECT_EQ(got, "Invalid stream format");
}

TEST(ComponentStream, CaptionsThatAreNotUtf8AreReadAsWindows1252) {
    std::string bytes = TreeWithItems(ItemsHeader(1) + NodeRecord(0, 4, "caf\xe9"));
    TReadOnlyMemoryStream s(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // The byte 0xE9 is not valid UTF-8, so it is taken as Windows-1252 and converted to the UTF-8
    // pair c3 a9.
    EXPECT_EQ(ReadTreeViewResource(s).Nodes.at(0).Caption, "caf\xc3\xa9");
}
