#pragma once

#include <QIcon>

// The program icon: a green sheet with a grid and a downward arrow, the SVG
// file that is also installed for the desktop's launchers.
QIcon ProgramIcon();
