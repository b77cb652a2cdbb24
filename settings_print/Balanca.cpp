/*
 * Sets up a serial scale from the stored terminal settings, takes weight readings from it, words
 * the outcome for the user and splits 13-character scale labels into their parts. A reading goes
 * from LeituraPesoBalanca to lePesoSemTravar, which runs the scale on a worker thread and hands
 * the weight or the exception back. The caller's TDAZuBAL is the shared state: after the thread
 * has ended, its last answer and last weight are consulted when no positive weight came. A last
 * weight can carry a status code in its whole part, which StatusTesteBalanca and MotivoPesoBalanca
 * turn into text.
 */
#include "settings_print/Balanca.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/uBalanca.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDir>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace settings_print {

using core::Quantity;

void ConfiguraBalanca(platform::TDAZuBAL &bal, const QDate &hoje)
{
    AjustaBalanca(bal, chaves::CBBALANCAMODELO.ler(), chaves::CBBALANCAHANDSHAKING.ler(), chaves::CBBALANCAPARITY.ler(),
                  chaves::CBBALANCASTOPBITS.ler(), chaves::CBBALANCADATABITS.ler(), chaves::CBBALANCABAUD.ler(),
                  chaves::CBBALANCAPORTASERIAL.ler());
    // The path is fixed to the date given here, so an object kept past midnight holds the earlier
    // day's path until it is configured again.
    bal.ArqLog = ArquivoLogBalanca(hoje);
}

void AjustaBalanca(platform::TDAZuBAL &bal, int modelo, int handShaking, int paridade, int stopBits, const QString &dataBits,
                   const QString &baud, const QString &porta)
{
    bal.Modelo = modelo;
    bal.Serial.handShaking = handShaking;
    bal.Serial.paridade = paridade;
    bal.Serial.stopBits = stopBits;
    bool ok = false;
    const int bits = dataBits.trimmed().toInt(&ok);
    // toInt gives 0 on failure, so without this test an empty text would set 0 data bits. " 8 "
    // sets 8; "abc" leaves what bal already held.
    if (ok)
        bal.Serial.dataBits = bits;
    const int velocidade = baud.trimmed().toInt(&ok);
    if (ok)
        bal.Serial.baud = velocidade;
    bal.Serial.porta = porta.trimmed();
}

QString ArquivoLogBalanca(const QDate &hoje)
{
    const QString pasta = core::appDir() + QStringLiteral("/Log/Balanca");
    QDir().mkpath(pasta);
    return pasta + QStringLiteral("/Balanca_") + hoje.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".log");
}

int TimeOutTesteBalanca(const QString &texto)
{
    bool ok = false;
    const int ms = texto.trimmed().toInt(&ok);
    // Any number passes unchanged, with no lower bound: "500" gives 500, "abc" gives 2000.
    return ok ? ms : 2000;
}

QString StatusTesteBalanca(Quantity peso, Quantity ultimoPeso, const QString &atual)
{
    if (peso > Quantity())
        return QStringLiteral("Leitura OK !");
    // Dividing the raw value by Scale drops the fraction and leaves the whole units, which are
    // compared with the codes.
    switch (int(ultimoPeso.raw() / Quantity::Scale)) {
    case platform::peso_balanca::Sobrepeso: return QStringLiteral("Sobrepeso !");
    case platform::peso_balanca::Negativo: return QStringLiteral("Peso Negativo !");
    case platform::peso_balanca::Instavel: return QStringLiteral("Peso Instavel ! \r\nTente Nova Leitura");
    case platform::peso_balanca::TimeOut: return QStringLiteral("TimeOut !\r\nColoque o produto sobre a Balança!");
    // ErroComunicacao has no case here, so it also ends in this branch.
    default: return atual;
    }
}

TextosTesteBalanca TextosLeituraBalanca(Quantity peso, const QByteArray &resposta, Quantity ultimoPeso,
                                        const QString &mensagemAtual)
{
    // All three members are QString, so a changed order would still compile and show the texts in
    // the wrong places.
    return {peso.toBr(3), core::ConverteRespostaBalanca(resposta), StatusTesteBalanca(peso, ultimoPeso, mensagemAtual)};
}

int TimeOutTesteUtilitarios(int timeOutMs)
{
    // 1000 itself becomes 2000, while 1001 stays 1001.
    return timeOutMs <= 1000 ? 2000 : timeOutMs;
}

QString MotivoPesoBalanca(int codigo)
{
    switch (codigo) {
    case platform::peso_balanca::TimeOut:
        return QStringLiteral("Time out. A balança não respondeu a tempo ou não foi detectado peso (peso zero)");
    case platform::peso_balanca::Sobrepeso: return QStringLiteral("Sobrepeso");
    case platform::peso_balanca::ErroComunicacao:
        return QStringLiteral("Erro de comunicação! Verifique se a balança está ligada e conectada ao computador e se as "
                              "configurações estão corretas.");
    case platform::peso_balanca::Negativo: return QStringLiteral("Peso negativo");
    case platform::peso_balanca::Instavel: return QStringLiteral("Peso instável. Faça outra leitura");
    default:
        return QStringLiteral("Erro não identificado! Verifique se a balança está ligada e conectada ao computador e se as "
                              "configurações estão corretas.");
    }
}

