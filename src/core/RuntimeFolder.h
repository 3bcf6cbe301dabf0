#pragma once

#include <QString>

// The program's folder for what lives only while it runs (office profiles,
// the window's socket): "pelorin-downgrade" in the user's runtime folder, or
// in the user's cache folder when there is no runtime folder of this user.
// Made when missing; always a real folder (not a link) of this user's alone,
// mode 0700. Throws AppError when that cannot be had.
QString UserRuntimeFolder();
