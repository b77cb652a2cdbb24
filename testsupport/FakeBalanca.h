#pragma once
// A serial scale on the master side of a pseudo-terminal: each request byte (ENQ) is answered, from the
// scale's own thread, as the test set it: a weight in grams, the unstable, negative or overload marker,
// bytes that are no frame, or nothing.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace testsupport {

class FakeBalanca {
public:
    enum class Modo { Peso, Instavel, Negativo, Sobrepeso, Lixo, Silencio };

    FakeBalanca();
    ~FakeBalanca();
    FakeBalanca(const FakeBalanca &) = delete;
    FakeBalanca &operator=(const FakeBalanca &) = delete;

    // The slave side: the port the program opens.
    QString porta() const { return m_escravo; }
    void responde(Modo modo, int gramas = 0);
    // Requests received so far.
    int pedidos() const { return m_pedidos; }

private:
    void rodar();
    QByteArray resposta() const;

    int m_mestre = -1;
    QString m_escravo;
    mutable std::mutex m_mutex;
    Modo m_modo = Modo::Silencio;
    int m_gramas = 0;
    std::atomic<int> m_pedidos{0};
    std::atomic<bool> m_parar{false};
    std::thread m_thread;
};

} // namespace testsupport
