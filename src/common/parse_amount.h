#pragma once

#include <QString>

// Reads a typed amount: every "," becomes "." and the text is read as a
// decimal number with "." as the separator. Returns false for a text that is
// not a number (empty, letters, two separators, a separator first); the
// caller reports it in its own words.
bool parse_amount(const QString& text, double& value);
