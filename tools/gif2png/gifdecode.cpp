/*
 * Decodes the first frame of a GIF one byte at a time with a state machine. Feed hands each byte
 * to Byte, which walks the header, logical screen, colour maps, extensions and image descriptor;
 * Descriptor sizes the canvas and sets up the frame, DataByte turns the LZW data into palette
 * indexes, Put stores pixels, and NextRow with SpreadRow moves through plain or interlaced rows.
 * Feed stops at the first step other than More and notes where a fault lies. Finish then uses that
 * position, the input size and whether any data was read to decide whether the partly drawn frame
 * is kept.
 */
#include "gifdecode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gif2png {

namespace {

// Twelve-bit codes give a table of 4096 entries, the bound on every prefix and suffix index.
constexpr int kMaxLzwBits = 12;
constexpr int kTableSize = 1 << kMaxLzwBits;
// White with zero alpha; Color also uses it as a mask that clears only the alpha byte.
constexpr TPixel kTransparent = 0x00ffffff;
// The Qt reader takes its input 4096 bytes at a time and keeps a frame that
// went wrong only when the fault lies in the last piece it read.
constexpr std::size_t kReadPiece = 4096;

// One byte at a time, as the file arrives: the states, the shared hold
// buffer and the order of every step are the Qt reader's, so that damaged
// files come out the same as well (a short graphic control block, for one,
// takes its transparent index from what the buffer last held).
}  // namespace

class TDecoder {
public:
    // faultAt_ starts at size_, which Finish reads as no fault seen.
    explicit TDecoder(std::uint64_t size) : size_(size), faultAt_(size) {}
    bool Feed(const std::uint8_t* data, std::size_t n);
    TDecodeResult Finish(TImage& image);

private:
    enum class TState {
        Header,
        LogicalScreen,
        GlobalMap,
        LocalMap,
        Introducer,
        ImageDescriptor,
        LzwSize,
        DataBlockSize,
        DataBlock,
        ExtensionLabel,
        GraphicControl,
        Application,
        NetscapeBlockSize,
        NetscapeBlock,
        SkipBlockSize,
        SkipBlock,
        Done,
        Error,
    };
    // Fail: the reader sees the fault at this byte; FailAfter: at the next one.
    enum class TStep { More, FrameDone, End, Fail, FailAfter, TooLarge };
    // Only 16 bytes are stored, but count_ counts every byte, so a state can wait for a field
    // longer than the buffer.
    void Hold(std::uint8_t ch) {
        if (count_ < static_cast<int>(hold_.size())) hold_[static_cast<std::size_t>(count_)] = ch;
        ++count_;
    }

    TStep Byte(std::uint8_t ch);
    TStep Descriptor();
    TStep DataByte(std::uint8_t ch);
    void Put(std::uint8_t index);
    void NextRow();
    void SpreadRow(int rows);
    // An index past ncols_ is transparent, and index ncols_ itself reads the extra slot each map
    // keeps holding kTransparent. With no map at all the colour is 0. For the transparent index
    // the RGB is kept and the alpha cleared: 0xff112233 becomes 0x00112233.
    TPixel Color(std::uint8_t index) const {
        if (index > ncols_) return kTransparent;
        const TPixel* map = lcmap_ ? local_.data() : (global_.empty() ? nullptr : global_.data());
        TPixel col = map ? map[index] : 0;
        return index == trans_ ? (col & kTransparent) : col;
    }

    TState state_ = TState::Header;
    std::array<std::uint8_t, 16> hold_{};
    // count_ is bytes read of the current field, ccount_ is palette entries read, and expect_ is
    // the length of the current sub-block.
    int count_ = 0;
    int ccount_ = 0;
    int expect_ = 0;

    int swidth_ = 0, sheight_ = 0;
    int gncols_ = 0, ncols_ = 0, lncols_ = 0;
    int bgcol_ = -1;
    int trans_ = -1;
    bool lcmap_ = false;
    std::vector<TPixel> global_, local_;

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0, right_ = 0, bottom_ = 0;
    int interlace_ = 0;
    int x_ = 0, y_ = 0;
    bool outOfBounds_ = false;

