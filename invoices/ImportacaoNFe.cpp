/*
 * Turns a supplier's parsed NFe into an incoming invoice in the database. CarregarNFe copies the
 * file into a NotaImportacao, the working record that the other steps read and update. The
 * supplier is matched before the products, because the supplier's own product codes can only be
 * looked up once its internal id is known. Whatever stays unmatched is registered by the Importa
 * functions, and a new match puts the new ids into the record. GravaNotaImportada comes last: it
 * needs those ids, and writes and posts the invoice in one transaction.
 */
#include "invoices/ImportacaoNFe.h"

#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "dfe_base/dznConversao.h"
#include "invoices/LancamentoNotaEntrada.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFe.h"
#include "platform/TextoUtil.h"

#include <stdexcept>

namespace invoices {

using namespace core;

namespace {

// An absent value is bound as SQL null, not as 0, so that a missing id does not look like a
// reference to row 0.
QVariant opcional(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// Blank text from the file is stored as null, so blank and missing look the same in the tables.
QVariant texto(const QString &t)
{
    return t.isEmpty() ? QVariant() : QVariant(t);
}

QVariant moeda(Currency c)
{
    return QVariant::fromValue(c);
}

} // namespace

// Turns the supplier's CFOP into the one the product will be sold with here. The comparison is
// exact, and a code outside the lists, a blank one included, gives "5102". For example, "5403"
// becomes "5405", while "1102" becomes "5102".
QString cfopVenda(const QString &cfop)
{
    if (cfop == QLatin1String("5102"))
        return QStringLiteral("5102");
    if (cfop == QLatin1String("5405") || cfop == QLatin1String("5403") || cfop == QLatin1String("6102")
        || cfop == QLatin1String("6403"))
        return QStringLiteral("5405");
    return QStringLiteral("5102");
}

// Needs no database: internal ids and match flags stay at their defaults until the Verifica
// functions run. It throws std::runtime_error on an item total that does not fit or on a malformed
// ECF number, and nota is then left partly filled, since it is written as the file is read.
void CarregarNFe(const nfe::TNFe &n, NotaImportacao &nota)
{
    using namespace nfe;
    // Starts from an empty record, so that items, documents, instalments and matches of a file
    // loaded earlier do not mix with this one.
    nota = NotaImportacao();
    nota.carregada = true;
    CabecalhoImportacao &h = nota.cab;
    h.numero = n.Ide.nNF;
    h.serie = n.Ide.serie;
    // The Id attribute of an NFe is the prefix "NFe" followed by the 44-digit access key; the
    // prefix is skipped.
    h.chave_autorizacao = n.infNFe.ID.mid(3, 44);
    h.natureza_operacao = n.Ide.natOp;
    h.data_emissao = n.Ide.dEmi;
    // The header takes the first item's CFOP as the supplier wrote it, without cfopVenda. This is
    // the code GravaNotaImportada later requires in the CFOP table. A file without items leaves it
    // blank.
    if (n.Det.Count() > 0)
        h.cfop = n.Det[0].Prod.CFOP;
    const TICMSTot &t = n.Total.ICMSTot;
    h.valor_base_icms = t.vBC;
    h.valor_icms = t.vICMS;
    h.valor_base_icms_sub = t.vBCST;
    h.valor_icms_sub = t.vST;
    h.valor_produtos = t.vProd;
    h.valor_frete = t.vFrete;
    h.valor_seguro = t.vSeg;
    h.valor_desconto = t.vDesc;
    h.valor_ipi = t.vIPI;
    h.valor_pis = t.vPIS;
    h.valor_cofins = t.vCOFINS;
    h.valor_despesas = t.vOutro;
    h.valor_total = t.vNF;
    h.info_complementar = n.InfAdic.infCpl;
    h.fornecedor_cnpj = n.Emit.CNPJCPF;
    h.fornecedor_razao = n.Emit.xNome;
    h.fornecedor_nome_fantasia = n.Emit.xFant;
    h.fornecedor_ie = n.Emit.IE;
    const TenderEmit &e = n.Emit.EnderEmit;
    h.fornecedor_telefone = e.fone;
    // Postal codes keep their leading zeros.
    h.fornecedor_cep = e.CEP > 0 ? QStringLiteral("%1").arg(e.CEP, 8, 10, QLatin1Char('0')) : QString();
    h.fornecedor_logradouro = e.xLgr;
    h.fornecedor_end_numero = e.nro;
    h.fornecedor_end_complemento = e.xCpl;
    h.fornecedor_bairro = e.xBairro;
    h.fornecedor_cod_ibge = e.cMun;
    h.fornecedor_cidade = e.xMun;
    h.fornecedor_uf = e.UF;
    const TTransporta &tr = n.Transp.Transporta;
    // Without a document number the carrier's other data is ignored, so later steps neither look
    // for a carrier nor register one.
    if (!tr.CNPJCPF.isEmpty()) {
        h.transportador_cnpj = tr.CNPJCPF;
        h.transportador_razao = tr.xNome;
        h.transportador_ie = tr.IE;
        h.transportador_endereco = tr.xEnder;
        h.transportador_cidade = tr.xMun;
        h.transportador_uf = tr.UF;
    }
    // Only the first volume group is kept. Without one, the optional quantity and weights remain
    // unset and are stored as null.
    if (n.Transp.Vol.Count() > 0) {
        const TVolCollectionItem &v = n.Transp.Vol[0];
        h.transp_quantidade_volumes = v.qVol;
        h.transp_especie = v.esp;
        h.transp_marca = v.marca;
        h.transp_numero_volumes = v.nVol;
        h.transp_peso_liquido = toQuantity(v.pesoL);
        h.transp_peso_bruto = toQuantity(v.pesoB);
    }
    // Goes through the text code used in the NFe layout instead of the enum's position, so the
    // stored number is the layout's own.
    h.transp_modalidade = modFreteToStr(n.Transp.modFrete).toInt();
    h.numero_fatura = n.Cobr.Fat.nFat;
    h.tipo_pagamento = int(n.Ide.indPag);

    // The supplier's tax regime decides which ICMS code an item carries: CST under the normal
    // regime, CSOSN otherwise. The code not chosen is left untouched.
    const bool regimeNormal = n.Emit.CRT == TdznCRT::crtRegimeNormal;
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TDetCollectionItem &d = n.Det[i];
        const TProd &p = d.Prod;
        ItemImportacao it;
        it.item = p.nItem;
        it.codigo = p.cProd;
        it.codigo_ean = p.cEAN;
        it.descricao = p.xProd;
        it.ncm = p.NCM;
        it.cfop = cfopVenda(p.CFOP);
        // Units are cut to three characters, so "CAIXA" becomes "CAI". trataUnidade later searches
        // and registers this shortened form.
        it.unidade = p.uCom.left(3);
        it.quantidade = toQuantity(p.qCom);
        // A unit price for which the conversion yields no value becomes zero. The margin functions
        // and custoUnitario work with a zero price as well.
        it.valor_unitario = p.vUnCom.paraCurrency().value_or(Currency());
        // Amounts of the supplier's file: a total past what an amount holds refuses the file.
        const std::optional<Currency> semDesconto = p.vProd.checkedSub(p.vDesc);
        const std::optional<Currency> total = semDesconto ? semDesconto->checkedAdd(p.vOutro) : std::nullopt;
        // Either step may overflow, and an empty optional from the subtraction carries through to
        // this single test. In the normal case 100.00 less a discount of 10.00 plus 5.00 of other
        // charges gives 95.00; freight and insurance are kept apart and do not enter. The message
        // gives both the position in the list and the file's nItem, as the two may differ.
        if (!total)
            throw std::runtime_error(QStringLiteral("O item %1 da nota (nItem %2) traz vProd - vDesc + vOutro acima do maior "
                                                    "valor que o sistema guarda.")
                                         .arg(i + 1)
                                         .arg(p.nItem)
                                         .toStdString());
        it.valor_total = *total;
        it.valor_desconto = p.vDesc;
        it.valor_despesas = p.vOutro;
        it.valor_frete = p.vFrete;
        it.valor_seguro = p.vSeg;
        it.cest = p.CEST;
        it.complemento_descricao = d.infAdProd;
        const TICMS &icms = d.Imposto.ICMS;
        it.icms_origem = dfe::OrigToStr(icms.orig).toInt();
        if (regimeNormal) {
            using C = dfe::TdznCSTIcms;
            // Only the codes listed here are converted to their number; a CST outside the list is
            // stored as 0. A CST added to the library therefore has to be added here too before it
            // is kept.
            static const QList<C> proprios{C::cst10, C::cst20, C::cst30, C::cst40, C::cst41, C::cst45, C::cst50,
                                           C::cst51, C::cst60, C::cst70, C::cst80, C::cst81, C::cst90};
            it.cst_icms = proprios.contains(icms.CST) ? dfe::CSTICMSToStr(icms.CST).toInt() : 0;
        } else {
            // An item without a CSOSN gets 101, so under this branch the field is filled either
            // way.
            it.csosn = icms.CSOSN == dfe::TdznCSOSNIcms::csosnVazio ? 101 : dfe::CSOSNIcmsToStr(icms.CSOSN).toInt();
        }
        it.valor_base_icms = icms.vBC;
        it.icms_aliq = icms.pICMS;
        it.valor_icms = icms.vICMS;
        it.icms_aliq_reducao = icms.pRedBC;
        it.mvast = icms.pMVAST;
        it.valor_base_icms_sub = icms.vBCST;
        it.icms_aliq_sub = icms.pICMSST;
        it.valor_icms_sub = icms.vICMSST;
        it.cst_pis = dfe::CSTPISToStr(d.Imposto.PIS.CST).toInt();
        it.valor_base_pis_cofins = d.Imposto.PIS.vBC;
        it.pis_aliq = d.Imposto.PIS.pPIS;
        it.valor_pis = d.Imposto.PIS.vPIS;
        it.cst_cofins = dfe::CSTCOFINSToStr(d.Imposto.COFINS.CST).toInt();
        it.cofins_aliq = d.Imposto.COFINS.pCOFINS;
        it.valor_cofins = d.Imposto.COFINS.vCOFINS;
        it.valor_base_ipi = d.Imposto.IPI.vBC;
        it.ipi_aliq = d.Imposto.IPI.pIPI;
        it.valor_ipi = d.Imposto.IPI.vIPI;
        // The factor starts equal to the quantity, and aplicaFatorConversao takes that same value
        // as no conversion asked for.
        it.FatorConversao = it.quantidade;
        // Until a margin is applied the item sells at cost. aplicaMargem and aplicaValorVenda move
        // this price and the margin together.
        it.valor_venda = it.valor_unitario;
        nota.itens << it;
    }
    // A referenced document is kept as an NFe when it has a key, or else as a fiscal coupon when
    // both the ECF number and the coupon number are present. Other kinds of reference are passed
    // over without an error.
    for (int i = 0; i < n.Ide.NFref.Count(); ++i) {
        const TNFrefCollectionItem &r = n.Ide.NFref[i];
        DocRefImportacao doc;
        if (!r.refNFe.trimmed().isEmpty()) {
            doc.tipo_doc = QStringLiteral("NFE");
            doc.chave_nfe = r.refNFe;
        } else if (!r.RefECF.nECF.isEmpty() && !r.RefECF.nCOO.isEmpty()) {
            bool ok1 = false, ok2 = false;
            doc.tipo_doc = QStringLiteral("ECF");
            doc.numero_ecf = r.RefECF.nECF.toInt(&ok1);
            doc.numero_cupom_ecf = r.RefECF.nCOO.toInt(&ok2);
            // Both numbers are converted before the test, so the message can quote the one that
            // failed. When both are malformed it quotes the ECF number. An "A12" in either place
            // stops the whole load.
            if (!ok1 || !ok2)
                throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value")
                                             .arg(ok1 ? r.RefECF.nCOO : r.RefECF.nECF)
                                             .toStdString());
        } else {
            continue;
        }
        nota.docs << doc;
    }
    for (int i = 0; i < n.Cobr.Dup.Count(); ++i) {
        const TDupCollectionItem &d = n.Cobr.Dup[i];
        // Only the calendar date of the due date is kept.
        nota.duplicatas << DuplicataImportacao{d.nDup, d.dVenc.date(), d.vDup};
    }
}

