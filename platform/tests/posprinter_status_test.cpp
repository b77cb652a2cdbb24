// Status and information reading: a printer on a pseudo-terminal and on TCP answering DLE EOT and GS I.
#include "platform/DAZuPosPrinter.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace platform;

namespace {

// What the fake printer answers: DLE EOT n -> one byte; GS I n -> "_" + text + NUL. Missing entries stay silent.
struct Respostas {
    std::map<int, char> status;
    std::map<int, QByteArray> info;

    // Takes complete queries off the front of the buffer and returns their answers in order. One
    // or two bytes left over stay there, to be completed by the next read.
    QByteArray responder(QByteArray &entrada) const
    {
        QByteArray saida;
        while (entrada.size() >= 3) {
            // Without the cast a byte above 0x7F would turn negative and miss its entry in the
            // maps.
            const int n = static_cast<uchar>(entrada[2]);
            if (entrada[0] == 0x10 && entrada[1] == 0x04) {
                // The query is removed even when no answer exists, so a silent entry does not
                // block the queries behind it.
                if (auto it = status.find(n); it != status.end())
                    saida.append(it->second);
                entrada.remove(0, 3);
            } else if (entrada[0] == 0x1D && entrada[1] == 'I') {
                if (auto it = info.find(n); it != info.end())
                    saida += QByteArray("_") + it->second + QByteArray(1, '\0');
                entrada.remove(0, 3);
            } else {
                // Neither query starts here, so one byte is dropped and the search goes on from
                // the next. This skips other commands sent between queries.
                entrada.remove(0, 1);
            }
        }
        return saida;
    }
};

// A printer on the master side of a pseudo-terminal, answering from its own thread.
class ImpressoraPty {
public:
    explicit ImpressoraPty(Respostas r) : m_respostas(std::move(r))
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        m_mestre = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side can be opened after both calls have succeeded. If a step fails, its name
        // stays empty.
        if (m_mestre >= 0 && grantpt(m_mestre) == 0 && unlockpt(m_mestre) == 0)
            m_escravo = QString::fromLocal8Bit(ptsname(m_mestre));
        // The thread starts last, once the descriptor it polls has been set.
        m_thread = std::thread([this] { rodar(); });
    }
    ~ImpressoraPty()
    {
        // The order matters: signal, wait for the thread, then close. Closing first would pull the
        // descriptor away from a poll or read still in progress.
        m_parar = true;
        m_thread.join();
        if (m_mestre >= 0)
            close(m_mestre);
    }
    QString escravo() const { return m_escravo; }

private:
    void rodar()
    {
        QByteArray entrada;
        while (!m_parar) {
            pollfd pf{m_mestre, POLLIN, 0};
            // The limit of 50 ms makes the loop look at m_parar regularly, so the destructor is
            // not held up by a silent line.
            if (poll(&pf, 1, 50) <= 0 || !(pf.revents & POLLIN))
                continue;
            char buf[256];
            const ssize_t n = read(m_mestre, buf, sizeof buf);
            // Reading the master can fail while no one has the slave open. The loop goes on, so a
            // printer that connects later is still answered.
            if (n <= 0)
                continue;
            // Appended and not replaced, since a query may arrive split over two reads.
            entrada.append(buf, n);
            const QByteArray saida = m_respostas.responder(entrada);
            if (!saida.isEmpty() && write(m_mestre, saida.constData(), static_cast<size_t>(saida.size())) < 0)
                return;
        }
    }

    Respostas m_respostas;
    int m_mestre = -1;
    QString m_escravo;
    // Set by the test's thread and read by the answering one, hence atomic.
    std::atomic<bool> m_parar{false};
    std::thread m_thread;
};

// Answers come well within the time-out; only a query left unanswered waits for it.
TDAZuPosStatusSet status(const Respostas &r, int timeOut = 30000)
{
    // Declared before the printer, so the far end of the line outlives it.
    ImpressoraPty fake(r);
    TDAZuPosPrinter p;
    p.setModelo(ppEscPosEpson);
    p.setTimeOut(timeOut);
    // The name is a /dev/pts path, which the driver opens as a serial port.
    p.setPorta(fake.escravo());
    p.Ativar();
    const TDAZuPosStatusSet st = p.LerStatusImpressora();
    p.Desativar();
    return st;
}

} // namespace

