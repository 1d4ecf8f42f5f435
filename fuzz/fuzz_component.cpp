// libFuzzer target: the component streams of the tree and image-list entries,
// read as whole resources and as bare payloads. Anything but the platform's
// own exceptions escapes and is a finding; so is a stream that reads but
// does not read back the same once written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "platform/component.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

using fuzz::Check;

namespace {

// What the reader refuses ends the case; whatever follows a successful read
// must not raise at all, so it runs outside the handler.
template <typename T, typename F>
bool Read(T& out, F&& read) {
    try {
        out = read();
        return true;
    } catch (const plat::Exception&) {
        return false;
    }
}

void TreeView(const std::string& bytes) {
    plat::TReadOnlyMemoryStream s(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    plat::TTreeViewResource tree;
    if (!Read(tree, [&] { return plat::ReadTreeViewResource(s); })) return;
    Check(s.Position() <= static_cast<std::int64_t>(bytes.size()), "tree reader left its stream");

    plat::TMemoryStream again;
    plat::WriteComponentResource(again, tree.Component);
    again.Seek(0, plat::SeekOrigin::Beginning);
    plat::TTreeViewResource back = plat::ReadTreeViewResource(again);
    Check(back.Component == tree.Component, "tree view records changed on the way back");
    Check(back.Nodes == tree.Nodes, "tree nodes changed on the way back");
    Check(again.Position() == again.Size(), "tree reader stopped before the end of its own resource");

    // The maker writes the nodes through the encoder, not as records read.
    Check(plat::DecodeTreeItems(plat::EncodeTreeItems(tree.Nodes)) == tree.Nodes, "tree payload changed");
}

void ImageList(const std::string& bytes) {
    plat::TReadOnlyMemoryStream s(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    std::vector<plat::TImage16> images;
    if (!Read(images, [&] { return plat::ReadImageListResource(s); })) return;
    plat::TMemoryStream again;
    plat::WriteImageListResource(again, images);
    again.Seek(0, plat::SeekOrigin::Beginning);
    Check(plat::ReadImageListResource(again) == images, "images changed on the way back");
}

void AnyComponent(const std::string& bytes) {
    plat::TReadOnlyMemoryStream s(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    plat::TComponentData c;
    if (!Read(c, [&] { return plat::ReadComponentResource(s); })) return;
    plat::TMemoryStream again;
    try {
        plat::WriteComponentResource(again, c);
    } catch (const plat::EWriteError&) {
        // The only component a reader takes that no writer can give back.
        Check(c.ClassName.find('\0') != std::string::npos, "a component that was read cannot be written");
        return;
    }
    again.Seek(0, plat::SeekOrigin::Beginning);
    Check(plat::ReadComponentResource(again) == c, "component changed on the way back");
}

void TreePayload(const std::string& bytes) {
    std::vector<plat::TTreeNodeData> nodes;
    if (!Read(nodes, [&] { return plat::DecodeTreeItems(bytes); })) return;
    Check(plat::DecodeTreeItems(plat::EncodeTreeItems(nodes)) == nodes, "bare tree payload changed");
}

void ImagePayload(const std::string& bytes) {
    std::vector<plat::TImage16> images;
    if (!Read(images, [&] { return plat::DecodeImageListBitmap(bytes); })) return;
    // Every byte of an accepted bitmap is a pixel, so it writes back exactly.
    Check(plat::EncodeImageListBitmap(images) == bytes, "bare bitmap changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TreeView(bytes);
    ImageList(bytes);
    AnyComponent(bytes);
    TreePayload(bytes);
    ImagePayload(bytes);
    return 0;
}
