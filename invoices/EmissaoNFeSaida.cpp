/*
 * Turns an outgoing invoice stored in the database into an NF-e model and records what later
 * happens to it. leDadosNFeSaida gathers the note, company, client, items, references and
 * installments into one plain struct, and GerarNFe fills the model from that struct and the
 * options without touching the database. The functions after them write the outcome back:
 * id_situacao goes from 0 to 11 on authorisation and from 11 to 2 on cancellation, while a denial
 * has a state of its own. Authorisation and cancellation also post stock, inside the same
 * transaction as the change of state. Data that cannot go into the document raises ErroGeracaoNFe.
 */
#include "invoices/EmissaoNFeSaida.h"

#include "core/Database.h"
#include "core/uFuncoesEstoque.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/Valor.h"
#include "dfe_base/dznConversao.h"
#include "fiscal/AutorizarNFCe.h"
#include "invoices/CalculoNota.h"
#include "nfe_model/dznNFe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"

#include <QRegularExpression>

namespace invoices {

using namespace core;

namespace {

// Upper case matters, because ufValida folds its argument to upper case before searching here.
// "EX", the mark of a foreign address, is absent on purpose of the lookup: calculaDifal rules it
// out before aliquota could refuse it.
const QStringList kUFs{QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
                       QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
                       QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
                       QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
                       QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                       QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
                       QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};

// GerarNFe searches this list first and kCsosn second, and the list that holds the code decides
// whether CST or CSOSN is filled. The two cannot clash, as these codes have two characters and
// those have three. A CST must therefore arrive padded: 0 is found as "00", not as "0".
const QStringList kCstIcms{QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                           QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("45"), QStringLiteral("50"),
                           QStringLiteral("51"), QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("80"),
                           QStringLiteral("81"), QStringLiteral("90")};
const QStringList kCsosn{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("201"),
                         QStringLiteral("202"), QStringLiteral("203"), QStringLiteral("300"), QStringLiteral("400"),
                         QStringLiteral("500"), QStringLiteral("900")};

// The 33 PIS / COFINS situation codes.
bool cstPisCofinsValido(int cst)
{
    // The gaps are refused: 0, 10 to 48, 57 to 59, 68, 69 and 76 to 97. GerarNFe runs this test on
    // the number before converting the code, so an item stored with 0 stops the note instead of
    // going out with a default.
    return (cst >= 1 && cst <= 9) || cst == 49 || (cst >= 50 && cst <= 56) || (cst >= 60 && cst <= 67) ||
           (cst >= 70 && cst <= 75) || cst == 98 || cst == 99;
}

// Tax ids and registrations without their punctuation (letters kept).
QString semPontuacao(const QString &s)
{
    // Anything outside the ASCII digits and letters goes, inner blanks and accented letters
    // included: "123.456/A-7" becomes "123456A7".
    QString out = s.trimmed();
    out.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    return out;
}

// Keeps a null column apart from an empty text: null gives nullopt, while "" stays a value.
// GerarNFe tests for nullopt when it lists missing address data and when it decides on the billing
// block; blank texts are what VerificaDadosCliente looks for.
std::optional<QString> opcional(const Field &f)
{
    if (f.isNull())
        return std::nullopt;
    return f.asString();
}

// Strict parse for issuer data the document cannot do without: surrounding blanks are accepted,
// but an empty text or a stray character throws. `campo` is placed inside the sentence shown to
// the user, so it comes with its article. Leading zeros are lost in the number: "01310100" gives
// 1310100.
int inteiroOuErro(const QString &texto, const QString &campo)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw ErroGeracaoNFe(QStringLiteral("'%1' não é um valor válido para %2.").arg(texto, campo));
    return v;
}

// The value crosses as text with four decimals, so no binary floating point comes between the two
// types.
dfe::Decimal decimal(Currency c) { return dfe::Decimal::de(c.toString(4)); }

// A rate of table aliquotas: the row of one state, the column of another; 0 when the state has no row.
Currency aliquota(Connection &c, const QString &ufLinha, const QString &ufColuna)
{
    // The column name is spliced in only after the check against the 27 states.
    if (!ufValida(ufLinha) || !ufValida(ufColuna))
        throw ErroGeracaoNFe(QStringLiteral("Alíquota de ICMS não cadastrada para a UF [%1].")
                                 .arg(ufValida(ufLinha) ? ufColuna : ufLinha));
    // A column name cannot be a bound parameter, unlike the row's state. For row SP and column RJ
    // the statement reads c_rj from the row whose uf is SP. A null rate counts as 0, and if a
    // state has several rows the lowest id wins.
    const QString coluna = QStringLiteral("c_") + ufColuna.toLower();
    const Result r = c.exec(QStringLiteral("select coalesce(") + coluna +
                                QStringLiteral(", 0) from aliquotas where upper(uf) = :uf order by id limit 1"),
                            Params{{QStringLiteral("uf"), ufLinha.toUpper()}});
    return r.isEmpty() ? Currency() : r.field(0, 0).asCurrency();
}

} // namespace

// Blanks around the text and its case do not matter, so " sp" is accepted; the argument itself is
// not normalised for the caller.
bool ufValida(const QString &uf) { return kUFs.contains(uf.trimmed().toUpper()); }

// Decides whether the ICMS rate difference is owed to the destination state: the client is in
// another Brazilian state, the regime is not 1 and the client is not a contributor ("C"). For an
// issuer in SP, a client in RJ with "I" and regime 3 gives true; the same client with "C" gives
// false. leDadosNFeSaida asks it to know whether to load the two rates and GerarNFe to know
// whether to use them, so both must keep asking this one function, or the difference would be
// worked out with rates never loaded.
bool calculaDifal(const DadosNFeSaida &d)
{
    // A true result thus also guarantees that the client's state is present, which leDadosNFeSaida
    // relies on when it dereferences it for the rate lookup.
    if (!d.estado_cliente)
        return false;
    const QString dest = d.estado_cliente->trimmed();
    const bool interestadual = dest.compare(d.emit_uf.trimmed(), Qt::CaseInsensitive) != 0 &&
                               dest.compare(QLatin1String("EX"), Qt::CaseInsensitive) != 0;
    return interestadual && d.regime != 1 && d.situacao_ie != QLatin1String("C");
}

