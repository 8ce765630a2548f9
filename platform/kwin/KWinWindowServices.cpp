#include "platform/kwin/KWinWindowServices.h"

#include "platform/CompositorServices.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace kleevo {
namespace kwin {

namespace {

const QString KWinService = QStringLiteral("org.kde.KWin");
const QString ObjectPath = QStringLiteral("/Kleevo");
// The script holds a question open at all times; it is answered at the latest after this long,
// well within the time a D-Bus call may take.
constexpr int LongestQuestionMs = 10000;

QDBusMessage CallScripting(QDBusConnection& bus, const QString& method, const QVariantList& args) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(KWinService, QStringLiteral("/Scripting"),
                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(args);
    return bus.call(call, QDBus::Block, 5000);
}

// The title the toolkit gives KWin for one of the program's windows.
QString CaptionOf(const QWindow& window) {
    return window.title().isEmpty() ? QGuiApplication::applicationDisplayName() : window.title();
}

} // namespace

KWinWindowServices::KWinWindowServices(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {
    plugin_ = QStringLiteral("kleevo-%1").arg(getpid());
    answerAnyway_.setSingleShot(true);
    answerAnyway_.setInterval(LongestQuestionMs);
    connect(&answerAnyway_, &QTimer::timeout, this, [this] {
        if (question_) {
            bus_.send(question_->createReply(QStringLiteral("[]")));
            question_.reset();
        }
    });
}

std::unique_ptr<KWinWindowServices> KWinWindowServices::Create() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(KWinService).value())
        return nullptr;
    // A name of its own for each running program, which the script watches.
    const QString service = QStringLiteral("org.kleevo.Kleevo.p%1").arg(getpid());
    std::unique_ptr<KWinWindowServices> services(new KWinWindowServices(bus, service));
    if (!bus.registerObject(ObjectPath, services.get(), QDBusConnection::ExportScriptableSlots))
        return nullptr;
    if (!bus.registerService(service)) {
        bus.unregisterObject(ObjectPath);
        return nullptr;
    }
    if (!services->Load())
        return nullptr; // the destructor gives the names back
    return services;
}

bool KWinWindowServices::Load() {
    QFile source(QStringLiteral(":/kleevo-kwin.js"));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray script = source.readAll();
    script.replace("@SERVICE@", service_.toUtf8());
    script.replace("@PLUGIN@", plugin_.toUtf8());
    script.replace("@PID@", QByteArray::number(static_cast<qint64>(getpid())));
    // KWin reads the file when the script starts; a private file, removed with this object.
    scriptFile_.setFileTemplate(QDir::tempPath() + QStringLiteral("/kleevo-kwin-XXXXXX.js"));
    if (!scriptFile_.open() || scriptFile_.write(script) != script.size() || !scriptFile_.flush())
        return false;
    const QDBusMessage loaded =
        CallScripting(bus_, QStringLiteral("loadScript"), {scriptFile_.fileName(), plugin_});
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty() ||
        loaded.arguments().front().toInt() < 0)
        return false;
    loaded_ = true;
    const QDBusMessage started = CallScripting(bus_, QStringLiteral("start"), {});
    return started.type() == QDBusMessage::ReplyMessage;
}

void KWinWindowServices::Unload() {
    if (loaded_)
        CallScripting(bus_, QStringLiteral("unloadScript"), {plugin_});
    loaded_ = false;
}

KWinWindowServices::~KWinWindowServices() {
    if (question_)
        bus_.send(question_->createReply(QStringLiteral("[]")));
    Unload();
    bus_.unregisterService(service_);
    bus_.unregisterObject(ObjectPath);
}