    std::uint32_t accum_ = 0;
    int bitcount_ = 0;
    bool ended_ = false;  // the end code came: the rest of the blocks is skipped
    int lzwSize_ = 0, codeSize_ = 0, clear_ = 0, end_ = 0, maxCodeSize_ = 0, maxCode_ = 0;
    int firstcode_ = 0, oldcode_ = 0;
    bool needFirst_ = true;
    // Twice the table size, so a full chain plus the extra first character always fits; decoded
    // strings sit here in reverse.
    std::array<std::int16_t, 2 * kTableSize> stack_{};
    int sp_ = 0;
    std::array<std::int16_t, kTableSize> prefix_{};
    std::array<std::int16_t, kTableSize> suffix_{};

    bool partial_ = false;  // some of the frame's data was read
    TImage drawn_;

    const std::uint64_t size_;
    std::uint64_t pos_ = 0;
    std::uint64_t faultAt_;  // where the reader would see the fault; size_: none, or the end
    bool badSignature_ = false;
    bool stopped_ = false;
    bool frameDone_ = false;
    bool tooLarge_ = false;
};

bool TDecoder::Feed(const std::uint8_t* data, std::size_t n) {
    // pos_ carries across calls, so the signature check and fault positions hold when the file
    // comes in pieces.
    for (std::size_t i = 0; i < n && !stopped_; ++i, ++pos_) {
        // Each of the first six bytes may match either signature at that spot; they differ only at
        // index 4, which may be '7' or '9'.
        if (pos_ < 6 && data[i] != "GIF87a"[pos_] && data[i] != "GIF89a"[pos_]) {
            badSignature_ = stopped_ = true;
            break;
        }
        TStep step = Byte(data[i]);
        // Any step other than More stops decoding. Fail puts the fault at this byte and FailAfter
        // at the next; Finish compares that position with the end of the input.
        switch (step) {
        case TStep::More:
            continue;
        case TStep::FrameDone:
            frameDone_ = true;
            break;
        case TStep::TooLarge:
            tooLarge_ = true;
            break;
        case TStep::End:
            break;
        case TStep::Fail:
            faultAt_ = pos_;
            break;
        case TStep::FailAfter:
            faultAt_ = pos_ + 1;
            break;
        }
        stopped_ = true;
    }
    return !stopped_;
}

TDecodeResult TDecoder::Finish(TImage& image) {
    image = TImage();
    // Fewer than six bytes is never a GIF, even when all of them matched.
    if (badSignature_ || pos_ < 6) return TDecodeResult::NotGif;
    if (tooLarge_) return TDecodeResult::TooLarge;
    if (!frameDone_) {
        // The end of the data, a trailer, or a fault: the frame so far is
        // kept when something of it was read and the reader had all the data.
        const bool sawEnd = faultAt_ >= size_ || faultAt_ / kReadPiece >= (size_ - 1) / kReadPiece;
        if (!partial_ || !sawEnd || drawn_.Pixels.empty()) return TDecodeResult::Broken;
    }
    image = std::move(drawn_);
    // Without a transparent index every pixel is made opaque, so pixels never written, still 0,
    // come out as 0xff000000, opaque black.
    if (!image.HasAlpha)
        for (TPixel& p : image.Pixels) p |= 0xff000000u;
    return TDecodeResult::Ok;
}

