// An array with a gap at the last edit: inserting or removing next to the previous edit moves
// nothing, so typing into a long array costs by the distance the caret moved, not its length.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <typename T> class GapArray {
public:
    std::size_t size() const { return m_Items.size() - (m_GapEnd - m_GapBegin); }
    bool empty() const { return size() == 0; }

    T& operator[](std::size_t i)
    {
        return m_Items[i < m_GapBegin ? i : i + (m_GapEnd - m_GapBegin)];
    }
    const T& operator[](std::size_t i) const
    {
        return m_Items[i < m_GapBegin ? i : i + (m_GapEnd - m_GapBegin)];
    }

    void insert(std::size_t at, T item)
    {
        moveGap(at);
        if (m_GapBegin == m_GapEnd)
            grow();
        m_Items[m_GapBegin++] = std::move(item);
    }
    void push_back(T item) { insert(size(), std::move(item)); }

    void erase(std::size_t at)
    {
        moveGap(at);
        m_Items[m_GapEnd++] = T();
    }

    void clear()
    {
        m_Items.clear();
        m_GapBegin = m_GapEnd = 0;
    }

private:
    // Moves the gap so that it starts at logical position at.
    void moveGap(std::size_t at)
    {
        while (m_GapBegin > at)
            m_Items[--m_GapEnd] = std::move(m_Items[--m_GapBegin]);
        while (m_GapBegin < at)
            m_Items[m_GapBegin++] = std::move(m_Items[m_GapEnd++]);
    }
    // Adds a quarter of the room, the gap taking the new part.
    void grow()
    {
        const std::size_t old = m_Items.size();
        const std::size_t added = std::max<std::size_t>(old / 4, 16);
        m_Items.resize(old + added);
        std::move_backward(m_Items.begin() + std::ptrdiff_t(m_GapEnd),
            m_Items.begin() + std::ptrdiff_t(old), m_Items.end());
        m_GapEnd += added;
    }

    std::vector<T> m_Items;
    std::size_t m_GapBegin = 0;
    std::size_t m_GapEnd = 0;
};
