/*
 * Fills the database with a closed sale and the rows it depends on, by direct inserts. The
 * constructor prepares the company, its city, a unit and two payment forms; produto, forma and
 * ibpt add further master rows; grava then writes the sale with its customer, items, closing
 * record, payments and instalments. The ids returned by produto and forma go into the items and
 * payments of a Venda, so those calls come first. Nothing is deleted afterwards, so undoing the
 * rows is left to the caller.
 */
#include "testsupport/VendaFechada.h"

#include "core/Database.h"

namespace testsupport {

namespace {

// Runs a "max + 1" query whose only parameter is :e. The coalesce in the queries gives a company's
// first row number 1; one whose highest number is 7 gets 8. Numbers are not reserved, so the row
// must be inserted before the next number is asked for.
int proximo(core::Connection &c, const QString &sql, int empresa)
{
    return c.exec(sql, core::Params{{QStringLiteral("e"), empresa}}).field(0, 0).asInt();
}

// An empty optional gives an invalid QVariant, which keeps "not set" apart from a code of 0.
QVariant opcional(const std::optional<int> &v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

VendaFechada::VendaFechada(core::Connection &c, int empresa, const DadosEmpresa &d) : m_c(c), m_empresa(empresa)
{
    // The city id is derived from the company, 900005 for company 5, so two companies in one test
    // can have different IBGE codes.
    const int cidade = 900000 + empresa;
    c.exec(QStringLiteral("insert into estados (est_001, est_002, est_003) values (35, 'SAO PAULO', 'SP') "
                          "on conflict do nothing"));
    // The update on conflict makes the code in d win when the city is already there from an
    // earlier fixture of the same company.
    c.exec(QStringLiteral("insert into cidades (cid_001, cid_002, cid_003, est_001) values (:c, 'SAO PAULO', :ibge, 35) "
                          "on conflict (cid_001) do update set cid_003 = excluded.cid_003"),
           core::Params{{QStringLiteral("c"), cidade}, {QStringLiteral("ibge"), d.codigoIbge}});
    c.exec(QStringLiteral("delete from empresas where emp_001 = :e"), core::Params{{QStringLiteral("e"), empresa}});
    // A regime of 0 means none is given and leaves crt_codigo without a value.
    c.exec(QStringLiteral(
               "insert into empresas (emp_001, emp_002, emp_003, emp_004, emp_005, emp_007, emp_008, emp_013, cep_002, "
               "cep_003, cep_004, cid_001, crt_codigo, separa_tx_servico_nfe, aliqfednacionalpadrao, aliqestadualpadrao, "
               "aliqmunicipalpadrao) values (:e, 'RESTAURANTE TESTE LTDA', 'Cantina Teste', :cnpj, :ie, '100', 'SALA 2', "
               "'1133334444', :cep, 'CENTRO', 'RUA DAS FLORES', :cid, :crt, :sep, :fed, :est, :mun)"),
           core::Params{{QStringLiteral("e"), empresa},
            {QStringLiteral("cnpj"), d.cnpj},
            {QStringLiteral("ie"), d.ie},
            {QStringLiteral("cep"), d.cep},
            {QStringLiteral("cid"), cidade},
            {QStringLiteral("crt"), d.regime == 0 ? QVariant() : QVariant(d.regime)},
            {QStringLiteral("sep"), d.separaTaxaServico},
            {QStringLiteral("fed"), QVariant::fromValue(d.aliqFedPadrao)},
            {QStringLiteral("est"), QVariant::fromValue(d.aliqEstPadrao)},
            {QStringLiteral("mun"), QVariant::fromValue(d.aliqMunPadrao)}});
    // produto writes unit 1 into its rows, so the company needs this one first.
    c.exec(QStringLiteral("insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, :e, 'UNIDADE', 'UN') "
                          "on conflict do nothing"),
           core::Params{{QStringLiteral("e"), empresa}});
    m_dinheiro = forma(1, QStringLiteral("DINHEIRO"));
    m_cartao = forma(3, QStringLiteral("CARTAO CREDITO"));
}

// Returns for_001, the id a Pagamento refers to, which is not sfiCodigo: in a company with no
// forms yet, the constructor's two calls return 1 and 2 for codes 1 and 3.
int VendaFechada::forma(int sfiCodigo, const QString &nome)
{
    const int id = proximo(m_c, QStringLiteral("select coalesce(max(for_001), 0) + 1 from formapgto where emp_001 = :e"),
                           m_empresa);
    m_c.exec(QStringLiteral("insert into formapgto (for_001, emp_001, for_002, sfi_codigo) values (:id, :e, :n, :s)"),
             core::Params{{QStringLiteral("id"), id},
              {QStringLiteral("e"), m_empresa},
              {QStringLiteral("n"), nome},
              {QStringLiteral("s"), sfiCodigo}});
    return id;
}

// Returns mat_001, which an Item carries in produto. Numbering is per company, so the id is only
// meaningful to sales of the same company. cst and csosn are each optional, so a product can have
// either, both or neither.
int VendaFechada::produto(const ProdutoFiscal &p)
{
    const int id = proximo(m_c, QStringLiteral("select coalesce(max(mat_001), 0) + 1 from materiais where emp_001 = :e"),
                           m_empresa);
    m_c.exec(QStringLiteral(
                 "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, ncm, cest, cfop_consumidor, "
                 "orm_codigo, cst_consumidor, cso_codigo, icms, pis, cofins, pis_codigo_saida, cof_codigo_saida, "
                 "redbasecalcicms, redbasecalcst, produto_tx_serv) values (:id, :e, :d, :ean, 1, :ncm, :cest, :cfop, "
                 ":orm, :cst, :cso, :icms, :pis, :cof, :piscst, :cofcst, :red, :redst, :tx)"),
             core::Params{{QStringLiteral("id"), id},
              {QStringLiteral("e"), m_empresa},
              {QStringLiteral("d"), p.descricao},
              {QStringLiteral("ean"), p.ean},
              {QStringLiteral("ncm"), p.ncm},
              {QStringLiteral("cest"), p.cest},
              {QStringLiteral("cfop"), p.cfop},
              {QStringLiteral("orm"), p.origem},
              {QStringLiteral("cst"), opcional(p.cst)},
              {QStringLiteral("cso"), opcional(p.csosn)},
              {QStringLiteral("icms"), QVariant::fromValue(p.icms)},
              {QStringLiteral("pis"), QVariant::fromValue(p.pis)},
              {QStringLiteral("cof"), QVariant::fromValue(p.cofins)},
              {QStringLiteral("piscst"), p.pisCst},
              {QStringLiteral("cofcst"), p.cofinsCst},
              {QStringLiteral("red"), QVariant::fromValue(p.redBc)},
              {QStringLiteral("redst"), QVariant::fromValue(p.redBcSt)},
              {QStringLiteral("tx"), p.taxaServico}});
    return id;
}

// The row has no company number: rates belong to an NCM code, not to this fixture's company.
void VendaFechada::ibpt(const QString &ncm, Currency fed, Currency est, Currency mun)
{
    m_c.exec(QStringLiteral("insert into ibpt (ncm, descricao, aliqfednacional, aliqestadual, aliqmunicipal) "
                            "values (:ncm, 'TESTE', :fed, :est, :mun)"),
             core::Params{{QStringLiteral("ncm"), ncm},
              {QStringLiteral("fed"), QVariant::fromValue(fed)},
              {QStringLiteral("est"), QVariant::fromValue(est)},
              {QStringLiteral("mun"), QVariant::fromValue(mun)}});
}

// Runs in one transaction, with numbers read on the same connection, so rows inserted earlier in
// the call count. venda is declared outside the lambda to carry the new number out. Payments are
// not compared with the total; a test that needs them to match supplies matching values.
int VendaFechada::grava(const Venda &v)
{
    int venda = 0;
    m_c.transaction([&] {
        venda = proximo(m_c, QStringLiteral("select coalesce(max(ven_001), 0) + 1 from venda where emp_001 = :e"),
                        m_empresa);
        QVariant cliente;
        if (v.consumidor) {
            const ConsumidorVenda &k = *v.consumidor;
            const int cli = proximo(
                m_c, QStringLiteral("select coalesce(max(cli_001), 0) + 1 from clientes where emp_001 = :e"), m_empresa);
            QVariant cidade;
            // A customer without an IBGE code gets no city row and an empty cid_001; the town name
            // still goes into cidade_desc.
            if (!k.codigoIbge.isEmpty()) {
                // Customer 3 of company 5 gets city 800503. The ids of two companies stay apart
                // while customer numbers are below 100, and stay under the constructor's 900000
                // range while company numbers are also below 1000.
                cidade = 800000 + m_empresa * 100 + cli;
                m_c.exec(QStringLiteral("insert into cidades (cid_001, cid_002, cid_003, est_001) values (:c, :n, :i, 35)"),
                         core::Params{{QStringLiteral("c"), cidade}, {QStringLiteral("n"), k.municipio}, {QStringLiteral("i"), k.codigoIbge}});
            }
            m_c.exec(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_004, cep_004, cli_008, cli_009, "
                                    "cep_003, cidade_desc, uf, cid_001) values (:id, :e, :n, :doc, :l, :num, :comp, :b, "
                                    ":m, :uf, :cid)"),
                     core::Params{{QStringLiteral("id"), cli},
                      {QStringLiteral("e"), m_empresa},
                      {QStringLiteral("n"), k.nome},
                      {QStringLiteral("doc"), k.documento},
                      {QStringLiteral("l"), k.logradouro},
                      {QStringLiteral("num"), k.numero},
                      {QStringLiteral("comp"), k.complemento},
                      {QStringLiteral("b"), k.bairro},
                      {QStringLiteral("m"), k.municipio},
                      {QStringLiteral("uf"), k.uf},
                      {QStringLiteral("cid"), cidade}});
            cliente = cli;
        }
        // Only items with situacao above 3 count, though all are written below. With acrescimo
        // 2.00, desconto 1.00, an item of 20.00 at 4 and one of 5.00 at 3, the total is 1.00 +
        // 20.00 = 21.00.
        Currency total = v.acrescimo - v.desconto;
        for (const Item &i : v.itens)
            if (i.situacao > 3)
                total += i.total;
        m_c.exec(QStringLiteral("insert into venda (ven_001, emp_001, sit_001, ven_024, cli_001, ven_009) "
                                "values (:v, :e, 1, 'B', :c, :t)"),
                 core::Params{{QStringLiteral("v"), venda},
                  {QStringLiteral("e"), m_empresa},
                  {QStringLiteral("c"), cliente},
                  {QStringLiteral("t"), QVariant::fromValue(total)}});
        int item = 0;
        // Items are numbered from 1 in list order. The unit price is worked back from the total:
        // 25.00 for a quantity of 2 gives 12.50. A zero quantity cannot be divided by, so the
        // total itself is stored.
        for (const Item &i : v.itens)
            m_c.exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, "
                                    "sit_001) values (:e, :v, :i, :m, :q, :u, :t, :s)"),
                     core::Params{{QStringLiteral("e"), m_empresa},
                      {QStringLiteral("v"), venda},
                      {QStringLiteral("i"), ++item},
                      {QStringLiteral("m"), i.produto},
                      {QStringLiteral("q"), QVariant::fromValue(i.quantidade)},
                      {QStringLiteral("u"), QVariant::fromValue(i.quantidade.isZero() ? i.total : i.total.div(i.quantidade))},
                      {QStringLiteral("t"), QVariant::fromValue(i.total)},
                      {QStringLiteral("s"), i.situacao}});
        // The closing record has its own number per company, which need not equal the sale's;
        // payments refer to this number, instalments to the sale's.
        const int enc = proximo(m_c, QStringLiteral("select coalesce(max(enc_001), 0) + 1 from encerravenda where emp_001 = :e"),
                                m_empresa);
        m_c.exec(QStringLiteral("insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_006, enc_007, "
                                "ven_cpfconsum, sit_001) values (:enc, :e, :v, localtimestamp, :ac, :de, :cpf, 1)"),
                 core::Params{{QStringLiteral("enc"), enc},
                  {QStringLiteral("e"), m_empresa},
                  {QStringLiteral("v"), venda},
                  {QStringLiteral("ac"), QVariant::fromValue(v.acrescimo)},
                  {QStringLiteral("de"), QVariant::fromValue(v.desconto)},
                  {QStringLiteral("cpf"), v.cpfNoFechamento}});
        // Payments count from 1 within the closing record. troco is stored beside valor, not
        // subtracted from it.
        int pag = 0;
        for (const Pagamento &p : v.pagamentos)
            m_c.exec(QStringLiteral("insert into encerravendaitem (enc_001, emp_001, ite_001, ite_002, ite_003, id_formapgto, "
                                    "troco_dinheiro) values (:enc, :e, :i, localtimestamp, :val, :f, :troco)"),
                     core::Params{{QStringLiteral("enc"), enc},
                      {QStringLiteral("e"), m_empresa},
                      {QStringLiteral("i"), ++pag},
                      {QStringLiteral("val"), QVariant::fromValue(p.valor)},
                      {QStringLiteral("f"), p.forma},
                      {QStringLiteral("troco"), QVariant::fromValue(p.troco)}});
        for (const Parcela &p : v.parcelas)
            m_c.exec(QStringLiteral("insert into creceber (id_empresa, id_venda, documento, data_vencimento, valor) "
                                    "values (:e, :v, :doc, :venc, :val)"),
                     core::Params{{QStringLiteral("e"), m_empresa},
                      {QStringLiteral("v"), venda},
                      {QStringLiteral("doc"), p.documento},
                      {QStringLiteral("venc"), p.vencimento},
                      {QStringLiteral("val"), QVariant::fromValue(p.valor)}});
    });
    return venda;
}

} // namespace testsupport