void KWinWindowServices::Update(const QString& json) {
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    Window w;
    w.Id = o.value(QLatin1String("id")).toString();
    if (w.Id.isEmpty())
        return;
    w.Caption = o.value(QLatin1String("caption")).toString();
    w.Pid = o.value(QLatin1String("pid")).toInteger();
    w.X = o.value(QLatin1String("x")).toInt();
    w.Y = o.value(QLatin1String("y")).toInt();
    w.Width = o.value(QLatin1String("w")).toInt();
    w.Height = o.value(QLatin1String("h")).toInt();
    w.ClientWidth = o.value(QLatin1String("cw")).toInt(w.Width);
    w.ClientHeight = o.value(QLatin1String("ch")).toInt(w.Height);
    w.Minimized = o.value(QLatin1String("minimized")).toBool();
    w.Transient = o.value(QLatin1String("transient")).toBool();
    w.Above = o.value(QLatin1String("above")).toBool();
    w.Desktop = o.value(QLatin1String("desktop")).toInt(1);

    WindowHandle handle = handles_.value(w.Id);
    const bool isNew = handle == 0;
    if (isNew) {
        handle = OwnHandleFor(w);
        if (handle != 0) {
            // The toolkit's window shown anew: the KWin window it had before is gone.
            if (const Window* old = Find(handle))
                handles_.remove(old->Id);
            order_.erase(std::remove(order_.begin(), order_.end(), handle), order_.end());
        } else {
            handle = nextForeign_++;
        }
        handles_.insert(w.Id, handle);
        order_.push_back(handle);
    }
    windows_.insert(handle, w);
    if (isNew && IsOwnHandle(handle)) {
        SendWishes(handle, w);
        FollowChanged();
    }
    Notify(handle);
}

void KWinWindowServices::Removed(const QString& id) {
    const WindowHandle handle = handles_.take(id);
    if (handle == 0)
        return;
    windows_.remove(handle);
    order_.erase(std::remove(order_.begin(), order_.end(), handle), order_.end());
    FollowChanged();
    Notify(handle);
}

void KWinWindowServices::Desktop(int current) {
    currentDesktop_ = current;
    if (watched_ != 0)
        Notify(watched_);
}

QString KWinWindowServices::Next(const QDBusMessage& message) {
    if (question_)
        bus_.send(question_->createReply(QStringLiteral("[]")));
    question_.reset();
    if (!asked_.isEmpty()) {
        const QString answer =
            QString::fromUtf8(QJsonDocument(asked_).toJson(QJsonDocument::Compact));
        asked_ = {};
        return answer;
    }
    message.setDelayedReply(true);
    question_ = message;
    answerAnyway_.start();
    return {};
}

void KWinWindowServices::Ask(QJsonObject command) {
    asked_.append(command);
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    // Everything asked in one pass of the event loop goes in one answer.
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushScheduled_ = false;
            Flush();
        },
        Qt::QueuedConnection);
}

void KWinWindowServices::Flush() {
    if (!question_ || asked_.isEmpty())
        return;
    answerAnyway_.stop();
    bus_.send(question_->createReply(
        QString::fromUtf8(QJsonDocument(asked_).toJson(QJsonDocument::Compact))));
    question_.reset();
    asked_ = {};
}

void KWinWindowServices::AskOwn(const Window& window, QJsonObject command) {
    command.insert(QLatin1String("op"), QLatin1String("own"));
    command.insert(QLatin1String("id"), window.Id);
    Ask(command);
}

void KWinWindowServices::SendWishes(WindowHandle handle, const Window& window) {
    const OwnWish wish = wishes_.value(handle);
    QJsonObject command;
    if (wish.Role)
        command.insert(QLatin1String("skip"), true);
    if (wish.Role == OwnWindowRole::Note)
        command.insert(QLatin1String("nofocus"), true);
    if (wish.Above)
        command.insert(QLatin1String("above"), true);
    if (wish.Place) {
        command.insert(QLatin1String("x"), wish.Place->first);
        command.insert(QLatin1String("y"), wish.Place->second);
    }
    if (wish.Size) {
        command.insert(QLatin1String("w"), wish.Size->first);
        command.insert(QLatin1String("h"), wish.Size->second);
    }
    if (wish.Desktop)
        command.insert(QLatin1String("desktop"), *wish.Desktop);
    if (!command.isEmpty())
        AskOwn(window, command);
}

