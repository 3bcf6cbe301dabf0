#pragma once

#include <QIcon>

// The program icon: one icon with four image sizes (16, 32, 48 and 256
// pixels), drawn here: a green sheet with a grid and a downward arrow.
QIcon ProgramIcon();
