// Title bytes to UTF-8: UTF-8 checked, Latin-1 widened, compound text read as far as we can.

#include "platform/x11/TitleText.h"

#include "platform/Utf8Encoder.h"

#include <cstddef>
#include <utility>

namespace kleevo::x11 {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Collects characters until the title is full; every append is one character.
class TitleBuilder {
public:
    explicit TitleBuilder(int maxLength) : maxLength_(maxLength) {}

    bool Full() const { return title_.Length >= maxLength_; }

    void AppendCodePoint(char32_t c) {
        if (Full()) {
            return;
        }
        AppendUtf8CodePoint(title_.Text, c);
        ++title_.Length;
    }

    // sequence must be one well-formed UTF-8 character.
    void AppendUtf8Character(std::string_view sequence) {
        if (Full()) {
            return;
        }
        title_.Text += sequence;
        ++title_.Length;
    }

    DecodedTitle Take() { return std::move(title_); }

private:
    int maxLength_;
    DecodedTitle title_;
};

struct Utf8Step {
    std::size_t Consumed; // bytes
    bool Valid;
};

// Reads one character at the start of bytes. An ill-formed sequence consumes its longest prefix
// that could have begun a character (the "maximal subpart" of Unicode's chapter 3), so "\xE2\x82A"
// yields one U+FFFD and then the 'A'. Overlong forms and surrogates are ill-formed.
Utf8Step NextUtf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {1, true};
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            return {i, false};
        }
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < low || next > high) {
            return {i, false};
        }
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

void AppendUtf8(std::string_view bytes, TitleBuilder& out) {
    while (!bytes.empty() && !out.Full()) {
        const Utf8Step step = NextUtf8(bytes);
        if (step.Valid) {
            out.AppendUtf8Character(bytes.substr(0, step.Consumed));
        } else {
            out.AppendCodePoint(ReplacementCharacter);
        }
        bytes.remove_prefix(step.Consumed);
    }
}

void AppendLatin1(std::string_view bytes, TitleBuilder& out) {
    for (const char byte : bytes) {
        out.AppendCodePoint(static_cast<unsigned char>(byte));
    }
}

// Compound text starts out as Latin-1 and switches character sets with ISO 2022 escapes. We read
// the sets a title is likely to be in (ASCII, Latin-1, the UTF-8 segments some toolkits write)
// and show a run of text in any other set as a single U+FFFD rather than as garbage.
void AppendCompoundText(std::string_view bytes, TitleBuilder& out) {
    enum class CharacterSet { Ascii, Latin1Upper, Unreadable };
    CharacterSet left = CharacterSet::Ascii;
    CharacterSet right = CharacterSet::Latin1Upper;
    bool utf8 = false;
    bool inUnreadableRun = false;

    std::size_t i = 0;
    while (i < bytes.size() && !out.Full()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            std::size_t end = i + 1;
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) {
                ++end;
            }
            if (end >= bytes.size()) {
                break; // a truncated escape has nothing after it to show
            }
            const std::string_view escape = bytes.substr(i + 1, end - i);
            i = end + 1;
            inUnreadableRun = false;
            if (escape == "%G") {
                utf8 = true;
            } else if (escape == "%@") {
                utf8 = false;
            } else if (escape.starts_with("%/")) {
                // An extended segment: two length bytes, then data in a named encoding.
                if (i + 2 > bytes.size()) {
                    break;
                }
                const std::size_t length = (static_cast<unsigned char>(bytes[i]) & 0x7F) * 128 +
                                           (static_cast<unsigned char>(bytes[i + 1]) & 0x7F);
                i += 2 + length;
                out.AppendCodePoint(ReplacementCharacter);
            } else if (escape == "(B") {
                left = CharacterSet::Ascii;
            } else if (escape == "-A") {
                right = CharacterSet::Latin1Upper;
            } else if (escape.starts_with("(") || escape.starts_with("$(") ||
                       (escape.starts_with("$") && escape.size() == 2)) {
                left = CharacterSet::Unreadable;
            } else if (escape.starts_with(")") || escape.starts_with("-") ||
                       escape.starts_with("$)") || escape.starts_with("$-")) {
                right = CharacterSet::Unreadable;
            }
            continue;
        }
        if (utf8) {
            const Utf8Step step = NextUtf8(bytes.substr(i));
            if (step.Valid) {
                out.AppendUtf8Character(bytes.substr(i, step.Consumed));
            } else {
                out.AppendCodePoint(ReplacementCharacter);
            }
            i += step.Consumed;
            continue;
        }
        const bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
        const CharacterSet set = byte & 0x80 ? right : left;
        if (!control && set == CharacterSet::Unreadable) {
            if (!inUnreadableRun) {
                out.AppendCodePoint(ReplacementCharacter);
                inUnreadableRun = true;
            }
        } else {
            out.AppendCodePoint(byte); // ASCII and Latin-1 are their own code points
            inUnreadableRun = false;
        }
        ++i;
    }
}

} // namespace

DecodedTitle DecodeTitle(std::string_view bytes, TitleEncoding encoding, int maxLength) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
        bytes = bytes.substr(0, nul);
    }
    TitleBuilder out(maxLength);
    switch (encoding) {
    case TitleEncoding::Utf8:
        AppendUtf8(bytes, out);
        break;
    case TitleEncoding::Latin1:
        AppendLatin1(bytes, out);
        break;
    case TitleEncoding::CompoundText:
        AppendCompoundText(bytes, out);
        break;
    }
    return out.Take();
}

} // namespace kleevo::x11