TEST(PosPrinterStatus, FlagsDasRespostas)
{
    // 0x12 is the idle answer with just the two fixed bits set. In answer 1, 0x08 adds offline and
    // 0x04 the open drawer; in answer 2, 0x04 is the cover and 0x20 the paper end; in answer 3,
    // 0x08 is the cutter error; in answer 4, 0x0C means paper low and 0x60 paper out. 0xFF breaks
    // the fixed bits, and that one bad answer replaces the whole result with stErroLeitura.
    struct {
        const char *nome;
        std::map<int, char> respostas;
        TDAZuPosStatusSet esperado;
    } casos[] = {
        {"tudo_bem", {{1, 0x12}, {2, 0x12}, {3, 0x12}, {4, 0x12}}, {}},
        {"offline_tampa_sem_papel_pouco_papel", {{1, 0x1A}, {2, 0x36}, {3, 0x12}, {4, 0x1E}},
         {stPoucoPapel, stSemPapel, stOffLine, stTampaAberta}},
        {"gaveta_e_erro_de_corte", {{1, 0x16}, {2, 0x12}, {3, 0x1A}, {4, 0x72}}, {stErro, stSemPapel, stGavetaAberta}},
        {"sem_resposta", {}, {stErroLeitura}},
        {"resposta_invalida", {{1, char(0xFF)}, {2, 0x12}, {3, 0x12}, {4, 0x12}}, {stErroLeitura}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The time-out is what is tested only where the printer stays silent.
        EXPECT_EQ(status(Respostas{c.respostas, {}}, c.respostas.empty() ? 300 : 30000), c.esperado);
    }
}

TEST(PosPrinterStatus, InformacoesDaImpressora)
{
    // The map is ordered by query number, but the text comes out as maker, model and firmware. The
    // "_" and the NUL around each answer must not show up in it.
    ImpressoraPty fake(Respostas{{}, {{66, "EPSON"}, {67, "TM-T20"}, {65, "1.00 ESC/POS"}}});
    TDAZuPosPrinter p;
    p.setModelo(ppEscPosEpson);
    p.setTimeOut(10000); // room for the answers on a loaded machine; the serial query waits it out
    p.setPorta(fake.escravo());
    p.Ativar();
    EXPECT_EQ(p.LerInfoImpressora(), QStringLiteral("Fabricante: EPSON\nModelo: TM-T20\nFirmware: 1.00 ESC/POS"));
}

TEST(PosPrinterStatus, StatusPorTcp)
{
    // Carries the port number to the test's thread, which waits for it and so connects after the
    // server is listening.
    std::promise<quint16> porta;
    std::atomic<bool> parar{false};
    std::thread servidor([&] {
        // Server and socket are created in the thread that uses them, as Qt requires, and work
        // through blocking waits because no event loop runs here.
        QTcpServer s;
        // Port 0 lets the system pick a free one, so parallel runs do not collide.
        s.listen(QHostAddress::LocalHost, 0);
        porta.set_value(s.serverPort());
        if (!s.waitForNewConnection(30000))
            return;
        std::unique_ptr<QTcpSocket> c(s.nextPendingConnection());
        const Respostas r{{{1, 0x12}, {2, 0x12}, {3, 0x12}, {4, 0x7E}}, {}};
        QByteArray entrada;
        while (!parar && c->state() == QAbstractSocket::ConnectedState) {
            if (!c->waitForReadyRead(50))
                continue;
            entrada += c->readAll();
            const QByteArray saida = r.responder(entrada);
            if (!saida.isEmpty()) {
                c->write(saida);
                // With no event loop to send the data, this wait is what pushes the answer out.
                c->waitForBytesWritten(30000);
            }
        }
    });
    TDAZuPosPrinter p;
    p.setModelo(ppEscPosEpson);
    p.setTimeOut(30000);
    p.setPorta(QStringLiteral("127.0.0.1:%1").arg(porta.get_future().get()));
    p.Ativar();
    const TDAZuPosStatusSet st = p.LerStatusImpressora();
    p.Desativar();
    // Set before the join, so the server loop ends within its next 50 ms wait even if it has not
    // noticed the disconnect.
    parar = true;
    servidor.join();
    // 0x7E carries both paper signals of answer 4, 0x0C and 0x60, and both flags are reported
    // together.
    EXPECT_EQ(st, (TDAZuPosStatusSet{stPoucoPapel, stSemPapel}));
}

TEST(PosPrinterStatus, PortaSemLeituraEApenasEscrita)
{
    QTemporaryDir dir;
    TDAZuPosPrinter p;
    p.setModelo(ppEscPosEpson);
    p.setPorta(dir.filePath(QStringLiteral("saida.prn")));
    // Reading the status needs an active printer, even on a port that cannot answer.
    EXPECT_THROW(p.LerStatusImpressora(), EPosPrinterException);
    p.Ativar();
    // A file gives no answers, so the driver says so with its own flag and does not report a read
    // error. The information text is empty for the same reason.
    EXPECT_EQ(p.LerStatusImpressora(), TDAZuPosStatusSet{stApenasEscrita});
    EXPECT_EQ(p.LerInfoImpressora(), QString());
    EXPECT_EQ(NomesStatus().size(), 14);
    // Names are looked up by the flag's enum value, so the list must keep the order of the enum.
    EXPECT_EQ(NomesStatus().at(stApenasEscrita), QStringLiteral("stApenasEscrita"));
    EXPECT_EQ(NomesStatus().at(stBOF), QStringLiteral("stBOF"));
}
