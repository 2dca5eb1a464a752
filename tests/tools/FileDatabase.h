#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Reading and changing a database file directly, each call on a connection of
// its own, as another program would. A compressed copy (an automatic backup)
// is read, and changed, as the database it holds.
QVariant ScalarIn(const QString& file, const QString& statement);
void ExecIn(const QString& file, const QString& statement);
// Every row of every table, table by table in the order of their keys, as text:
// the books a file holds, to compare with another's.
QStringList RowsIn(const QString& file);

// Every object of the file's schema (type, name, table and statement), sorted:
// where they lie in the file (their first page) left out.
QStringList SchemaIn(const QString& file);

// Damages a database in a way that only the integrity check sees: an index
// whose declared column no longer matches its entries. The file must hold
// cash-flow entries.
void BreakIndex(const QString& file);
// Cuts the file to half its length.
void Truncate(const QString& file);

QByteArray Contents(const QString& file);
void Write(const QString& file, const QByteArray& contents);
