#include "tests/support/WidgetHelpers.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

using namespace kleevo;
using namespace kleevo::test;

namespace {

// Tells whether anything opened the files of a folder: the proof that text shown as markup
// would have fetched the pictures it names.
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(inotify_add_watch(fd_, folder.toLocal8Bit().constData(), IN_OPEN)) {}
    ~OpenWatch() { close(fd_); }
    bool Ready() const { return fd_ >= 0 && watch_ >= 0; }
    bool Opened() const {
        alignas(inotify_event) char buffer[4096];
        return read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_;
    int watch_;
};

// A picture a markup reader would load, named in the note text.
struct Bait {
    QTemporaryDir folder;
    QString picture = folder.filePath(QStringLiteral("bait.png"));
    Bait() { QImage(4, 4, QImage::Format_RGB32).save(picture); }
    QString Markup() const {
        return QStringLiteral("<img src=file:///etc/passwd><img src=\"%1\"> <b>bold</b> &amp;")
            .arg(QUrl::fromLocalFile(picture).toString());
    }
};

// Replaces the note text the way a user does it: select all, delete, paste.
void Paste(QPlainTextEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

struct TextCase {
    const char* name;
    QString (*text)(const Bait&);
};

const TextCase textCases[] = {
    {"one_megabyte", [](const Bait&) { return MegabyteOfLines(); }},
    {"markup", [](const Bait& bait) { return bait.Markup(); }},
    {"only_spaces", [](const Bait&) { return QStringLiteral("     "); }},
    {"empty", [](const Bait&) { return QString(); }},
    {"one_line_break", [](const Bait&) { return QStringLiteral("\n"); }},
};

class PastedTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(PastedTextTest, ShownExactlyAsPastedAndReadsNoFile) {
    const Bait bait;
    const QString text = GetParam().text(bait);
    OpenWatch watch(bait.folder.path());
    ASSERT_TRUE(watch.Ready());

    NoteFixture f;
    config& dialog = f.OpenDialog();
    Paste(dialog.Text1(), text);
    ASSERT_EQ(dialog.Text1()->toPlainText(), text);
    ASSERT_TRUE(PressApply(dialog));
    EXPECT_EQ(f.Note.Label1()->text(), text);
    EXPECT_EQ(f.Note.Label1()->textFormat(), Qt::PlainText);
    f.Note.grab(); // paints the label
    EXPECT_FALSE(watch.Opened()) << "showing the note text opened a file it names";
}

INSTANTIATE_TEST_SUITE_P(Table, PastedTextTest, testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The watch itself: the same text shown as markup does open the picture.
TEST(NoteTextWatch, SeesMarkupLoadThePicture) {
    const Bait bait;
    OpenWatch watch(bait.folder.path());
    ASSERT_TRUE(watch.Ready());
    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setText(bait.Markup());
    label.grab();
    EXPECT_TRUE(watch.Opened());
}

} // namespace