TDecoder::TStep TDecoder::Byte(std::uint8_t ch) {
    switch (state_) {
    case TState::Header:
        Hold(ch);
        // The header is only collected here; Feed has already checked the signature.
        if (count_ == 6) {
            state_ = TState::LogicalScreen;
            count_ = 0;
        }
        break;
    case TState::LogicalScreen:
        Hold(ch);
        // Seven bytes: width and height little-endian, then the flags, the background index and
        // one byte that is not used.
        if (count_ == 7) {
            swidth_ = hold_[0] | hold_[1] << 8;
            sheight_ = hold_[2] | hold_[3] << 8;
            bool gcmap = hold_[4] & 0x80;
            // The size field n gives 2 << n entries: 0 gives 2 colours, 7 gives 256.
            gncols_ = 2 << (hold_[4] & 7);
            bgcol_ = gcmap ? hold_[5] : -1;
            trans_ = -1;
            count_ = 0;
            ncols_ = gncols_;
            if (gcmap) {
                ccount_ = 0;
                state_ = TState::GlobalMap;
                // One slot more than the colours, holding kTransparent, so that Color's index ==
                // ncols_ case reads a defined value.
                global_.assign(static_cast<std::size_t>(gncols_) + 1, 0);
                global_[static_cast<std::size_t>(gncols_)] = kTransparent;
            } else {
                state_ = TState::Introducer;
            }
        }
        break;
    case TState::GlobalMap:
    case TState::LocalMap:
        Hold(ch);
        if (count_ == 3) {
            TPixel rgb = 0xff000000u | TPixel(hold_[0]) << 16 | TPixel(hold_[1]) << 8 | hold_[2];
            if (state_ == TState::LocalMap) {
                if (ccount_ < lncols_) local_[static_cast<std::size_t>(ccount_)] = rgb;
            } else {
                global_[static_cast<std::size_t>(ccount_)] = rgb;
            }
            // After the last entry a local map goes on to the LZW size byte and the global map to
            // the next block introducer.
            if (++ccount_ >= ncols_) state_ = state_ == TState::LocalMap ? TState::LzwSize : TState::Introducer;
            count_ = 0;
        }
        break;
    case TState::Introducer:
        // count_ is 0 here, so the introducer lands in hold_[0]; an image descriptor then fills
        // hold_[1..9], which is where Descriptor reads its fields.
        Hold(ch);
        switch (ch) {
        case ',':
            state_ = TState::ImageDescriptor;
            break;
        case '!':
            state_ = TState::ExtensionLabel;
            break;
        case ';':
            state_ = TState::Done;
            break;
        default:
            state_ = TState::Error;
            return TStep::FailAfter;
        }
        break;
    case TState::ImageDescriptor:
        Hold(ch);
        if (count_ == 10) return Descriptor();
        break;
    case TState::LzwSize:
        // A minimum code size above 12 would need codes the table cannot hold, so the frame fails
        // one byte later.
        lzwSize_ = ch;
        count_ = 0;
        if (lzwSize_ > kMaxLzwBits) {
            state_ = TState::Error;
            return TStep::FailAfter;
        }
        // For lzwSize_ 8: codes start 9 bits wide, clear is 256, end is 257, the first new entry
        // is 258 and the width grows when 512 is reached.
        codeSize_ = lzwSize_ + 1;
        clear_ = 1 << lzwSize_;
        end_ = clear_ + 1;
        maxCodeSize_ = 2 * clear_;
        maxCode_ = clear_ + 2;
        for (int i = 0; i < clear_; ++i) {
            prefix_[static_cast<std::size_t>(i)] = 0;
            suffix_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
        }
        state_ = TState::DataBlockSize;
        break;
    case TState::DataBlockSize:
        expect_ = ch;
        // A zero-length sub-block ends the frame's data, and FrameDone stops Feed.
        if (expect_) {
            state_ = TState::DataBlock;
        } else {
            state_ = TState::Introducer;
            return TStep::FrameDone;
        }
        break;
    case TState::DataBlock: {
        ++count_;
        TStep step = DataByte(ch);
        if (step != TStep::More) return step;
        // Set only after DataByte accepted the byte, so a frame that fails on its first data byte
        // has nothing to keep.
        partial_ = true;
        if (count_ == expect_) {
            count_ = 0;
            state_ = TState::DataBlockSize;
        }
        break;
    }
    case TState::ExtensionLabel:
        state_ = ch == 0xf9 ? TState::GraphicControl : ch == 0xff ? TState::Application : TState::SkipBlockSize;
        count_ = 0;
        break;
    case TState::Application:
        // hold_[0] is the block length, so the identifier ends after length + 1 bytes and
        // "NETSCAPE" is compared at hold_[1..8].
        if (count_ < 11) hold_[static_cast<std::size_t>(count_)] = ch;
        ++count_;
        if (count_ == hold_[0] + 1) {
            // A looping block or any other: the sub-blocks that follow are
            // walked the same way.
            state_ = std::memcmp(hold_.data() + 1, "NETSCAPE", 8) == 0 ? TState::NetscapeBlockSize : TState::SkipBlockSize;
            count_ = 0;
        }
        break;
    case TState::NetscapeBlockSize:
        expect_ = ch;
        count_ = 0;
        state_ = expect_ ? TState::NetscapeBlock : TState::Introducer;
        break;
    case TState::NetscapeBlock:
        if (count_ < 3) hold_[static_cast<std::size_t>(count_)] = ch;
        ++count_;
        if (count_ == expect_) state_ = TState::SkipBlockSize;
        break;
    case TState::GraphicControl:
        if (count_ < 5) hold_[static_cast<std::size_t>(count_)] = ch;
        ++count_;
        // hold_[0] is the block length; bit 0 of hold_[1] turns transparency on and hold_[4] is
        // the index. A block shorter than four bytes leaves hold_[4] as an earlier field set it.
        if (count_ == hold_[0] + 1) {
            trans_ = (hold_[1] & 1) ? hold_[4] : -1;
            count_ = 0;
            state_ = TState::SkipBlockSize;
        }
        break;
    case TState::SkipBlockSize:
        expect_ = ch;
        count_ = 0;
        state_ = expect_ ? TState::SkipBlock : TState::Introducer;
        break;
    case TState::SkipBlock:
        ++count_;
        if (count_ == expect_) state_ = TState::SkipBlockSize;
        break;
    case TState::Done:
        // What follows the trailer is read and ignored.
        return TStep::End;
    case TState::Error:
        return TStep::Fail;
    }
    return TStep::More;
}

