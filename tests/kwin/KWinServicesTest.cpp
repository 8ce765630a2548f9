// The KWin backend against a stand-in for KWin on a session bus of the test's own: the test
// loads nothing into a real compositor, but plays the script's side of the conversation, as
// kleevo-kwin.js does, and checks what the program makes of it and what it asks in return.
#include "platform/kwin/KWinWindowServices.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

#include <unistd.h>

using namespace kleevo;
using kleevo::kwin::KWinWindowServices;

namespace {

// KWin's scripting interface, as far as the program uses it.
class FakeScripting : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    QString script, name;
    QStringList unloaded;
    bool started = false;

public slots:
    int loadScript(const QString& path, const QString& pluginName) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        script = QString::fromUtf8(file.readAll());
        name = pluginName;
        return 0;
    }
    void start() { started = true; }
    bool unloadScript(const QString& pluginName) {
        unloaded << pluginName;
        return true;
    }
};

QString Json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject Window(const QString& id, const QString& caption, int x, int y, int desktop = 1,
                   qint64 pid = 1) {
    return {{"id", id},
            {"caption", caption},
            {"pid", pid},
            {"x", x},
            {"y", y},
            {"w", 400},
            {"h", 300},
            {"minimized", false},
            {"desktop", desktop},
            {"above", false},
            {"transient", false}};
}

// The script's standing question, asked from a connection of its own as KWin would.
QJsonArray AskNext(const QString& service) {
    QDBusConnection script =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("script"));
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/Kleevo"),
                                                       QStringLiteral("org.kleevo.Kleevo1"),
                                                       QStringLiteral("Next"));
    const int deadline = static_cast<int>(kleevo::test::WaitDeadline().count());
    QDBusPendingReply<QString> reply = script.asyncCall(call, deadline);
    if (!QTest::qWaitFor([&] { return reply.isFinished(); }, deadline))
        return {};
    return QJsonDocument::fromJson(reply.value().toUtf8()).array();
}

class KWinServices : public testing::Test {
protected:
    void SetUp() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/Scripting"), &kwin,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.KWin")));
        services = KWinWindowServices::Create();
        ASSERT_TRUE(services);
    }
    void TearDown() override {
        services.reset();
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.kde.KWin"));
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/Scripting"));
    }

    std::vector<WindowHandle> Listed() {
        std::vector<WindowHandle> handles;
        services->EnumWindows([&](WindowHandle h) {
            handles.push_back(h);
            return true;
        });
        return handles;
    }

    const QString service = QStringLiteral("org.kleevo.Kleevo.p%1").arg(getpid());
    FakeScripting kwin;
    std::unique_ptr<KWinWindowServices> services;
};

TEST_F(KWinServices, LoadsTheScriptWithItsNamesAndUnloadsItAtTheEnd) {
    EXPECT_TRUE(kwin.started);
    EXPECT_EQ(kwin.name, QStringLiteral("kleevo-%1").arg(getpid()));
    EXPECT_TRUE(kwin.script.contains(QStringLiteral("var service = \"%1\";").arg(service)));
    EXPECT_FALSE(kwin.script.contains(QLatin1Char('@'))) << "every name filled in";
    services.reset();
    EXPECT_EQ(kwin.unloaded, QStringList{kwin.name});
}

