// The 32-bit properties any client may write whose values the window services compute with:
// _NET_FRAME_EXTENTS (summed into the placement), _NET_WM_STATE and WM_STATE (the show state),
// and the client list (which windows are asked about). The sanitizers catch any overflow; the
// checks below, any value the readers let through that they promise to keep out.

#include "platform/x11/PlacementReading.h"
#include "platform/x11/WindowListSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

std::uint32_t Take32(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kleevo::x11;
    // The screen, the client's corner and its geometry as the server reports them: 16 bits each.
    const std::uint32_t screenWord = Take32(data, size);
    const ScreenSize screen{static_cast<std::int32_t>(screenWord & 0xFFFF),
                            static_cast<std::int32_t>(screenWord >> 16)};
    const std::uint32_t corner = Take32(data, size);
    const std::uint32_t geometry = Take32(data, size);
    std::vector<std::uint32_t> values(size / 4);
    if (!values.empty()) {
        std::memcpy(values.data(), data, values.size() * 4);
    }

    // The first up-to-five values as extents (four make a frame, any other count none).
    const std::span<const std::uint32_t> all(values);
    const FrameExtents extents =
        FrameExtentsOf(all.first(values.size() < 5 ? values.size() : 5), screen);
    for (const std::int32_t side : {extents.left, extents.right}) {
        if (side < 0 || side > screen.width) {
            std::abort();
        }
    }
    for (const std::int32_t side : {extents.top, extents.bottom}) {
        if (side < 0 || side > screen.height) {
            std::abort();
        }
    }

    // The same values as shadows inside a window of the geometry's size.
    const auto width = static_cast<std::int32_t>(geometry & 0xFFFF);
    const auto height = static_cast<std::int32_t>(geometry >> 20);
    const FrameExtents shadows =
        ShadowsOf(all.first(values.size() < 5 ? values.size() : 5), width, height);
    if (shadows.left < 0 || shadows.right < 0 || shadows.top < 0 || shadows.bottom < 0 ||
        (shadows.left + shadows.right > 0 &&
         std::int64_t{shadows.left} + shadows.right >= width) ||
        (shadows.top + shadows.bottom > 0 &&
         std::int64_t{shadows.top} + shadows.bottom >= height)) {
        std::abort();
    }

    PlacementShape shape;
    shape.wmState = values.empty() ? std::nullopt : std::optional<std::uint32_t>(values[0]);
    shape.showCmd =
        ShowStateOf(shape.wmState, all,
                    {values.size() > 1 ? values[1] : 0, values.size() > 2 ? values[2] : 0,
                     values.size() > 3 ? values[3] : 0, values.size() > 4 ? values[4] : 0});
    shape.extents = extents;
    shape.shadows = shadows;
    shape.border = static_cast<std::int32_t>(geometry >> 16);
    shape.width = static_cast<std::int32_t>(geometry & 0xFFFF);
    shape.height = static_cast<std::int32_t>(geometry >> 20);
    const PlacementFacts facts = ComposePlacement(shape, static_cast<std::int16_t>(corner & 0xFFFF),
                                                  static_cast<std::int16_t>(corner >> 16));
    const kleevo::PixelRect& r = facts.placement.rcNormalPosition;
    if (r.Left > r.Right || r.Top > r.Bottom) {
        std::abort();
    }

    // The same values as a client list.
    const std::vector<xcb_window_t> windows = ListableWindows(all);
    std::unordered_set<xcb_window_t> seen;
    for (const xcb_window_t window : windows) {
        if (window == 0 || (window & 0xE0000000) != 0 || !seen.insert(window).second) {
            std::abort();
        }
    }
    if (windows.size() > static_cast<std::size_t>(kleevo::MaxWindowCount)) {
        std::abort();
    }
    return 0;
}
