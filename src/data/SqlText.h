#pragma once

#include <QString>

// A text spliced into a statement: between single quotes, every quote inside
// doubled, so that any typed text is stored as typed and cannot change what the
// statement does.
QString QuotedStr(const QString& text);
