/*
 * Issues the consumer invoice (NFC-e) of a closed sale, writes the result back to the sale, and
 * serves what follows: settling a document whose fate is unknown, sending an offline one,
 * cancelling, printing, voiding numbers and rebuilding a lost XML. A first issue reads the sale
 * into the document, checks the payments, draws a number and only then transmits. The key is
 * stored as pending just before sending and replaced by the final key once authorised, so an
 * interrupted issue is resolved by that key instead of being issued twice. The sale and company
 * ids, set at the start of the operations on a sale, feed the later queries. Reading the sale also
 * keeps the closing id and the item and payment rows that the recording step matches with the XML.
 */
#include "fiscal/GerarNFCe.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/TravaFechamento.h"
#include "core/uFuncoesCaixa.h"
#include "fiscal/GravacaoFiscalVenda.h"
#include "fiscal/OperacoesNFCe.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeInutilizacao.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>

#include <functional>

namespace fiscal {

namespace ch = settings_print::chaves;

namespace {

// One row per sale, taken from its latest closing (highest enc_001). The document and name typed
// on the sale win over the registered customer's, and nullif(trim(...), '') makes a blank one
// count as absent. The customer is a left join, so a sale without one still yields a row; a
// missing company, city or state yields none.
const QString kSqlCabecalho = QStringLiteral(R"(
select 1 as "NumCaixa",
       coalesce(nullif(trim(ev.ven_cpfconsum), ''), c.cli_004) as "CpfCnpjCliente",
       coalesce(nullif(trim(v.nome_cliente), ''), c.cli_002) as "Cliente",
       em.emp_004 as "CpfCnpjLoja", em.emp_005 as "InscEst", em.emp_002 as "Razao_social",
       em.emp_003 as "nome_fantasia", em.emp_013 as "telefone", est.est_003 as "EMIT_UF",
       em.cep_002 as "EMIT_CEP", em.cep_004 as "EMIT_LOGRADOURO", em.cep_003 as "EMIT_BAIRRO",
       em.emp_007 as "EMIT_END_NUMERO", em.emp_008 as "EMIT_END_COMPLEMENTO",
       em.separa_tx_servico_nfe, cid.cid_002 as "EMIT_CIDADE",
       replace(cid.cid_003, '.', '') as "EMIT_CODMUNICIP_IBGE", coalesce(em.crt_codigo, 0) as "Regime",
       c.cep_004 as logradouro, c.cli_008 as numero, c.cli_009 as complemento, c.cep_003 as bairro,
       c.cidade_desc as municipio, c.uf as estado, replace(cli_cid.cid_003, '.', '') as "CODMUNICIP_IBGE",
       ev.enc_007 as "Descto", ev.enc_006 as "Acresc", ev.enc_001 as "ENC_001",
       fn_total_itens_venda(v.ven_001, v.emp_001) as total_venda, v.ven_037 as datahora
  from venda v
  join encerravenda ev on ev.ven_001 = v.ven_001 and ev.emp_001 = v.emp_001
  join empresas em on em.emp_001 = v.emp_001
  join cidades cid on cid.cid_001 = em.cid_001
  join estados est on est.est_001 = cid.est_001
  left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001
  left join cidades cli_cid on cli_cid.cid_001 = c.cid_001
 where v.ven_001 = :VENDA and v.emp_001 = :EMPRESA
 order by ev.enc_001 desc
 limit 1)");

// Only part of the columns montar reads is listed here: ALIQESTADUAL, ALIQMUNICIPAL and
// ALIQFEDERAL have to come from what SqlItensFiscaisVenda adds around this list. A base reduction
// stored on the item wins over the one on the product.
const QString kSqlProdutos = SqlItensFiscaisVenda(QStringLiteral(R"(
       m.mat_001 as codigo, i.ite_001 as "nItem", m.mat_004 as "EAN", m.mat_003 as descricao,
       m.ncm as "NCM", m.cest as "CEST", m.cfop_consumidor as "CFOP", u.uni_003 as "Unidade",
       i.ite_002 as "Quant", i.ite_005 as "Total",
       m.orm_codigo as "ICMS_Origem", m.cst_consumidor as "ICMS_CST", m.cso_codigo as "ICMS_CSOSN",
       m.icms as "ICMS_Perc", m.pis_codigo_saida as "PIS_CST", m.pis as "PIS_Perc",
       m.cof_codigo_saida as "COFINS_CST", m.cofins as "COFINS_Perc", 0 as "Modalidade",
       coalesce(i.redbasecalcicms, m.redbasecalcicms) as "RedBc",
       coalesce(i.redbasecalcst, m.redbasecalcst) as "RedBcSt")"));

// What each payment brought (the part of the sale it paid plus the change it gave), as the CF-e and the card
// acquirer's account take it; the change is the document's vTroco.
const QString kSqlPagamentos = QStringLiteral(R"(
select f.sfi_codigo as "formaPagto", )") + core::sqlValorRecebidoPagamento(QStringLiteral("p")) + QStringLiteral(R"( as "Valor",
       999 as "admCartao", p.ite_001 as "nPagto"
  from encerravendaitem p
  join formapgto f on f.emp_001 = p.emp_001 and f.for_001 = p.id_formapgto
 where p.enc_001 = :ENC and p.emp_001 = :EMPRESA
 order by p.ite_001)");

// The service-charge product of the sale's own company, lowest id first.
const QString kSqlTaxaServico = QStringLiteral(R"(
select m.mat_001 as codigo, m.mat_003 as descricao, m.ncm as "NCM", m.cest as "CEST", m.cfop_consumidor as "CFOP",
       m.orm_codigo as "ICMS_Origem", m.cst_consumidor as "ICMS_CST", m.cso_codigo as "ICMS_CSOSN",
       m.pis_codigo_saida as "PIS_CST", m.cof_codigo_saida as "COFINS_CST"
  from materiais m
 where m.produto_tx_serv and m.emp_001 = :EMPRESA
 order by m.mat_001
 limit 1)");

// Zero-padded to two places because the tax codes are stored as numbers but written as text: 0
// gives "00", 7 gives "07", 60 stays "60".
QString doisDigitos(const core::Field &f) { return QStringLiteral("%1").arg(f.asInt(), 2, 10, QLatin1Char('0')); }

// The ICMS code by the regime: the two-digit CST in the normal regime, otherwise the CSOSN.
QString codigoICMS(int regime, const core::Field &cst, const core::Field &csosn)
{
    // Only regime 3 takes the CST: a stored 0 becomes "00". Regimes 1 and 2 take the CSOSN text
    // unchanged, without padding.
    return regime == 3 ? doisDigitos(cst) : csosn.asString();
}

// Amount with two decimals and the machine's decimal separator.
QString valorLocal(Currency v)
{
    // The separator is swapped in plain text and no thousands separator is added, so with a comma
    // locale 1234.5 reads "1234,50".
    QString t = v.toString(2);
    return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Fixed 16-character column for the receivables text: "123" is followed by 13 dots, and a longer
// text is cut at 16 so that the next column still lines up.
QString preencherPontos(const QString &texto)
{
    return texto.left(16).leftJustified(16, QLatin1Char('.'));
}

// Takes out only dots, hyphens, slashes and spaces, so "123.456.789-00" becomes "12345678900".
// Other characters stay and no length or check digit is verified.
QString somenteDocumento(QString id)
{
    id.remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char('/')).remove(QLatin1Char(' '));
    return id;
}

// The product's identity and tax codes as a query row gives them (sale items and the service charge).
void codigosDoProduto(ProdutoNFCe &it, int regime, const std::function<core::Field(const char *)> &f)
{
    // The getter f hides which result and row are read, so both queries that feed this function
    // must return every column named here under exactly these aliases.
    it.codigo = f("codigo").asString();
    it.descricao = f("descricao").asString();
    it.NCM = f("NCM").asString();
    it.CEST = f("CEST").asString();
    it.CFOP = f("CFOP").asString();
    it.ICMS_Origem = f("ICMS_Origem").asString();
    it.ICMS_CSTCSOSN = codigoICMS(regime, f("ICMS_CST"), f("ICMS_CSOSN"));
    it.PIS_CST = doisDigitos(f("PIS_CST"));
    it.COFINS_CST = doisDigitos(f("COFINS_CST"));
}

// The issue moment a document carries, as this machine's clock: what the sale keeps, and rebuilds a lost file with.
QDateTime momentoDaEmissao(const nfe::TNFe &n)
{
    // Falls back to the current time when the document has no valid issue date, so that the sale
    // is not given an empty moment.
    return n.Ide.dEmi.isValid() ? n.Ide.dEmi.toLocalTime() : core::agora();
}

} // namespace

GerarNFCe::GerarNFCe(core::Connection &c) : m_c(c) {}

// Fills the document from the database and, on the side, sets NumCaixa, ENC_001, linhasProdutos
// and linhasPagamentos, which gravarDadosVenda needs later. Every path that records a document
// therefore calls this first, even when nothing new is sent. It needs id_venda and id_empresa
// already set and writes nothing to the database.
void GerarNFCe::montar(AutorizarNFCe &s)
{
    const core::Params p = ParamsVenda(id_venda, id_empresa);
    core::Result cab = m_c.exec(kSqlCabecalho, p);
    if (cab.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Venda %1 não encontrada ou sem encerramento para emitir a NFC-e.").arg(id_venda).toStdString());
    // Decides whether the surcharge goes out as a service-charge line of its own (true) or is
    // spread over the items. A flag that cannot be read counts as false.
    bool separa = false;
    try {
        separa = cab.field(0, QStringLiteral("separa_tx_servico_nfe")).asBool();
    } catch (...) {
        separa = false;
    }
    auto campo = [&cab](const char *nome) { return cab.field(0, QString::fromLatin1(nome)); };
    NumCaixa = campo("NumCaixa").asInt();
    ENC_001 = campo("ENC_001").asInt();

    s.dest_CNPJCPF = somenteDocumento(campo("CpfCnpjCliente").asString());
    s.dest_Nome = campo("Cliente").asString();
    s.emit_CNPJ = somenteDocumento(campo("CpfCnpjLoja").asString());
    s.emit_cod_municip = campo("EMIT_CODMUNICIP_IBGE").asString();
    s.emit_uf = campo("EMIT_UF").asString();
    s.emit_InscEst = campo("InscEst").asString();
    s.emit_RegTrib = campo("Regime").asInt();
    s.emit_razao_social = campo("Razao_social").asString();
    s.emit_fantasia = campo("nome_fantasia").asString();
    s.emit_fone = campo("telefone").asString();
    s.emit_cep = campo("EMIT_CEP").asString();
    s.emit_logradouro = campo("EMIT_LOGRADOURO").asString();
    s.emit_numero = campo("EMIT_END_NUMERO").asString();
    s.emit_complemento = campo("EMIT_END_COMPLEMENTO").asString();
    s.emit_bairro = campo("EMIT_BAIRRO").asString();
    s.emit_cidade = campo("EMIT_CIDADE").asString();
    s.addLocalEntrega(campo("logradouro").asString(), campo("numero").asString(), campo("complemento").asString(),
                      campo("bairro").asString(), campo("municipio").asString(), campo("estado").asString(),
                      campo("CODMUNICIP_IBGE").asString());
    // The query turns a missing regime into 0, which stops here. Letting it through would make
    // codigoICMS pick the CSOSN as if the regime were known.
    if (s.emit_RegTrib < 1 || s.emit_RegTrib > 3)
        throw std::runtime_error(QStringLiteral("A empresa não tem o regime tributário (CRT) cadastrado: a NFC-e não "
                                                "pode ser emitida.")
                                     .toStdString());

    // Discount and surcharge of the closing, netted.
    Currency totalDescto = campo("Descto").asCurrency();
    Currency totalAcresc = campo("Acresc").asCurrency();
    const Currency totalVendaItens = campo("total_venda").asCurrency();
    // Works on both amounts in place, so from here on they hold the netted values. The shares, the
    // service-charge line and the totals must all use these and not the columns again.
    compensaDescontoAcrescimo(totalDescto, totalAcresc);

    core::Result prod = m_c.exec(kSqlProdutos, p);
    if (prod.isEmpty())
        throw std::runtime_error(
            QStringLiteral("A venda %1 não tem itens para a NFC-e.").arg(id_venda).toStdString());
    // Each item's share of the discount and of the surcharge (none of a service charge of its own), the cents left
    // on the first item, so that the items' shares add up to the document's.
    std::vector<Currency> valores;
    for (int r = 0; r < prod.rowCount(); ++r)
        valores.push_back(prod.field(r, QStringLiteral("Total")).asCurrency());
    // For example, a discount of 1.00 over three items of 10.00 gives 0.34, 0.33 and 0.33, which
    // add up to exactly 1.00. The vectors run parallel to the rows of prod and are read by the
    // same index in the loop below.
    const std::vector<Currency> descontos = rateiaPorValor(valores, totalDescto);
    // With a separate service charge the items share zero, because the whole surcharge is billed
    // on its own line further down; sharing it here as well would charge it twice.
    const std::vector<Currency> acrescimos = rateiaPorValor(valores, separa ? Currency() : totalAcresc);
    Currency totEst, totMun, totFed, totLei;
    linhasProdutos.clear();
    // Raw value of 100 in Currency's own scale. Dividing the product of two raw amounts by it
    // removes both the percent and the extra scale factor, and the 128-bit product leaves room for
    // two scaled amounts multiplied together.
    const __int128 cem = Currency::fromInt(100).raw();
    for (int r = 0; r < prod.rowCount(); ++r) {
        auto f = [&prod, r](const char *nome) { return prod.field(r, QString::fromLatin1(nome)); };
        // The item's value is the amount sold; its unit value follows from it (to ten decimals in the document).
        const Currency quant = f("Quant").asCurrency();
        const Currency subtotal = valores[size_t(r)];
        // A zero quantity cannot be divided by, so the subtotal itself becomes the unit value.
        // Otherwise the unit value is derived from the amount sold: 10.00 for a quantity of 4
        // gives 2.50.
        const Currency unit = quant.isZero() ? subtotal : subtotal.div(quant);
        // rate / 100 × subtotal
        auto taxa = [&](const char *nome) {
            // For a rate of 18 and a subtotal of 50.00 this gives 9.00. The base is the subtotal
            // before the item's discount and surcharge, unlike the ICMS, PIS and COFINS bases
            // below.
            return round2Razao(__int128(f(nome).asCurrency().raw()) * subtotal.raw(), cem);
        };
        const Currency vEst = taxa("ALIQESTADUAL");
        const Currency vMun = taxa("ALIQMUNICIPAL");
        const Currency vFed = taxa("ALIQFEDERAL");
        totEst += vEst;
        totMun += vMun;
        totFed += vFed;
        // Adds shares already rounded to cents, and totLei adds these item values, so the
        // document's approximate tax equals the sum of its items to the cent.
        const Currency vTrib = round2(vEst + vMun + vFed);
        totLei += vTrib;

        ProdutoNFCe it;
        codigosDoProduto(it, s.emit_RegTrib, f);
        it.EAN = f("EAN").asString();
        it.unidade = f("Unidade").asString();
        it.quantidade = quant;
        it.unitario = unit;
        it.descto = descontos[size_t(r)];
        it.outros = acrescimos[size_t(r)];
        it.vTrib12741 = vTrib;
        // The taxes are on the operation's value: the item's value less its discount plus its other charges
        // (the ICMS base then reduced where the code reduces it).
        const Currency operacao = valorOperacao(subtotal, it.descto, it.outros);
        // The rate and the base reduction go in rounded to two decimals. The fields copied below
        // come from the result and not from the row, so rate, base and value on the document
        // belong to the same calculation.
        const ICMSItem icms = CalcularICMS(it.ICMS_CSTCSOSN, round2(f("ICMS_Perc").asCurrency()), operacao,
                                           round2(f("RedBc").asCurrency()));
        it.ICMS_Perc = icms.pICMS;
        it.ICMS_pRedBC = icms.pRedBC;
        it.ICMS_vBC = icms.vBC;
        it.ICMS_Valor = icms.vICMS;
        it.ICMS_pCredSN = icms.pCredSN;
        it.ICMS_vCredICMSSN = icms.vCredICMSSN;
        it.PIS_Perc = round2(f("PIS_Perc").asCurrency());
        it.PIS_vBC = operacao;
        // Worked example: a subtotal of 100.00 less 10.00 of discount plus 5.00 of other charges
        // makes an operation of 95.00; at 1.65 percent the PIS is 1.5675, rounded to 1.57. COFINS
        // follows the same steps with its own rate.
        it.PIS_Valor = round2Razao(__int128(it.PIS_Perc.raw()) * operacao.raw(), cem);
        it.COFINS_Perc = round2(f("COFINS_Perc").asCurrency());
        it.COFINS_vBC = operacao;
        it.COFINS_vBCProd = operacao;
        it.COFINS_Valor = round2Razao(__int128(it.COFINS_Perc.raw()) * operacao.raw(), cem);
        it.total_item = subtotal;
        s.addProduto(it);

        // Keeps what gravarDadosVenda needs beside the XML: the item's row number and the
        // reductions as stored, unrounded. It is pushed once for each addProduto in this loop,
        // since the two lists are later matched by position.
        LinhaProduto l;
        l.nItem = f("nItem").asInt();
        l.RedBc = f("RedBc").asCurrency();
        l.RedBcSt = f("RedBcSt").asCurrency();
        l.Modalidade = f("Modalidade").asInt();
        linhasProdutos.push_back(l);
    }

    if (separa) {
        // After the netting there may be no surcharge left, and then no line is added. The line
        // comes after all the sold items and gets no LinhaProduto, because no sale item exists to
        // receive its taxes; putting it earlier would shift the match by position.
        if (totalAcresc > Currency()) {
            core::Result tx = m_c.exec(kSqlTaxaServico, core::Params{{QStringLiteral("EMPRESA"), id_empresa}});
            ProdutoNFCe it;
            it.unidade = QStringLiteral("un");
            it.quantidade = Currency::fromInt(1);
            it.unitario = totalAcresc;
            it.total_item = totalAcresc;
            if (!tx.isEmpty())
                codigosDoProduto(it, s.emit_RegTrib,
                                 [&tx](const char *nome) { return tx.field(0, QString::fromLatin1(nome)); });
            s.addProduto(it);
        }
    }

    // Both forms reach the same total. With items of 100.00 and a surcharge of 10.00, the separate
    // form passes no surcharge and items of 110.00, as the service charge is now one of the lines;
    // the other passes 10.00 and 100.00.
    if (separa)
        s.addTotais(totalDescto, Currency(), totLei, totalVendaItens + totalAcresc, totEst, totFed, totMun);
    else
        s.addTotais(totalDescto, totalAcresc, totLei, totalVendaItens, totEst, totFed, totMun);

    // Additional information: the receivables, then the approximate taxes.
    QString receber;
    core::Result rec = m_c.exec(SqlParcelasVenda(), p);
    if (!rec.isEmpty()) {
        receber = QStringLiteral("Documento    Vencimento    Valor;");
        for (int r = 0; r < rec.rowCount(); ++r) {
            // Document and due date take 16 characters each, the date being 10 characters and 6
            // dots, and every row ends in a semicolon. The heading is written only when there are
            // receivables, while the tax text below is always present.
            receber += preencherPontos(rec.field(r, QStringLiteral("documento")).asString()) +
                       preencherPontos(rec.field(r, QStringLiteral("data_vencimento")).asDate().toString(
                           QStringLiteral("dd/MM/yyyy"))) +
                       QStringLiteral("R$ ") + valorLocal(rec.field(r, QStringLiteral("valor")).asCurrency()) +
                       QLatin1Char(';');
        }
        receber += QStringLiteral(" ;");
    }
    s.infAdicCFe = receber + QStringLiteral(" Federal R$ ") + valorLocal(totFed) + QStringLiteral(" ;Estadual R$ ") +
                   valorLocal(totEst) + QStringLiteral(" ;Municipal R$ ") + valorLocal(totMun);

    core::Result pag = m_c.exec(kSqlPagamentos, core::Params{{QStringLiteral("ENC"), ENC_001}, {QStringLiteral("EMPRESA"), id_empresa}});
    linhasPagamentos.clear();
    for (int r = 0; r < pag.rowCount(); ++r) {
        const int forma = pag.field(r, QStringLiteral("formaPagto")).asInt();
        s.addFormasPagto(forma, pag.field(r, QStringLiteral("Valor")).asCurrency(),
                         pag.field(r, QStringLiteral("admCartao")).asInt());
        // Remembers which payment row each form code came from, so that gravarDadosVenda can write
        // the code back to that row once the document exists.
        linhasPagamentos.push_back({pag.field(r, QStringLiteral("nPagto")).asInt(), forma});
    }
}

// Paying more than the total passes, since the excess is change: for a total of 50.00, payments of
// 60.00 are accepted and 49.99 are refused. Raised as AntesDoEnvio because nothing has been sent;
// Autorizar calls it before drawing a number, so a refusal here uses none up.
void GerarNFCe::exigePagamentos(const AutorizarNFCe &s) const
{
    const Currency pago = s.TotalPagamentos();
    if (pago < s.totalNota)
        throw FalhaNFCe(FalhaNFCe::AntesDoEnvio, textoPagamentoInsuficiente(pago, s.totalNota));
}

// Gives the sale its number in this series and stores it on the sale in the same transaction that
// advances the counter. If any step raises, neither is kept, so no number is counted without a
// sale holding it. Once committed, the number survives a failed transmission and the next attempt
// gets it again.
int GerarNFCe::reservarNumero(int serie)
{
    int numero = 0;
    m_c.transaction([&] {
        // Locks the sale's row before looking at it. A second terminal issuing the same sale waits
        // here and then finds the number already stored, instead of drawing another.
        core::Result v = m_c.exec(QStringLiteral("select nfce_numero, nfce_serie from venda "
                                                 "where ven_001 = :VENDA and emp_001 = :EMPRESA for update"),
                                  ParamsVenda(id_venda, id_empresa));
        if (v.isEmpty())
            throw std::runtime_error(QStringLiteral("Venda %1 não encontrada.").arg(id_venda).toStdString());
        // The stored number is reused only when its series is the one asked for. A sale numbered
        // in another series draws a new number, which replaces the old one on the sale.
        if (!v.field(0, 0).isNull() && !v.field(0, 1).isNull() && v.field(0, 1).asInt() == serie) {
            numero = v.field(0, 0).asInt();
            return;
        }
        // One counter per series: the row is taken by its id. Rows repeated by older versions leave the one
        // furthest ahead (the lowest id on a tie) as the counter, so no number already drawn comes again.
        core::Result s = m_c.exec(QStringLiteral("update series set sequencial = coalesce(sequencial, 0) + 1 "
                                                 "where id = (select id from series where serie = :SERIE "
                                                 "order by coalesce(sequencial, 0) desc, id limit 1 for update) "
                                                 "returning sequencial"),
                                  core::Params{{QStringLiteral("SERIE"), serie}});
        if (s.isEmpty())
            throw std::runtime_error(QStringLiteral("A série %1 da NFC-e configurada neste terminal não está "
                                                    "cadastrada nas séries fiscais.")
                                         .arg(serie)
                                         .toStdString());
        // This is the counter after the increment: a series at 41 gives 42, and one with no value
        // yet gives 1.
        numero = s.field(0, 0).asInt();
        m_c.exec(QStringLiteral("update venda set nfce_numero = :NUMERO, nfce_serie = :SERIE "
                                "where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                 core::Params{{QStringLiteral("NUMERO"), numero},
                  {QStringLiteral("SERIE"), serie},
                  {QStringLiteral("VENDA"), id_venda},
                  {QStringLiteral("EMPRESA"), id_empresa}});
    });
    return numero;
}

void GerarNFCe::gravarSituacao(const QString &Chave, const QString &ChaveCanc, const QString &serie, int numNFCe,
                               const QDateTime &DataHoraEmissao, bool em_contingencia)
{
    // The counter is not advanced here: the number was counted when it was drawn. status_nfce 'CO' marks a
    // document issued offline for the main form's pending warning until it is sent ('EN').
    const core::Params id = ParamsVenda(id_venda, id_empresa);
    // The two updates are independent. Cancelar passes an empty key and so touches only the
    // cancellation, while an issue passes an empty cancellation. Storing the key and clearing the
    // pending one in a single statement keeps the sale from showing both states.
    if (!Chave.isEmpty()) {
        core::Params p = id;
        p << qMakePair(QStringLiteral("SERIE"), QVariant(serie)) << qMakePair(QStringLiteral("CHAVE"), QVariant(Chave))
          << qMakePair(QStringLiteral("DATA"), QVariant(DataHoraEmissao))
          << qMakePair(QStringLiteral("NUMERO"), QVariant(numNFCe))
          << qMakePair(QStringLiteral("CONT"), QVariant(em_contingencia));
        m_c.exec(QStringLiteral("update venda set ven_036 = :SERIE, ven_038 = :CHAVE, ven_037 = :DATA, "
                                "numero_cupom = :NUMERO, nfce_contingencia = :CONT, tipofiscal = 'NFCE', "
                                "nfce_chave_pendente = null, "
                                "status_nfce = case when :CONT then 'CO' else 'EN' end "
                                "where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                 p);
    }
    const QString canc = ChaveCanc.trimmed();
    // "R" marks a call from RecuperarXml, not a cancellation protocol, so ven_034 keeps whatever
    // it held. The trimmed text serves only for this test.
    if (!canc.isEmpty() && canc != QLatin1String("R")) {
        core::Params p = id;
        p << qMakePair(QStringLiteral("CANC"), QVariant(ChaveCanc));
        m_c.exec(QStringLiteral("update venda set ven_034 = :CANC where ven_001 = :VENDA and emp_001 = :EMPRESA"), p);
    }
}

// The form of gravarSituacao that does not raise: a failure becomes false with the reason in
// mensagem. On success mensagem is left as it was, so callers that read it afterwards clear it
// first.
bool GerarNFCe::AtualizarSituacaoNFCe(const QString &Chave, const QString &ChaveCanc, const QString &serie,
                                      int numNFCe, const QDateTime &DataHoraEmissao, bool em_contingencia)
{
    try {
        gravarSituacao(Chave, ChaveCanc, serie, numNFCe, DataHoraEmissao, em_contingencia);
        return true;
    } catch (const core::DbError &e) {
        mensagem = QStringLiteral("AtualizarSituacaoCFe erro => ") + e.message();
    } catch (const std::exception &e) {
        mensagem = QStringLiteral("AtualizarSituacaoCFe erro => ") + QString::fromUtf8(e.what());
    }
    return false;
}

// Copies the document's taxes to the sale's items and the fiscal codes to its payments, all in one
// transaction, so a failure halfway leaves no sale with only some items classified. It relies on
// montar having run for the same sale in this object.
void GerarNFCe::gravarDadosVenda(const nfe::TNFe &n)
{
    const bool normal = n.Emit.CRT == nfe::TdznCRT::crtRegimeNormal;
    m_c.transaction([&] {
        const core::Params id = ParamsVenda(id_venda, id_empresa);
        core::Params p = id;
        p << qMakePair(QStringLiteral("PDV"), QVariant(NumCaixa))
          << qMakePair(QStringLiteral("CRT"), QVariant(int(n.Emit.CRT)));
        m_c.exec(QStringLiteral("update venda set pdv_codigo = :PDV, crt_codigo = :CRT, tipofiscal = 'NFCE' "
                                "where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                 p);
        m_c.exec(QStringLiteral("update encerravenda set ven_satstatus = 23 "
                                "where enc_001 = :ENC and emp_001 = :EMPRESA"),
                 core::Params{{QStringLiteral("ENC"), ENC_001}, {QStringLiteral("EMPRESA"), id_empresa}});
        // Items are matched by position with the document's lines, and both sizes bound the loop.
        // A separate service charge is one line more in the document, at its end, and is left out
        // because linhasProdutos is the shorter list.
        for (size_t i = 0; i < linhasProdutos.size() && int(i) < n.Det.Count(); ++i) {
            const nfe::TDetCollectionItem &d = n.Det[int(i)];
            const LinhaProduto &l = linhasProdutos[i];
            GravarTributosItem(m_c, id_venda, id_empresa, TributosDoItem(d, normal, l.nItem, l.Modalidade, l.RedBc, l.RedBcSt));
        }
        for (const LinhaPagamento &l : linhasPagamentos)
            GravarCodigoFiscalPagamento(m_c, ENC_001, id_empresa, l.nPagto, l.formaPagto);
    });
}

bool GerarNFCe::AtualizarDadosVendaNFCe(const QString &xml)
{
    try {
        nfe::TDAZuNFe comp;
        nfe::NotaFiscal &nota = comp.NotasFiscais().Add();
        nota.LerXML(xml);
        gravarDadosVenda(nota.NFe());
        return true;
    } catch (const core::DbError &e) {
        mensagem = QStringLiteral("AtualizarDadosVendaCFe erro => ") + e.message();
    } catch (const std::exception &e) {
        mensagem = QStringLiteral("AtualizarDadosVendaCFe erro => ") + QString::fromUtf8(e.what());
    }
    return false;
}

// Records an authorised document in two parts of different weight: the key and situation must be
// written, and failing that raises NaoGravada, while a problem with the item data only leaves a
// text in mensagem. It raises rather than answering false so that emitir can tell this case from a
// refusal and keep the pending key.
void GerarNFCe::gravarEmissao(const QString &Chave, const QString &xml, const QString &serie, int numNFCe,
                              const QDateTime &DataHoraEmissao, bool em_contingencia)
{
    // Owns the document that the pointer below refers to, so it has to live until the recording is
    // over.
    nfe::TDAZuNFe comp;
    const nfe::TNFe *documento = nullptr;
    QString erroDados;
    try {
        nfe::NotaFiscal &nota = comp.NotasFiscais().Add();
        nota.LerXML(xml);
        documento = &nota.NFe();
    } catch (const std::exception &e) {
        // An unreadable XML does not stop the recording: documento stays null, an empty function
        // is passed for the item data, and the key is still written to the sale.
        erroDados = QStringLiteral("AtualizarDadosVendaCFe erro => ") + QString::fromUtf8(e.what());
    }
    try {
        const QString erro = GravarDocumentoNaVenda(
            m_c, [&] { gravarSituacao(Chave, QString(), serie, numNFCe, DataHoraEmissao, em_contingencia); },
            documento ? std::function<void()>([&] { gravarDadosVenda(*documento); }) : std::function<void()>(),
            QStringLiteral("AtualizarDadosVendaCFe erro => "));
        // Without a document, the reading error caught above is kept instead of being overwritten
        // by the recording's answer.
        if (documento)
            erroDados = erro;
    } catch (const DocumentoNaoGravado &e) {
        throw FalhaNFCe(FalhaNFCe::NaoGravada,
                        QStringLiteral("A NFC-e %1 foi autorizada, mas não foi possível gravá-la na venda: %2").arg(Chave, e.motivo));
    }
    // Assigned even when empty, so after a clean recording mensagem holds no text left from an
    // earlier step.
    mensagem = erroDados;
}

void GerarNFCe::ligarStatus(AutorizarNFCe &s)
{
    ligaStatusJanela(s.FDAZuNFe(), true);
}

// Searches NFCe/NFCeVenda and all folders below it for the signed file named after the key and
// takes the first match. An empty answer means there is none, and Resolver then cannot query or
// resend.
QString GerarNFCe::arquivoAssinado(const QString &chavePendente) const
{
    QDirIterator it(core::appDir() + QStringLiteral("/NFCe/NFCeVenda"), {chavePendente + QStringLiteral("-nfe.xml")},
                    QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// An empty key is stored as null, which Autorizar reads as nothing pending.
void GerarNFCe::gravarPendente(const QString &chavePendente)
{
    m_c.exec(QStringLiteral("update venda set nfce_chave_pendente = :CHAVE where ven_001 = :VENDA and emp_001 = :EMPRESA"),
             core::Params{{QStringLiteral("CHAVE"), chavePendente.isEmpty() ? QVariant() : QVariant(chavePendente)},
              {QStringLiteral("VENDA"), id_venda},
              {QStringLiteral("EMPRESA"), id_empresa}});
}

// Shared last stretch of a new issue, a resend and a reissue: series and number must already be in
// s. It hangs two callbacks on the transmission, one before sending and one after authorisation,
// and decides on failure whether the pending key stays. A result of true may still come with a
// recording error in mensagem.
bool GerarNFCe::emitir(AutorizarNFCe &s, bool em_contingencia)
{
    ligarStatus(s);
    // The key must be on the sale before the document leaves: if the machine stops while waiting
    // for the answer, the next Autorizar finds it and goes to Resolver instead of issuing a second
    // document.
    s.antesDeEnviar = [this](const QString &k) {
        chave = k;
        gravarPendente(k);
    };
    // The document on the sale before anything else; a classification refused is the message of the issue.
    QString erroGravacao;
    // Captures the local erroGravacao by reference, so this callback is valid only while emitir is
    // running. It also reads the first document of s, which must still be loaded when it is
    // called.
    s.aoEmitir = [this, &s, em_contingencia, &erroGravacao](const QString &k, const QString &xml) {
        chave = k;
        gravarEmissao(k, xml, QString::number(s.serie_nfce), s.numero_nfce,
                      momentoDaEmissao(s.FDAZuNFe().NotasFiscais()[0].NFe()), em_contingencia);
        // Saved apart because mensagem is also handed to transmitir, which may write its own text
        // there after this callback. The saved error is put back once the transmission returns.
        erroGravacao = mensagem;
    };
    mensagem.clear();
    QString xml;
    QString k;
    try {
        const bool ok = s.transmitir(codigoRet, mensagem, k, xml, em_contingencia);
        if (!erroGravacao.isEmpty())
            mensagem = erroGravacao;
        return ok;
    } catch (const FalhaNFCe &f) {
        // Refused, or nothing left this machine: the pending key goes; unknown, or authorised and not written:
        // it stays for the resolution (and stays too when it cannot be cleared: resolving it finds the refusal).
        if (f.tipo != FalhaNFCe::Desconhecido && f.tipo != FalhaNFCe::NaoGravada && !chave.isEmpty()) {
            try {
                // A failure to clear is swallowed so that the caller receives the original
                // refusal, rethrown below, and not a database error.
                core::transacaoFechamento(m_c, [&] { gravarPendente(QString()); }, true);
            } catch (...) {
            }
        }
        throw;
    }
}

// Entry for issuing a sale. The order matters: an existing document refuses, a pending key is
// resolved first, then the sale is read and checked, and the number is drawn last, so that a sale
// that cannot be issued does not use one up.
bool GerarNFCe::Autorizar(int venda, int empresa, bool em_contingencia)
{
    id_venda = venda;
    id_empresa = empresa;
    chave.clear();
    core::Result v = m_c.exec(QStringLiteral("select coalesce(ven_038, '') as chave, coalesce(ven_034, '') as canc, "
                                             "coalesce(nfce_chave_pendente, '') as pendente "
                                             "from venda where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                              ParamsVenda(id_venda, id_empresa));
    if (v.isEmpty())
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada.").arg(id_venda).toStdString());
    const QString atual = v.field(0, 0).asString().trimmed();
    // A stored key blocks the issue only while no cancellation is stored beside it.
    if (!atual.isEmpty() && v.field(0, 1).asString().trimmed().isEmpty())
        throw FalhaNFCe(FalhaNFCe::Recusa,
                        QStringLiteral("A venda %1 já possui documento fiscal autorizado (chave %2).").arg(id_venda).arg(atual));
    const QString pendente = v.field(0, 2).asString().trimmed();
    // The pending document's outcome is unknown, and issuing another now could leave the sale with
    // two authorised ones. On this path em_contingencia has no effect.
    if (!pendente.isEmpty())
        return Resolver(venda, empresa, pendente);

    AutorizarNFCe s;
    montar(s);
    exigePagamentos(s);
    const QString serieTexto = ch::CODSERIENFCE.ler().trimmed();
    bool ok = false;
    const int serie = serieTexto.toInt(&ok);
    // An empty or non-numeric series setting stops here, before the counter is touched.
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("A série da NFC-e deste terminal (\"%1\") não é válida.").arg(serieTexto).toStdString());
    s.serie_nfce = serie;
    s.numero_nfce = reservarNumero(serie);
    return emitir(s, em_contingencia);
}

// Settles a document that was sent without a known outcome by asking the authority about its key.
// If it is authorised, it is recorded; if it is not there, the same signed file is sent again; any
// other answer raises Desconhecido and leaves the pending key for a later try.
bool GerarNFCe::Resolver(int venda, int empresa, const QString &chavePendente)
{
    id_venda = venda;
    id_empresa = empresa;
    chave = chavePendente;
    const QString arquivo = arquivoAssinado(chavePendente);
    AutorizarNFCe s;
    // Needed even when nothing is sent again, because recording the document uses the closing id
    // and the rows this collects.
    montar(s);
    ligarStatus(s);
    TNFCe &c = s.FDAZuNFe();
    if (arquivo.isEmpty() || !c.NotasFiscais().LoadFromFile(arquivo))
        throw FalhaNFCe(FalhaNFCe::Desconhecido,
                        QStringLiteral("O documento pendente %1 não foi encontrado para consulta.").arg(chavePendente));
    int cStat = 0;
    QString texto;
    try {
        executaForaDaJanela([&] { c.Consultar(); });
    } catch (const std::exception &e) {
        // The exception does not decide the outcome, since a query may raise and still bring a
        // status. Its text is kept only as the message for the undecided case below.
        texto = QString::fromUtf8(e.what());
    }
    cStat = c.WebServices().Consulta().cStat();
    if (cStat == 100 || cStat == 150) {
        nfe::NotaFiscal &nota = c.NotasFiscais()[0];
        const QString xml = nota.GerarXML();
        const nfe::TNFe &n = nota.NFe();
        // Series, number and issue moment come from the signed file and not from the terminal
        // settings, which may have changed since. They are copied before Clear, after which nota
        // and n must not be used.
        const int serie = n.Ide.serie, numero = n.Ide.nNF;
        const QDateTime emitida = momentoDaEmissao(n);
        c.NotasFiscais().Clear();
        gravarEmissao(chavePendente, xml, QString::number(serie), numero, emitida, false);
        return true;
    }
    if (cStat != 217) {
        if (texto.isEmpty())
            texto = c.WebServices().Consulta().XMotivo();
        throw FalhaNFCe(FalhaNFCe::Desconhecido, texto);
    }
    // Not at the authority: the same signed document goes again.
    c.NotasFiscais().Clear();
    {
        // A separate reader, so that the collection of s stays empty for the resend. The number
        // and series set here are the ones aoEmitir writes to the sale, and they must be those of
        // the signed document.
        nfe::TDAZuNFe leitor;
        leitor.NotasFiscais().LoadFromFile(arquivo);
        const nfe::TNFe &n = leitor.NotasFiscais()[0].NFe();
        s.serie_nfce = n.Ide.serie;
        s.numero_nfce = n.Ide.nNF;
    }
    s.arquivoAssinado = arquivo;
    return emitir(s, false);
}

bool GerarNFCe::contingenciaAutorizada(const QString &caminho)
{
    // Authorised whatever the write does; the file goes only once the sale says so.
    try {
        // Setting nfce_contingencia_enviada also changes where Imprimir looks for the file: from
        // then on it uses the normal folder, not the offline one deleted below.
        m_c.exec(QStringLiteral("update venda set nfce_contingencia_enviada = true, status_nfce = 'EN' "
                                "where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                 ParamsVenda(id_venda, id_empresa));
    } catch (const core::DbError &e) {
        mensagem = QStringLiteral("AtualizarSituacaoCFe erro => ") + e.message();
        // Returning before the removal keeps the offline file, so the operation can be repeated
        // for this sale; the reason goes out in mensagem.
        return true;
    }
    QFile::remove(caminho);
    return true;
}

// Besides finding the path, sets the ids that contingenciaAutorizada uses and clears mensagem, so
// both offline operations must call it before anything else.
QString GerarNFCe::arquivoContingencia(int venda, int empresa, TNFCe &c)
{
    id_venda = venda;
    id_empresa = empresa;
    mensagem.clear();
    return arquivoDocumento(c.path_contingencia, lerDocumentoVenda(m_c, venda, empresa));
}

bool GerarNFCe::TransmitirContingencia(int venda, int empresa)
{
    TransmitirContingenciaNFCe op;
    const QString caminho = arquivoContingencia(venda, empresa, op.FDAZuNFe);
    // The short circuit matters: the sale is marked and the offline file removed only after a
    // successful transmission. Consultar follows the same pattern, so a query alone can also
    // settle an offline document.
    return op.transmitir(caminho, codigoRet, mensagem) && contingenciaAutorizada(caminho);
}

bool GerarNFCe::Consultar(int venda, int empresa)
{
    ConsultarNFCe op;
    const QString caminho = arquivoContingencia(venda, empresa, op.FDAZuNFe);
    return op.Consultar(caminho, codigoRet, mensagem) && contingenciaAutorizada(caminho);
}

// Cancels at the authority and stores the protocol through the callback. A cancellation accepted
// there but not written to the sale still answers true, with the recording error in mensagem and
// the protocol in chaveCancelamento.
bool GerarNFCe::Cancelar(int venda, int empresa, const QString &justificativa)
{
    id_venda = venda;
    id_empresa = empresa;
    mensagem.clear();
    chaveCancelamento.clear();
    CancelarNFCe op;
    const QString caminho =
        arquivoDocumento(op.FDAZuNFe.Configuracoes().Arquivos().PathNFe, lerDocumentoVenda(m_c, venda, empresa));
    QString protocolo;
    QString erroGravacao;
    const bool ok = op.transmitir(caminho, justificativa, codigoRet, mensagem, protocolo, [&](const QString &prot) {
        chaveCancelamento = prot;
        // AtualizarSituacaoNFCe reports through the same mensagem that was handed to transmitir.
        // The text is set aside, the recording error caught on its own, and the text put back so
        // the transmission's message is not lost.
        QString antes = mensagem;
        mensagem.clear();
        AtualizarSituacaoNFCe(QString(), prot, QString(), 0, QDateTime(), false);
        erroGravacao = mensagem;
        mensagem = antes;
    });
    if (ok && !erroGravacao.isEmpty())
        mensagem = erroGravacao;
    return ok;
}

bool GerarNFCe::Imprimir(int venda, int empresa, bool imprimir_pdf, const QString &caminho_pdf)
{
    id_venda = venda;
    id_empresa = empresa;
    mensagem.clear();
    ImprimirNFCe op;
    const DocumentoVendaNFCe doc = lerDocumentoVenda(m_c, venda, empresa);
    // A document issued offline and not yet sent is in the offline folder; in all other cases the
    // file is looked for in the normal one.
    const QString pasta = doc.nfce_contingencia && !doc.nfce_contingencia_enviada
                              ? op.FDAZuNFe.path_contingencia
                              : op.FDAZuNFe.Configuracoes().Arquivos().PathNFe;
    return op.Imprimir(arquivoDocumento(pasta, doc), codigoRet, mensagem, imprimir_pdf, caminho_pdf);
}

// Voids a range of numbers and keeps a row of it. It belongs to no sale: the company is the one in
// core::RecProj(), not id_empresa. Any failure answers false with codigoRet -1 and the text in
// mensagem.
bool GerarNFCe::Inutilizar(const QString &justificativa, int ano, int modelo, int serie, int numero_inicial,
                           int numero_final)
{
    mensagem.clear();
    try {
        InutilizarNFCe op;
        core::Result e = m_c.exec(QStringLiteral("select emp_004 from empresas where emp_001 = :EMPRESA"),
                                  core::Params{{QStringLiteral("EMPRESA"), core::RecProj().iEmp}});
        const QString cnpj = e.isEmpty() ? QString() : e.field(0, 0).asString();
        // A reference to the answer held by op, read only after the request. That is how guarda
        // finds the protocol and date, and how the catch below can examine the status after an
        // exception.
        const nfe::TNFeInutilizacao &resposta = op.FDAZuNFe.WebServices().Inutilizacao();
        // The range voided at the authority, once: a second answer for it (563) is the same range.
        auto guarda = [&] {
            const QDateTime momento = resposta.dhRecbto().isValid() ? resposta.dhRecbto().toLocalTime() : QDateTime();
            const QString protocolo = resposta.Protocolo();
            // A range already stored is left as it is, so repeating the request adds no second
            // row. A missing protocol is stored as null, and a missing date gives way to the
            // database's local time.
            m_c.exec(QStringLiteral("insert into nfe_inutilizacao (id_empresa, modelo, serie, numero_inicial, "
                                    "numero_final, ano, justificativa, protocolo, data_inutilizacao) values (:emp, "
                                    ":modelo, :serie, :inicial, :final, :ano, :just, :prot, "
                                    "coalesce(cast(:momento as timestamp), localtimestamp)) on conflict (id_empresa, "
                                    "modelo, serie, numero_inicial, numero_final) do nothing"),
                     core::Params{{QStringLiteral("emp"), core::RecProj().iEmp},
                                  {QStringLiteral("modelo"), modelo},
                                  {QStringLiteral("serie"), serie},
                                  {QStringLiteral("inicial"), numero_inicial},
                                  {QStringLiteral("final"), numero_final},
                                  {QStringLiteral("ano"), ano},
                                  {QStringLiteral("just"), justificativa.trimmed().left(255)},
                                  {QStringLiteral("prot"), protocolo.isEmpty() ? QVariant() : QVariant(protocolo)},
                                  {QStringLiteral("momento"), momento.isValid() ? QVariant(momento) : QVariant()}});
        };
        try {
            op.Inutilizar(cnpj, justificativa, ano, modelo, serie, numero_inicial, numero_final);
        } catch (...) {
            if (resposta.cStat() == 563)
                guarda();
            // Even with the range stored, status 563 goes on as an error, so the caller gets false
            // and the authority's text.
            throw;
        }
        guarda();
        return true;
    } catch (const core::DbError &e) {
        codigoRet = -1;
        mensagem = e.message();
    } catch (const std::exception &e) {
        codigoRet = -1;
        mensagem = QString::fromUtf8(e.what());
    }
    return false;
}

// Rebuilds the XML of a document already issued, from the sale and the number, series and numeric
// code given. No number is drawn. False means it could not be recovered; true may come with an
// error in mensagem if writing to the sale failed.
bool GerarNFCe::RecuperarXml(int venda, int empresa, int numero, const QString &serie, const QString &codigoNumerico)
{
    id_venda = venda;
    id_empresa = empresa;
    chave.clear();
    mensagem.clear();
    AutorizarNFCe s;
    montar(s);
    ligarStatus(s);
    bool ok = false;
    s.numero_nfce = numero;
    s.serie_nfce = serie.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("A série \"%1\" da NFC-e não é válida.").arg(serie).toStdString());
    s.codigoNumerico = codigoNumerico.trimmed().toInt();
    // Uses the issue moment stored on the sale, because the rebuilt document has to carry the
    // original one and not the present time.
    s.dataEmi = lerDocumentoVenda(m_c, venda, empresa).DataHoraEmissao;
    QString xml, k;
    QDateTime emitida;
    if (!s.recuperar(codigoRet, mensagem, k, xml, emitida))
        return false;
    chave = k;
    mensagem.clear();
    // Kept as the clock of this machine, as the issue keeps it.
    AtualizarSituacaoNFCe(k, QStringLiteral("R"), serie.trimmed(), numero, emitida.toLocalTime(), false);
    const QString erroSituacao = mensagem;
    AtualizarDadosVendaNFCe(xml);
    // Both updates share mensagem. An error from the item data, the later one, is what remains;
    // otherwise the error saved from the first update is reported.
    if (mensagem.isEmpty())
        mensagem = erroSituacao;
    return true;
}

// Issues again under a number and series chosen by the caller, without touching the counter.
// Unlike Autorizar it does not look at the key, cancellation or pending key stored on the sale, so
// the caller must have settled those first. The last parameter is ignored.
bool GerarNFCe::regerarNFce(int numero, const QString &serieNfce, int venda, int empresa, bool em_contingencia, bool)
{
    id_venda = venda;
    id_empresa = empresa;
    chave.clear();
    AutorizarNFCe s;
    montar(s);
    exigePagamentos(s);
    bool ok = false;
    s.serie_nfce = serieNfce.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("A série \"%1\" da NFC-e não é válida.").arg(serieNfce).toStdString());
    s.numero_nfce = numero;
    return emitir(s, em_contingencia);
}

} // namespace fiscal