TEST_F(KWinServices, ReadsTheWindowsTheScriptReports) {
    QJsonObject decorated = Window("{a}", "Editor", 100, 50);
    decorated["cw"] = 390;
    decorated["ch"] = 270;
    services->Update(Json(decorated));
    QJsonObject away = Window("{b}", QString(300, QLatin1Char('x')), 10, 20, 2);
    services->Update(Json(away));
    QJsonObject everywhere = Window("{c}", "Clock", 0, 0, -1);
    everywhere["minimized"] = true;
    services->Update(Json(everywhere));
    const std::vector<WindowHandle> handles = Listed();
    ASSERT_EQ(handles.size(), 3u);
    for (const WindowHandle h : handles)
        EXPECT_GE(h, KWinWindowServices::FirstForeignHandle) << "another program's window";

    std::string title;
    EXPECT_EQ(services->GetWindowText(handles[0], title), 6);
    EXPECT_EQ(title, "Editor");
    EXPECT_EQ(services->GetWindowText(handles[1], title), MaxTitleLength);

    const struct {
        const char* what;
        WindowHandle window;
        std::int32_t show;
        PixelRect rect;
        std::uint32_t desktop;
    } rows[] = {
        {"on the current desktop", handles[0], ShowNormal, {100, 50, 500, 350}, 0},
        {"on another desktop", handles[1], ShowNotShown, {10, 20, 410, 320}, 1},
        {"minimized, on every desktop", handles[2], ShowMinimized, {0, 0, 400, 300}, AllDesktops},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WindowPlacement placement;
        ASSERT_TRUE(services->GetWindowPlacement(row.window, placement));
        EXPECT_EQ(placement.showCmd, row.show);
        EXPECT_EQ(placement.rcNormalPosition, row.rect);
        EXPECT_EQ(placement.Desktop, row.desktop);
    }

    // The size inside KWin's frame where it draws one, else the frame's.
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(services->GetClientSize(handles[0], width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(390, 270));
    ASSERT_TRUE(services->GetClientSize(handles[2], width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(400, 300));

    // Desktop 2 shown: the window there is shown too.
    services->Desktop(2);
    WindowPlacement placement;
    ASSERT_TRUE(services->GetWindowPlacement(handles[1], placement));
    EXPECT_EQ(placement.showCmd, ShowNormal);

    // A closed window cannot be read, and its handle is not given again.
    services->Removed(QStringLiteral("{a}"));
    WindowPlacement untouched;
    untouched.showCmd = 77;
    EXPECT_FALSE(services->GetWindowPlacement(handles[0], untouched));
    EXPECT_EQ(untouched.showCmd, 77) << "left as it was";
    width = 11, height = 12;
    EXPECT_FALSE(services->GetClientSize(handles[0], width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(11, 12)) << "left as it was";
    services->Update(Json(Window("{a2}", "Editor", 100, 50)));
    EXPECT_EQ(Listed().back(), handles[2] + 1);
}

TEST_F(KWinServices, KnowsItsOwnWindowsAndAsksKWinToMoveThem) {
    QWidget note;
    note.resize(200, 100);
    note.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&note));
    const auto handle = static_cast<WindowHandle>(note.winId());
    services->MarkOwnWindow(handle, OwnWindowRole::Note);
    // Shown by the toolkit, the note comes to KWin untitled, named after the program.
    services->Update(
        Json(Window("{n}", QGuiApplication::applicationDisplayName(), 300, 200, 1, getpid())));
    const std::vector<WindowHandle> handles = Listed();
    ASSERT_EQ(handles, std::vector<WindowHandle>{handle}) << "listed by the toolkit's handle";
    EXPECT_TRUE(services->IsProgramsOwnWindow(handle));

    // What the note asked for before KWin had it comes first: off the taskbar, never focused.
    QJsonArray asked = AskNext(service);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0].toObject()["id"].toString(), "{n}");
    EXPECT_TRUE(asked[0].toObject()["skip"].toBool());
    EXPECT_TRUE(asked[0].toObject()["nofocus"].toBool());

    // A move is asked at once, and read back from where it was asked to go.
    EXPECT_TRUE(services->MoveWindow(handle, 10, 20));
    asked = AskNext(service);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toObject()["x"].toInt(), 10);
    EXPECT_EQ(asked[0].toObject()["y"].toInt(), 20);
    WindowPlacement placement;
    ASSERT_TRUE(services->GetWindowPlacement(handle, placement));
    EXPECT_EQ(placement.rcNormalPosition.Left, 10);
    // A resize likewise, the note's size inside KWin's frame with it.
    EXPECT_TRUE(services->ResizeWindow(handle, 250, 150));
    asked = AskNext(service);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toObject()["w"].toInt(), 250);
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(services->GetClientSize(handle, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(250, 150));

    // Another program's window, followed: the script is told which two windows move together,
    // and every report of the target runs the watch.
    services->Update(Json(Window("{t}", "Target", 500, 400)));
    int changes = 0;
    services->WatchWindow(Listed().back(), [&] { ++changes; });
    asked = AskNext(service);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toObject()["op"].toString(), "follow");
    EXPECT_EQ(asked[0].toObject()["note"].toString(), "{n}");
    EXPECT_EQ(asked[0].toObject()["target"].toString(), "{t}");
    services->Update(Json(Window("{t}", "Target", 560, 440)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; },
                                static_cast<int>(kleevo::test::WaitDeadline().count())));

    // Kept above: asked once, not again while KWin has it above.
    services->SetTopmost(handle);
    asked = AskNext(service);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].toObject()["above"].toBool());
    QJsonObject above =
        Window("{n}", QGuiApplication::applicationDisplayName(), 10, 20, 1, getpid());
    above["above"] = true;
    services->Update(Json(above));
    services->SetTopmost(handle);
    services->MoveWindow(handle, 11, 20);
    asked = AskNext(service);
    ASSERT_EQ(asked.size(), 1) << "the move alone";
    EXPECT_FALSE(asked[0].toObject().contains("above"));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kleevo"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "KWinServicesTest.moc"
