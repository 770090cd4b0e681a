/*
 * Codes pictures into an arithmetic-coded bit stream, decodes them again, and estimates the size
 * without writing a stream. The encoder and the estimate gather all contexts from the finished
 * picture first, while the decoder works them out from the pixels it has already written. All
 * three drive code_pixel with fresh models in the same pixel order, which is what keeps their
 * coder states in step. Encoder and Decoder split and renormalise the range in the same way, so a
 * change to one needs its mirror in the other.
 */
#include "core/pack16/coder.hpp"

#include "core/pack16/contexts.hpp"

#include <cmath>

namespace kelvorin::core {
namespace {

// Bytes filled most significant bit first.
class BitWriter {
public:
    void put(unsigned bit) {
        byte_ = static_cast<std::uint8_t>(byte_ << 1 | bit);
        if (++filled_ == 8) {
            bytes_.push_back(byte_);
            byte_ = 0;
            filled_ = 0;
        }
    }
    // The last byte filled up with 0 bits.
    std::vector<std::uint8_t> finish() {
        // Three leftover bits 101 are moved up by five places and become $A0.
        if (filled_ > 0) bytes_.push_back(static_cast<std::uint8_t>(byte_ << (8 - filled_)));
        filled_ = 0;
        // The bytes are moved out, so the writer is spent after this call.
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t byte_ = 0;
    unsigned filled_ = 0;
};

class Encoder {
public:
    explicit Encoder(const Pack16Tables& t) : t_(t) {}

    void code(std::uint8_t state, unsigned bit) {
        // Bit 0 of the state is the more probable bit and the rest picks the table row. Between
        // decisions the range lies in $8000-$FFFF, so range >> 13 is 4 to 7 and the mask makes it
        // column 0 to 3.
        const std::uint32_t r = t_.RANGE_LPS[state >> 1][(range_ >> 13) & 3];
        range_ -= r;
        if (bit != (state & 1u)) {
            // The less probable bit takes the top r of the interval and the more probable one the
            // part below it; the decoder's comparison relies on this order.
            low_ += range_;
            range_ = r;
        }
        // Doubling goes on until the range is at least $8000 again. With low = $C000 and range =
        // $6000 the interval ends at $12000, across $10000, so the bit is held back: low becomes
        // $8000, range $C000 and one bit is pending.
        while (range_ < 0x8000) {
            if (low_ < 0x8000) {
                output(0);
            } else if (low_ >= 0x10000) {
                low_ -= 0x10000;
                output(1);
            } else {
                // The interval straddles the middle: the bit is known only once a later one is.
                low_ -= 0x8000;
                ++pending_;
            }
            low_ <<= 1;
            range_ <<= 1;
        }
    }

    // Enough bits of a value inside the interval that the decoder never reads past the stream.
    std::vector<std::uint8_t> finish() {
        // The middle of the interval is written out as 17 bits, held-back ones included. With
        // nothing coded it is $7F80: the leading 0 is dropped, the other sixteen give $7F $80, and
        // the closing 0 starts a third byte, $00.
        std::uint32_t v = low_ + range_ / 2;
        for (int i = 0; i < 17; ++i) {
            if (v < 0x8000) {
                output(0);
            } else if (v <= 0xFFFF) {
                v -= 0x8000;
                ++pending_;
            } else {
                v -= 0x10000;
                output(1);
            }
            v <<= 1;
        }
        // One more bit releases those still pending, which would otherwise be lost.
        output(0);
        return out_.finish();
    }

private:
    void output(unsigned bit) {
        if (first_)
            first_ = false;  // the 17th bit of low, always 0
        else
            out_.put(bit);
        // Held-back bits are the opposite of the bit that settles them: a 1 with two pending
        // writes 1, 0, 0.
        for (; pending_ > 0; --pending_) out_.put(1 - bit);
    }

