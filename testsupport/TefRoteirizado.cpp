#include "testsupport/TefRoteirizado.h"

#include "platform/Excecao.h"

namespace testsupport {

void TefRoteirizado::registra(const QString &operacao, int tipo)
{
    const QString chamada = operacao + QLatin1Char(' ') + QString::number(tipo);
    chamadas.append(chamada);
    if (falhas.contains(chamada))
        throw platform::EDAZuException(QStringLiteral("Falha: ") + chamada);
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

int TefRoteirizado::abreVinculado(const QString &forma, platform::Currency valor)
{
    return eventos.abreVinculado ? eventos.abreVinculado(forma, valor) : 0;
}

int TefRoteirizado::imprimeVia(platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto)
{
    return eventos.imprimeVia ? eventos.imprimeVia(tipo, texto) : 0;
}

QString TefRoteirizado::informacao(platform::TDAZuTEFDInfoECF info) { return eventos.infoECF ? eventos.infoECF(info) : QString(); }

} // namespace testsupport