WindowHandle KWinWindowServices::OwnHandleFor(const Window& window) const {
    if (window.Pid != getpid())
        return 0;
    // The toolkit's shown window with the same title and the same standing (a message box is
    // transient for the dialog; the note, titled after the program as the box is, is not).
    for (QWindow* own : QGuiApplication::topLevelWindows()) {
        if (!own->isVisible() || own->type() == Qt::Popup || own->type() == Qt::ToolTip)
            continue;
        if (CaptionOf(*own) != window.Caption ||
            (own->transientParent() != nullptr) != window.Transient)
            continue;
        const auto handle = static_cast<WindowHandle>(own->winId());
        const Window* mapped = Find(handle);
        if (!mapped || mapped->Id == window.Id || !handles_.contains(mapped->Id))
            return handle;
    }
    return 0;
}

const KWinWindowServices::Window* KWinWindowServices::Find(WindowHandle handle) const {
    const auto it = windows_.constFind(handle);
    return it == windows_.cend() ? nullptr : &it.value();
}

bool KWinWindowServices::IsOwnHandle(WindowHandle handle) const {
    return handle > 0 && handle < FirstForeignHandle;
}

void KWinWindowServices::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    // A copy: a visitor may let events run, and reports with them.
    const std::vector<WindowHandle> order = order_;
    for (const WindowHandle handle : order)
        if (!visit(handle))
            return;
}

int KWinWindowServices::GetWindowText(WindowHandle window, std::string& title) {
    title.clear();
    const Window* w = Find(window);
    if (!w)
        return 0;
    // At most MaxTitleLength code points, never cut inside one.
    const std::u32string codes = w->Caption.toStdU32String();
    const std::u32string kept = codes.substr(0, MaxTitleLength);
    title = QString::fromStdU32String(kept).toStdString();
    return static_cast<int>(kept.size());
}

bool KWinWindowServices::GetWindowPlacement(WindowHandle window, WindowPlacement& placement) {
    const Window* w = Find(window);
    if (!w)
        return false;
    if (w->Minimized)
        placement.showCmd = ShowMinimized;
    else if (w->Desktop != -1 && w->Desktop != currentDesktop_)
        placement.showCmd = ShowNotShown;
    else
        placement.showCmd = ShowNormal;
    placement.rcNormalPosition = {w->X, w->Y, w->X + w->Width, w->Y + w->Height};
    placement.rcWindow.reset();
    placement.Desktop = w->Desktop == -1 ? AllDesktops : static_cast<std::uint32_t>(w->Desktop - 1);
    return true;
}

void KWinWindowServices::SetTopmost(WindowHandle ownWindow) {
    if (!IsOwnHandle(ownWindow))
        return;
    wishes_[ownWindow].Above = true;
    // Asked at every tick: only where KWin does not have it above already.
    if (const Window* w = Find(ownWindow); w && !w->Above) {
        QJsonObject command;
        command.insert(QLatin1String("above"), true);
        AskOwn(*w, command);
    }
}

bool KWinWindowServices::IsProgramsOwnWindow(WindowHandle window) {
    if (IsOwnHandle(window))
        return true;
    const Window* w = Find(window);
    return w && w->Pid == getpid();
}

bool KWinWindowServices::MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) {
    if (!IsOwnHandle(ownWindow))
        return false;
    wishes_[ownWindow].Place = std::pair<int, int>(left, top);
    if (const auto it = windows_.find(ownWindow); it != windows_.end()) {
        // Where it is going: the next reads come from here until KWin reports the move.
        it->X = left;
        it->Y = top;
        QJsonObject command;
        command.insert(QLatin1String("x"), left);
        command.insert(QLatin1String("y"), top);
        AskOwn(*it, command);
    }
    return true;
}

