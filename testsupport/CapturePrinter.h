#pragma once
// A receipt printer for tests: layout files whose PORTA is a capture file, opened for each print (port control
// on), so that each print's bytes are kept apart. It can fail on activation (a port that cannot be opened) or on
// the writes of chosen prints. Hooks the driver's log to cut the capture file at the end of each print.
#include "platform/DAZuPosPrinter.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>

namespace testsupport {

class CapturePrinter {
public:
    explicit CapturePrinter(const QString &folder) : m_porta(QDir(folder).filePath(QStringLiteral("captura.prn"))) {}
    ~CapturePrinter()
    {
        for (platform::TDAZuPosPrinter *d : m_drivers)
            d->OnGravarLog = nullptr;
        if (QFileInfo(m_porta).isSymLink())
            QFile::remove(m_porta);
    }

    // Writes CONF/IMP_<nome>.xml as the set-up screen saves it, on an ESC/POS Epson printer writing to the
    // capture file. With falhaAtivacao the port is a file in a folder that does not exist.
    void gravaLayout(const QString &nome, int colunas = 48, bool falhaAtivacao = false)
    {
        settings_print::LayoutImpressora l = settings_print::LayoutImpressora::PadraoConfiguracao();
        l.MODELO = platform::ppEscPosEpson;
        l.COLUNAS = colunas;
        l.CONTROLEPORTA = !falhaAtivacao;
        l.PORTA = falhaAtivacao ? m_porta + QStringLiteral(".nao/existe.prn") : m_porta;
        settings_print::GravarLayoutImpressora(settings_print::CaminhoLayoutImpressora(nome), l);
    }

    // Records the prints of a driver (one entry per Imprimir or drawer command).
    void observa(platform::TDAZuPosPrinter &driver)
    {
        m_drivers << &driver;
        driver.OnGravarLog = [this](const QString &linha) { evento(linha); };
    }

    // The n-th print from now (1 = the next one) fails on write; later ones work again.
    void falhaNaImpressao(int n)
    {
        m_falhas.insert(m_contador + n);
        preparaProxima();
    }
    // Every print from now fails.
    void falhaSempre()
    {
        m_sempre = true;
        preparaProxima();
    }

    // Bytes of each print, in order, with the failed ones left out.
    QList<QByteArray> impressoes() const { return m_impressoes; }
    int falhas() const { return m_falhou; }
    void limpa()
    {
        m_impressoes.clear();
        m_falhou = 0;
    }
    const QString &porta() const { return m_porta; }

private:
    void evento(const QString &linha)
    {
        if (linha.startsWith(QLatin1String("Enviados"))) {
            ++m_contador;
            QFile f(m_porta);
            if (f.open(QIODevice::ReadOnly))
                m_impressoes << f.readAll();
            f.close();
            QFile::remove(m_porta);
            preparaProxima();
        } else if (linha.startsWith(QLatin1String("Erro"))) {
            ++m_contador;
            ++m_falhou;
            QFile::remove(m_porta);
            preparaProxima();
        }
    }
    // A link to /dev/full in place of the capture file makes the next print's writes fail.
    void preparaProxima()
    {
        const bool falha = m_sempre || m_falhas.contains(m_contador + 1);
        if (falha == QFileInfo(m_porta).isSymLink())
            return;
        QFile::remove(m_porta);
        if (falha)
            QFile::link(QStringLiteral("/dev/full"), m_porta);
    }

    QString m_porta;
    QList<platform::TDAZuPosPrinter *> m_drivers;
    QList<QByteArray> m_impressoes;
    QSet<int> m_falhas;
    bool m_sempre = false;
    int m_contador = 0;
    int m_falhou = 0;
};

// A sleeper that records each wait instead of waiting, with a note of what had been printed when it ran.
struct RecordingSleeper {
    struct Espera {
        int ms;
        int impressoesAntes;
    };
    QList<Espera> esperas;
    const CapturePrinter *impressora = nullptr;
    void operator()(int ms)
    {
        esperas << Espera{ms, impressora ? int(impressora->impressoes().size()) : 0};
    }
};

} // namespace testsupport
