/*
 * Issues and cancels a sale's CF-e through the SAT device and records the outcome on the sale.
 * When issuing, Autorizar loads the sale's rows into member state, turns them into a request,
 * stores a freshly drawn session number on the sale, transmits, saves the answer and prints last.
 * Cancelar follows the same order with its own session prefix. That stored session is what lets a
 * later call ask the device about a request that got no answer, rather than send it twice. The
 * helpers work on the sale and company ids that each public entry sets first, and the row
 * positions loaded by lerLinhas are reused when the authorised document is written back.
 */
#include "fiscal/GerarCFe.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/TravaFechamento.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesCaixa.h"
#include "fiscal/AutorizarNFCe.h"
#include "fiscal/GravacaoFiscalVenda.h"
#include "fiscal/TNotaFiscal.h"
#include "fiscal/uComunicadorServerSAT.h"
#include "platform/Currency.h"
#include "sat/dznCFe.h"

#include <QLocale>
#include <QRandomGenerator>

namespace fiscal {

namespace {

// The inner join on encerravenda makes a sale without a closing return no row, which lerLinhas
// turns into an exception. With several closings, the descending order and the limit keep the one
// with the highest enc_001. A blank ven_cpfconsum or nome_cliente counts as missing: '  ' trims to
// '', becomes null, and the client's registered value is used.
const QString kSqlCabecalho = QStringLiteral(R"(
select 'P' as "Ambiente", 1 as "NumCaixa",
       coalesce(nullif(trim(ev.ven_cpfconsum), ''), c.cli_004) as "CpfCnpjCliente",
       coalesce(nullif(trim(v.nome_cliente), ''), c.cli_002) as "Cliente",
       em.emp_004 as "CpfCnpjLoja", em.emp_005 as "InscEst", em.emp_006 as "InscMun",
       coalesce(em.crt_codigo, 0) as "Regime",
       c.cep_004 as logradouro, c.cli_008 as numero, c.cli_009 as complemento, c.cep_003 as bairro,
       c.cidade_desc as municipio, c.uf as estado,
       ev.enc_007 as "Descto", ev.enc_006 as "Acresc", ev.enc_001 as "ENC_001", v.ven_009 as total_venda,
       ev.situacao_fiscal, ev.chave_fiscal, v.nfce_chave_pendente
  from venda v
  join encerravenda ev on ev.ven_001 = v.ven_001 and ev.emp_001 = v.emp_001
  join empresas em on em.emp_001 = v.emp_001
  left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001
 where v.ven_001 = :VENDA and v.emp_001 = :EMPRESA
 order by ev.enc_001 desc
 limit 1)");

// Only the select list is here; SqlItensFiscaisVenda builds the statement around it, so the
// aliases i, m and u must exist there. ObterDadosVenda also reads ALIQESTADUAL, ALIQMUNICIPAL and
// ALIQFEDERAL, which this list does not name and the built statement has to supply.
const QString kSqlProdutos = SqlItensFiscaisVenda(QStringLiteral(R"(
       m.mat_001 as codigo, i.ite_001 as "nItem", null as "EAN", m.mat_003 as descricao,
       m.ncm as "NCM", m.cest as "CEST", m.cfop_consumidor as "CFOP", u.uni_003 as "Unidade",
       i.ite_002 as "Quant", i.ite_003 as "Unitario", i.ite_005 as "Total", 'A' as "ArrendTrunc",
       coalesce(i.desconto, 0.00) as "Descto", coalesce(i.acrescimo, 0.00) as "Acresc", '' as "InfAdic",
       m.orm_codigo as "ICMS_Origem", m.cst_consumidor as "ICMS_CST", m.cso_codigo as "ICMS_CSOSN",
       m.icms as "ICMS_Perc", m.pis_codigo_saida as "PIS_CST", m.pis as "PIS_Perc", 0 as "PISST_Perc",
       m.cof_codigo_saida as "COFINS_CST", m.cofins as "COFINS_Perc", 0 as "COFINSST_Perc", 0 as "Modalidade",
       m.redbasecalcicms as "RedBc", m.redbasecalcst as "RedBcSt", m.codigo_anp)"));

// The payments of the closing being issued; the amount tendered, change included.
const QString kSqlPagamentos = QStringLiteral(R"(
select f.sfi_codigo as "formaPagto", )") + core::sqlValorRecebidoPagamento(QStringLiteral("p")) + QStringLiteral(R"( as "Valor", 999 as "admCartao",
       p.ite_001 as "nPagto"
  from encerravenda ev
  join encerravendaitem p on p.enc_001 = ev.enc_001 and p.emp_001 = ev.emp_001
  join formapgto f on f.emp_001 = p.emp_001 and f.for_001 = p.id_formapgto
 where ev.ven_001 = :VENDA and ev.emp_001 = :EMPRESA and ev.enc_001 = :ENC
 order by p.ite_001)");

// What Cancelar needs about the issued coupon, again with the newest closing. ChaveAut (ven_038)
// decides whether there is anything to cancel, and Pendente carries the session key of a request
// whose result was not recorded.
const QString kSqlDadosCFe = QStringLiteral(R"(
select 'P' as "Ambiente", v.ven_033 as "Sessao", v.ven_034 as "Chave", 1 as "numCaixa", e.emp_004 as "EmitCNPJ",
       v.ven_037 as "DataHoraEmissao", v.ven_038 as "ChaveAut", ev.ven_cpfconsum as "DestCNPJCPF",
       coalesce(v.nfce_chave_pendente, '') as "Pendente"
  from venda v
  left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001
  join encerravenda ev on ev.ven_001 = v.ven_001 and ev.emp_001 = v.emp_001
  join empresas e on e.emp_001 = v.emp_001
 where v.ven_001 = :VENDA and v.emp_001 = :EMPRESA
 order by ev.enc_001 desc
 limit 1)");

// Both kinds of key share the column nfce_chave_pendente, so the prefix is what keeps an issue's
// session from being taken for a cancellation's. Keys already stored are read back with these same
// texts; changing one would make them unrecognisable.
const QString kPrefixoPendente = QStringLiteral("SAT-SESSAO:");
const QString kPrefixoCancelamento = QStringLiteral("SAT-CANC:");

// Gives 0 for another prefix, an empty text or a tail that is not a number. "SAT-SESSAO:123456"
// read with the issue prefix gives 123456; read with the cancellation prefix it gives 0. As 0 is
// never drawn as a session, callers can use it for "none pending".
int sessaoComPrefixo(const QString &prefixo, const QString &chave)
{
    if (!chave.startsWith(prefixo))
        return 0;
    bool ok = false;
    const int s = chave.mid(prefixo.size()).toInt(&ok);
    return ok ? s : 0;
}

// The device's answer to a session that says it issued nothing there: a refusal of that sale or cancellation,
// or a session it never had.
bool sessaoSemDocumento(int codigo)
{
    // 6001 and 7010 count as refusals, while 6000 and 7000 do not because their remainder is zero.
    // Codes outside these groups, 11003 excepted, leave the outcome unknown, and callers must then
    // stop rather than send again.
    return ((codigo / 1000 == 6 || codigo / 1000 == 7) && codigo % 1000 != 0) || codigo == 11003;
}

// A session number for a request (the component's range; 0 is never drawn).
int sorteiaSessao() { return int(QRandomGenerator::global()->bounded(1, 999999)); }

// A zero or negative n gives 1, and 10^18 is the largest power that fits the result.
constexpr int64_t pot10(int n)
{
    int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// rate / 100 × base, exact, to `casas` decimals (halves away from zero).
Currency percentual(Currency taxa, Currency base, int casas)
{
    // The 128-bit product avoids overflow, since both raw values are 64-bit with four decimals.
    // For 18.00% of 10.05 to two decimals: 180000 × 100500 = 18090000000, divided by 10^8 gives
    // 180.9, rounded to 181, then × 100 gives raw 18100, or 1.81. The scaling only holds for casas
    // from 0 to 4.
    const __int128 p = __int128(taxa.raw()) * base.raw(); // scale 10^8, times 100
    return Currency::fromRaw(platform::divRound(p, pot10(10 - casas), core::RoundMode::HalfAwayFromZero) * pot10(4 - casas));
}

// quantity × unit price, exact, to two decimals (halves away from zero).
Currency produto2(Currency quantidade, Currency unitario)
{
    // Rounds once, from the full product. 1.5 × 3.33 is 15000 × 33300 = 499500000; divided by 10^6
    // it is 499.5, which goes away from zero to 500 and becomes raw 50000, or 5.00.
    const __int128 p = __int128(quantidade.raw()) * unitario.raw(); // scale 10^8
    return Currency::fromRaw(platform::divRound(p, pot10(6), core::RoundMode::HalfAwayFromZero) * 100);
}

// Pads a numeric code with a leading zero, so 1 becomes "01" and 49 stays "49"; a longer number is
// not cut.
QString doisDigitos(const core::Field &f) { return QStringLiteral("%1").arg(f.asInt(), 2, 10, QLatin1Char('0')); }

// Only the decimal separator follows the default locale; no thousands separator is added, so
// 1234.5 prints as 1234,50 where the comma is used.
QString valorLocal(Currency v)
{
    QString t = Arredondar(v, 2).toString(2);
    return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Fixed columns for the instalment lines: a longer text is cut at 16 characters and a shorter one
// filled with dots, so a ten-character date gets six.
QString pontos16(const QString &t) { return t.left(16).leftJustified(16, QLatin1Char('.')); }

} // namespace

Currency Arredondar(Currency valor, int casas)
{
    return valor.roundTo(casas, core::RoundMode::HalfAwayFromZero);
}

Currency GerarCFe::CalcularICMS(const QString &codigo, Currency aliquota, Currency subtotal, Currency reducaoBase)
{
    // The NFC-e's computation, halves away from zero; a CSOSN 101 item carries its credit.
    const ICMSItem i = fiscal::CalcularICMS(codigo, aliquota, subtotal, reducaoBase, core::RoundMode::HalfAwayFromZero);
    // The fiscal:: qualifier above is required, because inside the class the plain name would find
    // this four-argument method instead of the namespace function. Only the exact code "101"
    // selects the credit value.
    return codigo == QLatin1String("101") ? i.vCredICMSSN : i.vICMS;
}

// The inverse of sessaoPendenteSAT. limparPendente and resolverPendente match the stored text
// exactly, so every key for a session has to be built here.
QString chavePendenteSAT(int sessao) { return kPrefixoPendente + QString::number(sessao); }

int sessaoPendenteSAT(const QString &chave) { return sessaoComPrefixo(kPrefixoPendente, chave); }

QString chaveCancelamentoPendenteSAT(int sessao) { return kPrefixoCancelamento + QString::number(sessao); }

int sessaoCancelamentoPendenteSAT(const QString &chave) { return sessaoComPrefixo(kPrefixoCancelamento, chave); }

GerarCFe::GerarCFe(core::Connection &c) : m_c(c) {}

// Needs iVen_001 and iEmp_001 set beforehand. It replaces the header, item and payment state of
// any earlier sale, and the ENC_001 it picks is the closing that later updates write to.
void GerarCFe::lerLinhas()
{
    const core::Result h = m_c.exec(kSqlCabecalho, ParamsVenda(iVen_001, iEmp_001));
    if (h.isEmpty())
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada ou sem encerramento.").arg(iVen_001).toStdString());
    auto f = [&](const char *n) { return h.field(0, QLatin1String(n)); };
    m_cab.Ambiente = f("Ambiente").asString();
    m_cab.NumCaixa = f("NumCaixa").asInt();
    m_cab.CpfCnpjCliente = f("CpfCnpjCliente").asString();
    m_cab.Cliente = f("Cliente").asString();
    m_cab.CpfCnpjLoja = f("CpfCnpjLoja").asString();
    m_cab.InscEst = f("InscEst").asString();
    m_cab.InscMun = f("InscMun").asString();
    m_cab.Regime = f("Regime").asInt();
    m_cab.logradouro = f("logradouro").asString();
    m_cab.numero = f("numero").asString();
    m_cab.complemento = f("complemento").asString();
    m_cab.bairro = f("bairro").asString();
    m_cab.municipio = f("municipio").asString();
    m_cab.estado = f("estado").asString();
    m_cab.Descto = f("Descto").asCurrency();
    m_cab.Acresc = f("Acresc").asCurrency();
    m_cab.total_venda = f("total_venda").asCurrency();
    m_cab.ENC_001 = f("ENC_001").asInt();
    // The session the sale holds, written before its request left; else the closing's pending one.
    m_cab.pendente = sessaoPendenteSAT(f("nfce_chave_pendente").asString());
    // chave_fiscal holds a session key only while the situation is 'P'; once authorised it holds
    // the document's own key, hence the test before parsing it.
    if (m_cab.pendente == 0 && f("situacao_fiscal").asString() == QLatin1String("P"))
        m_cab.pendente = sessaoPendenteSAT(f("chave_fiscal").asString());

    m_rProdutos = m_c.exec(kSqlProdutos, ParamsVenda(iVen_001, iEmp_001));
    m_produtos.clear();
    // The CF-e's amount as the device makes it from the request: each item worth its amount sold, then the
    // closing's discount and surcharge (the sale row's total is the items' alone until the closing ends).
    Currency itens;
    // Each item is rounded before it is added. Items of 10.00 and 5.50 with a closing discount of
    // 1.00 and a surcharge of 0.30 give 14.80, the amount resolverPendente later demands of a
    // coupon found on the device.
    for (int i = 0; i < m_rProdutos.rowCount(); ++i)
        itens += Arredondar(m_rProdutos.field(i, QStringLiteral("Total")).asCurrency(), 2);
    m_cab.total_cfe = itens - Arredondar(m_cab.Descto, 2) + Arredondar(m_cab.Acresc, 2);
    // Kept in query order, because gravarDadosVenda pairs the n-th item of the returned CF-e with
    // the n-th entry here. Reordering or filtering the list would write taxes to the wrong items.
    for (int i = 0; i < m_rProdutos.rowCount(); ++i)
        m_produtos.push_back(LinhaProduto{m_rProdutos.field(i, QStringLiteral("nItem")).asInt(),
                                          m_rProdutos.field(i, QStringLiteral("Modalidade")).asInt(),
                                          m_rProdutos.field(i, QStringLiteral("RedBc")).asCurrency(),
                                          m_rProdutos.field(i, QStringLiteral("RedBcSt")).asCurrency()});
    core::Params p = ParamsVenda(iVen_001, iEmp_001);
    // Restricts the payments to the closing chosen by the header query, so those of an older
    // closing of the same sale stay out.
    p << qMakePair(QStringLiteral("ENC"), QVariant(m_cab.ENC_001));
    m_rPagamentos = m_c.exec(kSqlPagamentos, p);
    m_pagamentos.clear();
    for (int i = 0; i < m_rPagamentos.rowCount(); ++i)
        m_pagamentos.push_back(LinhaPagamento{m_rPagamentos.field(i, QStringLiteral("nPagto")).asInt(),
                                              m_rPagamentos.field(i, QStringLiteral("formaPagto")).asInt()});
}

// Fills the request from what lerLinhas loaded, so it has to run after it. Apart from the
// instalments, which are queried here, nothing is read again from the database.
void GerarCFe::ObterDadosVenda(AutorizarCFe &req)
{
    const Cabecalho &h = m_cab;
    req.addDestinatario(h.CpfCnpjCliente, h.Cliente);
    req.addEmitente(h.CpfCnpjLoja, h.InscEst, h.InscMun, h.Regime);
    req.addLocalEntrega(h.logradouro, h.numero, h.complemento, h.bairro, h.municipio, h.estado);

    // Discount and surcharge on the subtotal: only their difference, on the larger side.
    Currency descSubtotal = h.Descto;
    // Copies are netted so that m_cab keeps the closing's own figures. A discount of 5.00 with a
    // surcharge of 2.00 leaves a discount of 3.00 and no surcharge, which changes nothing in the
    // final amount.
    Currency acrescSubtotal = h.Acresc;
    compensaDescontoAcrescimo(descSubtotal, acrescSubtotal);

    Currency totEstadual, totMunicipal, totFederal, totTributos;
    const core::Result &r = m_rProdutos;
    // Each item's share of them, as the NFC-e of the sale gives it: its PIS and COFINS are on the operation's value.
    std::vector<Currency> valores;
    // A separate first pass, because sharing out the closing's discount and surcharge needs the
    // values of all the items before the first share is known. Both result lists are indexed like
    // the rows.
    for (int i = 0; i < r.rowCount(); ++i)
        valores.push_back(r.field(i, QStringLiteral("Total")).asCurrency());
    const std::vector<Currency> descontos = rateiaPorValor(valores, descSubtotal);
    const std::vector<Currency> acrescimos = rateiaPorValor(valores, acrescSubtotal);
    for (int i = 0; i < r.rowCount(); ++i) {
        auto f = [&](const char *n) { return r.field(i, QLatin1String(n)); };
        const Currency descto = Arredondar(f("Descto").asCurrency(), 2);
        const Currency acresc = Arredondar(f("Acresc").asCurrency(), 2);
        const Currency quantidade = f("Quant").asCurrency();
        // The unit price with the decimals the document gives it (two, or the third that makes the quantity
        // come to the product value).
        const Currency precoItem = f("Unitario").asCurrency();
        const Currency unitario = Arredondar(precoItem, sat::dznCFe::casasDoValorUnitario(dfe::Decimal(precoItem), quantidade));
        // The device makes the product value from the quantity and that unit price; what that leaves of the amount
        // sold goes to the item's discount or surcharge, so that the item is worth it.
        Currency descto_item = descto, acresc_item = acresc;
        const Currency total = valores[size_t(i)];
        // If the device's product comes to 3.50, the item has no adjustments and 3.49 was sold,
        // resto is -0.01 and the else branch raises the discount to 0.01. Had 3.51 been sold, the
        // surcharge would become 0.01. A zero remainder also takes the else branch and changes
        // nothing.
        const Currency resto = total - (produto2(quantidade, unitario) - descto + acresc);
        if (resto > Currency())
            acresc_item += resto;
        else
            descto_item -= resto;
        // ICMS and the approximate taxes are computed on the amount sold for the item, before its
        // share of the closing's discount or surcharge; only PIS and COFINS take that share into
        // account.
        const Currency subtotal = total;
        // Each part is rounded to cents per item before being summed, so the federal, state and
        // municipal totals printed at the end add up exactly to totTributos.
        const Currency estadual = percentual(f("ALIQESTADUAL").asCurrency(), subtotal, 2);
        const Currency municipal = percentual(f("ALIQMUNICIPAL").asCurrency(), subtotal, 2);
        const Currency federal = percentual(f("ALIQFEDERAL").asCurrency(), subtotal, 2);
        totEstadual += estadual;
        totMunicipal += municipal;
        totFederal += federal;
        const Currency tributos = Arredondar(estadual + municipal + federal, 2);
        totTributos += tributos;

        ProdutoCFe p;
        p.codigo = f("codigo").asString();
        p.EAN = QString();
        p.descricao = f("descricao").asString();
        p.NCM = f("NCM").asString();
        p.CEST = f("CEST").asString();
        p.CFOP = f("CFOP").asString();
        p.unidade = f("Unidade").asString();
        p.quantidade = quantidade;
        p.unitario = unitario;
        p.arredTrunc = QStringLiteral("A");
        p.descto = descto_item;
        p.outros = acresc_item;
        p.vTrib12741 = tributos;
        p.ICMS_Origem = f("ICMS_Origem").asString();
        // Regime 3 sends the CST with two digits, so 0 becomes "00". Any other regime, including
        // the 0 that the query gives for a null crt_codigo, sends the CSOSN as stored.
        p.ICMS_CSTCSOSN = h.Regime == 3 ? doisDigitos(f("ICMS_CST")) : f("ICMS_CSOSN").asString();
        p.ICMS_Perc = Arredondar(f("ICMS_Perc").asCurrency(), 2);
        // Depends on the code and the rounded rate assigned just above, so the tax agrees with the
        // rate the document shows. Moving this line before them would compute it from empty
        // values.
        p.ICMS_Valor = CalcularICMS(p.ICMS_CSTCSOSN, p.ICMS_Perc, subtotal, Arredondar(f("RedBc").asCurrency(), 2));
        p.PIS_CST = doisDigitos(f("PIS_CST"));
        p.PIS_Perc = Arredondar(f("PIS_Perc").asCurrency(), 2);
        // The item's amount together with its share of the closing's discount and surcharge. The
        // same figure serves as the declared base and for the PIS and COFINS values, so base ×
        // rate matches what is declared.
        const Currency operacao = valorOperacao(subtotal, descontos[size_t(i)], acrescimos[size_t(i)]);
        p.PIS_vBC = operacao;
        p.PIS_Valor = percentual(p.PIS_Perc, operacao, 2);
        p.COFINS_CST = doisDigitos(f("COFINS_CST"));
        p.COFINS_Perc = Arredondar(f("COFINS_Perc").asCurrency(), 2);
        p.COFINS_vBC = operacao;
        p.COFINS_Valor = percentual(p.COFINS_Perc, operacao, 2);
        p.codigo_anp = f("codigo_anp").asString();
        req.addProduto(p);
    }

    req.addTotais(descSubtotal, acrescSubtotal, totTributos, h.total_venda);

    QString inf;
    const core::Result rec = m_c.exec(SqlParcelasVenda(), ParamsVenda(iVen_001, iEmp_001));
    // The instalment heading appears only when the sale has instalments. Columns are read by
    // position: document, due date, value. The order in SqlParcelasVenda therefore matters.
    if (!rec.isEmpty()) {
        inf = QStringLiteral("Documento    Vencimento    Valor;");
        for (int i = 0; i < rec.rowCount(); ++i)
            inf += pontos16(rec.field(i, 0).asString()) + pontos16(rec.field(i, 1).asDate().toString(QStringLiteral("dd/MM/yyyy"))) +
                   QStringLiteral("R$ ") + valorLocal(rec.field(i, 2).asCurrency()) + QLatin1Char(';');
        inf += QStringLiteral(" ;");
    }
    // Appended whether or not there are instalments, and also when the totals are zero.
    inf += QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ ") + valorLocal(totTributos) +
           QStringLiteral(" ;Federal R$ ") + valorLocal(totFederal) + QStringLiteral(" ;Estadual R$ ") + valorLocal(totEstadual) +
           QStringLiteral(" ;Municipal R$ ") + valorLocal(totMunicipal);
    req.addGeral(h.NumCaixa, h.Ambiente, inf);

    // Sent in the order of m_pagamentos, which lets gravarDadosVenda match the payments in the
    // returned CF-e by position.
    for (int i = 0; i < m_rPagamentos.rowCount(); ++i)
        req.addFormasPagto(m_rPagamentos.field(i, QStringLiteral("formaPagto")).asInt(),
                           m_rPagamentos.field(i, QStringLiteral("Valor")).asCurrency(),
                           m_rPagamentos.field(i, QStringLiteral("admCartao")).asInt());
}

// Three outcomes: no value means the sale may go on to be issued, true means an earlier issue
// answers this queue request, and false means refusal with the reason in mensagem.
std::optional<bool> GerarCFe::jaEmitida(bool viaMonitor)
{
    const core::Result v = m_c.exec(QStringLiteral("select tipofiscal, ven_038, ven_034, ven_033, ven_036 from venda "
                                                   "where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                                    ParamsVenda(iVen_001, iEmp_001));
    // A sale that does not exist is let through here; lerLinhas then raises the error for it.
    if (v.isEmpty())
        return std::nullopt;
    const QString tipo = v.field(0, 0).asString().trimmed();
    const QString chaveVenda = v.field(0, 1).asString().trimmed();
    // ven_034 holds the cancellation key, so a sale carrying one does not count as issued here.
    if (tipo.isEmpty() || chaveVenda.isEmpty() || !v.field(0, 2).asString().trimmed().isEmpty())
        return std::nullopt;
    // Only a queue request for a sale whose document is itself SAT or MFE is answered as a
    // success. The same sale asked for directly, or one holding another type of document, falls to
    // the refusal below.
    if (viaMonitor && (tipo == QLatin1String("SAT") || tipo == QLatin1String("MFE"))) {
        // Issued before the queue row was marked: answer the row, never send the sale again.
        chave = chaveVenda;
        AtualizarMonitor(iVen_001, v.field(0, 4).asString(), v.field(0, 3).asString(), QStringLiteral("Emitido com sucesso: ") + chave);
        return true;
    }
    // A return code of 0 together with a message tells the caller that the refusal came from here
    // and not from the device.
    codigoRet = 0;
    mensagem = QStringLiteral("A venda %1 já possui documento fiscal (%2) com a chave %3: nenhum novo cupom foi emitido.")
                   .arg(iVen_001)
                   .arg(tipo, chaveVenda);
    if (viaMonitor)
        AtualizarMonitor(iVen_001, QString(), QString(), QStringLiteral("Código erro SAT: 0 - ") + mensagem);
    return false;
}

// False means a definite refusal, explained by mensagem. An unknown outcome is thrown as
// SemRespostaSAT, and a coupon issued but not saved as CFeNaoGravado, so a caller must not treat
// those exceptions as permission to simply issue again.
bool GerarCFe::Autorizar(int Ven_001, int Emp_001, bool viaMonitor)
{
    iVen_001 = Ven_001;
    iEmp_001 = Emp_001;
    mensagem.clear();
    codigoRet = 0;
    if (const std::optional<bool> feito = jaEmitida(viaMonitor))
        return *feito;

    AutorizarCFe req;
    lerLinhas();
    // An earlier session is settled before a new one is drawn. If the device did issue it, the
    // coupon is recorded and nothing is sent; if it did not, the marks are cleared and the sale
    // goes on; if the device cannot tell, the exception stops the method here.
    if (m_cab.pendente > 0 && resolverPendente(m_cab.pendente, viaMonitor))
        return true;
    ObterDadosVenda(req);
    // resolverPendente may have left its "not issued" text, which would be wrong for the new
    // attempt.
    mensagem.clear();
    // The session the sale goes in is on the sale before it leaves: a CF-e the sale never got is found by it.
    const int sessao = sorteiaSessao();
    const QString pendente = chavePendenteSAT(sessao);
    // A failure here is deliberately not caught: without the session stored on the sale, a lost
    // answer could not be traced, so nothing is transmitted.
    gravarPendente(pendente);
    RetornoCFe r;
    bool autorizado = false;
    try {
        autorizado = req.transmitir(r, sessao);
    } catch (...) {
        limparPendente(pendente); // raised before the device was called
        throw;
    }
    // Tested before the refusal branch because no answer is not a refusal. The key stays on the
    // sale, so the next Autorizar asks about this session first.
    if (r.semResposta) {
        marcarPendente(sessao);
        throw SemRespostaSAT(r.Mensagem, sessao);
    }
    if (!autorizado) {
        // The device refused, so there is nothing left to trace and the next attempt can start
        // with a new session.
        limparPendente(pendente);
        codigoRet = r.codigoRetorno;
        mensagem = r.Mensagem;
        if (viaMonitor)
            AtualizarMonitor(iVen_001, r.serieSAT, r.numeroSessao > 0 ? QString::number(r.numeroSessao) : QString(),
                             QStringLiteral("Código erro SAT: %1 - %2").arg(codigoRet).arg(mensagem));
        return false;
    }
    // Recording comes before printing, so a printer fault cannot leave an authorised coupon
    // unsaved.
    registrarAutorizacao(r, viaMonitor);
    imprimirExtrato(req);
    return true;
}

// Settles one session on request without ever sending the sale. The session asked about is the
// argument, not the one lerLinhas finds, and the queue row is left alone.
bool GerarCFe::Resolver(int Ven_001, int Emp_001, int sessao)
{
    iVen_001 = Ven_001;
    iEmp_001 = Emp_001;
    mensagem.clear();
    codigoRet = 0;
    lerLinhas();
    return resolverPendente(sessao, false);
}

// Returns true after recording and printing the coupon found, false after clearing the marks of a
// session that produced none, and throws when the device gives no conclusive answer, leaving the
// marks for another try.
bool GerarCFe::resolverPendente(int sessao, bool viaMonitor)
{
    AutorizarCFe req;
    RetornoCFe r;
    // The device's last fiscal session is accepted only if its number matches; otherwise it
    // belongs to some other request.
    bool autorizado = req.ultimaSessaoFiscal(r) && r.numeroSessao == sessao;
    if (!autorizado) {
        // Another session came last (or none did): the device's answer to this sale's session itself.
        autorizado = req.consultarSessao(sessao, r);
        if (!autorizado && !sessaoSemDocumento(r.codigoRetorno))
            throw SemRespostaSAT(QStringLiteral("O SAT não informou o resultado da venda %1 (sessão %2): %3")
                                     .arg(iVen_001)
                                     .arg(sessao)
                                     .arg(r.Mensagem),
                                 sessao);
    }
    // Only the coupon of the session this sale was sent in, for this sale's total, is this sale's.
    if (!autorizado || r.numeroSessao != sessao || req.totalCFe() != m_cab.total_cfe) {
        // Also reached when a coupon was found but its amount differs: with 14.80 expected, one of
        // 14.79 is not taken as this sale's.
        codigoRet = 0;
        mensagem = QStringLiteral("O SAT não emitiu o cupom da venda %1 (sessão %2).").arg(iVen_001).arg(sessao);
        // Both marks go in the same call. The conditions limit it to a closing still in 'P' and a
        // sale still holding this session's key, so a newer key survives. Unlike limparPendente,
        // an error propagates, which keeps Autorizar from sending the sale again after a failed
        // cleanup.
        core::transacaoFechamento(m_c, [&] {
            m_c.exec(QStringLiteral("update encerravenda set situacao_fiscal = null, chave_fiscal = null "
                                    "where enc_001 = :ENC and emp_001 = :EMPRESA and situacao_fiscal = 'P'"),
                     core::Params{{QStringLiteral("ENC"), m_cab.ENC_001}, {QStringLiteral("EMPRESA"), iEmp_001}});
            core::Params p = ParamsVenda(iVen_001, iEmp_001);
            p << qMakePair(QStringLiteral("K"), QVariant(chavePendenteSAT(sessao)));
            m_c.exec(QStringLiteral("update venda set nfce_chave_pendente = null "
                                    "where ven_001 = :VENDA and emp_001 = :EMPRESA and nfce_chave_pendente = :K"),
                     p);
        }, true);
        return false;
    }
    registrarAutorizacao(r, viaMonitor);
    imprimirExtrato(req);
    return true;
}

// Needs registrarAutorizacao to have run first, as the warning quotes the chave set there.
void GerarCFe::imprimirExtrato(AutorizarCFe &req)
{
    // The CF-e is recorded already: a printer that fails now is a warning, never a failed issue.
    try {
        req.imprimir();
    } catch (const std::exception &e) {
        core::aviso(QStringLiteral("O CF-e %1 foi autorizado e registrado na venda, mas o extrato não foi impresso:\n%2")
                        .arg(chave, QString::fromUtf8(e.what())));
    }
}

// Turns the device's answer into database state. Trouble with the coupon's file or its XML only
// produces a warning, while failing to write the key and session raises an exception.
void GerarCFe::registrarAutorizacao(const RetornoCFe &r, bool viaMonitor)
{
    chave = r.Chave;
    if (!r.erroGravacao.isEmpty())
        core::aviso(QStringLiteral("O CF-e %1 foi autorizado, mas o arquivo do cupom não foi gravado:\n%2").arg(chave, r.erroGravacao));
    // An answer without a document type is recorded as SAT, since jaEmitida treats an empty
    // tipofiscal as not issued.
    const QString tipoFiscal = r.tipo_fiscal.isEmpty() ? QStringLiteral("SAT") : r.tipo_fiscal;
    sat::dznCFe::TCFe cfe;
    bool lido = false;
    QString erroDados;
    try {
        // The XML is read before the database write so that unreadable content costs only the
        // detail data, not the record of the key. The count check protects gravarDadosVenda, which
        // indexes m_produtos by item position and would otherwise run past its end; fewer items
        // are accepted.
        cfe.SetXMLString(r.XML.toUtf8());
        if (cfe.Det.Count() > int(m_produtos.size()))
            throw std::runtime_error(QStringLiteral("o CF-e tem %1 itens e a venda %2.").arg(cfe.Det.Count()).arg(m_produtos.size()).toStdString());
        lido = true;
    } catch (const std::exception &e) {
        erroDados = QStringLiteral("AtualizarDadosVendaCFe erro => ") + QString::fromUtf8(e.what());
    }
    const bool normal = lido && cfe.Emit.cRegTrib == dfe::TdznRegTrib::RTRegimeNormal;
    try {
        // The first function writes what the sale cannot do without; the second adds the taxes and
        // payment codes, and is empty when the XML could not be read. A text returned becomes a
        // warning, while DocumentoNaoGravado becomes CFeNaoGravado with the session number, which
        // a caller can hand to Resolver.
        const QString erro = GravarDocumentoNaVenda(
            m_c,
            [&] {
                AtualizarSituacaoCFe(QString::number(r.numeroSessao), r.serieSAT, r.Chave, r.DataHoraEmissao, r.numCFe, QString());
                core::Params p = ParamsVenda(iVen_001, iEmp_001);
                p << qMakePair(QStringLiteral("TIPO"), QVariant(tipoFiscal));
                m_c.exec(QStringLiteral("update venda set tipofiscal = :TIPO where ven_001 = :VENDA and emp_001 = :EMPRESA"), p);
                // Replaces the session key in chave_fiscal by the real key, but only on a closing
                // marked 'P'. In the usual path, where the answer came at once, this update
                // matches no row unless the closing was already pending.
                m_c.exec(QStringLiteral("update encerravenda set chave_fiscal = :CHAVE, situacao_fiscal = 'A' "
                                        "where enc_001 = :ENC and emp_001 = :EMPRESA and situacao_fiscal = 'P'"),
                         core::Params{{QStringLiteral("CHAVE"), r.Chave}, {QStringLiteral("ENC"), m_cab.ENC_001},
                                      {QStringLiteral("EMPRESA"), iEmp_001}});
                // Uses gravarMonitor directly rather than AtualizarMonitor, so the queue row is
                // answered inside the same write as the sale.
                if (viaMonitor)
                    gravarMonitor(iVen_001, r.serieSAT, QString::number(r.numeroSessao), QStringLiteral("Emitido com sucesso: ") + r.Chave);
            },
            lido ? std::function<void()>([&] { gravarDadosVenda(cfe, normal); }) : std::function<void()>(),
            QStringLiteral("AtualizarDadosVendaCFe erro => "));
        // When the XML was not read, erroDados already holds the reason, and the returned text
        // must not overwrite it.
        if (lido)
            erroDados = erro;
    } catch (const DocumentoNaoGravado &e) {
        throw CFeNaoGravado(QStringLiteral("O CF-e %1 foi autorizado, mas não foi possível gravá-lo na venda: %2").arg(r.Chave, e.motivo),
                            r.numeroSessao);
    }
    if (!erroDados.isEmpty())
        core::aviso(erroDados);
}

void GerarCFe::marcarPendente(int sessao)
{
    // The sale's own pending key is the trace: this mark is the closing row's, and may be missing.
    try {
        // Errors are swallowed because Autorizar is about to throw SemRespostaSAT, and a database
        // error must not take its place.
        core::transacaoFechamento(m_c, [&] {
            m_c.exec(QStringLiteral("update encerravenda set situacao_fiscal = 'P', chave_fiscal = :K "
                                    "where enc_001 = :ENC and emp_001 = :EMPRESA"),
                     core::Params{{QStringLiteral("K"), chavePendenteSAT(sessao)},
                                  {QStringLiteral("ENC"), m_cab.ENC_001},
                                  {QStringLiteral("EMPRESA"), iEmp_001}});
        }, true);
    } catch (const std::exception &) {
    }
}

// Overwrites whatever key the sale has, so the earlier session of the same kind has to be settled
// before the call. Errors reach the caller, which then does not transmit.
void GerarCFe::gravarPendente(const QString &chavePendente)
{
    core::transacaoFechamento(m_c, [&] {
        core::Params p = ParamsVenda(iVen_001, iEmp_001);
        p << qMakePair(QStringLiteral("K"), QVariant(chavePendente));
        m_c.exec(QStringLiteral("update venda set nfce_chave_pendente = :K where ven_001 = :VENDA and emp_001 = :EMPRESA"), p);
    }, true);
}

// Clears the key only if it is still the one given. Failures are ignored because callers are
// already reporting a refusal or rethrowing an error; a key left behind merely makes the next
// attempt ask the device about that session first.
void GerarCFe::limparPendente(const QString &chavePendente)
{
    try {
        core::transacaoFechamento(m_c, [&] {
            core::Params p = ParamsVenda(iVen_001, iEmp_001);
            p << qMakePair(QStringLiteral("K"), QVariant(chavePendente));
            m_c.exec(QStringLiteral("update venda set nfce_chave_pendente = null "
                                    "where ven_001 = :VENDA and emp_001 = :EMPRESA and nfce_chave_pendente = :K"),
                     p);
        }, true);
    } catch (const std::exception &) {
    }
}

void GerarCFe::AtualizarSituacaoCFe(const QString &sessao, const QString &serie, const QString &Chave, const QDateTime &emissao,
                                    int numeroCupom, const QString &ChaveCanc)
{
    // The session, the device's serial and the removal of the pending key go in one statement, so
    // a sale cannot end up with the result saved and its key still pending.
    QString sql = QStringLiteral("update venda set ven_033 = :SESSAO, ven_036 = :SERIE, nfce_chave_pendente = null");
    core::Params p = ParamsVenda(iVen_001, iEmp_001);
    p << qMakePair(QStringLiteral("SESSAO"), QVariant(sessao)) << qMakePair(QStringLiteral("SERIE"), QVariant(serie));
    // An issue passes Chave and a cancellation passes ChaveCanc. Leaving the other empty keeps its
    // columns untouched, so a cancelled sale retains its original key, emission time and coupon
    // number. Each parameter is bound only along with its clause.
    if (!Chave.isEmpty()) {
        sql += QStringLiteral(", ven_038 = :CHAVE, ven_037 = :EMISSAO, numero_cupom = :CUPOM");
        p << qMakePair(QStringLiteral("CHAVE"), QVariant(Chave)) << qMakePair(QStringLiteral("EMISSAO"), QVariant(emissao))
          << qMakePair(QStringLiteral("CUPOM"), QVariant(numeroCupom));
    }
    if (!ChaveCanc.isEmpty()) {
        sql += QStringLiteral(", ven_034 = :CANC");
        p << qMakePair(QStringLiteral("CANC"), QVariant(ChaveCanc));
    }
    sql += QStringLiteral(" where ven_001 = :VENDA and emp_001 = :EMPRESA");
    m_c.exec(sql, p);
}

// Runs as the optional part of registrarAutorizacao's write, and relies on that method's item
// count check.
void GerarCFe::gravarDadosVenda(const sat::dznCFe::TCFe &cfe, bool normal)
{
    core::Params p = ParamsVenda(iVen_001, iEmp_001);
    p << qMakePair(QStringLiteral("PDV"), QVariant(m_cab.NumCaixa)) << qMakePair(QStringLiteral("CRT"), QVariant(normal ? 1 : 0));
    m_c.exec(QStringLiteral("update venda set pdv_codigo = :PDV, crt_codigo = :CRT where ven_001 = :VENDA and emp_001 = :EMPRESA"), p);
    m_c.exec(QStringLiteral("update encerravenda set ven_satstatus = 23 where enc_001 = :ENC and emp_001 = :EMPRESA"),
             core::Params{{QStringLiteral("ENC"), m_cab.ENC_001}, {QStringLiteral("EMPRESA"), iEmp_001}});
    // The tax values come from the authorised document, while nItem, the modality and the base
    // reductions come from the sale's row at the same position.
    for (int i = 0; i < cfe.Det.Count(); ++i) {
        const sat::dznCFe::TDetCollectionItem &d = cfe.Det[i];
        const LinhaProduto &l = m_produtos[size_t(i)];
        GravarTributosItem(m_c, iVen_001, iEmp_001, TributosDoItem(d, normal, l.nItem, l.Modalidade, l.RedBc, l.RedBcSt));
    }
    // Bounded by both lists, since the number of payments was not compared beforehand; any surplus
    // on either side is skipped.
    for (int i = 0; i < cfe.Pagto.Count() && i < int(m_pagamentos.size()); ++i)
        GravarCodigoFiscalPagamento(m_c, m_cab.ENC_001, iEmp_001, m_pagamentos[size_t(i)].nPagto, m_pagamentos[size_t(i)].formaPagto);
}

// Marks the sale's queue rows as executed, including rows with no company. The texts are cut to
// fixed lengths before binding; six characters hold any session drawn here, the highest being
// 999998. It opens no transaction of its own, so it can join a larger write.
void GerarCFe::gravarMonitor(int venda_id, const QString &terminal, const QString &sessao, const QString &resposta)
{
    m_c.exec(QStringLiteral("update sat_monitor set terminal = :T, sessao = :S, resposta = :R, executado = 'S' "
                            "where codvenda = :V and (id_empresa is null or id_empresa = :E)"),
             core::Params{{QStringLiteral("T"), terminal.left(50)},
                          {QStringLiteral("S"), sessao.left(6)},
                          {QStringLiteral("R"), resposta.left(8000)},
                          {QStringLiteral("V"), venda_id},
                          {QStringLiteral("E"), iEmp_001}});
}

// The standalone form of gravarMonitor. A database error becomes a warning and false, so failing
// to answer the queue does not alter the outcome already reached; other exceptions pass through.
bool GerarCFe::AtualizarMonitor(int venda_id, const QString &terminal, const QString &sessao, const QString &resposta)
{
    try {
        core::transacaoFechamento(m_c, [&] { gravarMonitor(venda_id, terminal, sessao, resposta); }, true);
        return true;
    } catch (const core::DbError &e) {
        core::aviso(QStringLiteral("AtualizaMonitor erro => ") + e.message());
    }
    return false;
}

// Puts the cancellation's key in the ChaveCanc argument and leaves Chave empty. If the write
// fails, the pending session is still on the sale, which is why the message asks for another
// cancellation: Cancelar then finds the accepted one on the device and only records it.
void GerarCFe::gravarCancelamento(const RetornoCFe &r)
{
    try {
        GravarDocumentoNaVenda(
            m_c, [&] { AtualizarSituacaoCFe(QString::number(r.numeroSessao), r.serieSAT, QString(), QDateTime(), 0, r.Chave); },
            std::function<void()>(), QString());
    } catch (const DocumentoNaoGravado &e) {
        throw std::runtime_error(QStringLiteral("O cancelamento %1 foi aceito pelo SAT, mas não foi possível gravá-lo na venda: %2\r\n"
                                                "Cancele o cupom novamente para que ele seja gravado.")
                                     .arg(r.Chave, e.motivo)
                                     .toStdString());
    }
}

// False means nothing was cancelled, with the reason in mensagem; an outcome that is unknown or
// could not be saved is thrown. The unnamed third argument has no effect.
bool GerarCFe::Cancelar(int Ven_001, int Emp_001, bool)
{
    iVen_001 = Ven_001;
    iEmp_001 = Emp_001;
    mensagem.clear();
    codigoRet = 0;
    const core::Result d = m_c.exec(kSqlDadosCFe, ParamsVenda(iVen_001, iEmp_001));
    // A missing sale and a sale without an authorised key both end up as an empty text and get the
    // same answer.
    const QString chaveAut = d.isEmpty() ? QString() : d.field(0, QStringLiteral("ChaveAut")).asString().trimmed();
    if (chaveAut.isEmpty()) {
        mensagem = QStringLiteral("A venda %1 não tem CF-e autorizado para cancelar.").arg(iVen_001);
        return false;
    }
    CancelarCFe req;
    // A cancellation the device accepted and the sale never got is written, never sent a second time.
    const QString anterior = d.field(0, QStringLiteral("Pendente")).asString().trimmed();
    // Zero, and so skipped, when nothing is pending or when the stored key is an issue's.
    if (const int sessaoAnterior = sessaoCancelamentoPendenteSAT(anterior)) {
        RetornoCFe r;
        // The session alone is not enough: the cancellation found must also be for this coupon.
        // Only the digits are compared, so a text prefix on either key makes no difference.
        if (req.consultarSessao(sessaoAnterior, r) && core::ApenasNumeros(req.chaveCancelada()) == core::ApenasNumeros(chaveAut)) {
            chave = r.Chave;
            gravarCancelamento(r);
            return true;
        }
        // Without a definite "nothing issued" from the device the method stops, and the old key
        // stays for the next attempt.
        if (!sessaoSemDocumento(r.codigoRetorno))
            throw std::runtime_error(QStringLiteral("O SAT não informou o resultado do cancelamento anterior da venda %1 (sessão %2): %3")
                                         .arg(iVen_001)
                                         .arg(sessaoAnterior)
                                         .arg(r.Mensagem)
                                         .toStdString());
        // The earlier request cancelled nothing, so its key is dropped and a new cancellation goes
        // out below.
        limparPendente(anterior);
    }
    req.addGeral(d.field(0, QStringLiteral("numCaixa")).asInt(), d.field(0, QStringLiteral("Ambiente")).asString(),
                 d.field(0, QStringLiteral("EmitCNPJ")).asString(), d.field(0, QStringLiteral("DataHoraEmissao")).asDateTime(), chaveAut,
                 d.field(0, QStringLiteral("DestCNPJCPF")).asString());
    const int sessao = sorteiaSessao();
    const QString pendente = chaveCancelamentoPendenteSAT(sessao);
    // Stored before transmitting for the same reason as in Autorizar: an accepted cancellation
    // whose answer is lost can then be found by its session.
    gravarPendente(pendente);
    RetornoCFe r;
    bool aceito = false;
    try {
        aceito = req.transmitir(r, sessao);
    } catch (...) {
        limparPendente(pendente);
        throw;
    }
    if (!aceito) {
        // Without an answer the session stays on the sale for the next cancellation to ask about.
        if (r.semResposta)
            throw std::runtime_error(r.Mensagem.toStdString());
        // Only a real refusal reaches this point, so the session no longer needs tracing.
        limparPendente(pendente);
        codigoRet = r.codigoRetorno;
        mensagem = r.Mensagem;
        return false;
    }
    chave = r.Chave;
    // Saved before the warnings and the printing below, none of which can undo a cancellation the
    // device has accepted.
    gravarCancelamento(r);
    if (!r.erroGravacao.isEmpty())
        core::aviso(QStringLiteral("O cancelamento %1 foi aceito, mas o arquivo não foi gravado:\n%2").arg(chave, r.erroGravacao));
    // With this error set, printing is not attempted. The result is still true, because the
    // cancellation itself is complete and recorded.
    if (!r.erroXMLAut.isEmpty()) {
        core::aviso(QStringLiteral("O cancelamento foi aceito e registrado na venda, mas o extrato não foi impresso:\n") + r.erroXMLAut);
        return true;
    }
    try {
        req.imprimir();
    } catch (const std::exception &e) {
        core::aviso(QStringLiteral("O cancelamento foi aceito e registrado na venda, mas o extrato não foi impresso:\n") +
                    QString::fromUtf8(e.what()));
    }
    return true;
}

} // namespace fiscal