bool KWinWindowServices::ResizeWindow(WindowHandle ownWindow, std::int32_t width,
                                      std::int32_t height) {
    if (!IsOwnHandle(ownWindow) || width <= 0 || height <= 0)
        return false;
    wishes_[ownWindow].Size = std::pair<int, int>(width, height);
    if (const auto it = windows_.find(ownWindow); it != windows_.end()) {
        // The frame KWin draws round it, if any, stays as it is.
        it->ClientWidth += width - it->Width;
        it->ClientHeight += height - it->Height;
        it->Width = width;
        it->Height = height;
        QJsonObject command;
        command.insert(QLatin1String("w"), width);
        command.insert(QLatin1String("h"), height);
        AskOwn(*it, command);
    }
    return true;
}

bool KWinWindowServices::GetClientSize(WindowHandle window, std::int32_t& width,
                                       std::int32_t& height) {
    const Window* w = Find(window);
    if (!w)
        return false;
    width = w->ClientWidth;
    height = w->ClientHeight;
    return true;
}

void KWinWindowServices::WatchWindow(WindowHandle window, std::function<void()> changed) {
    if (window == 0 || !Find(window)) {
        watched_ = 0;
        changed_ = {};
    } else {
        watched_ = window;
        changed_ = std::move(changed);
    }
    FollowChanged();
}

void KWinWindowServices::MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) {
    if (!IsOwnHandle(ownWindow))
        return;
    wishes_[ownWindow].Role = role;
    if (const Window* w = Find(ownWindow)) {
        QJsonObject command;
        command.insert(QLatin1String("skip"), true);
        if (role == OwnWindowRole::Note)
            command.insert(QLatin1String("nofocus"), true);
        AskOwn(*w, command);
    }
    FollowChanged();
}

void KWinWindowServices::SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) {
    if (!IsOwnHandle(ownWindow))
        return;
    const int number = desktop == AllDesktops ? -1 : static_cast<int>(desktop) + 1;
    wishes_[ownWindow].Desktop = number;
    if (const Window* w = Find(ownWindow)) {
        QJsonObject command;
        command.insert(QLatin1String("desktop"), number);
        AskOwn(*w, command);
    }
}

// The script moves the note with its target by itself; it is told which two windows they are
// whenever either changes (a note hidden and shown again is a new window to KWin).
void KWinWindowServices::FollowChanged() {
    QString note, target;
    if (const Window* t = Find(watched_)) {
        for (auto it = wishes_.cbegin(); it != wishes_.cend(); ++it) {
            if (it->Role == OwnWindowRole::Note) {
                if (const Window* n = Find(it.key()))
                    note = n->Id;
            }
        }
        if (!note.isEmpty())
            target = t->Id;
    }
    if (note == followedNote_ && target == followedTarget_)
        return;
    followedNote_ = note;
    followedTarget_ = target;
    QJsonObject command;
    command.insert(QLatin1String("op"), QLatin1String("follow"));
    command.insert(QLatin1String("note"), note);
    command.insert(QLatin1String("target"), target);
    Ask(command);
}

void KWinWindowServices::Notify(WindowHandle handle) {
    if (handle == 0 || handle != watched_ || !changed_)
        return;
    // Never from inside a call into the services.
    QMetaObject::invokeMethod(
        this,
        [this, handle] {
            if (handle == watched_ && changed_)
                changed_();
        },
        Qt::QueuedConnection);
}

} // namespace kwin

bool UseCompositorServices() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        (!chosen.isEmpty() && !chosen.startsWith("wayland")))
        return false;
    // Only a session bus that is there: asked for one that is not, the D-Bus library may start
    // one of its own, which would outlive the program.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo(runtime + QStringLiteral("/bus")).exists()))
        return false;
    // Before the toolkit starts, on a connection of its own that ends here.
    const QString name = QStringLiteral("kleevo-compositor-check");
    bool kwin = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        kwin = bus.isConnected() && bus.interface() &&
               bus.interface()->isServiceRegistered(kwin::KWinService).value();
    }
    QDBusConnection::disconnectFromBus(name);
    if (kwin && chosen.isEmpty())
        qputenv("QT_QPA_PLATFORM", "wayland");
    return kwin;
}

std::unique_ptr<WindowServices> CreateCompositorServices() {
    return kwin::KWinWindowServices::Create();
}

} // namespace kleevo
