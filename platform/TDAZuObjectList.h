#pragma once
// Owning object list of the document models: New and Add create an item with its defaults, append
// it and return it; Items checks the index; Clear frees the items.
#include "platform/Excecao.h"

#include <memory>
#include <vector>

namespace platform {

// Index out of range in an owning list.
class EListError : public platform::EDAZuException {
public:
    explicit EListError(int indice)
        : platform::EDAZuException(QStringLiteral("List index out of bounds (%1)").arg(indice)) {}
};

template <typename T>
class TDAZuObjectList {
public:
    TDAZuObjectList() = default;
    TDAZuObjectList(const TDAZuObjectList &) = delete;
    TDAZuObjectList &operator=(const TDAZuObjectList &) = delete;

    T &New()
    {
        m_itens.push_back(std::make_unique<T>());
        return *m_itens.back();
    }
    T &Add() { return New(); }

    int Count() const { return int(m_itens.size()); }
    bool isEmpty() const { return m_itens.empty(); }

    T &Items(int i)
    {
        verificar(i);
        return *m_itens[size_t(i)];
    }
    const T &Items(int i) const
    {
        verificar(i);
        return *m_itens[size_t(i)];
    }
    T &GetItem(int i) { return Items(i); }
    T &operator[](int i) { return Items(i); }
    const T &operator[](int i) const { return Items(i); }

    // Replaces the item at i (the old one is freed).
    void SetItem(int i, std::unique_ptr<T> item)
    {
        verificar(i);
        m_itens[size_t(i)] = std::move(item);
    }

    void Clear() { m_itens.clear(); }

    // Iteration over the items themselves.
    struct Iter {
        typename std::vector<std::unique_ptr<T>>::const_iterator it;
        T &operator*() const { return **it; }
        Iter &operator++() { ++it; return *this; }
        bool operator!=(const Iter &o) const { return it != o.it; }
    };
    Iter begin() const { return Iter{m_itens.begin()}; }
    Iter end() const { return Iter{m_itens.end()}; }

private:
    void verificar(int i) const
    {
        if (i < 0 || i >= int(m_itens.size()))
            throw EListError(i);
    }

    std::vector<std::unique_ptr<T>> m_itens;
};

} // namespace platform
