#pragma once

#include <QStringList>

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <cppuhelper/implbase1.hxx>

#include <mutex>

// Answers every question of the office without showing anything, and keeps
// what was asked. While loading it aborts everything, so a password or a
// repair prompt fails the load instead of waiting for a user. While storing
// it lets warnings pass and aborts the rest; a question about a lock is
// always aborted, since approving it only makes the office ask again.
// The office calls it on a thread of the UNO bridge; the lists are guarded.
class QuietInteractionHandler : public cppu::WeakImplHelper1<com::sun::star::task::XInteractionHandler> {
public:
    enum Mode { AbortAll, PassWarnings };
    explicit QuietInteractionHandler(Mode mode) : m_approve(mode == PassWarnings) {}

    void SAL_CALL handle(const com::sun::star::uno::Reference<com::sun::star::task::XInteractionRequest>& request)
        override;

    QStringList types() const;
    QStringList messages() const;

private:
    const bool m_approve;
    mutable std::mutex m_mutex;
    QStringList m_types;
    QStringList m_messages;
};
