#pragma once

// The file list's lock: held while a run or a folder scan works on the
// list, counted so that one holder ending leaves the others' hold in place.
// While it is held, items are neither removed, cleared nor reordered;
// adding stays possible. Used on the window's thread only.
class ListLock {
public:
    void acquire() { ++m_holders; }
    void release()
    {
        if (m_holders > 0)
            --m_holders;
    }
    bool held() const { return m_holders > 0; }

private:
    int m_holders = 0;
};
