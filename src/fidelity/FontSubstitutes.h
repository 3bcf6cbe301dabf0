#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

// The fonts the office's .xls export writes in place of others. It names
// a font by the first of its "MS substitutions" in the office's own table
// of font substitutions (Helvetica: Arial, Courier: Courier New), which is
// looked up by the font's search name: its letters in lower case and its
// digits, without spaces or other signs. Asked of one office, once per
// name; runs on the thread that talks to that office.
class FontSubstitutes {
public:
    explicit FontSubstitutes(const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

    // The font the export writes for `font`; empty when it writes `font`
    // itself, or the table cannot be read.
    QString writtenFor(const QString& font);

    // The name the table is looked up by; empty for a name the office
    // would first translate (beyond ASCII), which is not looked up.
    static QString SearchName(const QString& font);

private:
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> m_context;
    com::sun::star::uno::Reference<com::sun::star::container::XNameAccess> m_table;
    bool m_tried = false;
    QHash<QString, QStringList> m_substitutions; // by search name, none where there are none
};