// Both ids are assigned whatever the result, so a match from an earlier call is cleared when the
// register no longer has it. That makes it suitable for calling again after
// ImportaFornecedorTransportador, which is how the new ids get into nota. Carriers are looked up
// in the same table as suppliers.
void VerificaFornecedorTransportador(Connection &c, int id_empresa, NotaImportacao &nota)
{
    auto busca = [&](const QString &cnpj) -> std::optional<int> {
        // A file without a carrier has a blank CNPJ here; searching for it could match a register
        // that was saved without one.
        if (cnpj.isEmpty())
            return std::nullopt;
        // The comparison is exact and limited to the company. If the same CNPJ is registered
        // twice, the lowest id wins, so repeated calls agree.
        const Result r = c.exec(QStringLiteral("select id_fornecedor from fornecedor where id_empresa = :emp and cnpj = :cnpj "
                                               "order by id_fornecedor limit 1"),
                                Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cnpj"), cnpj}});
        if (r.isEmpty())
            return std::nullopt;
        return r.field(0, 0).asInt();
    };
    nota.cab.id_fornecedor_interno = busca(nota.cab.fornecedor_cnpj);
    nota.cab.id_transportador_interno = busca(nota.cab.transportador_cnpj);
}

// The length is measured on the text as it came, separators included: a 13-digit code written with
// hyphens is already too long, and so is a 14-digit one. "SEM GTIN" has exactly 8 characters, so
// the length test lets it through and the decision falls to validaGTIN.
bool eanValidoParaBusca(const QString &ean)
{
    if (ean.size() < 8 || ean.size() > 13)
        return false;
    QString limpo = ean;
    limpo.remove(QLatin1Char('.')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    return platform::validaGTIN(limpo);
}

// Resolves the reference code already in cod_ref_interno to the company's register and fills id,
// description and match flag from it. The code may come from VerificaProdutos or be set by another
// caller beforehand. A blank or unknown code wipes the whole match, the code itself included, but
// leaves prices and margin alone. With semMargem the item keeps the sale price it has.
void buscaCodigoInterno(Connection &c, int id_empresa, ItemImportacao &it, bool semMargem)
{
    // The four fields are cleared together so that the flag and the id cannot disagree:
    // flag_encontrado is set only where id_produto_interno is filled.
    auto limpa = [&it] {
        it.cod_ref_interno.clear();
        it.descricao_interna.clear();
        it.id_produto_interno.reset();
        it.flag_encontrado = false;
    };
    if (it.cod_ref_interno.isEmpty()) {
        limpa();
        return;
    }
    const Params p{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cod"), it.cod_ref_interno}};
    // Type "C" items live in composicao and the others in materiais. The same test recurs
    // throughout this code, and id_produto_interno has to be read together with tipo_item to know
    // which table it points to.
    const bool ingrediente = it.tipo_item == QLatin1String("C");
    // Both queries return the same three columns, so the code below need not know which ran. An
    // ingredient has no stored margin and reports 0, and a product's null margin counts as 0 too.
    // With a repeated reference the lowest id is used.
    const Result r = ingrediente
                         ? c.exec(QStringLiteral("select id_composicao, descricao, 0::numeric from composicao "
                                                 "where id_empresa = :emp and codigo_ref = :cod order by id_composicao limit 1"),
                                  p)
                         : c.exec(QStringLiteral("select mat_001, mat_003, coalesce(mat_018, 0)::numeric(18,4) from materiais "
                                                 "where emp_001 = :emp and mat_004 = :cod order by mat_001 limit 1"),
                                  p);
    if (r.isEmpty()) {
        limpa();
        return;
    }
    it.id_produto_interno = r.field(0, 0).asInt();
    it.descricao_interna = r.field(0, 1).asString();
    it.flag_encontrado = true;
    // The register's margin is applied to this invoice's unit price, so the suggested sale price
    // follows the new cost. A negative stored margin is refused by aplicaMargem, and the item then
    // keeps its margin and price.
    if (!semMargem)
        aplicaMargem(it, r.field(0, 2).asCurrency());
}

// Looks for each item in two ways: by barcode, when it passes eanValidoParaBusca, and failing that
// by the code this supplier uses for it. Either way yields only a reference code, which
// buscaCodigoInterno then resolves. With manter, items already matched stay as they are, including
// choices made by hand; without it each item is matched afresh and may lose its earlier match.
void VerificaProdutos(Connection &c, int id_empresa, NotaImportacao &nota, bool manter)
{
    const std::optional<int> forn = nota.cab.id_fornecedor_interno;
    for (ItemImportacao &it : nota.itens) {
        const bool ingrediente = it.tipo_item == QLatin1String("C");
        std::optional<QString> candidato;
        if (eanValidoParaBusca(it.codigo_ean)) {
            const Params p{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("ean"), it.codigo_ean}};
            const Result r = ingrediente
                                 ? c.exec(QStringLiteral("select codigo_ref from composicao where id_empresa = :emp "
                                                         "and codigo_ref = :ean order by id_composicao limit 1"),
                                          p)
                                 : c.exec(QStringLiteral("select mat_004 from materiais where emp_001 = :emp "
                                                         "and mat_004 = :ean order by mat_001 limit 1"),
                                          p);
            if (!r.isEmpty())
                candidato = r.field(0, 0).asString();
        }
        // Supplier codes mean something only together with their supplier, so an unregistered
        // supplier rules this search out. That is why VerificaFornecedorTransportador has to run
        // first.
        if (!candidato && forn) {
            const Params p{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("forn"), *forn},
                           {QStringLiteral("cod"), it.codigo}};
            const Result r =
                ingrediente
                    ? c.exec(QStringLiteral("select co.codigo_ref from composicao_fornecedor l join composicao co "
                                            "on co.id_composicao = l.id_composicao and co.id_empresa = l.id_empresa "
                                            "where l.id_empresa = :emp and l.id_fornecedor = :forn "
                                            "and l.codigo_fornecedor = :cod order by co.id_composicao limit 1"),
                             p)
                    : c.exec(QStringLiteral("select m.mat_004 from materiais_fornecedor l join materiais m "
                                            "on m.mat_001 = l.id_material and m.emp_001 = l.id_empresa "
                                            "where l.id_empresa = :emp and l.id_fornecedor = :forn "
                                            "and l.codigo_fornecedor = :cod order by m.mat_001 limit 1"),
                             p);
            if (!r.isEmpty())
                candidato = r.field(0, 0).asString();
        }
        // Skipping here protects the item's margin and sale price as well, since
        // buscaCodigoInterno would apply the register's margin again.
        if (manter && it.flag_encontrado)
            continue;
        // No candidate becomes a blank code, which makes buscaCodigoInterno clear the match. A
        // register whose own reference is blank ends the same way.
        it.cod_ref_interno = candidato.value_or(QString());
        buscaCodigoInterno(c, id_empresa, it);
    }
}

// Matches again before answering, so it changes nota and the result reflects the registers as they
// are now. Items already matched are kept. Calling it after ImportaFornecedorTransportador brings
// the new ids into nota.
Pendencias CadastrosPendentes(Connection &c, int id_empresa, NotaImportacao &nota)
{
    VerificaFornecedorTransportador(c, id_empresa, nota);
    VerificaProdutos(c, id_empresa, nota, true);
    Pendencias p;
    p.fornecedor = !nota.cab.id_fornecedor_interno;
    // A carrier is pending only if the file names one, whereas the supplier is pending whenever it
    // has no internal id.
    p.transportador = !nota.cab.transportador_cnpj.isEmpty() && !nota.cab.id_transportador_interno;
    // One unmatched item is enough to mark the products as pending, and an invoice without items
    // has none pending.
    for (const ItemImportacao &it : nota.itens)
        p.produtos = p.produtos || !it.flag_encontrado;
    return p;
}

// The margin is a percentage over the unit price: 10.00 with a margin of 30 sells at 13.00. Zero
// is accepted and gives the cost. A negative margin returns false and leaves the item unchanged,
// so the caller can restore what was typed.
bool aplicaMargem(ItemImportacao &it, Currency margem)
{
    if (margem.isNegative())
        return false;
    it.margem = margem;
    it.valor_venda = it.valor_unitario + it.valor_unitario.percent(margem);
    return true;
}

bool aplicaValorVenda(ItemImportacao &it, Currency valor_venda)
{
    if (valor_venda < it.valor_unitario)
        return false;
    it.valor_venda = valor_venda;
    // With no unit value there is no margin to speak of.
    it.margem = it.valor_unitario.isZero()
                    ? Currency()
                    : (valor_venda.div(it.valor_unitario) - Currency::fromInt(1)) * 100;
    return true;
}

// Converts from the supplier's packing to the unit kept in stock. Two boxes at 24.00 with factor
// 12 become 24 units at 2.00, and the product of the two stays 48.00. valor_total, discounts and
// taxes belong to the whole line and are not touched. Each accepted call starts from the current
// values, so a second factor acts on top of the first.
void aplicaFatorConversao(ItemImportacao &it, Quantity fator)
{
    // A zero or negative factor is ignored, which also protects the division below. A factor equal
    // to the quantity is the initial value set by CarregarNFe.
    if (fator == it.quantidade || fator <= Quantity())
        return;
    it.FatorConversao = fator;
    it.valor_unitario = it.valor_unitario.div(toCurrency(fator));
    it.quantidade = it.quantidade.mul(fator);
    // The sale price restarts at the new unit cost. margem is not changed here, so a caller
    // wanting it in the price applies it again with aplicaMargem.
    it.valor_venda = it.valor_unitario;
}

// Gives the cost of one unit, with IPI and ICMS-ST when asked for. Those taxes come for the whole
// line and are divided by the quantity: a price of 10.00, quantity 5, IPI 2.50 and ST 5.00 give
// 10.00 + 0.50 + 1.00 = 11.50. Without the option the unit price is returned unrounded, so a
// caller needing cents has to round it.
Currency custoUnitario(const ItemImportacao &it, bool inserirCustosImpostos)
{
    if (!inserirCustosImpostos)
        return it.valor_unitario;
    // Without a positive quantity the taxes cannot be divided per unit, so they are left out and
    // only the price is rounded.
    if (it.quantidade <= Quantity())
        return it.valor_unitario.round2(RoundMode::HalfEven);
    const Currency q = toCurrency(it.quantidade);
    return (it.valor_unitario + it.valor_ipi.div(q) + it.valor_icms_sub.div(q)).round2(RoundMode::HalfEven);
}

// Registers the supplier and carrier that the matching left without an internal id; with both
// matched it does nothing. The new ids are not put into nota: VerificaFornecedorTransportador has
// to run again before ImportaProdutos or GravaNotaImportada, which read them from there.
void ImportaFornecedorTransportador(Connection &c, const Sessao &s, NotaImportacao &nota, int id_usuario)
{
    const CabecalhoImportacao &h = nota.cab;
    const QString obs = QStringLiteral("Fornecedor cadastrado através de importação de NFe");
    // Supplier and carrier share this insert because both are rows of fornecedor. The callers pass
    // the fields that differ, and the lambda adds id, company, user and note to its own copy. Each
    // statement parameter must come from one of the two sides, so a new column needs both calls
    // changed or a value here.
    auto insere = [&](const Params &p) {
        Params todos = p;
        // The id is drawn at each call, so when both are registered the carrier's is requested
        // after the supplier's row has been inserted.
        todos << qMakePair(QStringLiteral("id"),
                           QVariant(NovoId(c, QStringLiteral("fornecedor"), QStringLiteral("id_fornecedor"), s.iEmp,
                                           QStringLiteral("id_empresa"))))
              << qMakePair(QStringLiteral("emp"), QVariant(s.iEmp)) << qMakePair(QStringLiteral("usu"), QVariant(id_usuario))
              << qMakePair(QStringLiteral("obs"), QVariant(obs));
        c.exec(QStringLiteral(
                   "insert into fornecedor (id_fornecedor, nome_fantasia, id_cidade, razao_social, id_usuario_cadastro, "
                   "id_empresa, endereco_logradouro, endereco_numero, endereco_bairro, endereco_cidade, endereco_uf, "
                   "endereco_cep, id_situacao, endereco_complemento, telefone1, cnpj, data_cadastro, tipo_pessoa, "
                   "codigo_ibge, inscricao_estadual, observacoes) values (:id, :fantasia, :cidade, :razao, :usu, :emp, "
                   ":logradouro, :numero, :bairro, :nomecidade, :uf, :cep, 4, :complemento, :fone, :cnpj, localtimestamp, "
                   "'J', :ibge, :ie, :obs)"),
               todos);
    };
    if (!h.id_fornecedor_interno) {
        // The file gives the supplier's city by its IBGE code, which is compared as text. An
        // unknown code leaves the city id null, while the city's name is still stored from the
        // file.
        const Result cid = c.exec(QStringLiteral("select cid_001 from cidades where cid_003::text = :ibge limit 1"),
                                  Params{{QStringLiteral("ibge"), QString::number(h.fornecedor_cod_ibge)}});
        insere(Params{{QStringLiteral("fantasia"), texto(h.fornecedor_nome_fantasia)},
                      {QStringLiteral("cidade"), cid.isEmpty() ? QVariant() : cid.field(0, 0).value()},
                      {QStringLiteral("razao"), texto(h.fornecedor_razao)},
                      {QStringLiteral("logradouro"), texto(h.fornecedor_logradouro)},
                      {QStringLiteral("numero"), texto(h.fornecedor_end_numero)},
                      {QStringLiteral("bairro"), texto(h.fornecedor_bairro)},
                      {QStringLiteral("nomecidade"), texto(h.fornecedor_cidade)},
                      {QStringLiteral("uf"), texto(h.fornecedor_uf)},
                      {QStringLiteral("cep"), texto(h.fornecedor_cep)},
                      {QStringLiteral("complemento"), texto(h.fornecedor_end_complemento)},
                      {QStringLiteral("fone"), texto(h.fornecedor_telefone)},
                      {QStringLiteral("cnpj"), h.fornecedor_cnpj},
                      {QStringLiteral("ibge"), h.fornecedor_cod_ibge ? QVariant(QString::number(h.fornecedor_cod_ibge))
                                                                     : QVariant()},
                      {QStringLiteral("ie"), texto(h.fornecedor_ie)}});
    }
    // A file without a carrier also has no internal id, so the CNPJ is tested too; otherwise an
    // empty carrier would be registered.
    if (!h.id_transportador_interno && !h.transportador_cnpj.isEmpty()) {
        // The file has no city code for the carrier, so the city is found by state and name,
        // ignoring case, and the IBGE code is then taken from the city's own row. Accents and
        // spelling must match; failing that, city id and code are null.
        const Result cid = c.exec(QStringLiteral("select c.cid_001, c.cid_003 from cidades c join estados e on e.est_001 = c.est_001 "
                                                 "where upper(e.est_003) = upper(:uf) and upper(c.cid_002) = upper(:cidade) "
                                                 "order by c.cid_001 limit 1"),
                                  Params{{QStringLiteral("uf"), h.transportador_uf},
                                         {QStringLiteral("cidade"), h.transportador_cidade}});
        // The carrier has a single name in the file, used here for both names, and the fields the
        // file does not bring are bound as null because the shared insert names them.
        insere(Params{{QStringLiteral("fantasia"), texto(h.transportador_razao)},
                      {QStringLiteral("cidade"), cid.isEmpty() ? QVariant() : cid.field(0, 0).value()},
                      {QStringLiteral("razao"), texto(h.transportador_razao)},
                      {QStringLiteral("logradouro"), texto(h.transportador_endereco)},
                      {QStringLiteral("numero"), QVariant()},
                      {QStringLiteral("bairro"), QVariant()},
                      {QStringLiteral("nomecidade"), texto(h.transportador_cidade)},
                      {QStringLiteral("uf"), texto(h.transportador_uf)},
                      {QStringLiteral("cep"), QVariant()},
                      {QStringLiteral("complemento"), QVariant()},
                      {QStringLiteral("fone"), QVariant()},
                      {QStringLiteral("cnpj"), h.transportador_cnpj},
                      {QStringLiteral("ibge"), cid.isEmpty() ? QVariant() : QVariant(cid.field(0, 1).asString())},
                      {QStringLiteral("ie"), texto(h.transportador_ie)}});
    }
}

// Returns the id of a unit, registering it when the company does not have it yet. Case is ignored,
// so "un" finds "UN" and no second unit is created. A new unit gets the abbreviation in capitals
// as its name as well, as the file offers no other.
int trataUnidade(Connection &c, const Sessao &s, const QString &unidade, int id_usuario)
{
    const Params p{{QStringLiteral("emp"), s.iEmp}, {QStringLiteral("u"), unidade}};
    const QString sql = QStringLiteral("select uni_001 from unidades where emp_001 = :emp and upper(uni_003) = upper(:u) "
                                       "order by uni_001 limit 1");
    Result r = c.exec(sql, p);
    if (!r.isEmpty())
        return r.field(0, 0).asInt();
    const int id = NovoId(c, QStringLiteral("unidades"), QStringLiteral("uni_001"), s.iEmp, QStringLiteral("emp_001"));
    c.exec(QStringLiteral("insert into unidades (uni_001, emp_001, uni_002, uni_003, sit_001, usu_001_1, dat_001_1) "
                          "values (:id, :emp, :nome, :sigla, 4, :usu, localtimestamp)"),
           Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), s.iEmp}, {QStringLiteral("nome"), unidade.toUpper()},
                  {QStringLiteral("sigla"), unidade.toUpper()},
                  {QStringLiteral("usu"), id_usuario}});
    // The id is read back with the search used above, so a new unit is returned by the same rule
    // as an existing one: the lowest id for that abbreviation.
    return c.exec(sql, p).field(0, 0).asInt();
}

