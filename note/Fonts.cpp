#include "Fonts.h"

#include <QStringList>

// The faces are named in order of preference and the toolkit takes the first one installed
// when it first draws with the font. Looking them up here would load the whole font database
// while the note is being built, a good third of the work before it can show: it can wait
// until the first text is drawn.
QFont NoteFont(qreal pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
    font.setPointSizeF(pointSize);
    return font;
}
