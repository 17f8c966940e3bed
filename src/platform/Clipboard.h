#pragma once
// The system clipboard's text.

#include <QString>

namespace bt
{

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual void clear() = 0;
};

} // namespace bt
