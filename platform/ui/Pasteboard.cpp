/*
 * Keeps the last text set here and hands writes, reads and queries to the installed system
 * clipboard callbacks whenever they exist.
 */
#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::generalPasteboard()
{
    // Allocated once and never destroyed, so it stays usable during static destruction.
    static auto* board = new Pasteboard;
    return *board;
}

void Pasteboard::setString(std::string text)
{
    m_string = std::move(text);
    if (m_system.write)
        m_system.write(*m_string);
}

bool Pasteboard::hasStrings() const
{
    return m_system.hasText ? m_system.hasText() : m_string.has_value();
}

void Pasteboard::readString(ReadCompletion completion) const
{
    // Without a system reader the completion runs at once with the local text, which may be none.
    if (m_system.read)
        m_system.read(std::move(completion));
    else
        completion(m_string);
}

}
