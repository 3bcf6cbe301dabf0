#pragma once

#include "core/AppError.h"

// A file-system failure with the run-time error number it stands for:
// 70 permission denied, 76 path not found, 57 device I/O error.
class FileSystemError : public AppError {
public:
    static constexpr int PermissionDenied = 70;
    static constexpr int PathNotFound = 76;
    static constexpr int DeviceError = 57;

    FileSystemError(int number, const QString& description) : AppError(description), m_number(number) {}
    int number() const { return m_number; }

    // The error for an errno value of a failed call on `path`.
    static FileSystemError fromErrno(int err, const QString& path);

private:
    int m_number;
};
