/*
 * Stands in for a fiscal printer by writing each command down as a line of text and moving a small
 * simulated state along with it. Commands go through registra first and touch state, totals or
 * counter only after it returns, so a command chosen to fail leaves its line in the record but
 * changes nothing else. Opening a coupon clears the totals, and items and payments build them up.
 * The order of calls is not enforced: a payment without an open coupon is still recorded and
 * added.
 */
#include "testsupport/EcfRoteirizado.h"

#include "platform/Excecao.h"

namespace testsupport {

using platform::Currency;
using platform::TDAZuECFEstado;

namespace {
// Names that impressos leaves out; each must match the text passed to registra exactly. A new
// query needs its name here, or its line shows up among the printed ones. Ativar and Desativar are
// not listed, so they stay in.
const QSet<QString> kConsultas{QStringLiteral("Estado"),          QStringLiteral("NumCupom"),
                               QStringLiteral("Subtotal"),        QStringLiteral("TotalPago"),
                               QStringLiteral("AchaICMSAliquota"), QStringLiteral("AchaFPGIndice"),
                               QStringLiteral("TestaPodeAbrirCupom"), QStringLiteral("LinhasEntreCupons"),
                               QStringLiteral("Configura")};
}

void EcfRoteirizado::registra(const QString &nome, const QStringList &args)
{
    // EfetuaPagamento with 01 and 50.00 becomes "EfetuaPagamento 01|50.00"; without arguments
    // there is no trailing space.
    comandos.append(args.isEmpty() ? nome : nome + QLatin1Char(' ') + args.join(QLatin1Char('|')));
    if (diario)
        diario->append(comandos.last());
    // Checked after both lists are written, so a test still sees the attempt that failed. The
    // match is by name alone, whatever the arguments.
    if (falhas.contains(nome))
        throw platform::EDAZuException(QStringLiteral("Falha: ") + nome);
}

QStringList EcfRoteirizado::impressos() const
{
    QStringList r;
    // The text before the first space is the command name: "NumCupom" is dropped, "VendeItem
    // 1|PIZZA" is kept.
    for (const QString &c : comandos)
        if (!kConsultas.contains(c.section(QLatin1Char(' '), 0, 0)))
            r << c;
    return r;
}

void EcfRoteirizado::Configura(const platform::ConfiguracaoECF &cfg)
{
    registra(QStringLiteral("Configura"), {cfg.Porta, QString::number(cfg.Modelo)});
    configuracao = cfg;
}

void EcfRoteirizado::Ativar()
{
    registra(QStringLiteral("Ativar"));
    // A second way to fail, with a text of the test's choosing; m_ativo is set only past this
    // point.
    if (!erroAtivar.isEmpty())
        throw platform::EDAZuException(erroAtivar);
    m_ativo = true;
}

void EcfRoteirizado::Desativar()
{
    registra(QStringLiteral("Desativar"));
    m_ativo = false;
}

TDAZuECFEstado EcfRoteirizado::Estado()
{
    registra(QStringLiteral("Estado"));
    // The stored state is hidden, not lost, while inactive: after Ativar the same value shows
    // again.
    return m_ativo ? estado : TDAZuECFEstado::estNaoInicializada;
}

void EcfRoteirizado::TestaPodeAbrirCupom() { registra(QStringLiteral("TestaPodeAbrirCupom")); }

bool EcfRoteirizado::AchaICMSAliquota(Currency aliquota)
{
    registra(QStringLiteral("AchaICMSAliquota"), {aliquota.toString(2)});
    // The lookup is by text, so the table must hold "12.00"; an entry "12" would not be found.
    return aliquotas.contains(aliquota.toString(2));
}

bool EcfRoteirizado::AchaFPGIndice(const QString &indice)
{
    registra(QStringLiteral("AchaFPGIndice"), {indice});
    return indicesFPG.contains(indice);
}

void EcfRoteirizado::AbreCupom(const QString &cpfCnpj, const QString &nome, const QString &endereco)
{
    registra(QStringLiteral("AbreCupom"), {cpfCnpj, nome, endereco});
    // From the default of 100 the first coupon is 101. A failed opening raises above and uses up
    // no number.
    ++coo;
    estado = TDAZuECFEstado::estVenda;
    subtotal = {};
    totalPago = {};
}

void EcfRoteirizado::VendeItem(const QString &codigo, const QString &descricao, const QString &aliquota,
                               platform::Quantity qtd, Currency unitario, Currency desconto,
                               const QString &tipoDesconto, const QString &descontoAcrescimo, const QString &unidade,
                               int departamento)
{
    registra(QStringLiteral("VendeItem"),
             {codigo, descricao, aliquota, qtd.toString(3), unitario.toString(2), desconto.toString(2), tipoDesconto,
              descontoAcrescimo, unidade, QString::number(departamento)});
    // Each item is rounded before it is added: 0.335 at 9.99 adds 3.35, so two such items make
    // 6.70, while rounding their sum would give 6.69.
    subtotal += (qtd * unitario).roundTo(2);
}

void EcfRoteirizado::SubtotalizaCupom(Currency descontoAcrescimo, const QString &mensagemRodape)
{
    registra(QStringLiteral("SubtotalizaCupom"), {descontoAcrescimo.toString(2), mensagemRodape});
    // The adjustment is signed: -5.00 takes a subtotal of 50.00 to 45.00.
    subtotal += descontoAcrescimo;
    estado = TDAZuECFEstado::estPagamento;
}

void EcfRoteirizado::SubtotalizaNaoFiscal(Currency descontoAcrescimo, const QString &mensagemRodape)
{
    // The non-fiscal subtotal and payment are only recorded; subtotal and totalPago follow the
    // fiscal coupon alone.
    registra(QStringLiteral("SubtotalizaNaoFiscal"), {descontoAcrescimo.toString(2), mensagemRodape});
}

void EcfRoteirizado::EfetuaPagamento(const QString &codFormaPagto, Currency valor)
{
    registra(QStringLiteral("EfetuaPagamento"), {codFormaPagto, valor.toString(2)});
    totalPago += valor;
}

void EcfRoteirizado::EfetuaPagamentoNaoFiscal(const QString &codFormaPagto, Currency valor)
{
    registra(QStringLiteral("EfetuaPagamentoNaoFiscal"), {codFormaPagto, valor.toString(2)});
}

void EcfRoteirizado::InfoRodape(const platform::InfoRodapeCupom &i)
{
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    // DF carries two flags in one field: printing on and credit off reads "DF=10".
    registra(QStringLiteral("InfoRodape"),
             {QStringLiteral("RJ=") + b(i.CupomMania), QStringLiteral("MG=") + b(i.MinasLegal),
              QStringLiteral("PB=") + b(i.ParaibaLegal),
              QStringLiteral("DF=") + b(i.NotaLegalDFImprimir) + b(i.NotaLegalDFProgramaDeCredito),
              i.ValorAproximadoFederal.toString(2), i.ValorAproximadoEstadual.toString(2),
              i.ValorAproximadoMunicipal.toString(2), i.Fonte, QStringLiteral("compacto=") + b(i.ModoCompacto),
              i.NumeroNota});
}

void EcfRoteirizado::FechaCupom(const QString &observacao)
{
    registra(QStringLiteral("FechaCupom"), {observacao});
    // The totals are kept after closing, until the next AbreCupom, so they can still be read.
    estado = TDAZuECFEstado::estLivre;
}

void EcfRoteirizado::FechaNaoFiscal(const QString &observacao)
{
    registra(QStringLiteral("FechaNaoFiscal"), {observacao});
    estado = TDAZuECFEstado::estLivre;
}

void EcfRoteirizado::CancelaCupom()
{
    registra(QStringLiteral("CancelaCupom"));
    estado = TDAZuECFEstado::estLivre;
}

void EcfRoteirizado::CancelaNaoFiscal()
{
    registra(QStringLiteral("CancelaNaoFiscal"));
    estado = TDAZuECFEstado::estLivre;
}

void EcfRoteirizado::CorrigeEstadoErro()
{
    registra(QStringLiteral("CorrigeEstadoErro"));
    estado = TDAZuECFEstado::estLivre;
}

void EcfRoteirizado::AbreRelatorioGerencial()
{
    registra(QStringLiteral("AbreRelatorioGerencial"));
    estado = TDAZuECFEstado::estRelatorio;
}

void EcfRoteirizado::LinhaRelatorioGerencial(const QString &linhas) { registra(QStringLiteral("LinhaRelatorioGerencial"), {linhas}); }

void EcfRoteirizado::FechaRelatorio()
{
    registra(QStringLiteral("FechaRelatorio"));
    estado = TDAZuECFEstado::estLivre;
}

void EcfRoteirizado::AbreCupomVinculado(const QString &cooVinculado, const QString &codFormaPagto, Currency valor)
{
    registra(QStringLiteral("AbreCupomVinculado"), {cooVinculado, codFormaPagto, valor.toString(2)});
    // Shares the report state with AbreRelatorioGerencial, so FechaRelatorio closes either one.
    // The coupon counter does not move.
    estado = TDAZuECFEstado::estRelatorio;
}

void EcfRoteirizado::LinhaCupomVinculado(const QString &linhas) { registra(QStringLiteral("LinhaCupomVinculado"), {linhas}); }

int EcfRoteirizado::LinhasEntreCupons()
{
    registra(QStringLiteral("LinhasEntreCupons"));
    return linhasEntreCupons;
}

void EcfRoteirizado::PulaLinhas(int linhas) { registra(QStringLiteral("PulaLinhas"), {QString::number(linhas)}); }

void EcfRoteirizado::CortaPapel() { registra(QStringLiteral("CortaPapel")); }

void EcfRoteirizado::LeituraX() { registra(QStringLiteral("LeituraX")); }

void EcfRoteirizado::ReducaoZ()
{
    registra(QStringLiteral("ReducaoZ"));
    estado = TDAZuECFEstado::estLivre;
}

void EcfRoteirizado::LeituraMemoriaFiscal(const QDate &inicio, const QDate &fim, bool simplificada)
{
    registra(QStringLiteral("LeituraMemoriaFiscal"),
             {inicio.toString(Qt::ISODate), fim.toString(Qt::ISODate), simplificada ? QStringLiteral("S") : QStringLiteral("C")});
}

void EcfRoteirizado::LeituraMemoriaFiscal(int cooInicial, int cooFinal, bool simplificada)
{
    // Recorded under the same name as the reading by dates, so one entry in falhas stops both; the
    // arguments tell them apart, as in "LeituraMemoriaFiscal 1|50|C".
    registra(QStringLiteral("LeituraMemoriaFiscal"), {QString::number(cooInicial), QString::number(cooFinal),
                                                      simplificada ? QStringLiteral("S") : QStringLiteral("C")});
}

QString EcfRoteirizado::NumCupom()
{
    registra(QStringLiteral("NumCupom"));
    // Padded with zeros to six digits: 101 reads "000101". A longer number is not cut.
    return QStringLiteral("%1").arg(coo, 6, 10, QLatin1Char('0'));
}

Currency EcfRoteirizado::Subtotal()
{
    registra(QStringLiteral("Subtotal"));
    return subtotal;
}

Currency EcfRoteirizado::TotalPago()
{
    registra(QStringLiteral("TotalPago"));
    return totalPago;
}

} // namespace testsupport
