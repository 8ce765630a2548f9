#include "note/Fonts.h"

#include <QStringList>

// The faces are named in order of preference and the toolkit takes the first one installed
// when it first draws with the font. Looking them up here would load the whole font database
// while the note is being built, a good third of the work before it can show: it can wait
// until the first text is drawn.
QFont NoteFont(qreal pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
    font.setPointSizeF(pointSize);
    // Stems snapped to whole pixels vertically only, as the X11 desktops' usual "slight" hinting
    // does. Left to the default, Qt for Windows draws small text through GDI, and Comic Neue,
    // which carries no hints of its own, then comes out thin and grey (under Wine at 96 dpi
    // its darkest stroke was (140,140,0) on the yellow).
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}
