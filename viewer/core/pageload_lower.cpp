#include "pageload_lower.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <unordered_map>

#include "viewer/core/pageload_engine.h"

namespace viewer {

namespace {

using css::Declaration;
using engine::Bit;
using engine::Unread;

// One level of the open elements: what a child needs of its parent.
struct Frame {
    // The inherited block declarations it passes on; null for none.
    std::array<const Declaration*, engine::kInheritedBlockProperties> passed{};
    // What its format holds of the passed properties from what was written
    // on it or above it; null for unknown.
    std::array<const Declaration*, engine::kPassedProperties> held{};
};

// What the writer is told for each element, worked out in document order.
class Lowering {
public:
    Lowering(const std::vector<TStyleElement>& elements, const TCascade& cascade)
        : elements_(elements), cascade_(cascade), out_(elements.size()) {}

    std::vector<TElementStyle> Run() {
        for (std::size_t e = 0; e < elements_.size(); ++e) Element(e);
        return std::move(out_);
    }

private:
    const engine::NameTraits& Traits(const TStyleElement& x) {
        if (traits_.size() <= static_cast<std::size_t>(x.nameId)) traits_.resize(static_cast<std::size_t>(x.nameId) + 1);
        auto& [known, traits] = traits_[static_cast<std::size_t>(x.nameId)];
        if (!known) traits = engine::TraitsOf(x.name), known = true;
        return traits;
    }

    void Element(std::size_t e) {
        const TStyleElement& x = elements_[e];
        while (!ancestors_.empty() && ancestors_.back() != x.parent) ancestors_.pop_back();
        const std::size_t depth = ancestors_.size();
        if (frames_.size() <= depth) frames_.resize(depth + 1);
        Frame& frame = frames_[depth];
        const Frame* parentFrame = x.parent >= 0 && depth > 0 ? &frames_[depth - 1] : nullptr;
        ancestors_.push_back(static_cast<int>(e));

        const TCascade::Element& computed = cascade_.elements[e];
        TElementStyle& style = out_[e];
        style.hidden = computed.hidden;
        style.invisible = computed.invisible;

        const engine::NameTraits& traits = Traits(x);
        // A list makes no block of its own unless it holds text outside its
        // items: its line height and indent reach only what is inside,
        // which is given them anyway.
        const bool bare = traits.list && !x.text;
        // Box properties change nothing on an element the engine makes no
        // block of, but a picture's float.
        auto writes = [&](const Declaration& decl) {
            if (!engine::Draws(decl.property)) return false;
            switch (engine::UnreadOf(decl)) {
            case Unread::No: break;
            case Unread::OutsideCells:
                if (!traits.cell) return false;
                break;
            case Unread::OutsideTables:
                if (!traits.cell && !traits.table) return false;
                break;
            case Unread::Always: return false;
            case Unread::WithoutBlanks:
                // Inline text without a blank and nothing inside: no line it could keep from breaking.
                if (!x.block && x.childless && !x.blank) return false;
                break;
            }
            const int block = engine::InheritedBlockProperty(decl.property);
            if (bare && decl.sheet && (block == 0 || block == 1)) return false;
            return !engine::IsBoxProperty(decl.property) || x.block || (traits.picture && decl.property == css::kFloat);
        };

        bool fromSheet = false;
        auto& passed = frame.passed;
        if (parentFrame) passed = parentFrame->passed;
        else passed.fill(nullptr);
        std::array<bool, engine::kInheritedBlockProperties> sets{};
        bool shorthand = false;
        for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w) {
            const Declaration& decl = **w;
            if (decl.sheet && writes(decl)) fromSheet = true;
            shorthand = shorthand || decl.property == css::kFont;
            const int block = engine::InheritedBlockProperty(decl.property);
            if (block < 0) continue;
            passed[static_cast<std::size_t>(block)] = &decl;
            sets[static_cast<std::size_t>(block)] = true;
        }
        // A block takes what its ancestors' rules pass on and it does not
        // set; a list keeps its own marker, as the engine keeps it.
        for (std::size_t k = 0; k < passed.size(); ++k)
            if (!x.block || (traits.list && (k == 2 || bare))) sets[k] = true;
        bool passes = false;
        for (std::size_t k = 0; k < passed.size(); ++k) passes = passes || (!sets[k] && passed[k]);