    const Pack16Tables& t_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 0xFF00;
    std::size_t pending_ = 0;
    bool first_ = true;
    BitWriter out_;
};

class Decoder {
public:
    Decoder(const Pack16Tables& t, std::span<const std::uint8_t> stream) : t_(t), stream_(stream) {
        // value_ is the stream's value less the encoder's low, so the decoder needs no low of its
        // own; it starts with 16 bits because the encoder dropped the 17th.
        for (int i = 0; i < 16; ++i) value_ = value_ << 1 | next_bit();
    }

    unsigned decode(std::uint8_t state) {
        const std::uint32_t r = t_.RANGE_LPS[state >> 1][(range_ >> 13) & 3];
        range_ -= r;
        unsigned bit = state & 1u;
        // A value at or above the reduced range lies in the top part, which belongs to the less
        // probable bit. Subtracting that range keeps value_ below range_ for the next decision.
        if (value_ >= range_) {
            bit ^= 1;
            value_ -= range_;
            range_ = r;
        }
        while (range_ < 0x8000) {
            range_ <<= 1;
            value_ = value_ << 1 | next_bit();
        }
        return bit;
    }

    std::size_t bits_read() const { return position_; }

private:
    unsigned next_bit() {
        // The position also advances past the end of the stream, so bits_read can exceed the bits
        // it holds.
        const std::size_t at = position_++;
        if (at / 8 >= stream_.size()) return 0;
        return stream_[at / 8] >> (7 - at % 8) & 1u;
    }