TDecoder::TStep TDecoder::Descriptor() {
    const int newLeft = hold_[1] | hold_[2] << 8;
    const int newTop = hold_[3] | hold_[4] << 8;
    const int newWidth = hold_[5] | hold_[6] << 8;
    const int newHeight = hold_[7] | hold_[8] << 8;
    // A zero screen size takes the frame's extent instead: left 10 with width 20 gives a screen 30
    // wide.
    if (swidth_ <= 0) swidth_ = newLeft + newWidth;
    if (sheight_ <= 0) sheight_ = newTop + newHeight;
    if (swidth_ <= 0 || sheight_ <= 0) {
        state_ = TState::Error;
        return TStep::Fail;
    }
    // Checked in 64 bits before anything is allocated. 8192 by 4096 pixels is exactly 128 MiB and
    // allowed; one more row is too large.
    const std::uint64_t bytes = std::uint64_t(swidth_) * std::uint64_t(sheight_) * sizeof(TPixel);
    if (bytes > kMaxImageBytes) return TStep::TooLarge;
    drawn_.Width = swidth_;
    drawn_.Height = sheight_;
    // HasAlpha follows the transparent index in force when the frame begins.
    drawn_.HasAlpha = trans_ >= 0;
    drawn_.Pixels.assign(static_cast<std::size_t>(swidth_) * static_cast<std::size_t>(sheight_), 0);

    left_ = newLeft;
    top_ = newTop;
    width_ = newWidth;
    height_ = newHeight;
    // right_ and bottom_ are the frame's last column and row, inclusive and clipped to the screen:
    // left 90, width 20 on a 100-wide screen gives right_ 99.
    right_ = std::max(0, std::min(left_ + width_, swidth_) - 1);
    bottom_ = std::max(0, std::min(top_ + height_, sheight_) - 1);
    if (left_ || top_ || width_ < swidth_ || height_ < sheight_) {
        // A frame smaller than the screen: the rest shows the transparent or
        // the background colour, of the global palette. (Qt looks them up in
        // the frame's own palette before it has read it.)
        if (trans_ >= 0)
            std::fill(drawn_.Pixels.begin(), drawn_.Pixels.end(), Color(static_cast<std::uint8_t>(trans_)));
        else if (bgcol_ >= 0)
            std::fill(drawn_.Pixels.begin(), drawn_.Pixels.end(), Color(static_cast<std::uint8_t>(bgcol_)));
    }
    lcmap_ = hold_[9] & 0x80;
    interlace_ = (hold_[9] & 0x40) ? 1 : 0;
    lncols_ = lcmap_ ? (2 << (hold_[9] & 7)) : 0;
    if (lncols_) {
        local_.assign(static_cast<std::size_t>(lncols_) + 1, 0);
        local_[static_cast<std::size_t>(lncols_)] = kTransparent;
        ncols_ = lncols_;
    } else {
        ncols_ = gncols_;
    }
    // All LZW and position state is reset here, so nothing read before this frame affects its
    // decoding.
    state_ = lcmap_ ? TState::LocalMap : TState::LzwSize;
    count_ = 0;
    ccount_ = 0;
    x_ = left_;
    y_ = top_;
    accum_ = 0;
    bitcount_ = 0;
    ended_ = false;
    sp_ = 0;
    firstcode_ = oldcode_ = 0;
    needFirst_ = true;
    // A frame that starts right of or below the screen draws nothing; Put still moves x_ along.
    outOfBounds_ = left_ >= swidth_ || y_ >= sheight_;
    return TStep::More;
}

