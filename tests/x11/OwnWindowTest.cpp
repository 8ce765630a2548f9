#include "tests/support/DesktopFixture.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kleevo::test {
namespace {

std::string ThisHost() {
    std::array<char, 256> name{};
    gethostname(name.data(), name.size() - 1);
    return name.data();
}

struct OwnerCase {
    const char* name;
    std::optional<std::uint32_t> pid; // _NET_WM_PID
    std::optional<std::string> host;  // WM_CLIENT_MACHINE
    bool own;
};

void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << c.name;
}

const std::uint32_t thisPid = static_cast<std::uint32_t>(getpid());

const OwnerCase ownerCases[] = {
    {"this_process_on_this_host", thisPid, ThisHost(), true},
    {"this_process_naming_no_host", thisPid, std::nullopt, true},
    // The same number on another machine is another process.
    {"this_process_id_on_another_host", thisPid, "elsewhere.invalid", false},
    {"another_process", thisPid + 1, ThisHost(), false},
    {"no_process_named", std::nullopt, std::nullopt, false},
};

class OwnWindowTest : public DesktopTest, public ::testing::WithParamInterface<OwnerCase> {};

// The windows the test desktop makes come from a connection the services were never told of,
// so only the process they name can make them the program's own: in a listing and outside one.
TEST_P(OwnWindowTest, AWindowNamingThisProcessIsTheProgramsOwn) {
    const OwnerCase& c = GetParam();
    const xcb_window_t window = Open({.NetWmName = "Kleevo"});
    if (c.pid)
        desktop_.SetProperty32(window, "_NET_WM_PID", "CARDINAL", std::array{*c.pid});
    if (c.host)
        desktop_.SetPropertyRaw(window, "WM_CLIENT_MACHINE", "STRING", 8, *c.host);
    desktop_.Sync();
    const auto handle = static_cast<WindowHandle>(window);

    EXPECT_EQ(services_.IsProgramsOwnWindow(handle), c.own);
    std::optional<bool> listed;
    services_.EnumWindows([&](WindowHandle visited) {
        if (visited == handle)
            listed = services_.IsProgramsOwnWindow(visited);
        return true;
    });
    ASSERT_TRUE(listed.has_value()) << "the window was not listed";
    EXPECT_EQ(*listed, c.own);
}

INSTANTIATE_TEST_SUITE_P(Owners, OwnWindowTest, ::testing::ValuesIn(ownerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The toolkit names none of the windows it makes for itself by process: once one of its
// windows is known as the program's own, every window of its connection is, and the windows of
// any other connection are not. A window that is gone is nobody's.
TEST_F(DesktopTest, EveryWindowOfAConnectionTheProgramMadeAWindowOnIsItsOwn) {
    const xcb_window_t note = Open({.NetWmName = ""});
    const xcb_window_t popup = Open({.NetWmName = "Kleevo"});
    TestDesktop other;
    const xcb_window_t foreign = other.Create({.NetWmName = "Kleevo"});
    ASSERT_TRUE(other.WaitManaged(std::array{foreign}));
    EXPECT_FALSE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(popup)));

    services_.PrepareOwnWindow(static_cast<WindowHandle>(note));
    EXPECT_TRUE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(popup)));
    EXPECT_FALSE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(foreign)));
    std::vector<WindowHandle> own;
    services_.EnumWindows([&](WindowHandle visited) {
        if (services_.IsProgramsOwnWindow(visited))
            own.push_back(visited);
        return true;
    });
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (std::vector<WindowHandle>{static_cast<WindowHandle>(std::min(note, popup)),
                                              static_cast<WindowHandle>(std::max(note, popup))}));

    desktop_.Destroy(popup);
    desktop_.Sync();
    EXPECT_FALSE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(popup)));
}

} // namespace
} // namespace kleevo::test