// Registers each unmatched item as a product, or as an ingredient for type "C", then runs
// VerificaProdutos so that the item and its later repetitions get the new id. The supplier should
// already be matched in nota: without its id no supplier code link is stored, and an item without
// a valid barcode has no other way back to its register.
void ImportaProdutos(Connection &c, const Sessao &s, NotaImportacao &nota, int id_usuario, bool inserirCustosImpostos)
{
    const std::optional<int> forn = nota.cab.id_fornecedor_interno;
    for (int i = 0; i < nota.itens.size(); ++i) {
        ItemImportacao &it = nota.itens[i];
        // The flag is read afresh for each item, since the matching at the end of an earlier pass
        // may have set it. This is what keeps a product listed twice in the invoice from being
        // registered twice.
        if (it.flag_encontrado)
            continue;
        const bool ingrediente = it.tipo_item == QLatin1String("C");
        const int id = ingrediente ? NovoId(c, QStringLiteral("composicao"), QStringLiteral("id_composicao"), s.iEmp,
                                            QStringLiteral("id_empresa"))
                                   : NovoId(c, QStringLiteral("materiais"), QStringLiteral("mat_001"), s.iEmp,
                                            QStringLiteral("emp_001"));
        // The barcode becomes the reference code when its length fits and it is not the "SEM GTIN"
        // marker; otherwise the new id does. An item without a barcode that receives id 57 gets
        // the reference "57". The check digit is not tested here, unlike in eanValidoParaBusca, so
        // such an item may be matched again only through its supplier link.
        const QString referencia = it.codigo_ean.size() >= 8 && it.codigo_ean.size() <= 13
                                           && it.codigo_ean != QLatin1String("SEM GTIN")
                                       ? it.codigo_ean
                                       : QString::number(id);
        const int unidade = trataUnidade(c, s, it.unidade, id_usuario);
        // Serves both link inserts below. Company, supplier and code appear twice because the
        // values inserted and the test for an existing link use separate parameter names.
        const Params link{{QStringLiteral("id"), id},          {QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("forn"), opcional(forn)}, {QStringLiteral("cod"), it.codigo},
                          {QStringLiteral("emp2"), s.iEmp},       {QStringLiteral("forn2"), opcional(forn)},
                          {QStringLiteral("cod2"), it.codigo}};
        if (ingrediente) {
            // An ingredient takes the plain unit price as its cost, so inserirCustosImpostos has
            // no effect on this branch.
            c.exec(QStringLiteral("insert into composicao (id_composicao, descricao, valor_custo, estoque_minimo, id_situacao, "
                                  "id_empresa, id_unidade, codigo_ref, id_setor) values (:id, :descricao, :custo, 0, 4, "
                                  ":emp, :unidade, :ref, 1)"),
                   Params{{QStringLiteral("id"), id}, {QStringLiteral("descricao"), it.descricao},
                          {QStringLiteral("custo"), moeda(it.valor_unitario)}, {QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("unidade"), unidade}, {QStringLiteral("ref"), referencia}});
            // The link is what lets the next invoice from this supplier find the item by the
            // supplier's code. If that code is already linked, the insert adds nothing and the
            // older link stays.
            if (forn)
                c.exec(QStringLiteral("insert into composicao_fornecedor (id_composicao, id_empresa, id_fornecedor, "
                                      "codigo_fornecedor) select :id, :emp, :forn, :cod where not exists (select 1 from "
                                      "composicao_fornecedor where id_empresa = :emp2 and id_fornecedor = :forn2 and "
                                      "codigo_fornecedor = :cod2)"),
                       link);
        } else {
            QVariant categoria = opcional(it.id_categoria);
            // With no category chosen for the item, the active one with the lowest id is used. A
            // company without an active category gets null.
            if (!it.id_categoria) {
                const Result cat = c.exec(QStringLiteral("select cat_001 from categoria where emp_001 = :emp and sit_001 = 4 "
                                                         "order by cat_001 limit 1"),
                                          Params{{QStringLiteral("emp"), s.iEmp}});
                if (!cat.isEmpty())
                    categoria = cat.field(0, 0).value();
            }
            // The description is cut to 100 characters and the same sale price fills both price
            // columns. mat_018 receives the margin, the column buscaCodigoInterno reads back on
            // later imports. An absent CST or CSOSN is stored as 0 here, while the invoice's item
            // row keeps it null.
            c.exec(QStringLiteral(
                       "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, mat_008, valor_tabela2, mtp_001, "
                       "mat_009, usu_001_1, dat_001_1, usu_001_2, dat_001_2, mat_006, mat_012, cat_001, mat_021, orm_codigo, "
                       "cfop_consumidor, icms, cst_consumidor, pis, cofins, pis_codigo_saida, cof_codigo_saida, ncm, cest, "
                       "cso_codigo, tipo_producao, sit_001, mat_018, id_fornecedor, id_setor) values (:id, :emp, :descricao, "
                       ":ref, :unidade, :venda, :venda, 1, 1, :usu, localtimestamp, null, null, 0, :custo, :cat, 0, :origem, "
                       ":cfop, :icms, :cst, :pis, :cofins, :cstpis, :cstcofins, :ncm, :cest, :csosn, 'T', 4, :margem, :forn, 1)"),
                   Params{{QStringLiteral("id"), id},
                          {QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("descricao"), it.descricao.left(100)},
                          {QStringLiteral("ref"), referencia},
                          {QStringLiteral("unidade"), unidade},
                          {QStringLiteral("venda"), moeda(it.valor_venda)},
                          {QStringLiteral("usu"), id_usuario},
                          {QStringLiteral("custo"), moeda(custoUnitario(it, inserirCustosImpostos).round2(RoundMode::HalfEven))},
                          {QStringLiteral("cat"), categoria},
                          {QStringLiteral("origem"), it.icms_origem},
                          {QStringLiteral("cfop"), it.cfop},
                          {QStringLiteral("icms"), moeda(it.icms_aliq)},
                          {QStringLiteral("cst"), it.cst_icms.value_or(0)},
                          {QStringLiteral("pis"), moeda(it.pis_aliq)},
                          {QStringLiteral("cofins"), moeda(it.cofins_aliq)},
                          {QStringLiteral("cstpis"), it.cst_pis},
                          {QStringLiteral("cstcofins"), it.cst_cofins},
                          {QStringLiteral("ncm"), texto(it.ncm)},
                          {QStringLiteral("cest"), texto(it.cest)},
                          {QStringLiteral("csosn"), it.csosn.value_or(0)},
                          {QStringLiteral("margem"), moeda(it.margem)},
                          {QStringLiteral("forn"), opcional(forn)}});
            // Same rule as for ingredients, in the products' own link table: one row per supplier
            // code, and an existing one is left alone.
            if (forn)
                c.exec(QStringLiteral("insert into materiais_fornecedor (id_material, id_empresa, id_fornecedor, "
                                      "codigo_fornecedor) select :id, :emp, :forn, :cod where not exists (select 1 from "
                                      "materiais_fornecedor where id_empresa = :emp2 and id_fornecedor = :forn2 and "
                                      "codigo_fornecedor = :cod2)"),
                       link);
        }
        // Later items of the same product now match the register just made.
        VerificaProdutos(c, s.iEmp, nota, true);
    }
}