        // What the element's format holds before its own style is applied.
        auto& held = frame.held;
        if (parentFrame && x.kept) held = parentFrame->held;
        else held.fill(nullptr);
        const unsigned engineSets = engine::EngineSets(x.presets, traits);
        for (int k = 0; k < engine::kPassedProperties; ++k)
            if (engineSets & Bit(k)) held[static_cast<std::size_t>(k)] = nullptr;
        auto unknown = [&](const Declaration& decl) {
            const int p = engine::PassedProperty(decl.property);
            if (p >= 0) held[static_cast<std::size_t>(p)] = nullptr;
            if (decl.property == css::kFont)
                for (int f = 1; f <= 5; ++f) held[static_cast<std::size_t>(f)] = nullptr;
        };
        if (!(fromSheet || passes) || written_ >= kMaxStyleText || !x.kept) {
            // Its own style attribute stays as the page wrote it.
            for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w)
                if (!(*w)->sheet) unknown(**w);
            return;
        }
        parts_.clear();
        for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w) {
            const Declaration& decl = **w;
            if (!writes(decl)) continue;
            if (const int p = engine::PassedProperty(decl.property); p >= 0) {
                const Declaration*& h = held[static_cast<std::size_t>(p)];
                const bool same = h && h->value == decl.value && !decl.relative && !(shorthand && (engine::kFontBits & Bit(p)));
                if (same) continue;
                h = &decl;
            } else {
                unknown(decl);
            }
            parts_.push_back(&decl);
        }
        for (std::size_t k = 0; k < passed.size(); ++k)
            if (!sets[k] && passed[k]) parts_.push_back(passed[k]);
        // All it would say, it may already hold; its own style goes even so.
        if (parts_.empty() && !x.hasStyle) return;
        style.declarations = Text();
        style.rewrite = true;
        written_ += style.declarations.size();
    }

    // The text of parts_; elements that look alike share it, found by the
    // sheets' declarations it is made of, or else by the text itself.
    QString Text() {
        const bool sheetsOnly = std::all_of(parts_.begin(), parts_.end(), [](const Declaration* p) { return p->sheet; });
        if (sheetsOnly)
            if (auto known = textsOfParts_.find(parts_); known != textsOfParts_.end()) return known->second;
        text_.clear();
        for (const Declaration* p : parts_) {
            if (!text_.isEmpty()) text_ += u';';
            text_ += p->name;
            text_ += u':';
            text_ += p->value;
        }
        auto it = texts_.constFind(text_);
        if (it == texts_.cend()) {
            const QString kept(text_.constData(), text_.size());
            it = texts_.insert(kept, kept);
        }
        if (sheetsOnly) textsOfParts_.emplace(parts_, it.value());
        return it.value();
    }

    struct PartsHash {
        std::size_t operator()(const std::vector<const Declaration*>& parts) const { return qHashRange(parts.begin(), parts.end()); }
    };

    const std::vector<TStyleElement>& elements_;
    const TCascade& cascade_;
    std::vector<TElementStyle> out_;
    std::vector<int> ancestors_;
    std::vector<Frame> frames_;
    std::vector<std::pair<bool, engine::NameTraits>> traits_;  // by nameId
    std::vector<const Declaration*> parts_;
    std::unordered_map<std::vector<const Declaration*>, QString, PartsHash> textsOfParts_;
    QHash<QString, QString> texts_;
    QString text_;
    qsizetype written_ = 0;
};

}  // namespace

std::vector<TElementStyle> Lower(const std::vector<TStyleElement>& elements, const TCascade& cascade) {
    return Lowering(elements, cascade).Run();
}

}  // namespace viewer
