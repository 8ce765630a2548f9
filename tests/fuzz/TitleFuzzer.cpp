// Title bytes as any client may write them into _NET_WM_NAME or WM_NAME, in each encoding the
// reader knows. The first byte picks the encoding and the length limit; what comes out must be
// valid UTF-8 of at most that many characters, counted right.

#include "platform/x11/TitleText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The number of characters in s, or -1 if s is not valid UTF-8 (no overlongs, no surrogates).
int CountValidUtf8(std::string_view s) {
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const auto lead = static_cast<unsigned char>(s[i]);
        std::size_t length = 1;
        char32_t c = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            return -1;
        }
        if (i + length > s.size()) {
            return -1;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) {
                return -1;
            }
            c = (c << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return -1;
        }
        i += length;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    using kleevo::x11::TitleEncoding;
    constexpr TitleEncoding encodings[] = {TitleEncoding::Utf8, TitleEncoding::Latin1,
                                           TitleEncoding::CompoundText};
    const TitleEncoding encoding = encodings[data[0] % 3];
    const int maxLength = data[0] / 3 % 2 ? 255 : data[0] / 6;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const kleevo::x11::DecodedTitle title = kleevo::x11::DecodeTitle(bytes, encoding, maxLength);
    if (title.Length < 0 || title.Length > maxLength ||
        CountValidUtf8(title.Text) != title.Length ||
        title.Text.find('\0') != std::string_view::npos) {
        std::abort();
    }
    return 0;
}