// The year is part of the test, so the same number and series from a supplier in another year do
// not count as a repetition. With the supplier still unmatched the parameter is null, the
// comparison matches no row and the answer is false, so the supplier should be matched before
// asking.
bool notaJaCadastrada(Connection &c, const NotaImportacao &nota)
{
    const Result r = c.exec(QStringLiteral("select 1 from nota_entrada where id_fornecedor = :forn and numero = :numero "
                                           "and serie = :serie and extract(year from data_emissao) = :ano limit 1"),
                            Params{{QStringLiteral("forn"), opcional(nota.cab.id_fornecedor_interno)},
                                   {QStringLiteral("numero"), nota.cab.numero},
                                   {QStringLiteral("serie"), nota.cab.serie},
                                   {QStringLiteral("ano"), nota.cab.data_emissao.date().year()}});
    return !r.isEmpty();
}

// Writes the header, items, referenced documents and instalments, then posts the invoice, and
// returns its id. It only reads nota, so the matching and registering have to be finished: an id
// still missing is stored as null. It does not look for an earlier copy of the invoice;
// notaJaCadastrada answers that for the caller.
int GravaNotaImportada(Connection &c, const Sessao &s, const NotaImportacao &nota, int id_usuario, bool atualizaPrecoVenda,
                       bool inserirCustosImpostos, bool setorPorItem)
{
    const CabecalhoImportacao &h = nota.cab;
    // Checked before the transaction opens, so an unregistered CFOP is reported with its own
    // message before anything has been written.
    if (c.exec(QStringLiteral("select 1 from cfop where cfop_codigo = :c"), Params{{QStringLiteral("c"), h.cfop}}).isEmpty())
        throw std::runtime_error(QStringLiteral("O CFOP %1 da nota não está cadastrado na tabela de CFOP!")
                                     .arg(h.cfop)
                                     .toStdString());
    int id = 0;
    c.transaction([&] {
        // The header goes in with situation 0, and the posting is left to LancaNotaEntrada below.
        // The totals are those of the supplier's file, not recomputed from the items, so unit
        // conversions and prices changed on the items do not alter them.
        id = c.exec(QStringLiteral(
                        "insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, id_situacao, numero, data_emissao, "
                        "data_entrada, cfop, serie, valor_icms, valor_base_icms, valor_icms_sub, valor_base_icms_sub, "
                        "valor_frete, valor_seguro, valor_ipi, valor_despesas, valor_desconto, valor_total, valor_produtos, "
                        "valor_icms_retido, valor_pis, valor_cofins, chave_autorizacao, info_complementar, numero_fatura, "
                        "tipo_pagamento, id_transportador, transp_numero_volumes, transp_quantidade_volumes, transp_especie, "
                        "transp_marca, transp_peso_liquido, transp_peso_bruto, transp_modalidade, transp_placa_numero, "
                        "transp_placa_uf, transp_rntc) values (:emp, :forn, :usu, 0, :numero, :emissao, current_date, :cfop, "
                        ":serie, :icms, :bicms, :icmssub, :bicmssub, :frete, :seguro, :ipi, :despesas, :desconto, :total, "
                        ":produtos, 0, :pis, :cofins, :chave, :info, :fatura, :tipopag, :transp, :nvol, :qvol, :especie, "
                        ":marca, :pesol, :pesob, :modalidade, :placa, :placauf, :rntc) returning id_nota_entrada"),
                    Params{{QStringLiteral("emp"), s.iEmp},
                           {QStringLiteral("forn"), opcional(h.id_fornecedor_interno)},
                           {QStringLiteral("usu"), id_usuario},
                           {QStringLiteral("numero"), h.numero},
                           {QStringLiteral("emissao"), h.data_emissao.date()},
                           {QStringLiteral("cfop"), h.cfop},
                           {QStringLiteral("serie"), h.serie},
                           {QStringLiteral("icms"), moeda(h.valor_icms)},
                           {QStringLiteral("bicms"), moeda(h.valor_base_icms)},
                           {QStringLiteral("icmssub"), moeda(h.valor_icms_sub)},
                           {QStringLiteral("bicmssub"), moeda(h.valor_base_icms_sub)},
                           {QStringLiteral("frete"), moeda(h.valor_frete)},
                           {QStringLiteral("seguro"), moeda(h.valor_seguro)},
                           {QStringLiteral("ipi"), moeda(h.valor_ipi)},
                           {QStringLiteral("despesas"), moeda(h.valor_despesas)},
                           {QStringLiteral("desconto"), moeda(h.valor_desconto)},
                           {QStringLiteral("total"), moeda(h.valor_total)},
                           {QStringLiteral("produtos"), moeda(h.valor_produtos)},
                           {QStringLiteral("pis"), moeda(h.valor_pis)},
                           {QStringLiteral("cofins"), moeda(h.valor_cofins)},
                           {QStringLiteral("chave"), texto(h.chave_autorizacao)},
                           {QStringLiteral("info"), texto(h.info_complementar)},
                           {QStringLiteral("fatura"), texto(h.numero_fatura)},
                           {QStringLiteral("tipopag"), h.tipo_pagamento},
                           {QStringLiteral("transp"), opcional(h.id_transportador_interno)},
                           {QStringLiteral("nvol"), texto(h.transp_numero_volumes)},
                           {QStringLiteral("qvol"), opcional(h.transp_quantidade_volumes)},
                           {QStringLiteral("especie"), texto(h.transp_especie)},
                           {QStringLiteral("marca"), texto(h.transp_marca)},
                           {QStringLiteral("pesol"), h.transp_peso_liquido ? QVariant::fromValue(*h.transp_peso_liquido) : QVariant()},
                           {QStringLiteral("pesob"), h.transp_peso_bruto ? QVariant::fromValue(*h.transp_peso_bruto) : QVariant()},
                           {QStringLiteral("modalidade"), h.transp_modalidade},
                           {QStringLiteral("placa"), texto(h.transp_placa)},
                           {QStringLiteral("placauf"), texto(h.transp_placa_uf.toUpper())},
                           {QStringLiteral("rntc"), texto(h.transp_rntc)}})
                 .field(0, 0)
                 .asInt();
        // Items are numbered 1, 2, 3 in list order and not by the file's own number, which avoids
        // gaps or repetitions coming from the file. The counter restarts for each child table.
        int n = 0;
        for (const ItemImportacao &it : nota.itens) {
            const bool ingrediente = it.tipo_item == QLatin1String("C");
            // The internal id goes into id_material or id_composicao according to the type, and
            // the other column stays null. The unit price may include taxes through custoUnitario,
            // while the line total is the file's, so with that option quantity times price need
            // not equal the total. The tax amounts are also stored in their own columns.
            c.exec(QStringLiteral(
                       "insert into nota_entrada_item (id_nota_entrada, id_empresa, item, id_material, id_composicao, tipo_item, "
                       "codigo_fornecedor, descricao_fornecedor, codigo_ean, cst, cfop, quantidade, peso_unitario_liquido, "
                       "peso_unitario_bruto, valor_unitario, valor_total, valor_frete, valor_seguro, valor_despesas, icms_aliq, "
                       "icms_aliq_reducao, valor_base_icms, valor_icms, icms_aliq_sub, valor_base_icms_sub, valor_icms_sub, "
                       "valor_icms_isento, valor_icms_nao_trib, valor_desconto, tipo_ipi, ipi_aliq, pis_aliq, cofins_aliq, "
                       "valor_base_ipi, valor_base_pis_cofins, valor_ipi, id_situacao, ncm, valor_pis, valor_cofins, unidade, "
                       "serial, numeracao, complemento_descricao, cest, csosn, cst_pis, cst_cofins, mvast, margem, valor_venda) "
                       "values (:id, :emp, :item, :mat, :comp, :tipo, :codigo, :descricao, :ean, :cst, :cfop, :qtd, 0, 0, "
                       ":vu, :vt, :frete, :seguro, :despesas, :icmsaliq, :reducao, :bicms, :vicms, :icmssubaliq, :bicmssub, "
                       ":vicmssub, 0, 0, :desconto, 0, :ipialiq, :pisaliq, :cofinsaliq, :bipi, :bpiscofins, :vipi, 4, :ncm, "
                       ":vpis, :vcofins, :unidade, null, null, :complemento, :cest, :csosn, :cstpis, :cstcofins, :mvast, "
                       ":margem, :venda)"),
                   Params{{QStringLiteral("id"), id},
                          {QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("item"), ++n},
                          {QStringLiteral("mat"), ingrediente ? QVariant() : opcional(it.id_produto_interno)},
                          {QStringLiteral("comp"), ingrediente ? opcional(it.id_produto_interno) : QVariant()},
                          {QStringLiteral("tipo"), ingrediente ? QStringLiteral("C") : QStringLiteral("M")},
                          {QStringLiteral("codigo"), texto(it.codigo)},
                          {QStringLiteral("descricao"), texto(it.descricao)},
                          {QStringLiteral("ean"), texto(it.codigo_ean)},
                          {QStringLiteral("cst"), opcional(it.cst_icms)},
                          {QStringLiteral("cfop"), it.cfop},
                          {QStringLiteral("qtd"), QVariant::fromValue(it.quantidade)},
                          {QStringLiteral("vu"), moeda(custoUnitario(it, inserirCustosImpostos))},
                          {QStringLiteral("vt"), moeda(it.valor_total)},
                          {QStringLiteral("frete"), moeda(it.valor_frete)},
                          {QStringLiteral("seguro"), moeda(it.valor_seguro)},
                          {QStringLiteral("despesas"), moeda(it.valor_despesas)},
                          {QStringLiteral("icmsaliq"), moeda(it.icms_aliq)},
                          {QStringLiteral("reducao"), moeda(it.icms_aliq_reducao)},
                          {QStringLiteral("bicms"), moeda(it.valor_base_icms)},
                          {QStringLiteral("vicms"), moeda(it.valor_icms)},
                          {QStringLiteral("icmssubaliq"), moeda(it.icms_aliq_sub)},
                          {QStringLiteral("bicmssub"), moeda(it.valor_base_icms_sub)},
                          {QStringLiteral("vicmssub"), moeda(it.valor_icms_sub)},
                          {QStringLiteral("desconto"), moeda(it.valor_desconto)},
                          {QStringLiteral("ipialiq"), moeda(it.ipi_aliq)},
                          {QStringLiteral("pisaliq"), moeda(it.pis_aliq)},
                          {QStringLiteral("cofinsaliq"), moeda(it.cofins_aliq)},
                          {QStringLiteral("bipi"), moeda(it.valor_base_ipi)},
                          {QStringLiteral("bpiscofins"), moeda(it.valor_base_pis_cofins)},
                          {QStringLiteral("vipi"), moeda(it.valor_ipi)},
                          {QStringLiteral("ncm"), texto(it.ncm)},
                          {QStringLiteral("vpis"), moeda(it.valor_pis)},
                          {QStringLiteral("vcofins"), moeda(it.valor_cofins)},
                          {QStringLiteral("unidade"), it.unidade},
                          {QStringLiteral("complemento"), texto(it.complemento_descricao)},
                          {QStringLiteral("cest"), texto(it.cest)},
                          {QStringLiteral("csosn"), opcional(it.csosn)},
                          {QStringLiteral("cstpis"), it.cst_pis},
                          {QStringLiteral("cstcofins"), it.cst_cofins},
                          {QStringLiteral("mvast"), moeda(it.mvast)},
                          {QStringLiteral("margem"), moeda(it.margem)},
                          {QStringLiteral("venda"), moeda(it.valor_venda)}});
        }
        n = 0;
        // ECF numbers are stored only for ECF documents. For an NFe they are null, so that the
        // integer fields' values do not pass for real coupon numbers.
        for (const DocRefImportacao &d : nota.docs)
            c.exec(QStringLiteral("insert into nota_entrada_doc_referenciado (id_nota_entrada, id_empresa, item, tipo_doc, "
                                  "chave_nfe, numero_ecf, numero_cupom_ecf, id_situacao) values (:id, :emp, :item, :tipo, "
                                  ":chave, :ecf, :coo, 4)"),
                   Params{{QStringLiteral("id"), id},
                          {QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("item"), ++n},
                          {QStringLiteral("tipo"), d.tipo_doc},
                          {QStringLiteral("chave"), texto(d.chave_nfe)},
                          {QStringLiteral("ecf"), d.tipo_doc == QLatin1String("ECF") ? QVariant(d.numero_ecf) : QVariant()},
                          {QStringLiteral("coo"),
                           d.tipo_doc == QLatin1String("ECF") ? QVariant(d.numero_cupom_ecf) : QVariant()}});
        n = 0;
        // Instalments are copied as they came in the file; their sum is not compared with the
        // invoice total here.
        for (const DuplicataImportacao &d : nota.duplicatas)
            c.exec(QStringLiteral("insert into nota_entrada_duplicata (id_nota_entrada, id_empresa, item, numero_duplicata, "
                                  "data_vencimento, valor, id_situacao) values (:id, :emp, :item, :numero, :venc, :valor, 4)"),
                   Params{{QStringLiteral("id"), id},
                          {QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("item"), ++n},
                          {QStringLiteral("numero"), texto(d.numero_duplicata)},
                          {QStringLiteral("venc"), d.data_vencimento},
                          {QStringLiteral("valor"), moeda(d.valor)}});
        // Has to stay after the inserts, since it receives only the id and works from what is
        // stored. It also stays inside the transaction, so invoice and posting are kept or undone
        // together.
        const Lancamento l = LancaNotaEntrada(c, s, id, id_usuario, atualizaPrecoVenda, setorPorItem);
        // Any result other than Lancada is turned into an exception, which keeps the transaction
        // from committing an invoice that was saved but not posted.
        if (l.resultado != ResultadoLancamento::Lancada)
            throw std::runtime_error("Esta nota não possui itens!");
    });
    return id;
}

} // namespace invoices
