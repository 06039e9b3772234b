/*
 * Makes GoogleTest failure messages show QString and QStringList values as quoted UTF-8 text.
 */
#pragma once

#include <ostream>

#include <QString>
#include <QStringList>

// Readable QString values in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    // Prints, for example, {"a", "b"}.
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}
