#pragma once

#include <QColor>
#include <QIcon>

namespace platform {

enum class Glyph { Plus, Pencil, Key, Cross, Exit, Paperclip };

// A round badge in the colour with a white glyph, drawn at the sizes a button
// asks for: the pictures of the dictionaries' buttons.
QIcon BadgeIcon(const QColor& color, Glyph glyph);

} // namespace platform