void TDecoder::Put(std::uint8_t index) {
    // Writes only inside the screen; once x_ passes the screen's width the rest of the row is
    // dropped until NextRow.
    if (!outOfBounds_ && y_ < sheight_)
        drawn_.Pixels[static_cast<std::size_t>(y_) * static_cast<std::size_t>(swidth_) + static_cast<std::size_t>(x_)] =
            Color(index);
    ++x_;
    if (x_ >= swidth_) outOfBounds_ = true;
}

TDecoder::TStep TDecoder::DataByte(std::uint8_t ch) {
    // Bits are gathered least significant first. After the end code, bytes are still counted into
    // their sub-blocks but no longer decoded.
    if (!ended_) {
        accum_ |= std::uint32_t(ch) << bitcount_;
        bitcount_ += 8;
    }
    while (!ended_ && bitcount_ >= codeSize_) {
        int code = static_cast<int>(accum_ & ((1u << codeSize_) - 1));
        bitcount_ -= codeSize_;
        accum_ >>= codeSize_;

        // A clear restores the starting code width and table size, unless nothing was decoded
        // since the last clear.
        if (code == clear_) {
            if (!needFirst_) {
                codeSize_ = lzwSize_ + 1;
                maxCodeSize_ = 2 * clear_;
                maxCode_ = clear_ + 2;
            }
            needFirst_ = true;
            continue;
        }
        if (code == end_) {
            ended_ = true;
            break;
        }
        // The first code after a clear is a plain index; it is drawn as is and adds no table
        // entry.
        if (needFirst_) {
            firstcode_ = oldcode_ = code;
            Put(static_cast<std::uint8_t>(firstcode_));
            needFirst_ = false;
            // Rows wrap at the frame's own right edge, left_ + width_, not the clipped one.
            if (x_ >= left_ + width_) NextRow();
            continue;
        }
        const int incode = code;
        // A code not yet in the table stands for the previous string plus its own first character,
        // so that character goes on the stack first and decoding goes on from oldcode_.
        if (code >= maxCode_) {
            stack_[static_cast<std::size_t>(sp_++)] = static_cast<std::int16_t>(firstcode_);
            code = oldcode_;
        }
        // The prefix chain is walked from the last character back to a root code, with each suffix
        // pushed on the way.
        while (code >= clear_ + 2) {
            // A code not yet defined, a code that is its own prefix or a
            // chain longer than the table: the data is broken.
            if (code >= maxCode_ || code >= kTableSize || code == prefix_[static_cast<std::size_t>(code)]) return TStep::Fail;
            stack_[static_cast<std::size_t>(sp_++)] = suffix_[static_cast<std::size_t>(code)];
            if (sp_ >= 2 * kTableSize) return TStep::Fail;
            code = prefix_[static_cast<std::size_t>(code)];
        }
        if (code < 0 || code >= kTableSize) return TStep::Fail;
        // The root's suffix is the string's first character, kept for the next entry and for the
        // case above.
        firstcode_ = suffix_[static_cast<std::size_t>(code)];
        stack_[static_cast<std::size_t>(sp_++)] = static_cast<std::int16_t>(firstcode_);
        // The new entry is the previous string plus this string's first character. Once the table
        // holds 4096 entries nothing is added and the width stays at 12 bits.
        if (maxCode_ < kTableSize) {
            prefix_[static_cast<std::size_t>(maxCode_)] = static_cast<std::int16_t>(oldcode_);
            suffix_[static_cast<std::size_t>(maxCode_)] = static_cast<std::int16_t>(firstcode_);
            ++maxCode_;
            // For lzwSize_ 8 the width goes from 9 to 10 bits at 512 entries, to 11 at 1024 and to
            // 12 at 2048; at 4096 it stops.
            if (maxCode_ >= maxCodeSize_ && maxCodeSize_ < kTableSize) {
                maxCodeSize_ *= 2;
                ++codeSize_;
            }
        }
        // The code as received, not the one rewritten for the case above.
        oldcode_ = incode;
        // The stack is popped so pixels come out in string order, each one checked against the row
        // end.
        while (sp_ > 0) {
            Put(static_cast<std::uint8_t>(stack_[static_cast<std::size_t>(--sp_)]));
            if (x_ >= left_ + width_) NextRow();
        }
    }
    return TStep::More;
}