    const Pack16Tables& t_;
    std::span<const std::uint8_t> stream_;
    std::size_t position_ = 0;
    std::uint32_t value_ = 0;
    std::uint32_t range_ = 0xFF00;
};

}  // namespace

PixelContexts gather_contexts(const IndexImage& pixels, const PackCandidate& candidate) {
    check_candidate(candidate);
    ensure(pixels.data.size() == pixels.w * pixels.h, "pack16: the pixels are not width times height");
    // Halving and doubling drops a last odd column: 5 by 3 pixels give 12 coded ones. The arrays
    // are sized by this and filled through n.
    const std::size_t w = pixels.w, h = pixels.h, coded = (w / 2) * 2 * h;
    PixelContexts out;
    out.color.resize(coded);
    out.contexts.resize(coded);
    out.index.resize(coded);

    // Away from the left and top edges and the last column every neighbour lies inside the
    // picture, one index step away; those pixels skip the bounds tests.
    const PackAuxPair& aux = PACK_AUX_PAIRS[candidate.aux];
    const std::array<PackOffset, 4> offsets{PACK_NEIGHBORS[candidate.first], PACK_NEIGHBORS[candidate.second], aux.high,
                                            aux.low};
    std::array<std::ptrdiff_t, 4> step{};
    // The steps are signed since neighbours lie at lower indices: dx = 1, dy = -1 in a picture 384
    // wide is -383.
    for (std::size_t k = 0; k < 4; ++k)
        step[k] = static_cast<std::ptrdiff_t>(offsets[k].dy) * static_cast<std::ptrdiff_t>(w) + offsets[k].dx;
    const std::uint8_t* data = pixels.data.data();

    std::size_t n = 0;
    column_pair_order(w, h, [&](std::size_t x, std::size_t y) {
        const std::size_t i = y * w + x;
        out.color[n] = data[i] & 0x0F;
        out.index[n] = static_cast<std::uint32_t>(i);
        // No offset reaches further than 8 left or up, or 1 to the right, so these three tests
        // keep the direct reads inside the picture.
        if (x >= 8 && y >= 8 && x + 1 < w) {
            std::array<std::uint8_t, 4> c{};
            // An upper-right neighbour of an odd pixel reads as 0, just as in pack_neighbor;
            // otherwise the encoder would use a colour the decoder does not have yet.
            for (std::size_t k = 0; k < 4; ++k)
                c[k] = (offsets[k].dx > 0 && x % 2 == 1) ? 0 : data[static_cast<std::ptrdiff_t>(i) + step[k]] & 0x0F;
            out.contexts[n] = {static_cast<std::uint8_t>(c[0] << 4 | c[1]), static_cast<std::uint8_t>(c[2] << 4 | c[3])};
        } else {
            out.contexts[n] = pack_contexts(pixels, x, y, candidate);
        }
        ++n;
    });
    return out;
}

const std::array<double, 256>& decision_bits() {
    static const std::array<double, 256> bits = [] {
        const Pack16Tables& t = pack16_tables();
        std::array<double, 256> out{};
        for (std::size_t state = 0; state < 128; ++state) {
            // A decision of probability p costs -log2(p) bits: with a less probable share of 0.25,
            // the expected bit costs about 0.415 and the other one 2.
            const double lps = t.LPS_PROB[state >> 1];
            out[2 * state] = -std::log2(1 - lps);
            out[2 * state + 1] = -std::log2(lps);
        }
        return out;
    }();
    return bits;
}

double estimate_bits(const PixelContexts& gathered, const std::array<std::uint8_t, 16>& codes, float* per_pixel) {
    const Pack16Tables& t = pack16_tables();
    const std::array<double, 256>& bits = decision_bits();
    PackModels models;
    double total = 0;
    for (std::size_t i = 0; i < gathered.color.size(); ++i) {
        const unsigned code = codes[gathered.color[i]];
        double pixel = 0;
        code_pixel(models, t, gathered.contexts[i], [&](std::uint8_t state, unsigned j) {
            // j = 0 takes the top bit of the code, so code 10 goes out as 1, 0, 1, 0.
            const unsigned bit = code >> (3 - j) & 1u;
            const double cost = bits[2u * state + (bit != (state & 1u) ? 1u : 0u)];
            total += cost;
            pixel += cost;
            return bit;
        });
        if (per_pixel != nullptr) per_pixel[gathered.index[i]] = static_cast<float>(pixel);
    }
    return total;
}

PackedPicture pack16_encode(const IndexImage& pixels, const PackCandidate& candidate) {
    // Contexts may be read from the finished picture because each neighbour they use comes earlier
    // in the coding order or reads as 0.
    const PixelContexts gathered = gather_contexts(pixels, candidate);
    const Pack16Tables& t = pack16_tables();
    PackModels models;
    Encoder encoder(t);
    for (std::size_t i = 0; i < gathered.color.size(); ++i) {
        const unsigned code = candidate.codes[gathered.color[i]];
        code_pixel(models, t, gathered.contexts[i], [&](std::uint8_t state, unsigned j) {
            const unsigned bit = code >> (3 - j) & 1u;
            encoder.code(state, bit);
            return bit;
        });
    }
    return {encoder.finish(), candidate};
}

double pack16_cost(const IndexImage& pixels, const PackCandidate& candidate) {
    return estimate_bits(gather_contexts(pixels, candidate), candidate.codes);
}

std::vector<float> pack16_pixel_costs(const IndexImage& pixels, const PackCandidate& candidate) {
    std::vector<float> out(pixels.data.size(), 0.0f);
    estimate_bits(gather_contexts(pixels, candidate), candidate.codes, out.data());
    return out;
}

IndexImage pack16_decode(std::span<const std::uint8_t> stream, const PackCandidate& candidate, std::size_t w,
                         std::size_t h, const PackDecodeWatch& watch) {
    const std::array<std::uint8_t, 16> colors = pack16_decode_table(candidate);
    const Pack16Tables& t = pack16_tables();
    IndexImage out(w, h, 0);
    PackModels models;
    Decoder decoder(t, stream);
    column_pair_order(w, h, [&](std::size_t x, std::size_t y) {
        const unsigned code = code_pixel(models, t, pack_contexts(out, x, y, candidate),
                                         [&](std::uint8_t state, unsigned) { return decoder.decode(state); });
        // The colour must be stored before the next pixel is decoded, as that pixel's contexts may
        // read it.
        out.data[y * w + x] = colors[code];
        if (watch) watch(x, y, decoder.bits_read());
    });
    return out;
}

}  // namespace kelvorin::core
