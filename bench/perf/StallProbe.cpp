// kleevo-stall-probe: the real note and dialog with a 1 MB note text, on a real X display. A
// timer that fires every millisecond measures how long the event loop goes without running it
// while the text is pasted into the dialog (through the clipboard, as the user does), one key is
// typed at its end, the text is applied, and the note dragged and resized at the pace of a
// pointer (one step every 16 ms). Prints one line per phase: "PHASE LONGEST_STALL_MS".
//
//   kleevo-stall-probe [lines|paragraph|blob|longest] [TARGET_TITLE]
//
// lines: 1 MB of 80-character lines; paragraph: 1 MB of words with no line break at all; blob:
// 1 MB with neither a space nor a line break (base64, minified JSON); longest: 1 MiB of the
// longest lines the text box takes, made of the longest words it takes. The text box refuses
// paragraph and blob with a message, which the probe closes at once. With a target title (the
// window's title and the list's trailing space) the apply attaches the note to it, else it leaves
// the note unattached.

#include "app/ServicesNotifier.h"
#include "bench/perf/CountingServices.h"
#include "dialog/config.h"
#include "note/Form1.h"
#include "note/Picture.h"
#include "platform/x11/X11WindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kleevo;
using namespace kleevo::perf;

QString MegabyteOfText(const std::string& kind) {
    if (kind == "blob") {
        QString text;
        text.reserve(1 << 20);
        while (text.size() < (1 << 20))
            text += QStringLiteral("QmFzZTY0IGJsb2Igb2YgYSBub3Rl");
        text.truncate(1 << 20);
        return text;
    }
    if (kind == "longest") {
        // Lines as long as the box takes, of words as long as it takes.
        QString line;
        while (line.size() < NoteTextBox::MaxLineLength)
            line += line.size() % (NoteTextBox::MaxWordLength + 1) == NoteTextBox::MaxWordLength
                        ? QLatin1Char(' ')
                        : QLatin1Char('Q');
        line += QLatin1Char('\n');
        QString text;
        while (text.size() + line.size() <= NoteTextBox::MaxCharacters)
            text += line;
        return text;
    }
    const bool lineBreaks = kind == "lines";
    static const char* const words[] = {"sticky", "note",   "window", "follow", "the",   "a",
                                        "corner", "offset", "twips",  "apply",  "colour"};
    QString text;
    text.reserve(1 << 20);
    int line = 0;
    for (int i = 0; text.size() < (1 << 20); ++i) {
        const QString word = QString::fromLatin1(words[(i * 7 + i / 3) % 11]);
        if (lineBreaks && line + word.size() > 79) {
            text += QLatin1Char('\n');
            line = 0;
        } else if (i > 0) {
            text += QLatin1Char(' ');
            ++line;
        }
        text += word;
        line += static_cast<int>(word.size());
    }
    text.truncate(1 << 20);
    return text;
}

// The longest time between two runs of a 1 ms timer since the last Take.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    double Take() {
        const qint64 now = clock_.nsecsElapsed();
        const double longest = static_cast<double>(std::max(longest_, now - last_)) / 1e6;
        longest_ = 0;
        last_ = now;
        return longest;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Runs the steps one after another, each a pointer's pace after the one before, with the loop
// free in between.
void RunSteps(const std::vector<std::function<void()>>& steps, int intervalMs = 16) {
    for (const auto& step : steps) {
        step();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < intervalMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
}

void Idle(int ms) {
    RunSteps({[] {}}, ms);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string kind = argc > 1 ? argv[1] : "lines";
    const QString target = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    X11WindowServices services;
    if (!services.Connected()) {
        std::fputs("kleevo-stall-probe: no X display\n", stderr);
        return 1;
    }
    AttachmentState attachment;
    const ServicesNotifier notifier(services);
    Form1 note(attachment, services);
    auto* launcher = new ConfigLauncher(attachment, services, note);
    note.show();
    Idle(300);
    StallMeter meter;
    const auto report = [&](const char* phase) { std::printf("%s %.1f\n", phase, meter.Take()); };

    Idle(500);
    report("idle");

    SendMouse(note.Image1(), QEvent::MouseButtonPress, 100, 80);
    RunUntil([&] { return launcher->Dialog() && launcher->Dialog()->isActiveWindow(); });
    config& dialog = *launcher->Dialog();
    Idle(100);
    meter.Take();
    const QString text = MegabyteOfText(kind);
    QObject::connect(dialog.Text1(), &NoteTextBox::Refused, &dialog, [&dialog] {
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (auto* box = dialog.findChild<QMessageBox*>())
                box->done(QMessageBox::Ok);
        });
    });
    QGuiApplication::clipboard()->setText(text);
    dialog.Text1()->selectAll();
    dialog.Text1()->paste();
    Idle(300);
    report("paste");

    dialog.Text1()->moveCursor(QTextCursor::End);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(dialog.Text1(), &press);
    QApplication::sendEvent(dialog.Text1(), &release);
    Idle(300);
    report("type");

    dialog.Combo1()->setEditText(target.isEmpty() ? QStringLiteral("## Not Sticky ##") : target);
    dialog.Check1()->click();
    Idle(300);
    report("apply");
    if (!note.isVisible()) {
        std::fputs("kleevo-stall-probe: the apply failed\n", stderr);
        return 1;
    }

    // Drag by the title strip: 40 pointer steps of 3 pixels right and 2 down.
    std::vector<std::function<void()>> drag{
        [&] { SendMouse(note.TitleBar(), QEvent::MouseButtonPress, 600, 75); }};
    for (int i = 1; i <= 40; ++i)
        drag.push_back([&] { SendMouse(note.TitleBar(), QEvent::MouseMove, 600 + 45, 75 + 30); });
    drag.push_back([&] { SendMouse(note.TitleBar(), QEvent::MouseButtonRelease, 600, 75); });
    RunSteps(drag);
    Idle(200);
    report("drag");

    // Resize by the frame: 40 steps that grow the note by 3 by 2 pixels, then back.
    const QSize start = note.size();
    std::vector<std::function<void()>> resize;
    for (int i = 1; i <= 40; ++i)
        resize.push_back([&, i] { note.resize(start + QSize(3 * i, 2 * i)); });
    for (int i = 39; i >= 0; --i)
        resize.push_back([&, i] { note.resize(start + QSize(3 * i, 2 * i)); });
    RunSteps(resize);
    Idle(200);
    report("resize");
    return 0;
}