// Interlaced rows are copied down over the rows still to come, so that a
// frame cut short shows each row it has in place of the ones it lacks.
void TDecoder::SpreadRow(int rows) {
    // With a transparent index, rows are not copied down.
    if (trans_ >= 0) return;
    // Bounded by the frame's last row: a row at y 0 on pass one fills rows 1 to 7, or fewer near
    // bottom_.
    const int my = std::min(rows, bottom_ - y_);
    TPixel* px = drawn_.Pixels.data();
    const std::size_t w = static_cast<std::size_t>(swidth_);
    const std::size_t n = static_cast<std::size_t>(right_ - left_ + 1);
    for (int i = 1; i <= my; ++i)
        std::memcpy(px + static_cast<std::size_t>(y_ + i) * w + static_cast<std::size_t>(left_),
                    px + static_cast<std::size_t>(y_) * w + static_cast<std::size_t>(left_), n * sizeof(TPixel));
}

void TDecoder::NextRow() {
    x_ = left_;
    // Once the row is off the screen, y_ stops moving and Put draws nothing more.
    outOfBounds_ = left_ >= swidth_ || y_ >= sheight_;
    if (outOfBounds_) return;
    // 0 is row by row; 1 to 4 are the interlace passes, starting at rows 0, 4, 2 and 1 with steps
    // 8, 8, 4 and 2.
    switch (interlace_) {
    case 0:
        ++y_;
        break;
    case 1:
        SpreadRow(7);
        y_ += 8;
        if (y_ > bottom_) {
            interlace_ = 2;
            y_ = top_ + 4;
            if (y_ > bottom_) {
                // Fewer than five rows: the reader goes on with the second
                // pass at the third pass's row (and so writes that row twice).
                y_ = top_ + 2;
                // With two rows, top + 4 and top + 2 are both past bottom_, so the second row is
                // drawn row by row from top + 1.
                if (y_ > bottom_) {
                    interlace_ = 0;
                    y_ = top_ + 1;
                }
            }
        }
        break;
    case 2:
        SpreadRow(3);
        y_ += 8;
        if (y_ > bottom_) {
            interlace_ = 3;
            y_ = top_ + 2;
            if (y_ > bottom_) {
                interlace_ = 4;
                y_ = top_ + 1;
            }
        }
        break;
    case 3:
        SpreadRow(1);
        y_ += 4;
        if (y_ > bottom_) {
            interlace_ = 4;
            y_ = top_ + 1;
        }
        break;
    case 4:
        y_ += 2;
        break;
    }
    // A row below the screen is not drawn.
    if (y_ >= sheight_) outOfBounds_ = true;
}

// TDecoder is reached only through this pointer, so the header needs no more than its name.
TFirstFrameReader::TFirstFrameReader(std::uint64_t size) : decoder_(std::make_unique<TDecoder>(size)) {}
TFirstFrameReader::~TFirstFrameReader() = default;
bool TFirstFrameReader::Feed(const std::uint8_t* data, std::size_t n) { return decoder_->Feed(data, n); }
TDecodeResult TFirstFrameReader::Finish(TImage& image) { return decoder_->Finish(image); }

TDecodeResult DecodeFirstFrame(const std::uint8_t* data, std::size_t size, TImage& image) {
    TFirstFrameReader reader(size);
    // The whole buffer goes in one call; Feed's answer is not needed because nothing else is left
    // to give.
    reader.Feed(data, size);
    return reader.Finish(image);
}

}  // namespace gif2png
