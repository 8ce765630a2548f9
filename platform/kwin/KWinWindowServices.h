#pragma once

#include "platform/WindowServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace kleevo::kwin {

// The window services of a KWin Wayland session. KWin alone knows where other programs' windows
// are and may move a window there; a script that the program loads into it (kleevo-kwin.js)
// reports every window to this object over D-Bus as it changes, and carries out what the program
// asks of its own windows. The reports keep a copy of the window list here, which every read
// comes from, at once and without a round trip.
//
// Handles: the program's own windows keep the toolkit's handle for them (so that the note and
// the dialog know themselves in the list); every other window gets a handle of its own from
// FirstForeignHandle on, never used twice. A window hidden and shown again by its program is a
// new window to KWin, and so gets a new handle, as a closed one would.
class KWinWindowServices final : public QObject, public WindowServices {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kleevo.Kleevo1")
public:
    static constexpr WindowHandle FirstForeignHandle = 0x40000000;

    // Loads the script; null, having left nothing behind, if KWin would not take it.
    static std::unique_ptr<KWinWindowServices> Create();
    ~KWinWindowServices() override;

    void EnumWindows(const std::function<bool(WindowHandle)>& visit) override;
    int GetWindowText(WindowHandle window, std::string& title) override;
    bool GetWindowPlacement(WindowHandle window, WindowPlacement& placement) override;
    void SetTopmost(WindowHandle ownWindow) override;
    bool IsProgramsOwnWindow(WindowHandle window) override;
    bool MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) override;
    bool ResizeWindow(WindowHandle ownWindow, std::int32_t width, std::int32_t height) override;
    // From the last report of the window, or the last resize asked of it; no round trip.
    bool GetClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) override;
    void WatchWindow(WindowHandle window, std::function<void()> changed) override;
    void MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) override;
    void SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) override;

public slots:
    // Called by the script over D-Bus.
    Q_SCRIPTABLE void Update(const QString& json);
    Q_SCRIPTABLE void Removed(const QString& id);
    Q_SCRIPTABLE void Desktop(int current);
    // The script's standing question: what the program asks of KWin. Answered as soon as there
    // is something, or after a while with nothing, so that the call never runs out of time.
    Q_SCRIPTABLE QString Next(const QDBusMessage& message);

private:
    struct Window {
        QString Id;
        QString Caption;
        qint64 Pid = 0;
        int X = 0, Y = 0, Width = 0, Height = 0;
        // Inside KWin's frame, where KWin draws one round the window.
        int ClientWidth = 0, ClientHeight = 0;
        bool Minimized = false;
        bool Transient = false;
        bool Above = false;
        int Desktop = 1; // KWin's number, from 1; -1 on every desktop
    };
    // What the program asked for one of its own windows, carried over to each new KWin window
    // the toolkit makes for it.
    struct OwnWish {
        std::optional<OwnWindowRole> Role;
        bool Above = false;
        std::optional<std::pair<int, int>> Place;
        std::optional<std::pair<int, int>> Size;
        std::optional<int> Desktop;
    };

    KWinWindowServices(QDBusConnection bus, QString service);
    bool Load();
    void Unload();
    // The toolkit's handle of the program's own window that the KWin window is, or 0.
    WindowHandle OwnHandleFor(const Window& window) const;
    const Window* Find(WindowHandle handle) const;
    bool IsOwnHandle(WindowHandle handle) const;
    void Ask(QJsonObject command);
    void AskOwn(const Window& window, QJsonObject command);
    void SendWishes(WindowHandle handle, const Window& window);
    void Flush();
    void FollowChanged();
    void Notify(WindowHandle handle);

    QDBusConnection bus_;
    QString service_;
    QString plugin_;
    QTemporaryFile scriptFile_;
    bool loaded_ = false;
    QHash<WindowHandle, Window> windows_;
    QHash<QString, WindowHandle> handles_; // KWin's id -> handle
    std::vector<WindowHandle> order_;      // the handles in the order KWin reported them
    WindowHandle nextForeign_ = FirstForeignHandle;
    QHash<WindowHandle, OwnWish> wishes_;
    int currentDesktop_ = 1;
    WindowHandle watched_ = 0;
    std::function<void()> changed_;
    QJsonArray asked_;
    std::optional<QDBusMessage> question_;
    QTimer answerAnyway_;
    bool flushScheduled_ = false;
    QString followedNote_, followedTarget_;
};

} // namespace kleevo::kwin
