#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

QString NoteFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Comic Sans MS", "Comic Neue"}) {
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        }
        return QString();
    }();
    return family;
}

} // namespace

QFont NoteFont(qreal pointSize) {
    QFont font;
    if (!NoteFamily().isEmpty())
        font.setFamily(NoteFamily());
    font.setPointSizeF(pointSize);
    return font;
}
