#pragma once

#include <QString>
#include <stdexcept>

// A failure with a description meant for the user. Every routine without a
// trap of its own throws one of these; the nearest StepTrap reports it.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    const QString& description() const { return m_description; }

private:
    QString m_description;
};

// The description of whatever is in flight: ours, a standard exception, or unknown.
QString DescribeCurrentException();
