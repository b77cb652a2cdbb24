#pragma once
// A weak link to an object that is not owned: the target clears every link to itself when it is
// destroyed, so a link never dangles.
#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

class TDAZuEloBase;

// A target's list of links is changed from any thread (two issuers may link to one printer at once).
inline std::mutex &mutexElos()
{
    static std::mutex m;
    return m;
}

// Base of the objects that links may point at.
class TDAZuAlvoElo {
public:
    TDAZuAlvoElo() = default;
    TDAZuAlvoElo(const TDAZuAlvoElo &) = delete;
    TDAZuAlvoElo &operator=(const TDAZuAlvoElo &) = delete;
    virtual ~TDAZuAlvoElo();

private:
    friend class TDAZuEloBase;
    std::vector<TDAZuEloBase *> m_elos;
};

class TDAZuEloBase {
public:
    TDAZuEloBase() = default;
    TDAZuEloBase(const TDAZuEloBase &) = delete;
    TDAZuEloBase &operator=(const TDAZuEloBase &) = delete;
    ~TDAZuEloBase() { ligar(nullptr); }

protected:
    void ligar(TDAZuAlvoElo *alvo)
    {
        std::lock_guard<std::mutex> trava(mutexElos());
        if (alvo == m_alvo)
            return;
        if (m_alvo)
            std::erase(m_alvo->m_elos, this);
        m_alvo = alvo;
        if (m_alvo)
            m_alvo->m_elos.push_back(this);
    }
    TDAZuAlvoElo *alvo() const { return m_alvo; }

private:
    friend class TDAZuAlvoElo;
    TDAZuAlvoElo *m_alvo = nullptr;
};

inline TDAZuAlvoElo::~TDAZuAlvoElo()
{
    std::lock_guard<std::mutex> trava(mutexElos());
    for (TDAZuEloBase *e : m_elos)
        e->m_alvo = nullptr;
}

// Typed link: T must derive from TDAZuAlvoElo.
template <class T>
class TDAZuElo : public TDAZuEloBase {
public:
    T *get() const { return static_cast<T *>(alvo()); }
    void set(T *valor) { ligar(valor); }
    T *operator->() const { return get(); }
    explicit operator bool() const { return alvo() != nullptr; }
};

} // namespace platform
