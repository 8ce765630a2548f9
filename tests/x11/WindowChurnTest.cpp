#include "tests/x11/RealDialog.h"

#include "core/WindowList.h"

#include <atomic>
#include <set>
#include <thread>

namespace kleevo::test {
namespace {

// Another program that opens and closes titled windows as fast as it can while the window
// manager keeps up with it: each batch is taken into the client list before the oldest windows
// close, so the snapshots see windows that are listed and gone by the time they are read.
class WindowChurner {
public:
    WindowChurner() : thread_([this] { Run(); }) {}
    ~WindowChurner() {
        stop_ = true;
        thread_.join();
    }
    int Opened() const { return opened_; }

private:
    void Run() {
        TestDesktop program;
        std::vector<xcb_window_t> open;
        while (!stop_) {
            std::vector<xcb_window_t> batch;
            for (int i = 0; i < 5; ++i)
                batch.push_back(
                    program.Create({.NetWmName = "churn " + std::to_string(opened_++)}));
            program.WaitManaged(batch, std::chrono::seconds(2));
            open.insert(open.end(), batch.begin(), batch.end());
            while (open.size() > 10) {
                program.Destroy(open.front());
                open.erase(open.begin());
            }
        }
    }

    std::atomic<bool> stop_ = false;
    std::atomic<int> opened_ = 0;
    std::thread thread_;
};

using WindowChurnTest = RealDialogTest;

TEST_F(WindowChurnTest, EveryRefreshListsOnlyWindowsOfItsSnapshot) {
    StderrCapture stderrText;
    int refreshes = 0;
    int refreshesWithChurn = 0;
    {
        WindowChurner churner;
        // At least 200 refreshes, and on until a hundred windows have come and gone meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + WaitDeadline();
        for (; refreshes < 200 || churner.Opened() < 100; ++refreshes) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "only " << churner.Opened() << " windows opened before the deadline";
            Refresh();
            ASSERT_EQ(state.WindowCount, static_cast<int>(state.WindowList.size()));
            std::set<WindowHandle> handles;
            for (const WindowRecord& record : state.WindowList)
                ASSERT_TRUE(handles.insert(record.hWnd).second) << "listed twice: " << record.hWnd;

            // The chooser holds the snapshot's titled records, in order, and nothing else.
            QStringList expected;
            for (const std::string& entry : ChooserEntries(state))
                expected << QString::fromStdString(entry);
            const QStringList items = ChooserItems();
            ASSERT_EQ(items, expected) << "refresh " << refreshes;
            for (qsizetype j = 1; j < items.size(); ++j) {
                const auto index = FindByCaption(state, items[j].toStdString());
                ASSERT_TRUE(index) << "no record for chooser entry \"" << items[j].toStdString()
                                   << "\" at refresh " << refreshes;
                ASSERT_NE(state.WindowList[*index - 1].Caption, " ");
            }
            if (!items.filter(QStringLiteral("churn ")).isEmpty())
                ++refreshesWithChurn;
        }
        RecordProperty("windows_opened", churner.Opened());
    }
    RecordProperty("refreshes", refreshes);
    EXPECT_GT(refreshesWithChurn, 0) << "no refresh saw a churning window";
    EXPECT_TRUE(services.Connected());
    EXPECT_EQ(stderrText.Stop(), "");
}

} // namespace
} // namespace kleevo::test
