#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::generalPasteboard()
{
    static auto* board = new Pasteboard;
    return *board;
}

void Pasteboard::setString(std::string text)
{
    m_string = std::move(text);
    if (m_writer)
        m_writer(*m_string);
}

}
