#pragma once

#include <QString>

// The translator's promise, checked on one statement of the program's dialect:
// every quoted text comes out unchanged, and token boundaries are kept (each
// quoted text, bracketed name and date of the statement is exactly one quoted
// token for the engine, in the same order, none fused with its neighbour).
// Returns what broke, or "" when the promise holds. A statement the translator
// refuses as malformed keeps the promise.
QString BrokenTranslationPromise(const QString& statement);

// A random statement of the dialect, for the bounded random run: plain text,
// quoted texts, bracketed names and dates, often right next to each other.
class QRandomGenerator;
QString RandomStatement(QRandomGenerator& random);