namespace {

// Activation, one reading and deactivation on a worker thread (the port lives and dies there) while the
// screen keeps painting; typed keys wait until the reading ends. An error of the reading is thrown here.
Quantity lePesoSemTravar(platform::TDAZuBAL &bal, int timeOutMs)
{
    Quantity peso;
    // The worker writes peso and falha by reference; this thread reads them only after wait(), so
    // they need no lock.
    std::exception_ptr falha;
    QEventLoop espera;
    std::unique_ptr<QThread> leitura(QThread::create([&] {
        try {
            if (bal.Ativo())
                bal.Desativar();
            bal.Ativar();
            peso = bal.LePeso(timeOutMs);
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is kept here
            // and rethrown on the calling thread.
            falha = std::current_exception();
        }
        // Placed after the try block so that the port is closed after a failed reading as well as
        // a good one.
        bal.Desativar();
    }));
    // Connected before start() so the signal cannot be missed. Being queued, quit is delivered
    // inside the loop: a worker that finishes before exec() still ends it, whereas a direct quit
    // at that moment would be lost.
    QObject::connect(leitura.get(), &QThread::finished, &espera, &QEventLoop::quit, Qt::QueuedConnection);
    leitura->start();
    // Timers and queued slots still run during this wait, so they must not touch bal while the
    // worker is using it.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted just before the thread really ends, and a QThread must not be destroyed
    // while running.
    leitura->wait();
    if (falha)
        std::rethrow_exception(falha);
    return peso;
}

} // namespace

Quantity LeituraPesoBalanca(platform::TDAZuBAL &bal, int timeOutMs, Quantity tara)
{
    Quantity peso;
    // Only EDAZuException becomes a message and a 0; any other exception from the reading goes on
    // to the caller.
    try {
        peso = lePesoSemTravar(bal, timeOutMs);
    } catch (const platform::EDAZuException &e) {
        core::erro(QStringLiteral("Erro ao obter o peso da balança! Verifique se a balança está ligada e conectada ao computador "
                                  "e se as configurações estão corretas.\r\n")
                       + e.message() + QStringLiteral(" EDAZuBALException"),
                   QStringLiteral("Atenção"));
        return Quantity();
    }
    if (peso <= Quantity()) {
        QString texto = core::ConverteRespostaBalanca(bal.UltimaResposta());
        // An answer converted to "#2 01250#3" becomes "01250", which reads as 1250 and is taken as
        // the raw value of the weight.
        texto.remove(QStringLiteral("#2")).remove(QStringLiteral("#3")).remove(QLatin1Char(' '));
        bool ok = false;
        const qint64 gramas = texto.toLongLong(&ok);
        // Text that is not a whole number above 0 leaves the weight as it was, so the warning
        // below follows.
        if (ok && gramas > 0)
            peso = Quantity::fromRaw(gramas);
    }
    if (peso <= Quantity()) {
        core::aviso(QStringLiteral("Não foi possível obter o peso da balança. Detalhes:\r\n")
                    + MotivoPesoBalanca(int(bal.UltimoPesoLido().raw() / Quantity::Scale)));
        return Quantity();
    }
    // With a weight of 1.250, a tare of 0.250 gives 1.000, a tare of 1.250 gives 0 without any
    // message, and a tare of 2.000 is ignored and gives 1.250.
    if (!tara.isZero() && tara <= peso)
        return peso - tara;
    return peso;
}

std::optional<platform::EtiquetaDesmembrada> DesmembraEtiquetaBalanca(core::Connection &c, int id_empresa, const QString &texto,
                                                                      const QString &mascara)
{
    const QString t = texto.trimmed();
    if (t.size() != 13 || !t.startsWith(QLatin1Char('2')))
        return std::nullopt;
    platform::TDAZuInStore d;
    if (!mascara.trimmed().isEmpty())
        d.Codificacao = mascara.trimmed().toUpper();
    // Asked after the mask is set, because the prefix belongs to the mask in use.
    if (!t.startsWith(d.Prefixo()))
        return std::nullopt;
    // Only the current company's product prices the label.
    d.OnGetPrecoUnitario = [&](const QString &codigo) {
        // When several products share the reference, the one with the lowest mat_001 gives the
        // price, so the same label gets the same product each time.
        const core::Result r = c.exec(QStringLiteral("select mat_008 from materiais where mat_004 = :cod and emp_001 = :emp "
                                                     "order by mat_001 limit 1"),
                                      core::Params{{QStringLiteral("cod"), codigo}, {QStringLiteral("emp"), id_empresa}});
        // An unknown code hands the decoder a default Currency rather than stopping here.
        return r.isEmpty() ? core::Currency() : r.field(0, 0).asCurrency();
    };
    try {
        return d.Desmembrar(t);
    } catch (const platform::EDAZuInStoreException &e) {
        core::aviso(e.message());
        // Abort tells the caller that the label was refused and the message already shown, while
        // nullopt means the text is no such label. Database errors are not caught here.
        throw core::Abort();
    }
}

} // namespace settings_print