// Loads everything GerarNFe needs, with one query each for the note, the company, the items, the
// references and the installments, plus two rate lookups when calculaDifal says so. A missing note
// or company throws; no items, references or installments just leave empty lists. The function
// opens no transaction itself.
DadosNFeSaida leDadosNFeSaida(Connection &c, int id_nota_saida, int id_empresa)
{
    // Shared by the note, item, reference and installment queries, which all filter by note and
    // company together. A query added with these parameters needs both names in its text.
    const Params k{{QStringLiteral("id"), id_nota_saida}, {QStringLiteral("emp"), id_empresa}};
    // The client is an inner join, so a note whose client row is absent in that company also ends
    // in the "não encontrada" error. City, CFOP and carrier are left joins and may be missing. The
    // carrier's CNPJ is preferred, with the CPF taken when it is null or empty, and the dots of
    // the city's IBGE code are removed so that it can be read as a number.
    const Result n = c.exec(QStringLiteral(
        "select n.numero, n.serie, n.finalidade, n.data_emissao, n.data_saida, cf.cfop_descricao, n.valor_produtos, "
        "n.valor_frete, n.valor_seguro, n.valor_desconto, n.valor_despesas, n.valor_ipi, n.valor_pis, n.valor_cofins, "
        "n.valor_base_icms, n.valor_icms, n.valor_base_icms_sub, n.valor_icms_sub, n.valor_total, n.numero_fatura, "
        "n.info_complementar, n.transp_modalidade, t.nome_fantasia as transp_nome, "
        "coalesce(nullif(t.cnpj, ''), t.cpf) as transp_cnpj, t.inscricao_estadual as transp_ie, "
        "trim(coalesce(t.endereco_logradouro, '') || ' ' || coalesce(t.endereco_numero, '')) as transp_endereco, "
        "t.endereco_cidade as transp_cidade, t.endereco_uf as transp_uf, n.transp_quantidade_volumes, "
        "n.transp_especie, n.transp_marca, n.transp_numero_volumes, n.transp_peso_liquido, n.transp_peso_bruto, "
        "n.transp_placa_numero, n.transp_placa_uf, n.transp_rntc, c.cli_002 as nome_cliente, "
        "c.cli_004 as cpfcnpj_cliente, c.cli_005 as ie, c.situacao_ie, c.cep_004 as logradouro_cliente, "
        "c.cli_008 as numero_end_cliente, c.cli_009 as complemento_end_cliente, c.cep_003 as bairro_cliente, "
        "c.cidade_desc as municipio_cliente, replace(ci.cid_003, '.', '') as codmunicip_ibge_cliente, "
        "c.uf as estado_cliente, c.cep_002 as cep_cliente, c.cli_012 as telefone_cliente "
        "from nota_saida n join clientes c on c.cli_001 = n.id_cliente and c.emp_001 = n.id_empresa "
        "left join cidades ci on ci.cid_001 = c.cid_001 left join cfop cf on cf.cfop_codigo = n.cfop "
        "left join fornecedor t on t.id_fornecedor = n.id_transportador and t.id_empresa = n.id_empresa "
        "where n.id_nota_saida = :id and n.id_empresa = :emp"),
                            k);
    if (n.isEmpty())
        throw ErroGeracaoNFe(QStringLiteral("Nota %1 não encontrada.").arg(id_nota_saida));
    DadosNFeSaida d;
    // These two helpers read row 0 by column name, so the aliases in the query above are the link
    // to the fields: renaming one there means renaming it here. The company query below is read by
    // position instead.
    auto s = [&](const char *col) { return n.field(0, QLatin1String(col)).asString(); };
    auto v = [&](const char *col) { return n.field(0, QLatin1String(col)).asCurrency(); };
    d.id_nota_saida = id_nota_saida;
    d.numero = n.field(0, QStringLiteral("numero")).asInt();
    d.serie = n.field(0, QStringLiteral("serie")).asInt();
    d.finalidade = n.field(0, QStringLiteral("finalidade")).asInt();
    d.data_emissao = n.field(0, QStringLiteral("data_emissao")).asDate();
    d.data_saida = n.field(0, QStringLiteral("data_saida")).asDate();
    d.cfop_descricao = s("cfop_descricao");
    d.valor_produtos = v("valor_produtos");
    d.valor_frete = v("valor_frete");
    d.valor_seguro = v("valor_seguro");
    d.valor_desconto = v("valor_desconto");
    d.valor_despesas = v("valor_despesas");
    d.valor_ipi = v("valor_ipi");
    d.valor_pis = v("valor_pis");
    d.valor_cofins = v("valor_cofins");
    d.valor_base_icms = v("valor_base_icms");
    d.valor_icms = v("valor_icms");
    d.valor_base_icms_sub = v("valor_base_icms_sub");
    d.valor_icms_sub = v("valor_icms_sub");
    d.valor_total = v("valor_total");
    // Null here means a note without an invoice: GerarNFe then leaves out the whole billing block,
    // installments included.
    d.numero_fatura = opcional(n.field(0, QStringLiteral("numero_fatura")));
    d.info_complementar = s("info_complementar");
    d.transp_modalidade = n.field(0, QStringLiteral("transp_modalidade")).asInt();
    d.transp_nome = s("transp_nome");
    d.transp_cnpj = semPontuacao(s("transp_cnpj"));
    d.transp_ie = semPontuacao(s("transp_ie"));
    d.transp_endereco = s("transp_endereco");
    d.transp_cidade = s("transp_cidade");
    d.transp_uf = s("transp_uf");
    d.transp_quantidade_volumes = n.field(0, QStringLiteral("transp_quantidade_volumes")).asInt();
    d.transp_especie = s("transp_especie");
    d.transp_marca = s("transp_marca");
    d.transp_numero_volumes = s("transp_numero_volumes");
    d.transp_peso_liquido = v("transp_peso_liquido");
    d.transp_peso_bruto = v("transp_peso_bruto");
    d.transp_placa_numero = s("transp_placa_numero");
    d.transp_placa_uf = s("transp_placa_uf");
    d.transp_rntc = s("transp_rntc");
    d.nome_cliente = s("nome_cliente");
    d.cpfcnpj_cliente = semPontuacao(s("cpfcnpj_cliente"));
    d.ie = semPontuacao(s("ie"));
    // Normalised once here because calculaDifal and GerarNFe compare it exactly with "C" and "I";
    // a lower-case "c" left as it is would be treated as a non-contributor.
    d.situacao_ie = s("situacao_ie").trimmed().toUpper();
    // The address fields GerarNFe insists on are read as optionals, so that it can tell the user
    // which ones are missing. The complement, CEP and telephone are plain texts and are not part
    // of that check.
    d.logradouro_cliente = opcional(n.field(0, QStringLiteral("logradouro_cliente")));
    d.numero_end_cliente = opcional(n.field(0, QStringLiteral("numero_end_cliente")));
    d.complemento_end_cliente = s("complemento_end_cliente");
    d.bairro_cliente = opcional(n.field(0, QStringLiteral("bairro_cliente")));
    d.municipio_cliente = opcional(n.field(0, QStringLiteral("municipio_cliente")));
    d.codmunicip_ibge_cliente = opcional(n.field(0, QStringLiteral("codmunicip_ibge_cliente")));
    d.estado_cliente = opcional(n.field(0, QStringLiteral("estado_cliente")));
    d.cep_cliente = s("cep_cliente");
    d.telefone_cliente = s("telefone_cliente");

    // The fields are read below by position, 0 to 13, so a column inserted in the middle shifts
    // the ones after it. The issuer's state is reached through its city. The CEP is reduced to
    // digits because GerarNFe parses it strictly, and a null crt_codigo becomes 0, which GerarNFe
    // refuses as an unknown regime.
    const Result e = c.exec(QStringLiteral(
        "select em.emp_004, em.emp_005, em.emp_002, em.emp_003, em.emp_013, est.est_003, "
        "regexp_replace(coalesce(em.cep_002, ''), '[^0-9]', '', 'g'), em.cep_004, em.emp_007, em.emp_008, "
        "em.cep_003, cid.cid_002, replace(cid.cid_003, '.', ''), coalesce(em.crt_codigo, 0) "
        "from empresas em left join cidades cid on cid.cid_001 = em.cid_001 "
        "left join estados est on est.est_001 = cid.est_001 where em.emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    if (e.isEmpty())
        throw ErroGeracaoNFe(QStringLiteral("Empresa %1 não encontrada.").arg(id_empresa));
    d.cnpj = semPontuacao(e.field(0, 0).asString());
    d.emp_ie = semPontuacao(e.field(0, 1).asString());
    d.razao_social = e.field(0, 2).asString();
    d.nome_fantasia = e.field(0, 3).asString();
    d.telefone = e.field(0, 4).asString();
    d.emit_uf = e.field(0, 5).asString();
    d.emit_cep = e.field(0, 6).asString();
    d.emit_logradouro = e.field(0, 7).asString();
    d.emit_end_numero = e.field(0, 8).asString();
    d.emit_end_complemento = e.field(0, 9).asString();
    d.emit_bairro = e.field(0, 10).asString();
    d.emit_cidade = e.field(0, 11).asString();
    d.emit_codmunicip_ibge = e.field(0, 12).asString();
    d.regime = e.field(0, 13).asInt();

    // The item's own NCM wins over the material's, but the material's unit wins over the item's.
    // The lateral subquery takes one ibpt row per NCM; a plain join would repeat an item for each
    // matching row. Each approximate tax rate falls back from ibpt to the company's default and
    // then to 0, and is turned into money at once: 18% on 2 units at 50.00 gives 18.00.
    const Result it = c.exec(QStringLiteral(
        "select i.item, i.id_material, m.mat_004 as codigo_material, m.mat_003 as descricao_material, "
        "coalesce(nullif(i.ncm, ''), m.ncm) as ncm, i.cfop, coalesce(u.uni_003, i.unidade) as unidade, i.quantidade, "
        "i.valor_unitario, i.valor_total, i.valor_desconto, i.valor_despesas, i.valor_frete, i.valor_seguro, i.cest, "
        "i.complemento_descricao, m.orm_codigo::text as icms_origem, i.cst, i.csosn, i.icms_aliq, i.icms_aliq_reducao, "
        "i.valor_base_icms, i.valor_icms, i.mvast, i.valor_base_icms_sub, i.icms_aliq_sub, i.valor_icms_sub, i.cst_pis, "
        "i.cst_cofins, i.valor_base_pis_cofins, i.pis_aliq, i.valor_pis, i.cofins_aliq, i.valor_cofins, i.codigo_anp, "
        "i.valor_base_ipi, i.ipi_aliq, i.valor_ipi, "
        "coalesce(t.aliqmunicipal, e.aliqmunicipalpadrao, 0) * i.valor_unitario * i.quantidade / 100 as aliqmunicipal, "
        "coalesce(t.aliqestadual, e.aliqestadualpadrao, 0) * i.valor_unitario * i.quantidade / 100 as aliqestadual, "
        "coalesce(t.aliqfednacional, e.aliqfednacionalpadrao, 0) * i.valor_unitario * i.quantidade / 100 "
        "as aliqfederal "
        "from nota_saida_item i join empresas e on e.emp_001 = i.id_empresa "
        "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
        "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
        "left join lateral (select b.aliqmunicipal, b.aliqestadual, b.aliqfednacional from ibpt b "
        "  where b.ncm = coalesce(nullif(i.ncm, ''), m.ncm) order by b.ibpt_001 limit 1) t on true "
        "where i.id_nota_saida = :id and i.id_empresa = :emp order by i.item"),
                             k);
    for (int l = 0; l < it.rowCount(); ++l) {
        auto is = [&](const char *col) { return it.field(l, QLatin1String(col)).asString(); };
        auto iv = [&](const char *col) { return it.field(l, QLatin1String(col)).asCurrency(); };
        auto ii = [&](const char *col) { return it.field(l, QLatin1String(col)).asInt(); };
        ItemNFeSaida x;
        x.item = ii("item");
        x.id_material = ii("id_material");
        // The trim has a consequence: GerarNFe decides by the length of this code whether it is a
        // barcode, and a trailing blank would turn 13 characters into 14.
        x.codigo_material = is("codigo_material").trimmed();
        x.descricao_material = is("descricao_material");
        x.ncm = is("ncm").trimmed();
        x.cfop = is("cfop").trimmed();
        x.unidade = is("unidade").trimmed();
        x.quantidade = it.field(l, QStringLiteral("quantidade")).asQuantity();
        x.valor_unitario = iv("valor_unitario");
        x.valor_total = iv("valor_total");
        x.valor_desconto = iv("valor_desconto");
        x.valor_despesas = iv("valor_despesas");
        x.valor_frete = iv("valor_frete");
        x.valor_seguro = iv("valor_seguro");
        x.cest = is("cest").trimmed();
        x.complemento_descricao = is("complemento_descricao");
        x.icms_origem = is("icms_origem");
        x.cst = ii("cst");
        x.csosn = ii("csosn");
        x.icms_aliq = iv("icms_aliq");
        x.icms_aliq_reducao = iv("icms_aliq_reducao");
        x.valor_base_icms = iv("valor_base_icms");
        x.valor_icms = iv("valor_icms");
        x.mvast = iv("mvast");
        x.valor_base_icms_sub = iv("valor_base_icms_sub");
        x.icms_aliq_sub = iv("icms_aliq_sub");
        x.valor_icms_sub = iv("valor_icms_sub");
        x.cst_pis = ii("cst_pis");
        x.cst_cofins = ii("cst_cofins");
        x.valor_base_pis_cofins = iv("valor_base_pis_cofins");
        x.pis_aliq = iv("pis_aliq");
        x.valor_pis = iv("valor_pis");
        x.cofins_aliq = iv("cofins_aliq");
        x.valor_cofins = iv("valor_cofins");
        x.codigo_anp = is("codigo_anp").trimmed();
        x.valor_base_ipi = iv("valor_base_ipi");
        x.ipi_aliq = iv("ipi_aliq");
        x.valor_ipi = iv("valor_ipi");
        // Despite their names these three hold amounts in money, already multiplied by price and
        // quantity in the query. totalTributosAproximado adds them as they are.
        x.aliqmunicipal = iv("aliqmunicipal");
        x.aliqestadual = iv("aliqestadual");
        x.aliqfederal = iv("aliqfederal");
        d.itens << x;
    }

    // Rows are placed in the struct by position, so the select order must follow the order of its
    // members. The type is trimmed because GerarNFe compares it whole with "NFE".
    const Result r = c.exec(QStringLiteral("select tipo_doc, chave_nfe, numero_ecf, numero_cupom_ecf "
                                           "from nota_saida_doc_referenciado where id_nota_saida = :id and "
                                           "id_empresa = :emp order by item"),
                            k);
    for (int l = 0; l < r.rowCount(); ++l)
        d.referencias << DocReferenciadoNFeSaida{r.field(l, 0).asString().trimmed(), r.field(l, 1).asString().trimmed(),
                                                 r.field(l, 2).asInt(), r.field(l, 3).asInt()};
    const Result p = c.exec(QStringLiteral("select numero_duplicata, data_vencimento, valor from nota_saida_duplicata "
                                           "where id_nota_saida = :id and id_empresa = :emp order by item"),
                            k);
    for (int l = 0; l < p.rowCount(); ++l)
        d.duplicatas << DuplicataNFeSaida{p.field(l, 0).asString(), p.field(l, 1).asDate(), p.field(l, 2).asCurrency()};

    // Must come after the company query, since the decision needs the issuer's state and regime.
    // From SP to RJ the first lookup reads column RJ of row SP, the interstate rate, and the
    // second column RJ of row RJ, the internal rate. A state outside the known list throws here,
    // before any document is started.
    if (calculaDifal(d)) {
        d.aliquotaInterestadual = aliquota(c, d.emit_uf, *d.estado_cliente);
        d.aliquotaInternaDestino = aliquota(c, *d.estado_cliente, *d.estado_cliente);
    }
    return d;
}

// Purposes 7 and 8 are the ones GerarNFe sends as entry notes, and they take the entry code "00";
// the rest take the taxed exit code "50". A new entry purpose has to be added in both places.
QString cstIpiDaNota(int finalidade)
{
    return finalidade == 7 || finalidade == 8 ? QStringLiteral("00") : QStringLiteral("50");
}

Currency totalTributosAproximado(Currency municipal, Currency estadual, Currency federal)
{
    return (municipal + estadual + federal).roundTo(0, RoundMode::HalfEven);
}

// Fills `notas` with a single note built from `d` and `o`. Values are mostly copied as stored;
// what is worked out here is the product value, the Simples Nacional credit, the rate difference
// for the destination state and the approximate taxes. Checks are made along the way, so after an
// exception other than the regime's the collection has already been cleared and holds a
// half-filled note that must not be used.
void GerarNFe(nfe::TNotasFiscais &notas, const DadosNFeSaida &d, const OpcoesNFeSaida &o)
{
    using namespace nfe;
    // The range protects the cast to TdznCRT further down, which subtracts 1. It runs before
    // Clear, so this error leaves the collection as it was.
    if (d.regime < 1 || d.regime > 4)
        throw ErroGeracaoNFe(QStringLiteral("O regime tributário da empresa não está informado. Confira o cadastro da "
                                            "empresa antes de enviar a nota."));
    // Whatever the collection held is dropped, so the call at the end works on this note alone.
    notas.Clear();
    TNFe &n = notas.Add().NFe();
    n.infNFe.Versao = 4.00;

    // Identification.
    TIde &i = n.Ide;
    // The two flags are independent. Purpose 7 is an entry and a return, 8 is an entry with the
    // normal purpose, 0 and 9 are normal exits, and any other number, such as 1, is a return that
    // goes out. `devolucao` also decides the payment at the end.
    const bool entrada = d.finalidade == 7 || d.finalidade == 8;
    const bool devolucao = !(d.finalidade == 0 || d.finalidade == 8 || d.finalidade == 9);
    i.cNF = dfe::GerarCodigoDFe(d.id_nota_saida, 8);
    // The layout allows natOp 60 characters; a longer CFOP description is cut rather than refused.
    i.natOp = d.cfop_descricao.left(60);
    i.modelo = 55;
    i.serie = d.serie;
    i.nNF = d.numero;
    // Issued today: the moment itself, in the state's zone; another day: that date.
    i.dEmi = d.data_emissao == o.agora.date() ? nfe::MomentoNaUF(o.agora, dfe::UFtoCUF(d.emit_uf))
                                              : QDateTime(d.data_emissao, QTime(0, 0));
    // Without an exit date the field stays an invalid QDateTime; the exit time is set from the
    // current moment in either case.
    i.dSaiEnt = d.data_saida.isValid() ? QDateTime(d.data_saida, QTime(0, 0)) : QDateTime();
    i.hSaiEnt = o.agora;
    i.tpEmis = static_cast<dfe::TdznTipoEmissao>(o.tpEmis);
    // Just 0 selects production; any other number selects the test environment.
    i.tpAmb = o.tpAmb == 0 ? dfe::TdznTipoAmbiente::taProducao : dfe::TdznTipoAmbiente::taHomologacao;
    i.verProc = o.verProc;
    i.cUF = dfe::UFtoCUF(d.emit_uf);
    // Parsed once and used again for the issuer's address below, so the place of the taxable event
    // and the issuer's city cannot differ.
    i.cMunFG = inteiroOuErro(d.emit_codmunicip_ibge, QStringLiteral("o código IBGE do município da empresa"));
    i.finNFe = devolucao ? TdznFinalidadeNFe::fnDevolucao : TdznFinalidadeNFe::fnNormal;
    i.tpNF = entrada ? dfe::TdznTipoNFe::tnEntrada : dfe::TdznTipoNFe::tnSaida;
    // A negative value leaves the print layout the model already has; 0 is a real choice and is
    // applied.
    if (o.tpImp >= 0)
        i.tpImp = static_cast<dfe::TdznTipoImpressao>(o.tpImp);
    i.indFinal = TdznConsumidorFinal::cfConsumidorFinal;
    // The state may still be null here, as the client's address is checked further down; an empty
    // text then falls into the interstate branch, which does no harm because that check throws
    // before the note is used. The comparisons match those of calculaDifal, so a note sent as
    // interstate is the kind it may apply to.
    const QString ufDest = d.estado_cliente.value_or(QString()).trimmed();
    if (ufDest.compare(d.emit_uf.trimmed(), Qt::CaseInsensitive) == 0)
        i.idDest = TdznDestinoOperacao::doInterna;
    else if (ufDest.compare(QLatin1String("EX"), Qt::CaseInsensitive) == 0)
        i.idDest = TdznDestinoOperacao::doExterior;
    else
        i.idDest = TdznDestinoOperacao::doInterestadual;

    // Issuer.
    TEmit &e = n.Emit;
    e.CNPJCPF = d.cnpj;
    e.IE = d.emp_ie;
    e.xNome = d.razao_social;
    e.xFant = d.nome_fantasia;
    e.EnderEmit.fone = d.telefone;
    e.EnderEmit.CEP = inteiroOuErro(d.emit_cep, QStringLiteral("o CEP da empresa"));
    e.EnderEmit.xLgr = d.emit_logradouro;
    e.EnderEmit.nro = d.emit_end_numero;
    e.EnderEmit.xCpl = d.emit_end_complemento;
    e.EnderEmit.xBairro = d.emit_bairro;
    e.EnderEmit.cMun = i.cMunFG;
    e.EnderEmit.xMun = d.emit_cidade;
    e.EnderEmit.UF = d.emit_uf;
    e.EnderEmit.cPais = 1058;
    e.EnderEmit.xPais = QStringLiteral("BRASIL");
    // Regimes 1 to 4 become ordinals 0 to 3, so the cast depends on TdznCRT listing its values in
    // that order.
    e.CRT = static_cast<TdznCRT>(d.regime - 1);

    // Recipient.
    TDest &dest = n.Dest;
    // The state registration is sent for a contributor alone. With "I" or anything else it stays
    // out even when the client has one on file.
    if (d.situacao_ie == QLatin1String("C")) {
        dest.IE = d.ie;
        dest.indIEDest = dfe::TpcnindIEDest::inContribuinte;
    } else if (d.situacao_ie == QLatin1String("I")) {
        dest.indIEDest = dfe::TpcnindIEDest::inIsento;
    } else {
        dest.indIEDest = dfe::TpcnindIEDest::inNaoContribuinte;
    }
    dest.CNPJCPF = d.cpfcnpj_cliente;
    dest.xNome = d.nome_cliente;
    // The gaps are collected and reported in one message, so the user can correct the client in
    // one go. The dereferences after the throw depend on this list: another optional field used
    // there needs its own test here first.
    QString faltando;
    const QString fimLinha = QStringLiteral("\r\n");
    if (!d.logradouro_cliente)
        faltando += QStringLiteral("- Logradouro não informado") + fimLinha;
    if (!d.numero_end_cliente)
        faltando += QStringLiteral("- Número não informado") + fimLinha;
    if (!d.bairro_cliente)
        faltando += QStringLiteral("- Bairro não informado") + fimLinha;
    if (!d.codmunicip_ibge_cliente)
        faltando += QStringLiteral("- Código IBGE do municio não informado") + fimLinha;
    if (!d.municipio_cliente)
        faltando += QStringLiteral("- Município não informado") + fimLinha;
    if (!d.estado_cliente)
        faltando += QStringLiteral("- Estado não informado") + fimLinha;
    if (!faltando.isEmpty())
        throw ErroGeracaoNFe(QStringLiteral("Dados de endereço do cliente inválidos ou insuficientes:") + fimLinha +
                             faltando);
    dest.EnderDest.fone = d.telefone_cliente;
    dest.EnderDest.xLgr = *d.logradouro_cliente;
    dest.EnderDest.nro = *d.numero_end_cliente;
    dest.EnderDest.xCpl = d.complemento_end_cliente;
    dest.EnderDest.xBairro = *d.bairro_cliente;
    dest.EnderDest.cMun = d.codmunicip_ibge_cliente->trimmed().toInt();
    dest.EnderDest.xMun = *d.municipio_cliente;
    dest.EnderDest.UF = *d.estado_cliente;
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = QStringLiteral("BRASIL");
    // Held as a number, so the hyphen is removed first: "01310-100" gives 1310100. Unlike the
    // issuer's CEP this one is not checked, and an empty text gives 0.
    dest.EnderDest.CEP = QString(d.cep_cliente).remove(QLatin1Char('-')).trimmed().toInt();

    // Items.
    const bool difal = calculaDifal(d);
    // These two totals are summed from the items as they are built, while the other totals come
    // from the stored note. totalUFDest stays zero when the rate difference does not apply.
    Currency totalTrib, totalUFDest;
    for (const ItemNFeSaida &x : d.itens) {
        TDetCollectionItem &det = n.Det.Add();
        TProd &p = det.Prod;
        p.nItem = x.item;
        p.cProd = x.codigo_material;
        // The length alone decides: a 13-character product code is sent as the barcode, and any
        // other length as "SEM GTIN", the text the layout expects for a product without one.
        p.cEAN = x.codigo_material.size() == 13 ? x.codigo_material : QStringLiteral("SEM GTIN");
        p.cEANTrib = p.cEAN;
        p.xProd = x.descricao_material;
        p.NCM = x.ncm;
        p.CFOP = x.cfop;
        // The commercial and the taxable unit, quantity and price are the same here; no conversion
        // between units takes place.
        p.uCom = p.uTrib = x.unidade;
        p.qCom = p.qTrib = toCurrency(x.quantidade);
        p.vUnCom = p.vUnTrib = decimal(x.valor_unitario);
        // Expenses and discount also go out in fields of their own, so the product value is worked
        // out from the item's total together with them instead of being that total. The rate
        // difference below reads vProd, vDesc, vOutro, vFrete and vSeg back from `p`, so they must
        // be set before it.
        p.vProd = valorProdutosItem(x.valor_total, x.valor_despesas, x.valor_desconto);
        p.vOutro = x.valor_despesas;
        p.vFrete = x.valor_frete;
        p.vSeg = x.valor_seguro;
        p.vDesc = x.valor_desconto;
        p.CEST = x.cest;
        p.IndTot = TdznIndicadorTotal::itSomaTotalNFe;
        det.infAdProd = x.complemento_descricao;
        // The fuel group is written when the code parses to a positive number; an empty text,
        // letters or 0 leave it out without an error. The client's state is given as the state of
        // consumption.
        bool anpOk = false;
        const int anp = x.codigo_anp.toInt(&anpOk);
        if (!x.codigo_anp.isEmpty() && anpOk && anp > 0) {
            p.comb.cProdANP = anp;
            p.comb.descANP = x.descricao_material;
            p.comb.UFcons = ufDest;
        }

        TImposto &imp = det.Imposto;
        // Required by the conversion functions but not read afterwards: the origin, the ICMS code
        // and the PIS and COFINS codes are checked before they are converted, and the IPI code
        // comes from cstIpiDaNota. A new conversion needs a check of its own beforehand.
        bool ok = false;
        const QString origem = x.icms_origem.trimmed();
        // The length test makes the text comparison sound: "10" sorts between "0" and "8" and
        // would otherwise pass as an origin.
        if (origem.size() != 1 || origem < QLatin1String("0") || origem > QLatin1String("8"))
            throw ErroGeracaoNFe(QStringLiteral("Origem do Produto não cadastrada [") + x.icms_origem +
                                 QStringLiteral("]."));
        imp.ICMS.orig = dfe::StrToOrig(ok, origem);
        // Regime 3 uses the two-digit CST, padded so that 0 becomes "00"; the other regimes use
        // the CSOSN as it stands, such as "102". A CSOSN left at 0 gives "0", which is in neither
        // list and throws with that code in the message.
        const QString codigo = d.regime == 3 ? QStringLiteral("%1").arg(x.cst, 2, 10, QLatin1Char('0'))
                                             : QString::number(x.csosn);
        if (kCstIcms.contains(codigo))
            imp.ICMS.CST = dfe::StrToCSTICMS(ok, codigo);
        else if (kCsosn.contains(codigo))
            imp.ICMS.CSOSN = dfe::StrToCSOSNIcms(ok, codigo);
        else
            throw ErroGeracaoNFe(QStringLiteral("CST/CSOSN do Produto não cadastrado [") + codigo + QStringLiteral("]."));
        // The two ways of determining the base are fixed, whatever the tax code: value of the
        // operation, and added margin for the substitution. The bases, rates and amounts are the
        // stored ones and are not recalculated here.
        imp.ICMS.modBC = TdznDeterminacaoBaseIcms::dbiValorOperacao;
        imp.ICMS.vBC = x.valor_base_icms;
        imp.ICMS.pRedBC = x.icms_aliq_reducao;
        imp.ICMS.pICMS = x.icms_aliq;
        imp.ICMS.vICMS = x.valor_icms;
        imp.ICMS.modBCST = TdznDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        imp.ICMS.pMVAST = x.mvast;
        imp.ICMS.vBCST = x.valor_base_icms_sub;
        imp.ICMS.pICMSST = x.icms_aliq_sub;
        imp.ICMS.vICMSST = x.valor_icms_sub;
        // A deferral-free CST 51: the operation's ICMS is the item's.
        if (codigo == QLatin1String("51"))
            imp.ICMS.vICMSOp = x.valor_icms;
        // CSOSN 101: the item's rate is the Simples Nacional credit rate, on its value.
        if (d.regime == 1 && codigo == QLatin1String("101")) {
            // Asked for under regime 1 alone; with regime 2 or 4 the same CSOSN leaves both credit
            // fields untouched.
            imp.ICMS.pCredSN = x.icms_aliq;
            imp.ICMS.vCredICMSSN = creditoSimplesNacional(x.icms_aliq, x.valor_total);
        }

        // The IPI typed on the item: taxed by value, with the general legal code.
        if (!x.valor_base_ipi.isZero() || !x.ipi_aliq.isZero() || !x.valor_ipi.isZero()) {
            // One non-zero value among base, rate and amount is enough to open the group. With all
            // three at zero the item carries no IPI data at all.
            TIPI &ipi = imp.IPI;
            ipi.CST = StrToCSTIPI(ok, cstIpiDaNota(d.finalidade));
            ipi.cEnq = QStringLiteral("999");
            ipi.vBC = x.valor_base_ipi;
            ipi.pIPI = x.ipi_aliq;
            ipi.vIPI = x.valor_ipi;
        }

        if (difal) {
            TICMSUFDest &u = imp.ICMSUFDest;
            // Origins 1, 2, 6 and 7 are foreign goods, whose interstate rate is 4% whatever the
            // pair of states; the others use the rate loaded by leDadosNFeSaida.
            const bool importado = origem == QLatin1String("1") || origem == QLatin1String("2") ||
                                   origem == QLatin1String("6") || origem == QLatin1String("7");
            u.pICMSInter = importado ? Currency::fromInt(4) : d.aliquotaInterestadual;
            const Currency base = fiscal::valorOperacao(p.vProd, p.vDesc, p.vOutro, p.vFrete, p.vSeg);
            u.vBCUFDest = u.vBCFCPUFDest = base;
            u.pICMSUFDest = d.aliquotaInternaDestino;
            // The whole difference belongs to the destination state, which is why the amount below
            // is not split any further.
            u.pICMSInterPart = Currency::fromInt(100);
            // With a base of 1000.00, an internal rate of 18 and an interstate rate of 12, the
            // amount is 6%, or 60.00; for imported goods it is 18 - 4 = 14%, or 140.00. It is
            // rounded per item before being added, so the note's total equals the sum of its
            // lines.
            u.vICMSUFDest = base.percent(u.pICMSUFDest - u.pICMSInter).round2();
            totalUFDest += u.vICMSUFDest;
        }

        // The padded text, 1 as "01", serves the conversion and the error message; the check
        // itself is on the number. COFINS below follows the same pattern and shares the PIS base.
        const QString pis = QStringLiteral("%1").arg(x.cst_pis, 2, 10, QLatin1Char('0'));
        if (!cstPisCofinsValido(x.cst_pis))
            throw ErroGeracaoNFe(QStringLiteral("PIS CST do Produto não cadastrado [") + pis + QStringLiteral("]."));
        imp.PIS.CST = dfe::StrToCSTPIS(ok, pis);
        imp.PIS.vBC = x.valor_base_pis_cofins;
        imp.PIS.pPIS = x.pis_aliq;
        imp.PIS.vPIS = x.valor_pis;
        const QString cofins = QStringLiteral("%1").arg(x.cst_cofins, 2, 10, QLatin1Char('0'));
        if (!cstPisCofinsValido(x.cst_cofins))
            throw ErroGeracaoNFe(QStringLiteral("COFINS CST do Produto não cadastrado [") + cofins +
                                 QStringLiteral("]."));
        imp.COFINS.CST = dfe::StrToCSTCOFINS(ok, cofins);
        imp.COFINS.vBC = x.valor_base_pis_cofins;
        imp.COFINS.pCOFINS = x.cofins_aliq;
        imp.COFINS.vCOFINS = x.valor_cofins;

        // Rounded to whole units per item and then added, so the total matches the lines: two
        // items of 2.50 give 2 + 2 = 4, not 5.
        imp.vTotTrib = totalTributosAproximado(x.aliqmunicipal, x.aliqestadual, x.aliqfederal);
        totalTrib += imp.vTotTrib;
    }

    // Totals.
    TICMSTot &t = n.Total.ICMSTot;
    // The base is the one total here that depends on the regime: under regime 1 it is sent as
    // zero. The totals down to vNF are taken from the note's row, not summed from the items, so
    // the stored note must already agree with its items.
    t.vBC = d.regime == 1 ? Currency() : d.valor_base_icms;
    t.vICMS = d.valor_icms;
    t.vBCST = d.valor_base_icms_sub;
    t.vST = d.valor_icms_sub;
    t.vProd = d.valor_produtos;
    t.vFrete = d.valor_frete;
    t.vSeg = d.valor_seguro;
    t.vDesc = d.valor_desconto;
    t.vIPI = d.valor_ipi;
    t.vPIS = d.valor_pis;
    t.vCOFINS = d.valor_cofins;
    t.vOutro = d.valor_despesas;
    t.vNF = d.valor_total;
    t.vTotTrib = totalTrib;
    t.vICMSUFDest = totalUFDest;

    // Referenced documents.
    for (const DocReferenciadoNFeSaida &r : d.referencias) {
        // A reference is either an electronic note, by its key, or a receipt printer's coupon, by
        // printer and coupon number. Any type other than "NFE" is taken as the second, always with
        // model 2D, and its key is ignored.
        TNFrefCollectionItem &ref = i.NFref.Add();
        if (r.tipo_doc.compare(QLatin1String("NFE"), Qt::CaseInsensitive) == 0) {
            ref.refNFe = r.chave_nfe;
        } else {
            ref.RefECF.modelo = TdznECFModRef::ECFModRef2D;
            ref.RefECF.nECF = QString::number(r.numero_ecf);
            ref.RefECF.nCOO = QString::number(r.numero_cupom_ecf);
        }
    }

    // Transport.
    TTransp &tr = n.Transp;
    // A value outside 0 to 2 means no freight, and then the carrier, the volumes and the vehicle
    // stay out of the document even if the note has them stored.
    switch (d.transp_modalidade) {
    case 0: tr.modFrete = TdznModalidadeFrete::mfContaEmitente; break;
    case 1: tr.modFrete = TdznModalidadeFrete::mfContaDestinatario; break;
    case 2: tr.modFrete = TdznModalidadeFrete::mfContaTerceiros; break;
    default: tr.modFrete = TdznModalidadeFrete::mfSemFrete; break;
    }
    if (tr.modFrete != TdznModalidadeFrete::mfSemFrete) {
        tr.Transporta.CNPJCPF = d.transp_cnpj;
        tr.Transporta.xNome = d.transp_nome;
        tr.Transporta.IE = d.transp_ie;
        tr.Transporta.xEnder = d.transp_endereco;
        tr.Transporta.xMun = d.transp_cidade;
        tr.Transporta.UF = d.transp_uf;
        TVolCollectionItem &vol = tr.Vol.Add();
        vol.qVol = d.transp_quantidade_volumes;
        vol.esp = d.transp_especie;
        vol.marca = d.transp_marca;
        vol.nVol = d.transp_numero_volumes;
        vol.pesoL = d.transp_peso_liquido;
        vol.pesoB = d.transp_peso_bruto;
        tr.veicTransp.placa = d.transp_placa_numero;
        tr.veicTransp.UF = d.transp_placa_uf;
        tr.veicTransp.RNTC = d.transp_rntc;
    }

    // Invoice and installments: numbers of one or two characters padded to three, longer ones kept.
    if (d.numero_fatura) {
        // An empty number is left empty on purpose of the test: padding it would send "000" as if
        // it were a real invoice number. "7" becomes "007".
        const QString nFat = d.numero_fatura->trimmed();
        n.Cobr.Fat.nFat = nFat.size() < 3 && !nFat.isEmpty() ? nFat.rightJustified(3, QLatin1Char('0')) : nFat;
        // Original and net value are both the note's total, so no discount appears on the invoice
        // itself. The installments sit inside the same condition and are not sent when the note
        // has no invoice number.
        n.Cobr.Fat.vOrig = n.Cobr.Fat.vLiq = d.valor_total;
        for (const DuplicataNFeSaida &dp : d.duplicatas) {
            TDupCollectionItem &dup = n.Cobr.Dup.Add();
            dup.nDup = dp.numero_duplicata;
            dup.dVenc = QDateTime(dp.data_vencimento, QTime(0, 0));
            dup.vDup = dp.valor;
        }
    }

    // One payment: none for a return, "other" with the total otherwise.
    TpagCollectionItem &pg = n.pag.Add();
    // A return carries the "no payment" kind and no amount. Purpose 8, an entry that is not a
    // return, takes the other branch and shows the total.
    if (devolucao) {
        pg.tPag = TdznFormaPagamento::fpSemPagamento;
    } else {
        pg.tPag = TdznFormaPagamento::fpOutro;
        pg.vPag = d.valor_total;
        pg.xPag = QStringLiteral("Outros tipos de Pagamento");
    }

    n.InfAdic.infCpl = d.info_complementar;
    // The collection's own method of the same name, run last because it works on the note filled
    // in above.
    notas.GerarNFe();
}

// Tells three outcomes apart: nullopt when the client does not exist in the company, an empty list
// when nothing is missing, otherwise the labels to show the user. Blank texts count as missing,
// which is stricter than the null test in GerarNFe, but the city's IBGE code is checked there and
// not here.
std::optional<QStringList> VerificaDadosCliente(Connection &c, int id_cliente, int id_empresa)
{
    const Result r = c.exec(QStringLiteral("select cli_002, cli_004, cli_005, situacao_ie, cep_004, cli_008, cep_002, "
                                           "cep_003, cidade_desc, uf from clientes where cli_001 = :id and emp_001 = :emp"),
                            Params{{QStringLiteral("id"), id_cliente}, {QStringLiteral("emp"), id_empresa}});
    if (r.isEmpty())
        return std::nullopt;
    auto vazio = [&](int col) { return r.field(0, col).asString().trimmed().isEmpty(); };
    QStringList faltando;
    const QString cpf = r.field(0, 1).asString().trimmed();
    // Eleven zeros are a filler and count as not filled in; beyond that the number is not
    // validated.
    if (cpf.isEmpty() || cpf == QLatin1String("00000000000"))
        faltando << QStringLiteral("CPF/CNPJ");
    // Asked of contributors alone, the same case in which GerarNFe sends the registration.
    if (r.field(0, 3).asString().trimmed().toUpper() == QLatin1String("C") && vazio(2))
        faltando << QStringLiteral("RG/IE");
    // `col` is the position in the select above, so the two change together; the order here is the
    // order of the labels in the result. The labels pass through fromUtf8 because of the "Ç".
    const struct {
        int col;
        const char *texto;
    } campos[] = {{4, "ENDEREÇO"}, {5, "NRO. ENDEREÇO"}, {6, "CEP"}, {7, "BAIRRO"}, {8, "CIDADE"}, {9, "UF"}};
    for (const auto &f : campos)
        if (vazio(f.col))
            faltando << QString::fromUtf8(f.texto);
    return faltando;
}

// Pulls the 44-digit access key out of a rejection message that quotes it after "[chNFe:". The
// result is empty when the mark is absent, when fewer than 44 characters follow it or when one of
// them is not a digit, so a caller gets a whole key or nothing. Just the first mark is looked at,
// and its case matters.
QString chaveDaRejeicao(const QString &motivo)
{
    QString texto = motivo;
    // Blanks and line breaks are removed everywhere, not just at the ends, so a key broken across
    // lines or a blank after the colon does not spoil the match.
    texto.remove(QRegularExpression(QStringLiteral("\\s")));
    const QString marca = QStringLiteral("[chNFe:");
    const int i = texto.indexOf(marca);
    if (i < 0)
        return {};
    const QString chave = texto.mid(i + marca.size(), 44);
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    return digitos.match(chave).hasMatch() ? chave : QString();
}

// Posts one stock movement per item of the note, in the direction given by `tipo` ("S" or "E"). It
// neither checks the note's state nor remembers earlier calls: a second call moves the stock
// again. It opens no transaction, so the caller must hold one, as authorisation and cancellation
// do, to keep state and stock together. An item whose material row is missing uses sector 1 and no
// combo.
void LancarEstoque(Connection &c, const Sessao &s, int id_nota_saida, const QString &tipo, int id_usuario)
{
    const Result r = c.exec(QStringLiteral("select i.id_material, i.quantidade, coalesce(m.id_setor, 1), "
                                           "coalesce(m.utiliza_combo, false) from nota_saida_item i "
                                           "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
                                           "where i.id_nota_saida = :id and i.id_empresa = :emp order by i.item"),
                            Params{{QStringLiteral("id"), id_nota_saida}, {QStringLiteral("emp"), s.iEmp}});
    for (int l = 0; l < r.rowCount(); ++l) {
        MovimentoProduto m;
        m.id_produto = r.field(l, 0).asInt();
        m.quantidade = r.field(l, 1).asQuantity();
        m.tipo_mov = tipo;
        // Carries the internal id of the note, not the number printed on it.
        m.observacao = QStringLiteral("Nota: ") + QString::number(id_nota_saida);
        m.id_usuario = id_usuario;
        m.tipo_item_mov = QStringLiteral("M");
        m.id_setor_movimento = r.field(l, 2).asInt();
        m.combo = r.field(l, 3).asBool();
        m.data_movimento = DataMovimentoAgora();
        InserirMovimentoProduto(c, s, m);
    }
}

namespace {

// The stock kind of a purpose at authorisation; empty when the purpose moves no stock.
QString estoqueDaFinalidade(int finalidade)
{
    // Cancellation asks this function again and swaps the answer, so nothing records which way the
    // stock went. Changing the mapping would also change how notes authorised earlier are
    // reversed.
    if (finalidade == 0)
        return QStringLiteral("S");
    if (finalidade == 8)
        return QStringLiteral("E");
    return {};
}

} // namespace

// Registers an authorised note in one transaction: state 11, the key, today's dates, the stock
// movement and, if the note came from a quote, the quote's state. Returns the issue date the
// database wrote. Throws when the note does not exist or has already left state 0, and then
// nothing is stored.
QDate AutorizaNFE(Connection &c, const Sessao &s, int id_nota_saida, const QString &chave, int id_usuario)
{
    Transaction t(c);
    const Params k{{QStringLiteral("id"), id_nota_saida}, {QStringLiteral("emp"), s.iEmp}};
    // The row lock makes simultaneous calls queue up: the second one waits, then reads state 11
    // and throws, so the stock is not posted twice. Without it both could read 0 and go on.
    const Result n = c.exec(QStringLiteral("select finalidade, coalesce(id_orcamento, 0), id_situacao from nota_saida "
                                           "where id_nota_saida = :id and id_empresa = :emp for update"),
                            k);
    if (n.isEmpty())
        throw ErroGeracaoNFe(QStringLiteral("Nota %1 não encontrada.").arg(id_nota_saida));
    if (n.field(0, 2).asInt() != 0)
        throw ErroGeracaoNFe(QStringLiteral("A nota %1 já foi registrada como enviada.").arg(id_nota_saida));
    // The dates come from the database's clock, not from this machine, and are handed back by the
    // same statement, so the caller gets exactly what was stored.
    const Result u = c.exec(QStringLiteral("update nota_saida set id_situacao = 11, chave_autorizacao = :chave, "
                                           "data_emissao = current_date, data_saida = current_date "
                                           "where id_nota_saida = :id and id_empresa = :emp returning data_emissao"),
                            Params{{QStringLiteral("chave"), chave},
                                   {QStringLiteral("id"), id_nota_saida},
                                   {QStringLiteral("emp"), s.iEmp}});
    const QString tipo = estoqueDaFinalidade(n.field(0, 0).asInt());
    if (!tipo.isEmpty())
        LancarEstoque(c, s, id_nota_saida, tipo, id_usuario);
    // A null quote was read as 0, meaning the note did not come from one.
    const int orcamento = n.field(0, 1).asInt();
    if (orcamento > 0)
        c.exec(QStringLiteral("update orcamento set id_situacao = 1 where id_orcamento = :orc and id_empresa = :emp"),
               Params{{QStringLiteral("orc"), orcamento}, {QStringLiteral("emp"), s.iEmp}});
    // Comes after the stock and the quote, so an exception in either leaves the note still open to
    // be registered again.
    t.commit();
    return u.field(0, 0).asDate();
}

// Marks an authorised note as cancelled and returns its stock. The condition on state 11 sits in
// the update itself, so testing and changing are one step: a second call, or one for a note that
// is missing or not authorised, matches no row, returns false and moves nothing.
bool registraCancelamento(Connection &c, const Sessao &s, int id_nota_saida, const QString &chave_cancelamento,
                          int id_usuario)
{
    Transaction t(c);
    const Result n = c.exec(QStringLiteral("update nota_saida set id_situacao = 2, chave_cancelamento = :chave, "
                                           "data_cancelamento = localtimestamp where id_nota_saida = :id and "
                                           "id_empresa = :emp and id_situacao = 11 returning finalidade"),
                            Params{{QStringLiteral("chave"), chave_cancelamento},
                                   {QStringLiteral("id"), id_nota_saida},
                                   {QStringLiteral("emp"), s.iEmp}});
    if (n.isEmpty())
        return false;
    // The reverse of the authorisation's movement.
    const QString tipo = estoqueDaFinalidade(n.field(0, 0).asInt());
    // A purpose 0 note of 3 units took 3 out with "S" and now brings 3 back with "E"; purpose 8
    // goes the other way. Quantities are read again from the items, so the reversal is exact as
    // long as the items have not changed since authorisation.
    if (!tipo.isEmpty())
        LancarEstoque(c, s, id_nota_saida, tipo == QLatin1String("S") ? QStringLiteral("E") : QStringLiteral("S"),
                      id_usuario);
    t.commit();
    return true;
}

// Records that the tax authority denied the note, keeping the key, the protocol and the reason. As
// in cancellation, the expected state is part of the update, so false means the note is missing or
// no longer being typed. No stock is moved, because none was posted for a note in that state, and
// a single statement needs no explicit transaction.
bool registraDenegacao(Connection &c, int id_empresa, int id_nota_saida, const QString &chave, const QString &protocolo,
                       const QString &motivo)
{
    // The reason is cut to 255 characters instead of letting a long message from the authority
    // stop the record. The states are cast to int so that they are bound as numbers.
    const Result n = c.exec(
        QStringLiteral("update nota_saida set id_situacao = :denegada, chave_autorizacao = :chave, "
                       "protocolo_denegacao = :protocolo, motivo_denegacao = :motivo, data_denegacao = localtimestamp, "
                       "data_emissao = current_date, data_saida = current_date "
                       "where id_nota_saida = :id and id_empresa = :emp and id_situacao = :digitando "
                       "returning id_nota_saida"),
        Params{{QStringLiteral("denegada"), int(kNotaDenegada)},
               {QStringLiteral("chave"), chave},
               {QStringLiteral("protocolo"), protocolo},
               {QStringLiteral("motivo"), motivo.left(255)},
               {QStringLiteral("id"), id_nota_saida},
               {QStringLiteral("emp"), id_empresa},
               {QStringLiteral("digitando"), int(kNotaEmDigitacao)}});
    return !n.isEmpty();
}

// Overwrites the previous sequence and text, so the note keeps just its latest correction letter;
// this fits the NF-e rule that a new letter replaces the earlier ones and must repeat what still
// holds.
void registraCartaCorrecao(Connection &c, int id_empresa, int id_nota_saida, int sequencia, const QString &texto)
{
    c.exec(QStringLiteral("update nota_saida set carta_correcao_sequencial = :seq, carta_correcao = :texto "
                          "where id_nota_saida = :id and id_empresa = :emp"),
           Params{{QStringLiteral("seq"), sequencia},
                  {QStringLiteral("texto"), texto},
                  {QStringLiteral("id"), id_nota_saida},
                  {QStringLiteral("emp"), id_empresa}});
}

} // namespace invoices
