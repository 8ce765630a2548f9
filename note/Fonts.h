#pragma once

#include <QFont>

// The note's face at the given point size: "Comic Sans MS" where it is
// installed, else Comic Neue (an open face drawn after it), else the system's
// default face.
QFont NoteFont(qreal pointSize);
