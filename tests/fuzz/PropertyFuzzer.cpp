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
    for (const std::int32_t side : {extents.Left, extents.Right}) {
        if (side < 0 || side > screen.Width) {
            std::abort();
        }
    }
    for (const std::int32_t side : {extents.Top, extents.Bottom}) {
        if (side < 0 || side > screen.Height) {
            std::abort();
        }
    }

    // The same values as shadows inside a window of the geometry's size.
    const auto width = static_cast<std::int32_t>(geometry & 0xFFFF);
    const auto height = static_cast<std::int32_t>(geometry >> 20);
    const FrameExtents shadows =
        ShadowsOf(all.first(values.size() < 5 ? values.size() : 5), width, height);
    if (shadows.Left < 0 || shadows.Right < 0 || shadows.Top < 0 || shadows.Bottom < 0 ||
        (shadows.Left + shadows.Right > 0 && std::int64_t{shadows.Left} + shadows.Right >= width) ||
        (shadows.Top + shadows.Bottom > 0 &&
         std::int64_t{shadows.Top} + shadows.Bottom >= height)) {
        std::abort();
    }

    PlacementShape shape;
    shape.WmState = values.empty() ? std::nullopt : std::optional<std::uint32_t>(values[0]);
    shape.showCmd =
        ShowStateOf(shape.WmState, all,
                    {values.size() > 1 ? values[1] : 0, values.size() > 2 ? values[2] : 0,
                     values.size() > 3 ? values[3] : 0, values.size() > 4 ? values[4] : 0});
    shape.Extents = extents;
    shape.Shadows = shadows;
    shape.Border = static_cast<std::int32_t>(geometry >> 16);
    shape.Width = static_cast<std::int32_t>(geometry & 0xFFFF);
    shape.Height = static_cast<std::int32_t>(geometry >> 20);
    const PlacementFacts facts = ComposePlacement(shape, static_cast<std::int16_t>(corner & 0xFFFF),
                                                  static_cast<std::int16_t>(corner >> 16));
    const kleevo::PixelRect& r = facts.Placement.rcNormalPosition;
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
