/*
 * Plays the card-terminal client for a test: operations are noted, fail or are denied as the
 * test's lists say, and otherwise update the flags and counters that later calls read. Operations
 * taking a kind go through registra, the others use anota directly. The event methods forward to
 * the handlers in eventos. An approved CRT adds to the count of pending transactions; confirma and
 * CancelarTransacoesPendentes bring it back to zero.
 */
#include "testsupport/TefRoteirizado.h"

#include "platform/Excecao.h"

namespace testsupport {

// The call is noted before the failure check, so a failing one still shows in chamadas. Callers
// change their state only after this returns: with "ADM 4" in falhas, ADM(4) throws before aoADM
// runs.
void TefRoteirizado::registra(const QString &operacao, int tipo)
{
    const QString chamada = operacao + QLatin1Char(' ') + QString::number(tipo);
    anota(chamada);
    if (falhas.contains(chamada))
        throw platform::EDAZuException(QStringLiteral("Falha: ") + chamada);
}

void TefRoteirizado::anota(const QString &chamada)
{
    chamadas.append(chamada);
    if (diario)
        diario->append(QStringLiteral("TEF ") + chamada);
}

void TefRoteirizado::AtivarGP(int tipo)
{
    registra(QStringLiteral("AtivarGP"), tipo);
    habilitados.insert(tipo);
    m_atual = tipo;
}

void TefRoteirizado::ADM(int tipo)
{
    registra(QStringLiteral("ADM"), tipo);
    if (aoADM)
        aoADM(*this);
}

void TefRoteirizado::Inicializar(int tipo)
{
    registra(QStringLiteral("Inicializar"), tipo);
    m_inicializados.insert(tipo);
}

void TefRoteirizado::DesInicializar(int tipo)
{
    registra(QStringLiteral("DesInicializar"), tipo);
    m_inicializados.remove(tipo);
}

void TefRoteirizado::setGPAtual(int tipo)
{
    registra(QStringLiteral("GPAtual"), tipo);
    m_atual = tipo;
}

bool TefRoteirizado::mensagem(platform::TDAZuTEFDOperacaoMensagem op, const QString &texto)
{
    return eventos.exibeMensagem ? eventos.exibeMensagem(op, texto) : false;
}

int TefRoteirizado::comando(platform::TDAZuTEFDOperacaoECF op) { return eventos.comandaECF ? eventos.comandaECF(op) : 0; }

int TefRoteirizado::subTotal(platform::Currency valor) { return eventos.subTotaliza ? eventos.subTotaliza(valor) : 0; }

// The handler takes coo first, so the arguments are reordered here.
int TefRoteirizado::abreVinculado(const QString &forma, platform::Currency valor, const QString &coo)
{
    return eventos.abreVinculado ? eventos.abreVinculado(coo, forma, valor) : 0;
}

int TefRoteirizado::efetuaPagamento(const QString &forma, platform::Currency valor)
{
    return eventos.efetuaPagamento ? eventos.efetuaPagamento(forma, valor) : 0;
}

void TefRoteirizado::aguarda(const QString &arquivo, int segundos)
{
    if (eventos.aguardaResposta)
        eventos.aguardaResposta(arquivo, segundos);
}

void TefRoteirizado::antesCancelar()
{
    if (eventos.antesCancelarTransacao)
        eventos.antesCancelarTransacao();
}

void TefRoteirizado::confirma(const QList<platform::RespostaTEF> &respostas)
{
    m_pendentes = 0;
    if (eventos.depoisConfirmarTransacoes)
        eventos.depoisConfirmarTransacoes(respostas);
}

void TefRoteirizado::Configura(const platform::ConfiguracaoTEF &cfg)
{
    anota(QStringLiteral("Configura"));
    configuracao = cfg;
}

void TefRoteirizado::Identifica(const platform::IdentificacaoTEF &id)
{
    anota(QStringLiteral("Identifica ") + id.RazaoSocial);
    identificacao = id;
}

bool TefRoteirizado::CRT(platform::Currency valor, const QString &indiceFPG, const QString &documentoVinculado)
{
    const QString chamada = QStringLiteral("CRT %1|%2|%3").arg(valor.toString(2), indiceFPG, documentoVinculado);
    anota(chamada);
    // CRT is matched by its bare name, not by the text with its arguments, and throws before
    // m_crts advances, so a failed call uses up no order number.
    if (falhas.contains(QStringLiteral("CRT")))
        throw platform::EDAZuException(QStringLiteral("Falha: CRT"));
    // Denied calls take an order number too: with negadas = {1}, the second call returns false and
    // the third gets order 2.
    const int ordem = m_crts++;
    if (negadas.contains(ordem))
        return false;
    // Counted before aoCRT runs, so a script that confirms or cancels inside it already finds this
    // transaction pending.
    ++m_pendentes;
    if (aoCRT)
        aoCRT(*this, ordem);
    return true;
}

void TefRoteirizado::CancelarTransacoesPendentes()
{
    anota(QStringLiteral("CancelarTransacoesPendentes"));
    // The client warns before each pending transaction it cancels.
    for (; m_pendentes > 0; --m_pendentes)
        antesCancelar();
}

int TefRoteirizado::imprimeVia(platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto)
{
    return eventos.imprimeVia ? eventos.imprimeVia(tipo, texto) : 0;
}

QString TefRoteirizado::informacao(platform::TDAZuTEFDInfoECF info) { return eventos.infoECF ? eventos.infoECF(info) : QString(); }

} // namespace testsupport
