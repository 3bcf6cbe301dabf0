#include "gui/ProgramIcon.h"

static void loadIconResources()
{
    // The resource lives in a static library: make sure it is linked in.
    Q_INIT_RESOURCE(icons);
}

QIcon ProgramIcon()
{
    loadIconResources();
    return QIcon(QStringLiteral(":/icons/program.svg"));
}
