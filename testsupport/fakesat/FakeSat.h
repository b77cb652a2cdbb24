#pragma once
// Test-side control of the fake SAT device library: opens the same library the component loads
// (same handle, same state) and reaches its control functions.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <stdexcept>

namespace testsupport {

class FakeSat {
public:
    explicit FakeSat(const QString &caminho) : m_caminho(caminho)
    {
        m_h = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW);
        if (!m_h)
            throw std::runtime_error(std::string("fake SAT library not loaded: ") + dlerror());
        m_reset = reinterpret_cast<void (*)()>(dlsym(m_h, "fakesat_reset"));
        m_push = reinterpret_cast<void (*)(const char *)>(dlsym(m_h, "fakesat_push_answer"));
        m_journal = reinterpret_cast<const char *(*)()>(dlsym(m_h, "fakesat_journal"));
        m_ativacao = reinterpret_cast<void (*)(const char *)>(dlsym(m_h, "fakesat_set_activation"));
        m_campos = reinterpret_cast<void (*)(int)>(dlsym(m_h, "fakesat_set_status_fields"));
        if (!m_reset || !m_push || !m_journal || !m_ativacao || !m_campos)
            throw std::runtime_error("fake SAT control functions missing");
        m_reset();
    }
    ~FakeSat() { dlclose(m_h); }
    FakeSat(const FakeSat &) = delete;
    FakeSat &operator=(const FakeSat &) = delete;

    const QString &caminho() const { return m_caminho; }
    void reset() { m_reset(); }
    // Queued answer for the next call of any function: "{S}" becomes the session received,
    // "{NULL}" makes the call return a null pointer.
    void pushAnswer(const QByteArray &resposta) { m_push(resposta.constData()); }
    void setActivation(const QByteArray &codigo) { m_ativacao(codigo.constData()); }
    void setStatusFields(int campos) { m_campos(campos); }
    // One entry per call: function name, session, then each argument ("(null)" for a null pointer;
    // backslash, line breaks and tabs escaped).
    // The journal's bytes as the library received them (arguments in their own code page).
    QByteArray journalBytes() const { return QByteArray(m_journal()); }
    QList<QStringList> journal() const
    {
        QList<QStringList> r;
        const QString j = QString::fromUtf8(m_journal());
        for (const QString &linha : j.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            r << linha.split(QLatin1Char('\t'));
        return r;
    }

private:
    QString m_caminho;
    void *m_h = nullptr;
    void (*m_reset)() = nullptr;
    void (*m_push)(const char *) = nullptr;
    const char *(*m_journal)() = nullptr;
    void (*m_ativacao)(const char *) = nullptr;
    void (*m_campos)(int) = nullptr;
};

} // namespace testsupport
